/*
 * Builds the resized plaque image as a 24-bit file and shows it in a picture box.
 * BuildPlaqueCanvasFile checks the placement, opens the file in stage entry 5 and writes it from
 * the bottom row up: fill rows, then source rows with their side fills, then fill rows again.
 * DiscardPlaqueCanvas clears that entry before a build and after a failed one. ShowPlaqueCanvas
 * draws the canvas and lays the bevel guide over the view only, so the guide never becomes part of
 * the file.
 */
#include "PlaqueCanvas.h"

#include "CImageSlotStore.h"
#include "CMaterialPicture.h"
#include "CPictureBox.h"
#include "CRowBitmap.h"
#include "FormsBusy.h"
#include "MaterialRecord.h"
#include "Nv2Display.h"
#include "PictureDrawing.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

const char* const kCanvasFailedTitle = "Plaque Not Built";

namespace {

constexpr const char* kCanvasFile = "TMP___05.TMP";

std::string FailureText(const std::string& path)
{
    return "The plaque could not be built in the file " + path +
           ".  Check that the disk has free space and try the new size again.";
}

// Whether the placement covers the plaque exactly and reads only rows and
// columns the source has.
bool PlacementFits(const CanvasRequest& r, std::int32_t sourceWidth, std::int32_t sourceHeight)
{
    const CanvasPlacement& p = r.Place;
    if (r.PlaqueWidth < 1 || r.PlaqueHeight < 1 || p.PadBottom < 0 || p.PadTop < 0 || p.PadLeft < 0 ||
        p.PadRight < 0)
        return false;
    // Counted in 64 bits so that extreme row numbers cannot overflow. For a plaque 300 high,
    // PadBottom 50, source rows 11 to 210 and PadTop 50 fit: 50 + 200 + 50. No source rows at all
    // is written as a last row one below the first.
    const std::int64_t rows = static_cast<std::int64_t>(p.LastSourceRow) - p.FirstSourceRow + 1;
    if (rows < 0) return false;
    if (p.PadBottom + rows + p.PadTop != r.PlaqueHeight) return false;
    if (rows == 0) return true;   // all fill: the columns play no part
    if (p.FirstSourceRow < 1 || p.LastSourceRow > sourceHeight) return false;
    const std::int64_t columns = static_cast<std::int64_t>(p.LastSourceColumn) - p.FirstSourceColumn + 1;
    if (columns < 1 || p.FirstSourceColumn < 1 || p.LastSourceColumn > sourceWidth) return false;
    // The build relies on this sum: the left fill, the kept columns and the right fill together
    // overwrite every pixel of the row buffer, so nothing of the row before remains.
    return p.PadLeft + columns + p.PadRight == r.PlaqueWidth;
}

}  // namespace

// The three components are returned in reverse, the third first; a material whose ColorMode is not
// 2 gives black.
std::array<std::uint8_t, 3> FillColourOf(const nv2::MaterialRecord& material)
{
    if (material.ColorMode != 2) return {0, 0, 0};
    return {material.BurnColors(3, 1), material.BurnColors(2, 1), material.BurnColors(1, 1)};
}

// Does nothing when entry 5 is empty or is the input's own slot, whose image and file must
// survive. The entry is held by reference, so setting it to 0 at the end makes a second call
// harmless.
void DiscardPlaqueCanvas(nv2::CImageSlotStore& store, std::array<std::int16_t, 7>& stageSlots, std::int16_t inputSlot)
{
    std::int16_t& slot = stageSlots[5];
    if (slot <= 0 || slot == inputSlot) return;
    // Copied while the slot is still open, because the file can be deleted only after the close
    // and the slot may no longer hold its name then.
    const std::string path = store.Slot(slot).FilePath;
    store.CloseImage(slot);
    std::error_code ec;
    if (!path.empty() && path != "0") std::filesystem::remove(path, ec);
    slot = 0;
}

