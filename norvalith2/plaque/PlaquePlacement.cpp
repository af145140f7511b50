#include "PlaquePlacement.h"

#include "NvRound.h"

#include <algorithm>
#include <cmath>

namespace plaque {

namespace {

// a mod b with the sign of a; a texture of no size counts as one pixel.
std::int32_t Mod(std::int32_t a, std::int32_t b)
{
    return b > 0 ? a % b : 0;
}

std::int32_t Side(std::int32_t t)
{
    return t > 0 ? t : 1;
}

void FreePhases(std::int32_t W, std::int32_t H, std::int32_t Tw, std::int32_t Th, PlacementRecord& r)
{
    r.TextureColLeft = r.PadLeft > 0 ? Tw - Mod(r.PadLeft, Tw) + 1 : Mod(r.FirstSourceColumn - 1, Tw) + 1;
    r.TextureColRight = Mod(W, Tw) + 1;
    r.TextureRowBottom = Th - Mod(r.PadBottom, Th) + 1;
    r.TextureRowTop = Mod(H, Th) + 1;
}

// One axis of a grid cell: cell 0 puts the image against the low side
// (left or bottom), 1 centres it, 2 puts it against the high side. A plaque
// side P longer than the image side S pads the rest (the odd pixel of a
// centred image goes to the low side); a shorter one crops the image.
void PlaceAlongAxis(int cell, std::int32_t P, std::int32_t S, std::int32_t& padLow, std::int32_t& padHigh,
                    std::int32_t& first, std::int32_t& last)
{
    if (cell == 0) {
        padLow = 0;
        first = 1;
        last = P > S ? S : P;
        padHigh = P > S ? P - S : 0;
    } else if (cell == 1) {
        if (P > S) {
            const std::int32_t d = P - S;
            padLow = d / 2 + 1;
            padHigh = d - padLow;
            first = 1;
            last = S;
        } else {
            padLow = padHigh = 0;
            first = (S - P) / 2 + 1;
            last = first + P - 1;
        }
    } else {
        padHigh = 0;
        last = S;
        first = P > S ? 1 : S - P + 1;
        padLow = P > S ? P - S : 0;
    }
}

// One axis of a free placement: the image covers plaque pixels low..high
// (1-based, possibly past either end of a plaque side P); the part off the
// plaque is cut from the image of side S and the rest of the plaque padded.
void ClipAlongAxis(std::int32_t low, std::int32_t high, std::int32_t P, std::int32_t S, std::int32_t& padLow,
                   std::int32_t& padHigh, std::int32_t& first, std::int32_t& last)
{
    if (low < 1) {
        padLow = 0;
        first = 2 - low;
    } else {
        first = 1;
        padLow = low - 1;
    }
    if (high > P) {
        padHigh = 0;
        last = P - high + S;
    } else {
        padHigh = P - high;
        last = S;
    }
}

}  // namespace

PlacementRecord WholeImagePlacement(std::int32_t W, std::int32_t H)
{
    PlacementRecord r;
    r.FirstSourceColumn = 1;
    r.LastSourceColumn = W;
    r.FirstSourceRow = 1;
    r.LastSourceRow = H;
    return r;
}

bool PlaceOnGrid(std::int32_t PW, std::int32_t PH, std::int32_t W, std::int32_t H, std::int32_t Tw,
                 std::int32_t Th, int key, PlacementRecord& r)
{
    if (key < 1 || key > 9) return false;
    Tw = Side(Tw);
    Th = Side(Th);
    const int column = (key - 1) % 3;   // 0 left, 1 centre, 2 right
    const int row = (key - 1) / 3;      // 0 bottom, 1 middle, 2 top

    PlaceAlongAxis(column, PW, W, r.PadLeft, r.PadRight, r.FirstSourceColumn, r.LastSourceColumn);
    PlaceAlongAxis(row, PH, H, r.PadBottom, r.PadTop, r.FirstSourceRow, r.LastSourceRow);

    if (column == 0) r.TextureColLeft = 1;
    else r.TextureColLeft = r.PadLeft > 0 ? Tw - Mod(r.PadLeft, Tw) + 1 : Mod(r.FirstSourceColumn - 1, Tw) + 1;
    r.TextureColRight = Mod(W, Tw) + 1;
    r.TextureRowBottom = row == 0 ? 1 : Th - Mod(r.PadBottom, Th) + 1;
    r.TextureRowTop = Mod(H, Th) + 1;
    return true;
}

void PlaceFree(std::int32_t PW, std::int32_t PH, std::int32_t W, std::int32_t H, std::int32_t Tw, std::int32_t Th,
               double frameScaleWidth, double frameScaleHeight, double previewLeft, double previewTop,
               PlacementRecord& r)
{
    Tw = Side(Tw);
    Th = Side(Th);
    const float kx = frameScaleWidth != 0 ? static_cast<float>((PW - 1) / frameScaleWidth) : 0.0f;
    const float ky = frameScaleHeight != 0 ? static_cast<float>((1 - PH) / frameScaleHeight) : 0.0f;
    // c: the plaque column of image column 1; e: the plaque row of the
    // image's top row. Held in 32 bits: a plaque of more than 32767 pixels
    // must not wrap them round.
    const std::int32_t c = RoundHalfEven(previewLeft * kx + 1.0);
    const std::int32_t e = RoundHalfEven(previewTop * ky + PH);
    const std::int64_t r64 = static_cast<std::int64_t>(c) + W - 1;
    const std::int64_t f64 = static_cast<std::int64_t>(e) - H + 1;

    if (c > PW || r64 < 1 || f64 > PH || e < 1) {
        r = PlacementRecord {};
        r.PadLeft = PW;
        r.PadBottom = PH;
        r.PadRight = r.PadTop = 0;
        r.FirstSourceRow = 1;
        r.LastSourceRow = 0;
        r.FirstSourceColumn = r.LastSourceColumn = 0;
        r.TextureColLeft = 1;
        r.TextureRowBottom = 1;
        r.TextureColRight = 0;
        r.TextureRowTop = 0;
        return;
    }
    const auto rr = static_cast<std::int32_t>(r64);
    const auto f = static_cast<std::int32_t>(f64);
    ClipAlongAxis(c, rr, PW, W, r.PadLeft, r.PadRight, r.FirstSourceColumn, r.LastSourceColumn);
    ClipAlongAxis(f, e, PH, H, r.PadBottom, r.PadTop, r.FirstSourceRow, r.LastSourceRow);
    FreePhases(W, H, Tw, Th, r);
}

bool BevelFitsGrid(float dpi, float bevelWidth, std::int32_t PW, std::int32_t PH)
{
    const float b = dpi * bevelWidth;
    return 0 <= b && b <= static_cast<float>(PW) / 2.0f && b <= static_cast<float>(PH) / 2.0f;
}

bool BevelFitsFree(float dpi, float bevelWidth, std::int32_t PW, std::int32_t PH)
{
    const double product = static_cast<double>(static_cast<float>(dpi * bevelWidth));
    // Beyond any plaque side (or not a number): refused before it is held
    // as a whole number.
    if (!(product >= -1.0 && product <= PW / 2.0 + 1.0 && product <= PH / 2.0 + 1.0)) return false;
    const double b = RoundHalfEvenD(product);
    return 0 <= b && b <= PW / 2.0 && b <= PH / 2.0;
}

const char* BadBevelTitle()
{
    return "Bad Bevel Width";
}

const char* BadBevelText()
{
    return "The Bevel Width must be a positive value (or zero) and must be less than half the width and/or height "
           "of the plaque.  Please re-specify the Bevel Width or remove the check from the \"Show Bevel Width\" Box";
}

bool PlaqueClips(std::int32_t PW, std::int32_t PH, std::int32_t W, std::int32_t H)
{
    return PW < W || PH < H;
}

const char* ClipQuestionText()
{
    return "The new plaque size is smaller than the original.  Some clipping will occur.";
}

const char* ClipQuestionTitle()
{
    return "Plaque Will Be Clipped";
}

TwipsBox FitPlaqueRect(double scaleWidth, double bandTop, double bandHeight, float twipsPerPixelX,
                       float twipsPerPixelY, std::int32_t w, std::int32_t h)
{
    TwipsBox b;
    if (w < 1 || h < 1 || twipsPerPixelX <= 0 || twipsPerPixelY <= 0) return b;
    const std::int32_t aw = RoundHalfEven(scaleWidth * 0.96 / twipsPerPixelX);
    const std::int32_t ah = RoundHalfEven(bandHeight * 0.96 / twipsPerPixelY);
    const double s = std::min(static_cast<double>(aw) / w, static_cast<double>(ah) / h);
    b.Width = s * w * twipsPerPixelX;
    b.Height = s * h * twipsPerPixelY;
    b.Left = (scaleWidth - b.Width) / 2;
    b.Top = bandTop + (bandHeight - b.Height) * 0.5;
    return b;
}

PreviewLayout LayoutPreview(double panelWidth, double panelHeight, std::int32_t PW, std::int32_t PH,
                            std::int32_t W, std::int32_t H, float twipsPerPixelX, float twipsPerPixelY)
{
    PreviewLayout l;
    if (PW < 1 || PH < 1) return l;
    const double s = std::min(0.9 * panelWidth / (PW * static_cast<double>(twipsPerPixelX)),
                              0.8 * panelHeight / (PH * static_cast<double>(twipsPerPixelY)));
    l.Frame.Width = PW * static_cast<double>(twipsPerPixelX) * s;
    l.Frame.Height = PH * static_cast<double>(twipsPerPixelY) * s;
    l.Frame.Left = (panelWidth - l.Frame.Width) * 0.5;
    l.Frame.Top = (panelHeight - l.Frame.Height) * 0.5;
    l.Picture.Width = W * static_cast<double>(twipsPerPixelX) * s;
    l.Picture.Height = H * static_cast<double>(twipsPerPixelY) * s;
    l.Picture.Left = (l.Frame.Width - l.Picture.Width) * 0.5;
    l.Picture.Top = (l.Frame.Height - l.Picture.Height) * 0.5;
    return l;
}

}  // namespace plaque
