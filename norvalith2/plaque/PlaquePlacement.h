// Where the image goes on the plaque: the placement record (fill on each
// side, the image columns and rows kept, where the material texture starts
// so that the fill continues the texture under the image), filled from a
// cell of the 3 x 3 grid or from the position of the dragged preview; the
// bevel width check; the arithmetic of the plaque picture's fit into the
// window and of the free-placement preview. Headless.
//
// Rows and columns count from 1 at the bottom left, as in the stored BMP
// rows. W x H is the image (the plaque source), PW x PH the plaque,
// Tw x Th the material picture tiled as texture.
#pragma once

#include <cstdint>

namespace plaque {

struct PlacementRecord {
    std::int32_t PadLeft = 0;
    std::int32_t PadRight = 0;
    std::int32_t FirstSourceColumn = 1;
    std::int32_t LastSourceColumn = 0;
    std::int32_t PadBottom = 0;
    std::int32_t PadTop = 0;
    std::int32_t FirstSourceRow = 1;
    std::int32_t LastSourceRow = 0;
    std::int32_t TextureColLeft = 1;
    std::int32_t TextureColRight = 1;
    std::int32_t TextureRowBottom = 1;
    std::int32_t TextureRowTop = 1;

    bool operator==(const PlacementRecord&) const = default;
};

// What a built plaque canvas is made of: its size, the bevel guide, the
// fill choice for new areas and the placement. The window keeps the one
// its canvas was built with; a size OK prepares a new one and the window
// takes it only once its canvas is built.
struct PlaqueGeometry {
    std::int32_t PlaqueWidth = 0;
    std::int32_t PlaqueHeight = 0;
    float BevelWidth = 0.25f;        // inches, 0 = no guide
    std::uint8_t Fill = 0;           // 0 material texture, 255 the second colour
    PlacementRecord Placement;

    bool operator==(const PlaqueGeometry&) const = default;
};

// The whole image on a plaque of its own size: no fill, every row and
// column kept.
PlacementRecord WholeImagePlacement(std::int32_t W, std::int32_t H);

// Grid placement in numeric-keypad cells (7 8 9 top, 4 5 6 middle, 1 2 3
// bottom). A wider (taller) plaque keeps the whole image on that axis and
// fills; a narrower one crops and adds no fill. False, the record
// unchanged, for a key outside 1..9.
bool PlaceOnGrid(std::int32_t PW, std::int32_t PH, std::int32_t W, std::int32_t H, std::int32_t Tw,
                 std::int32_t Th, int key, PlacementRecord& r);

// Free placement from the preview picture's left and top inside its frame,
// in the frame's units (twips, y down), with the frame's scale width and
// height. The image may hang over any edge (that side is cropped, the other
// filled) or lie wholly off the plaque (all fill). 32-bit arithmetic.
void PlaceFree(std::int32_t PW, std::int32_t PH, std::int32_t W, std::int32_t H, std::int32_t Tw, std::int32_t Th,
               double frameScaleWidth, double frameScaleHeight, double previewLeft, double previewTop,
               PlacementRecord& r);

// The bevel guide's width check: b = dpi x width (inches) must lie in
// 0..PW / 2 and 0..PH / 2. The grid OK compares b as a 32-bit float, the
// free OK rounds it to a whole number first.
bool BevelFitsGrid(float dpi, float bevelWidth, std::int32_t PW, std::int32_t PH);
bool BevelFitsFree(float dpi, float bevelWidth, std::int32_t PW, std::int32_t PH);
const char* BadBevelTitle();
const char* BadBevelText();

// The clipping question: a plaque narrower or lower than the image.
bool PlaqueClips(std::int32_t PW, std::int32_t PH, std::int32_t W, std::int32_t H);
const char* ClipQuestionText();
const char* ClipQuestionTitle();

struct TwipsBox {
    double Left = 0, Top = 0, Width = 0, Height = 0;
};

// The plaque picture's place for a picture of w x h pixels: the largest
// size of its shape within 96 % of the window's width and of the band
// between the command row and the status bar, centred in both.
TwipsBox FitPlaqueRect(double scaleWidth, double bandTop, double bandHeight, float twipsPerPixelX,
                       float twipsPerPixelY, std::int32_t w, std::int32_t h);

// The free-placement preview: the frame standing for the plaque and the
// picture standing for the image at the same scale, the frame centred in
// the panel and the picture centred in the frame (its left and top
// relative to the frame).
struct PreviewLayout {
    TwipsBox Frame;
    TwipsBox Picture;
};
PreviewLayout LayoutPreview(double panelWidth, double panelHeight, std::int32_t PW, std::int32_t PH,
                            std::int32_t W, std::int32_t H, float twipsPerPixelX, float twipsPerPixelY);

}  // namespace plaque
