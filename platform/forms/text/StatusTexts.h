// The texts of the main windows' status panels and of the free-space figure
// in window captions. The values come from the caller (the current records
// and the open image); the widget side puts the texts into the panels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// " Image:" without an image, else " Image:  " and the path as it is (names
// differ by case on this system: a path in lower case may name no file).
std::string ImageStatusText(std::string_view imagePath);

// " Material:  " + the trimmed material name, and "  --  " + the parameter
// set's name when one is loaded.
std::string MaterialStatusText(std::string_view materialName, std::string_view paramSetName);

// What the machine line shows.
struct CMachineStatus {
    std::string machineName;      // the record's name (first 14 characters shown)
    float laserWatts = 0;
    int lensIndex = 0;            // above 0 when a lens is chosen
    float lensSpot = 0;           // inches
    int dpiIndex = 0;             // above 0 when a resolution is chosen
    int engraveDpi = 0;
    float powerPercent = 0;
    float speedPercent = 0;
};
// "name (40 watts, .003 Lens, 500 dpi) 80% Pwr  60% Spd   ", with "?? Lens, "
// and " ?? dpi) " for a lens or resolution not chosen.
std::string MachineStatusText(const CMachineStatus& m);

// Which line the material panel shows after ShowMaterialStatus with a mode:
// 0 switches (machine line when the panel's first 10 characters read
// " Material:", in any case, else the material line), 1 the machine line,
// 2 the material line; other modes change nothing.
enum class MaterialPanelLine { Unchanged, Material, Machine };
MaterialPanelLine MaterialStatusLineFor(std::string_view panelCaption, int mode);

// The free space of a disk in MB as the caption shows it: bytes in single
// precision divided by 1048576.
float FreeSpaceMB(std::uint64_t freeBytes);

// The caption cut at its first "  --  " (the whole caption when there is
// none), then "  --   Scratch Disk Free Space:   ", the MB with "###0.0" and
// " MB". A caption that already shows a figure gets the new one in its place.
std::string DiskSpaceCaption(std::string_view caption, float freeMB);
