/*
 * Builds the status panel and caption texts from values the caller passes in. Numbers go through
 * FormatNumber, and text that must be cut or compared goes through QString, so that UTF-8 is
 * handled by character.
 */
#include "StatusTexts.h"

#include "FormsNumberText.h"
#include "FormsTextRules.h"

#include <QString>

#include <cctype>

namespace {

// Decoding to QString first lets letters outside ASCII change case too.
std::string Lower(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toLower().toStdString();
}

// The first n characters (not bytes) of a UTF-8 text.
std::string LeftChars(std::string_view s, int n)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).left(n).toStdString();
}

}  // namespace

std::string ImageStatusText(std::string_view imagePath)
{
    if (imagePath.empty()) return " Image:";
    return " Image:  " + std::string(imagePath);
}

std::string MaterialStatusText(std::string_view materialName, std::string_view paramSetName)
{
    std::string s = " Material:  " + TrimBlanks(materialName);
    if (!paramSetName.empty()) {
        s += "  --  ";
        s += paramSetName;
    }
    return s;
}

std::string MachineStatusText(const CMachineStatus& m)
{
    // Cut first, then trimmed: leading blanks use up some of the 14 places, and a blank left at
    // the cut is removed.
    std::string s = TrimBlanks(LeftChars(m.machineName, 14));
    s += " (" + FormatNumber(m.laserWatts, "##0") + " watts, ";
    if (m.lensIndex > 0) s += FormatNumber(m.lensSpot, ".000") + " Lens, ";
    else s += "?? Lens, ";
    if (m.dpiIndex > 0) s += FormatNumber(m.engraveDpi, "###0") + " dpi) ";
    else s += " ?? dpi) ";
    // The "%" is added outside the pattern, where it would multiply the value by 100.
    s += FormatNumber(m.powerPercent, "##0") + "% Pwr  ";
    s += FormatNumber(m.speedPercent, "##0") + "% Spd   ";
    return s;
}

MaterialPanelLine MaterialStatusLineFor(std::string_view panelCaption, int mode)
{
    switch (mode) {
    case 0: {
        // A caption shorter than 10 bytes is taken whole. MaterialStatusText starts with these
        // same 10 characters, so mode 0 alternates between the two lines.
        const std::string head = Lower(panelCaption.substr(0, 10));
        return head == " material:" ? MaterialPanelLine::Machine : MaterialPanelLine::Material;
    }
    case 1: return MaterialPanelLine::Machine;
    case 2: return MaterialPanelLine::Material;
    default: return MaterialPanelLine::Unchanged;
    }
}

float FreeSpaceMB(std::uint64_t freeBytes)
{
    // The divisor is a power of two, so only the conversion to float can round.
    return static_cast<float>(freeBytes) / 1048576.0f;
}

std::string DiskSpaceCaption(std::string_view caption, float freeMB)
{
    // The text added below starts with this same separator, so a repeated call replaces the old
    // figure instead of adding another.
    const std::size_t cut = caption.find("  --  ");
    std::string s(cut == std::string_view::npos ? caption : caption.substr(0, cut));
    s += "  --   Scratch Disk Free Space:   ";
    s += FormatNumber(freeMB, "###0.0");
    s += " MB";
    return s;
}
