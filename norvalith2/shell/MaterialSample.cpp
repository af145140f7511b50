/*
 * Keeps the session's material records, the program's SampleSlot and the picture object's own slot
 * in step as a material is chosen, shown and sent to processing. A list row gives a stem, the
 * stem's file fills the current records, and the picture is then loaded from those records.
 * Closing and loading both first drop a slot that only the picture still remembers, so the two
 * slot numbers agree before either is used.
 */
#include "MaterialSample.h"

#include "CProgram.h"
#include "FileReportBox.h"
#include "FormsTextRules.h"
#include "MaterialFiles.h"
#include "Nv2Strings.h"
#include "NvCp1252.h"
#include "NvMessageBox.h"

namespace {

// A slot the picture still names but the program has let go of (a
// parameter set closed it) is forgotten, never closed: its index may
// belong to another image by now.
void ForgetStaleSlot()
{
    CProgram& p = Program();
    if (p.SampleSlot == 0) {
        p.Material.SampleSlot = 0;
        p.Material.SampleFileNumber = 0;
    }
}

}  // namespace

bool ReadCatalogueMaterial(const std::string& stem)
{
    CProgram& p = Program();
    nv2::MaterialRecord material;
    nv2::ParameterRecord params;
    // Read into locals so that a failed read leaves the session's records as they were.
    const nv2::CFileReport r = nv2::ReadMaterialFile(p.Folders.MaterialDataFile(stem), &material, &params);
    if (!r.Ok()) {
        ShowFileReport(r);
        return false;
    }
    p.Session.CurrentMaterial = material;
    p.Session.CurrentParams = params;
    p.Session.ParamSetName.clear();
    // Must follow the copy of params, which would otherwise overwrite the code.
    p.Session.CurrentParams.MaterialCode = stem;
    return true;
}

void CloseMaterialPicture()
{
    CProgram& p = Program();
    ForgetStaleSlot();
    if (p.Material.SampleSlot != 0 && p.Material.SampleSlot == p.SampleSlot) p.Material.ClosePicture();
    p.Slots.CloseImage(p.SampleSlot);
    p.SampleSlot = 0;
}

bool LoadCurrentMaterialPicture(bool plain)
{
    CProgram& p = Program();
    ForgetStaleSlot();
    const nv2::MessageSink tell = [](const std::string& text, const std::string& title) {
        NvMessageBox(text, title, NvMb::Ok | NvMb::IconWarning);
    };
    // A copy, so that plain can zero ColorAdjusted for this load without changing the session's
    // parameters.
    nv2::ParameterRecord params = p.Session.CurrentParams;
    if (plain) params.ColorAdjusted = 0;
    const bool ok = p.Material.LoadMaterialPicture(p.Session.CurrentMaterial, params, p.NoisePattern,
                                                   p.SquigglePattern, tell);
    // Taken over even when the load failed, so both slots still agree.
    p.SampleSlot = p.Material.SampleSlot;
    return ok;
}

void PrepareForProcessing(bool fullRun)
{
    CProgram& p = Program();
    if (fullRun) {
        std::array<std::uint8_t, 3> colour {};
        p.Material.AverageMaterialColor(colour);
    }
    for (int i = 1; i <= 3; ++i) p.Session.CurrentParams.Levels(i) = -1;
    if (fullRun) {
        // The run's array counts from 0, the record from 1: i = 5 takes PatternParams(6).
        // BuildScreenCell reads this copy, so it is filled first.
        for (int i = 0; i < 6; ++i) p.PatternParams[i] = p.Session.CurrentParams.PatternParams(i + 1);
        nv2::BuildScreenCell(p.PatternParams.data(), p.ScreenCell, p.PatternAngle);
    }
}

std::string ChosenCatalogueStem(int row)
{
    using namespace Nv2Ids;
    const CProgram& p = Program();
    if (row < 0 || row >= static_cast<int>(p.MaterialList.size())) {
        NvMessageBox(Nv2Text(NoMaterialText), Nv2Text(NoMaterialTitle), NvMb::Ok | NvMb::IconWarning);
        return {};
    }
    const nv2::MaterialListEntry& entry = p.MaterialList[static_cast<std::size_t>(row)];
    std::string stem = TrimBlanks(entry.Stem);
    if (stem.empty()) {
        const std::string text = TrimBlanks(entry.Text).empty() ? Nv2Text(NeedSpecificMaterial)
                                                                : Cp1252ToUtf8(entry.Text);
        NvMessageBox(Nv2Text(NeedSpecificText) + text + ". ", Nv2Text(NeedSpecificTitle),
                     NvMb::Ok | NvMb::IconWarning);
    }
    return stem;
}
