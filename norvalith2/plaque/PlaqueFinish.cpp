/*
 * Writes the finished plaque's two images by handing WriteImageFile a callback that fills one row
 * at a time. Both writers check the source slot first; then each row gets its picture bytes, and
 * CCaptionMerger adds the captions over them. The engraved writer places the source through a
 * PlaqueLayout and fills the rest, while the simulation writer copies source rows one to one.
 * Plaque and source rows count from 1, and the callback returns false for a row that could not be
 * read.
 */
#include "PlaqueFinish.h"

#include "CImageSlotStore.h"
#include "Nv2RowOps.h"
#include "ResultImageSave.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace plaque {

PlaqueLayout PlaqueLayout::WholeImage(std::int32_t width, std::int32_t height)
{
    PlaqueLayout l;
    l.Width = width;
    l.Height = height;
    l.Place.FirstSourceRow = 1;
    l.Place.LastSourceRow = height;
    l.Place.FirstSourceColumn = 1;
    l.Place.LastSourceColumn = width;
    return l;
}

// The differences are taken in 64 bits, so extreme row and column numbers cannot overflow. Rows
// must fit the plaque's height, but a run of columns too wide for it still passes:
// WriteEngravedPlaque cuts it at the right edge when it copies.
bool PlaqueLayout::FitsSource(std::int32_t sourceWidth, std::int32_t sourceHeight) const
{
    const CanvasPlacement& p = Place;
    if (Width < 1 || Height < 1 || p.PadBottom < 0 || p.PadLeft < 0 || p.PadRight < 0) return false;
    const std::int64_t rows = std::max<std::int64_t>(0, std::int64_t(p.LastSourceRow) - p.FirstSourceRow + 1);
    if (rows == 0) return true;      // an image wholly off the plaque: fill only
    if (p.FirstSourceRow < 1 || p.LastSourceRow > sourceHeight) return false;
    if (p.PadBottom + rows > Height) return false;
    const std::int64_t columns = std::int64_t(p.LastSourceColumn) - p.FirstSourceColumn + 1;
    if (columns <= 0) return true;   // no column on the plaque: the rows are fill
    return p.FirstSourceColumn >= 1 && p.LastSourceColumn <= sourceWidth;
}

bool CutCaptionRow(const CaptionBox& box, std::int32_t i, std::int32_t width, CaptionCut& cut)
{
    // The raster's own bottom and top rows never reach the plaque.
    if (!(box.BottomRow < i && i < box.TopRow)) return false;
    std::int64_t x = box.LeftColumn, c = box.Width;
    // e is the last plaque column the box covers. The right side is cut first because the left cut
    // takes its count from e. With width 10, a box at column -2 and 20 wide has e = 17, cut to c =
    // 13 and e = 10; then s = 4, x = 1 and c = 10, so raster columns 4 to 13 land on plaque
    // columns 1 to 10.
    std::int64_t e = x + c - 1;
    if (c < 1 || e < 1 || x > width) return false;
    if (e > width) {
        c = width - x + 1;
        e = width;
    }
    std::int64_t s = 1;
    if (x < 1) {
        s = 2 - x;
        x = 1;
        c = e;
    }
    // The box's bottom row is raster row 1, so with BottomRow 5 plaque row 6 takes raster row 2.
    cut.Row = static_cast<std::int32_t>(std::int64_t(i) - box.BottomRow + 1);
    cut.X = static_cast<std::int32_t>(x);
    cut.Start = static_cast<std::int32_t>(s);
    cut.Count = static_cast<std::int32_t>(c);
    return true;
}

// A nonzero entry polarity inverts the byte. The bit is decided by comparing with that same
// polarity, so the result stays put: texture gives 255 against polarity 0, or 0 against polarity
// 255, white both times.
std::uint8_t EngravedFillByte(std::uint8_t fillChoice, std::uint8_t entryPolarity)
{
    const std::uint8_t b = fillChoice == 0 ? 255 : 0;
    return entryPolarity != 0 ? static_cast<std::uint8_t>(255 - b) : b;
}

std::uint8_t EngravedCaptionByte(std::int32_t colour, std::uint8_t entryPolarity)
{
    const std::uint8_t b = colour == 0 ? 255 : 0;
    return entryPolarity != 0 ? static_cast<std::uint8_t>(255 - b) : b;
}

