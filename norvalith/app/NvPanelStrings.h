// Ids of the texts of the session window's lower panels (the interactive
// parameter panel's labels, captions and tooltips, the information panel's
// empty path) and the one place that puts them into the main program's
// string table.
#pragma once

namespace NvPanelIds {
constexpr int NoImageSelected = 5078;       // "No Image Selected"
constexpr int TipReset = 5197;              // the nine reset buttons
constexpr int TipTurnOnOff = 5198;          // the seven step switches
constexpr int TipRestore = 5216;            // "Restore"
constexpr int TipResetToSession = 5217;     // "Reset to Session"
constexpr int TipResetToMaterial = 5218;    // "Reset to Material"
constexpr int TipImport = 5219;
constexpr int TipExport = 5220;
// Labels and group titles of the interactive panel, each under the id of its
// control: 5500-5518 (the groups, Black, Gamma, White, the six slider rows,
// the three switches of Other Parameters, Machine DPI, Image DPI), then the
// captions 5519-5531.
constexpr int FirstLabel = 5500;
constexpr int LastLabel = 5518;
constexpr int ProgressOn = 5519;
constexpr int AutoPreview = 5520;
constexpr int Export = 5521;
constexpr int Import = 5522;
constexpr int Restore = 5523;
constexpr int ResetToMaterial = 5524;
constexpr int ResetToSession = 5525;
constexpr int PowerLabel = 5526;
constexpr int SpeedLabel = 5527;
constexpr int MaximizeLabel = 5528;
constexpr int MaximizeSpeed = 5529;
constexpr int MaximizePower = 5530;
constexpr int Preview = 5531;
}  // namespace NvPanelIds

// Adds the panels' texts to the main program's string table where they are
// missing. Idempotent.
void NvAddPanelStrings();