bool BuildPlaqueCanvasFile(nv2::CImageSlotStore& store, nv2::CMaterialPicture& material,
                           std::array<std::int16_t, 7>& stageSlots, std::int16_t inputSlot,
                           const CanvasRequest& request, std::string& error)
{
    error.clear();
    // Each canvas is built under the same file name, so the former one has to be closed and
    // deleted before the new file is created.
    DiscardPlaqueCanvas(store, stageSlots, inputSlot);
    const std::string path = store.TempPath(kCanvasFile);
    // Every failure leaves through here. Discarding deletes the file only when entry 5 holds a
    // slot, so the file is also removed by its path.
    const auto fail = [&]() {
        DiscardPlaqueCanvas(store, stageSlots, inputSlot);
        std::error_code ec;
        std::filesystem::remove(path, ec);
        error = FailureText(path);
        return false;
    };

    const std::int16_t source = request.SourceSlot;
    // The range is tested first, since the slot may be looked up only with a valid number; file
    // number 0 means that no image is open there.
    if (source < 1 || source > nv2::kImageSlotCount || store.Slot(source).FileNumber == 0) return fail();
    const nv2::ImageSlot& src = store.Slot(source);
    const std::int32_t W = src.Width;
    if (!PlacementFits(request, W, src.Height)) return fail();

    // The canvas file, with the headers of a 24-bit image of the plaque's size.
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::int16_t status = 0;
    store.OpenImage(stageSlots[5], path, nv2::kOpenCreate, status);
    if (status != nv2::kImageDone || stageSlots[5] == 0) {
        // An open that did not finish leaves no slot to close, so the entry is cleared and fail
        // removes the file by its path alone.
        stageSlots[5] = 0;
        return fail();
    }
    const std::int16_t canvas = stageSlots[5];
    nv2::CImageSlotStore::GrayPalette(store.AppPalette);
    if (!store.WriteImageHeader(source, canvas, request.PlaqueWidth, request.PlaqueHeight, 24, store.AppPalette,
                                store.BinaryPalette, request.Dpi))
        return fail();
    const std::int16_t canvasFile = store.Slot(canvas).FileNumber;
    const std::int16_t sourceFile = store.Slot(source).FileNumber;

    // One stored canvas row (its padding stays zero), one source row, the
    // texture's colour table and the fill row.
    const std::int32_t PW = request.PlaqueWidth;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(store.Slot(canvas).RowStride), 0);
    std::vector<std::uint8_t> sourceRow(3 * static_cast<std::size_t>(W));
    std::vector<std::uint8_t> raw;
    nv2::ColorTable sourceTable;
    store.GetImagePalette(sourceFile, sourceTable);
    nv2::ColorTable textureTable;
    if (material.SampleSlot != 0) store.GetImagePalette(material.SampleFileNumber, textureTable);
    const std::int32_t Tw = material.TextureWidth();
    std::vector<std::uint8_t> fillRow;
    // The fill row is one texture row of a single colour, three bytes a pixel. It stays empty only
    // when the texture is chosen and the material has a picture to take it from.
    if (request.FillChoice != 0) {
        fillRow.resize(3 * static_cast<std::size_t>(Tw));
        for (std::int32_t k = 0; k < Tw; ++k)
            std::copy(request.SecondColour.begin(), request.SecondColour.end(), fillRow.begin() + 3 * k);
    } else if (material.SampleSlot == 0) {
        fillRow.assign(3 * static_cast<std::size_t>(Tw), 0);   // no picture: black
    }
    // target counts pixels of the canvas row from 1, while the call wants an offset from 0.
    const auto texture = [&](std::int32_t textureRow, std::int32_t target, std::int32_t column, std::int32_t n) {
        material.GetTextureWindow(textureRow, row, target - 1, column, n, textureTable, fillRow);
    };

    const CanvasPlacement& p = request.Place;
    // The canvas row number runs on through all three loops, 1 being the bottom row. PlacementFits
    // has made sure that it ends at exactly PlaqueHeight.
    std::int32_t n = 0;
    const auto put = [&]() {
        ++n;
        store.PutImageRow(canvasFile, n, row);
        return store.ImageStatus == nv2::kImageDone;
    };
    // The texture row advances with the canvas row: a TextureRowBottom of 7 with three fill rows
    // takes texture rows 7, 8 and 9.
    for (std::int32_t k = 1; k <= p.PadBottom; ++k) {
        texture(p.TextureRowBottom + k - 1, 1, p.TextureColLeft, PW);
        if (!put()) return fail();
    }
    // Source columns 11 to 110 keep 100 pixels. With PadLeft 20 and PadRight 30 on a plaque 150
    // wide, they land in columns 21 to 120 and the right fill starts at 121.
    const std::int32_t kept = p.LastSourceColumn - p.FirstSourceColumn + 1;
    for (std::int32_t i = p.FirstSourceRow; i <= p.LastSourceRow; ++i) {
        // The side fills take the source row number as their texture row,
        // so they continue the rows of the fill below and above.
        if (p.PadLeft > 0) texture(i, 1, p.TextureColLeft, p.PadLeft);
        // A row that cannot be read ends the whole build, so a canvas with a gap is never kept.
        if (!nv2::ReadRowBGR(store, sourceFile, i, raw, sourceRow.data(), sourceTable)) return fail();
        std::copy_n(sourceRow.begin() + 3 * static_cast<std::ptrdiff_t>(p.FirstSourceColumn - 1), 3 * kept,
                    row.begin() + 3 * static_cast<std::ptrdiff_t>(p.PadLeft));
        if (p.PadRight > 0) texture(i, p.PadLeft + kept + 1, p.TextureColRight, p.PadRight);
        if (!put()) return fail();
    }
    for (std::int32_t k = 1; k <= p.PadTop; ++k) {
        texture(p.TextureRowTop + k - 1, 1, p.TextureColLeft, PW);
        if (!put()) return fail();
    }
    return true;
}

