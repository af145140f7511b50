// The finished plaque's outputs as the plaque window's commands make them:
// the engraved plaque shown in picBinary, Save Engraved, Save Simulation
// (Save Params is the shell's parameter-set save). Each save asks what the
// window asks (the mirror question, the file name, the same-name refusal,
// the overwrite question, or in its place the question about the file the
// other result image was saved to), writes its file through PlaqueFinish.h
// (beside the target, renamed over it only when complete) and records the
// program-wide saved state only when the file is written: the other image,
// when its file was replaced, then counts as unsaved again. Captions are
// rasterised for each build and their work files removed on every way out.
#pragma once

#include "PlaqueFinish.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CPictureBox;
class QWidget;

namespace plaque {

// What the plaque window hands its finishing commands.
struct PlaqueFinishInputs {
    QWidget* Owner = nullptr;                // parent of the dialogs
    bool Resized = false;                    // a resized plaque (canvas) exists
    PlaqueLayout Layout;                     // the resized plaque's placement
    std::uint8_t FillChoice = 0;             // 0 texture, 255 second colour
    std::uint8_t EntryPolarity = 0;          // the polarity the window opened with
    std::array<std::uint32_t, 2> CaptionColours {};   // the two swatches, 0x00BBGGRR
    // Rasterises the captions for one build: false, with the message in
    // error and nothing left behind, when they could not be made; captions
    // stays empty when there are none.
    std::function<bool(std::unique_ptr<IPlaqueCaptionRows>& captions, std::string& error)> RasterizeCaptions;
};

enum class PlaqueBuild : std::int16_t { Display = -1, File = 0 };

// The mirror question's text for a build (the material name trimmed, in
// capitals).
std::string PlaqueMirrorQuestion(const std::string& materialName, PlaqueBuild mode);
// Whether a build mirrors: only when the parameters ask for it; with
// Minimize Cautionary Messages the file is mirrored and the display not,
// else the user is asked.
bool PlaqueMirrorDecision(PlaqueBuild mode);

// The layout of the engraved plaque: the window's when resized, else the
// whole engraved image.
PlaqueLayout EngravedLayout(const PlaqueFinishInputs& in);

// Builds the engraved plaque into TEMP/TMP___06.TMP and draws it into
// picBinary (placed and sized as picPlaque, scaled to plaque pixels: x 1 at
// the left, y 1 at the bottom); the file is removed afterwards. False, with
// a message, when it could not be built.
bool BuildEngravedDisplay(const PlaqueFinishInputs& in, CPictureBox& picBinary, const CPictureBox& picPlaque);

// Save Engraved and Save Simulation: true when the file was written (the
// state, name, size and image folder recorded); false when the user
// cancelled, was refused, or the write failed (reported).
bool SaveEngravedPlaque(const PlaqueFinishInputs& in);
bool SaveSimulationPlaque(const PlaqueFinishInputs& in);

}  // namespace plaque