// Blue comes first: 0x00FF8040 gives the bytes FF, 80, 40.
std::array<std::uint8_t, 3> PixelOfColour(std::uint32_t colour)
{
    return {static_cast<std::uint8_t>((colour >> 16) & 0xFF), static_cast<std::uint8_t>((colour >> 8) & 0xFF),
            static_cast<std::uint8_t>(colour & 0xFF)};
}

namespace {

// Reads the captions' rows for one plaque row and hands each cut to merge.
class CCaptionMerger {
public:
    // A null pointer means a plaque without captions. The mask is sized once for the widest box,
    // rounded up to a multiple of 4 (10 columns give 12), so the boxes must not grow wider while
    // the merger is in use.
    explicit CCaptionMerger(IPlaqueCaptionRows* captions) : m_captions(captions)
    {
        if (!m_captions) return;
        std::int64_t widest = 0;
        for (int k = 1; k <= m_captions->Count(); ++k)
            widest = std::max<std::int64_t>(widest, m_captions->Box(k).Width);
        m_mask.resize(static_cast<std::size_t>((widest + 3) / 4 * 4));
    }

    // merge(k, box, cut, mask) for every caption that row i takes; false
    // when a caption row cannot be read.
    template <class Merge>
    bool ForRow(std::int32_t i, std::int32_t width, Merge&& merge)
    {
        if (!m_captions) return true;
        for (int k = 1; k <= m_captions->Count(); ++k) {
            const CaptionBox box = m_captions->Box(k);
            CaptionCut cut;
            if (!CutCaptionRow(box, i, width, cut)) continue;
            const std::span<std::uint8_t> mask(m_mask.data(), static_cast<std::size_t>(box.Width));
            // 255 is no ink, so a byte that ReadRow leaves untouched cannot show ink from the
            // caption read before.
            std::fill(mask.begin(), mask.end(), 255);
            if (!m_captions->ReadRow(k, cut.Row, mask)) return false;
            merge(box, cut, m_mask.data());
        }
        return true;
    }

private:
    IPlaqueCaptionRows* m_captions;
    std::vector<std::uint8_t> m_mask;
};

// The range is checked first, so that Slot is asked only for numbers from 1 to kImageSlotCount.
bool SourceUsable(const nv2::CImageSlotStore& store, std::int16_t slot)
{
    if (slot < 1 || slot > nv2::kImageSlotCount) return false;
    const nv2::ImageSlot& s = store.Slot(slot);
    return s.FileNumber != 0 && s.Width > 0 && s.Height > 0 && s.RowStride > 0;
}

}  // namespace

bool WriteEngravedPlaque(nv2::CImageSlotStore& store, const EngravedPlaqueRequest& q, std::int64_t& fileSize,
                         int* writeError)
{
    // Cleared before the first check, so a refused source returns false with 0 here and not with a
    // stale value.
    if (writeError) *writeError = 0;
    if (!SourceUsable(store, q.SourceSlot)) return false;
    const nv2::ImageSlot& source = store.Slot(q.SourceSlot);
    if (source.BitCount != 8 || !q.Layout.FitsSource(source.Width, source.Height)) return false;
    const PlaqueLayout& layout = q.Layout;
    const CanvasPlacement& l = layout.Place;
    const std::int32_t width = layout.Width;
    const std::int16_t sourceFile = source.FileNumber;
    const std::uint8_t fill = EngravedFillByte(q.FillChoice, q.EntryPolarity);
    const std::int64_t sourceRows = std::max(0, l.LastSourceRow - l.FirstSourceRow + 1);
    const std::int32_t columns = std::max(0, l.LastSourceColumn - l.FirstSourceColumn + 1);
    std::vector<std::uint8_t> sourceRow(static_cast<std::size_t>(source.RowStride));
    CCaptionMerger captions(q.Captions);

    ImageFileSpec spec;
    spec.HeaderSlot = q.SourceSlot;
    spec.Path = q.Path;
    spec.Width = width;
    spec.Height = layout.Height;
    spec.Depth = 1;
    spec.Dpi = q.Dpi;
    spec.Mirror = q.Mirror;
    spec.Polarity = q.EntryPolarity;
    return WriteImageFile(
        store, spec,
        [&](std::int32_t i, std::span<std::uint8_t> row) {
            // Fill goes over the whole width first; the source then covers only its own columns,
            // which leaves the side padding and the rows above and below the image as fill.
            std::fill_n(row.begin(), width, fill);
            if (i > l.PadBottom && i <= l.PadBottom + sourceRows && columns > 0 && l.PadLeft < width) {
                std::int16_t status = nv2::kImageDone;
                // With PadBottom 10 and FirstSourceRow 5, plaque row 11 reads source row 5.
                store.GetImageRow(sourceFile, i - l.PadBottom + l.FirstSourceRow - 1, sourceRow, status);
                if (status != nv2::kImageDone) return false;
                // Keeps the copy inside the plaque's width; the test on PadLeft above makes sure
                // at least one column is left.
                const std::int32_t n = std::min(columns, width - l.PadLeft);
                std::memcpy(row.data() + l.PadLeft, sourceRow.data() + (l.FirstSourceColumn - 1),
                            static_cast<std::size_t>(n));
            }
            return captions.ForRow(i, width, [&](const CaptionBox& box, const CaptionCut& cut, const std::uint8_t* mask) {
                nv2::MergeMaskRow(row.data(), mask, cut.Start, cut.X, cut.Count,
                                  EngravedCaptionByte(box.ColourChoice, q.EntryPolarity), 0);
            });
        },
        fileSize, writeError);
}