// Gives the outer edge, the inner edge and four corner lines in image pixels, y counted from the
// bottom. At 100 dpi a bevel of 0.5 makes g 50, so on an 800 by 600 plaque the inner box runs from
// (51, 51) to (750, 550).
std::vector<GuideLine> BevelGuideLines(std::int32_t plaqueWidth, std::int32_t plaqueHeight, float dpi,
                                       float bevelWidth)
{
    std::vector<GuideLine> lines;
    // Written as a negated test so that a width that is not a number also gives no lines.
    if (!(bevelWidth > 0.0f)) return lines;
    const double g = static_cast<float>(dpi * bevelWidth);
    const double PW = plaqueWidth;
    const double PH = plaqueHeight;
    lines.push_back({1, 1, PW, PH, 3, true, true});
    lines.push_back({g + 1, g + 1, PW - g, PH - g, 2, true});
    lines.push_back({1, 1, g + 1, g + 1, 2, false});
    lines.push_back({1, PH, g + 1, PH - g, 2, false});
    lines.push_back({PW, PH, PW - g, PH - g, 2, false});
    lines.push_back({PW, 1, PW - g, g + 1, 2, false});
    return lines;
}

// The surface's own line width is put back at the end, because each guide line sets another.
void DrawBevelGuide(CDrawSurface& surface, const std::vector<GuideLine>& lines)
{
    const int width = surface.DrawWidth();
    for (const GuideLine& l : lines) {
        surface.SetDrawWidth(l.Width);
        if (l.Box && l.Inside) {
            // The line's middle half its width inside the two corners, in
            // device pixels, whichever way the scale runs.
            const double half = l.Width / 2.0;
            // Normalizing must come before the inset: with y running upwards the corners arrive
            // upside down, and the adjustment would enlarge the rectangle. At width 3, device
            // corners (0, 0) and (400, 300) become (1.5, 1.5) and (398.5, 298.5), which keeps the
            // line's outer half from being cut off.
            const QRectF r = QRectF(surface.ToDevice(l.X1, l.Y1), surface.ToDevice(l.X2, l.Y2))
                                 .normalized()
                                 .adjusted(half, half, -half, -half);
            const QPointF a = surface.FromDevice(r.topLeft());
            const QPointF b = surface.FromDevice(r.bottomRight());
            surface.DrawBox(a.x(), a.y(), b.x(), b.y());
        } else if (l.Box) {
            surface.DrawBox(l.X1, l.Y1, l.X2, l.Y2);
        } else {
            surface.Line(l.X1, l.Y1, l.X2, l.Y2);
        }
    }
    surface.SetDrawWidth(width);
}

void ShowPlaqueCanvas(nv2::CImageSlotStore& store, std::int16_t canvasSlot, CPictureBox& box, float dpi,
                      float bevelWidth)
{
    CHourglass wait;
    const nv2::ImageSlot& slot = store.Slot(canvasSlot);
    const std::int32_t boxWidth = box.contentsRect().width();
    const std::int32_t boxHeight = box.contentsRect().height();
    nv2::ViewRect source;
    nv2::ViewRect destination;
    nv2::MemoryBitmap bitmap;
    std::int16_t status = 0;
    // If the image cannot be fitted, the bitmap stays empty and the box shows only the guide on a
    // cleared ground.
    if (nv2::FitImageToBox(slot, boxWidth, boxHeight, source, destination))
        nv2::DrawImage(store, canvasSlot, destination, source, bitmap, status);
    box.SetKeep(true);
    box.SetScaleMode(ScaleMode::Pixels);
    box.Cls();
    if (!bitmap.IsEmpty()) box.Blit(ToRowBitmap(bitmap));
    const std::int32_t PW = slot.Width;
    const std::int32_t PH = slot.Height;
    // Left 1, top PH, right PW, bottom 1 turns y upwards to match the guide's coordinates. It has
    // to follow the picture, which is placed in pixels, and it stays set on the box after the
    // return.
    box.Scale(1, PH, PW, 1);
    DrawBevelGuide(box, BevelGuideLines(PW, PH, dpi, bevelWidth));
    box.SetKeep(false);
    box.update();
}
