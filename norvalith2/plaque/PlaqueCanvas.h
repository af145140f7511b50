// The plaque canvas: the simulated engraving placed on a plaque of its own
// size, with every new area filled from the material texture (tiled so it
// continues the texture under the image) or with one flat second colour.
// It is a 24-bit BMP, TEMP/TMP___05.TMP, built row by row from the bottom
// straight into its file (one canvas row, one source row and one texture
// row in memory), and held open in the plaque-canvas entry of the stage
// slots until the next build, "Orig. Size" or the removal of the temporary
// images.
//
// The display shows the canvas fitted into the plaque picture with the
// bevel guide drawn over it; the guide is never part of the file.
#pragma once

#include "PlaquePlacement.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nv2 {
class CImageSlotStore;
class CMaterialPicture;
struct MaterialRecord;
}  // namespace nv2
class CDrawSurface;
class CPictureBox;

// Where the image lies on the plaque and where the texture starts (rows
// and columns from 1 at the bottom left, as stored in the BMP rows).
using CanvasPlacement = plaque::PlacementRecord;

struct CanvasRequest {
    std::int32_t PlaqueWidth = 0;
    std::int32_t PlaqueHeight = 0;
    CanvasPlacement Place;
    // The fill of new areas: 0 the material texture, anything else the
    // second colour.
    std::uint8_t FillChoice = 0;
    // The second colour as blue, green, red (FillColourOf).
    std::array<std::uint8_t, 3> SecondColour {};
    // The plaque source: the simulation image (24 bits; an 8-bit one is
    // expanded through its colour table).
    std::int16_t SourceSlot = 0;
    // Written into the header as pixels per metre.
    std::int32_t Dpi = 0;
};

// The second fill colour of a material, blue, green, red: its burn
// colour 1 for a two-colour material, else black.
std::array<std::uint8_t, 3> FillColourOf(const nv2::MaterialRecord& material);

// Closes the canvas slot (stageSlots[5]) and deletes its file; nothing
// when it is 0 or the input image's slot.
void DiscardPlaqueCanvas(nv2::CImageSlotStore& store, std::array<std::int16_t, 7>& stageSlots, std::int16_t inputSlot);

// Builds TEMP/TMP___05.TMP into stageSlots[5], first discarding an older
// canvas. Every stored row is written whole (its padding zero), so the
// file is exactly as long as its header says. A texture fill without a
// material picture is black. On any failure (a placement that does not
// add up to the plaque, a source row that cannot be read, a file that
// cannot be created or written) the canvas is closed and deleted, the slot
// is 0 and error holds the message text; true when built.
bool BuildPlaqueCanvasFile(nv2::CImageSlotStore& store, nv2::CMaterialPicture& material,
                           std::array<std::int16_t, 7>& stageSlots, std::int16_t inputSlot,
                           const CanvasRequest& request, std::string& error);

// The message of a failed build.
extern const char* const kCanvasFailedTitle;

// The bevel guide in canvas pixel coordinates (x to the right from 1, y
// upward from 1), g = dpi x bevel width: an outer rectangle 3 wide along
// the plaque's edges, through (1, 1) and (PW, PH), an inner one 2 wide
// through (g + 1, g + 1) and (PW - g, PH - g), and four corner lines 2
// wide from the plaque's corners to the inner rectangle's. Empty for a
// bevel of 0 or less.
struct GuideLine {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    int Width = 1;
    bool Box = false;     // a rectangle through the two points, else a line
    // A rectangle whose line lies wholly inside it: the outer rectangle,
    // whose points are the picture's own edges, so that none of its width
    // falls off the picture.
    bool Inside = false;
};
std::vector<GuideLine> BevelGuideLines(std::int32_t plaqueWidth, std::int32_t plaqueHeight, float dpi,
                                       float bevelWidth);
// Draws the lines on the surface in its foreground colour, in its scale.
void DrawBevelGuide(CDrawSurface& surface, const std::vector<GuideLine>& lines);

// Shows the canvas in the plaque picture (already sized for it): the
// canvas drawn fitted into the box and kept, the box's scale set to canvas
// pixels ((1, PH) at the top left, (PW, 1) at the bottom right) and the
// bevel guide drawn over it as kept drawing. The box is left hidden for
// the caller to show.
void ShowPlaqueCanvas(nv2::CImageSlotStore& store, std::int16_t canvasSlot, CPictureBox& box, float dpi,
                      float bevelWidth);