bool WriteSimulationPlaque(nv2::CImageSlotStore& store, const SimulationPlaqueRequest& q, std::int64_t& fileSize,
                           int* writeError)
{
    if (writeError) *writeError = 0;
    if (!SourceUsable(store, q.SourceSlot)) return false;
    const nv2::ImageSlot& source = store.Slot(q.SourceSlot);
    if (source.BitCount != 8 && source.BitCount != 24) return false;
    const std::int32_t width = source.Width;
    const std::int32_t depth = source.BitCount;
    const std::int16_t sourceFile = source.FileNumber;
    // The picture's own bytes in a row: 101 columns at 24 bits make 303, and whatever the row
    // holds beyond them is padding.
    const std::size_t pixelBytes = static_cast<std::size_t>(width) * (depth / 8);
    const std::array<std::uint8_t, 3> colours[2] = {PixelOfColour(q.CaptionColours[0]),
                                                    PixelOfColour(q.CaptionColours[1])};
    CCaptionMerger captions(q.Captions);
    nv2::CImageSlotStore::GrayPalette(store.AppPalette);

    ImageFileSpec spec;
    spec.HeaderSlot = q.SourceSlot;
    spec.Path = q.Path;
    spec.Width = width;
    spec.Height = source.Height;
    spec.Depth = depth;
    spec.Dpi = q.Dpi;
    return WriteImageFile(
        store, spec,
        [&](std::int32_t i, std::span<std::uint8_t> row) {
            std::int16_t status = nv2::kImageDone;
            // Source and output share width and depth, so the row is read straight into the output
            // buffer.
            store.GetImageRow(sourceFile, i, row, status);
            if (status != nv2::kImageDone) return false;
            // The bytes that pad a stored row are written as zeros.
            std::fill(row.begin() + static_cast<std::ptrdiff_t>(std::min(pixelBytes, row.size())), row.end(), 0);
            return captions.ForRow(i, width, [&](const CaptionBox& box, const CaptionCut& cut, const std::uint8_t* mask) {
                // Any choice other than 0 takes the second colour, which keeps the index within
                // the two entries.
                const int c = box.ColourChoice == 0 ? 0 : 1;
                if (depth == 24)
                    nv2::MergeMaskColorRow(row.data(), mask, cut.Start, cut.X, cut.Count, colours[c].data());
                else
                    nv2::MergeMaskRow(row.data(), mask, cut.Start, cut.X, cut.Count,
                                      EngravedCaptionByte(c, q.EntryPolarity), 0);
            });
        },
        fileSize, writeError);
}

// Needs the rasters to be there: without them Count() is 0, so a loop over the captions never gets
// here.
bool CRasterCaptionRows::ReadRow(int k, std::int32_t r, std::span<std::uint8_t> bytes)
{
    m_rasters->ReadCaptionRow(k, r, bytes.data(), bytes.size());
    return true;
}

}  // namespace plaque
