#include "Nv2Display.h"

#include "BmpFormat.h"
#include "CImageSlotStore.h"
#include "Nv2Numbers.h"
#include "Nv2RowOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nv2 {

namespace {

constexpr std::int32_t kMaxDisplaySide = 32767;

bool Usable(float scale) { return std::isfinite(scale) && scale > 0.0f; }

// A step shortened to fit: never below 0 (a one-pixel source spread over
// several pixels repeats its pixel).
float Shortened(double span, std::int32_t count) { return F32(std::max(0.0, span / (count - 1))); }

// out(i) = source(Fix(x)) with the column held within 1..last, so a
// position that drifted by a rounding step still reads the source.
template <int Channels>
void SampleHeld(std::uint8_t* out, std::int32_t n, const std::uint8_t* in, float start, float step, std::int32_t last)
{
    float x = start;
    for (std::int32_t i = 0; i < n; ++i, out += Channels) {
        const std::int32_t column = std::clamp(Fix(x), 1, last);
        const std::uint8_t* p = in + static_cast<std::size_t>(column - 1) * Channels;
        for (int c = 0; c < Channels; ++c) out[c] = p[c];
        x = F32(static_cast<double>(x) + step);
    }
}

// The slot behind an open slot index with readable rows, or null.
const ImageSlot* OpenSlot(const CImageSlotStore& store, std::int16_t slot)
{
    if (slot < 1 || slot > kImageSlotCount) return nullptr;
    const ImageSlot& s = store.Slot(slot);
    if (s.FileNumber == 0 || s.RowStride <= 0) return nullptr;
    return &s;
}

// The rectangle lies within the image and has a usable scale.
bool RectInside(const ViewRect& r, const ImageSlot& s)
{
    return r.FirstColumn >= 1 && r.FirstRow >= 1 && r.Columns >= 1 && r.Rows >= 1 &&
           static_cast<std::int64_t>(r.FirstColumn) + r.Columns - 1 <= s.Width &&
           static_cast<std::int64_t>(r.FirstRow) + r.Rows - 1 <= s.Height && Usable(r.Scale);
}

}  // namespace

// --- MemoryBitmap -------------------------------------------------------------------

bool MemoryBitmap::Create(std::int32_t width, std::int32_t height, std::int32_t bitCount,
                          const std::vector<std::uint32_t>& colorTable)
{
    Release();
    if (width < 1 || width > kMaxDisplaySide || height < 1 || height > kMaxDisplaySide) return false;
    if (bitCount != 1 && bitCount != 8 && bitCount != 24) return false;
    Width = width;
    Height = height;
    BitCount = bitCount;
    RowStride = static_cast<std::int32_t>(::RowStride(width, bitCount));
    const std::size_t entries = bitCount == 1 ? 2 : (bitCount == 8 ? 256 : 0);
    ColorTable.assign(entries, 0);
    std::copy_n(colorTable.begin(), std::min(entries, colorTable.size()), ColorTable.begin());
    Bits.assign(static_cast<std::size_t>(RowStride) * static_cast<std::size_t>(height), 0);
    return true;
}

void MemoryBitmap::Release()
{
    Width = Height = BitCount = RowStride = 0;
    ColorTable.clear();
    Bits.clear();
    Bits.shrink_to_fit();
}

// --- fitting ----------------------------------------------------------------------------

namespace {

void Fit(std::int32_t width, std::int32_t height, std::int32_t bw, std::int32_t bh, ViewRect& source,
         ViewRect& destination)
{
    float s = F32(static_cast<double>(bw) / width);
    const float sh = F32(static_cast<double>(bh) / height);
    if (sh < s) s = sh;
    source = ViewRect {1, 1, width, height, s};
    destination = ViewRect {1, 1, Round(static_cast<double>(s) * width), Round(static_cast<double>(s) * height),
                            F32(1.0 / s)};
}

}  // namespace

bool FitImageToBox(const ImageSlot& slot, std::int32_t boxWidth, std::int32_t boxHeight, ViewRect& source,
                   ViewRect& destination)
{
    source = destination = ViewRect();
    if (slot.Width < 1 || slot.Height < 1 || boxWidth < 1 || boxHeight < 1) return false;
    Fit(slot.Width, slot.Height, boxWidth, boxHeight, source, destination);
    return true;
}

bool FitBoxToImage(const ImageSlot& slot, std::int32_t& boxWidth, std::int32_t& boxHeight, ViewRect& source,
                   ViewRect& destination)
{
    source = destination = ViewRect();
    if (slot.Width < 1 || slot.Height < 1 || boxWidth < 1 || boxHeight < 1) return false;
    if (boxWidth >= slot.Width && boxHeight >= slot.Height) {
        boxWidth = slot.Width;
        boxHeight = slot.Height;
    }
    Fit(slot.Width, slot.Height, boxWidth, boxHeight, source, destination);
    return true;
}

// --- rows as colour pixels -----------------------------------------------------------------

bool ReadRowBGR(CImageSlotStore& store, std::int16_t fileNumber, std::int32_t row, std::vector<std::uint8_t>& raw,
                std::uint8_t* bgr, const ColorTable& table)
{
    const std::int16_t index = store.FindImageSlot(fileNumber);
    if (index == 0) return false;
    const ImageSlot& s = store.Slot(index);
    if (s.RowStride <= 0) return false;
    const std::size_t stride = static_cast<std::size_t>(s.RowStride);
    if (raw.size() < stride + static_cast<std::size_t>(s.Width)) raw.resize(stride + static_cast<std::size_t>(s.Width));
    std::int16_t status = kImageDone;
    store.GetImageRow(fileNumber, row, std::span<std::uint8_t>(raw.data(), stride), status);
    if (status != kImageDone) return false;
    switch (s.BitCount) {
    case 24: std::memcpy(bgr, raw.data(), 3 * static_cast<std::size_t>(s.Width)); return true;
    case 8: ExpandPaletteRow(bgr, raw.data(), table, s.Width); return true;
    case 1: {
        // The unpacked bits follow the packed row in the scratch.
        std::uint8_t* bits = raw.data() + stride;
        UnpackBitsRow(raw.data(), bits, s.Width);
        ExpandPaletteRow(bgr, bits, table, s.Width);
        return true;
    }
    default: return false;
    }
}

// --- DrawImage ----------------------------------------------------------------------------------

void DrawImage(CImageSlotStore& store, std::int16_t slot, const ViewRect& destination, const ViewRect& source,
               MemoryBitmap& out, std::int16_t& status)
{
    out.Release();
    status = kImageUnsupported;
    const ImageSlot* sp = OpenSlot(store, slot);
    if (!sp) return;
    const ImageSlot& s = *sp;
    const std::int32_t bits = s.BitCount;
    const std::int32_t W = destination.Columns, H = destination.Rows;
    if ((bits != 1 && bits != 8 && bits != 24) || !RectInside(source, s) || W < 1 || H < 1 || W > kMaxDisplaySide ||
        H > kMaxDisplaySide)
        return;

    const float scale = source.Scale;
    const std::int32_t x1 = source.FirstColumn, y1 = source.FirstRow;
    const std::int32_t xl = x1 + source.Columns - 1, yl = y1 + source.Rows - 1;
    // One step for both directions, shortened so the last pixel stays inside.
    // A source one pixel wide or high repeats that pixel or row and takes
    // no part in the shortening.
    float step = F32(1.0 / scale);
    if (W > 1 && xl > x1 && Fix((W - 1) * static_cast<double>(step) + x1 + 0.0001) > xl)
        step = Shortened(xl - x1 - 0.00001, W);
    if (H > 1 && yl > y1 && Fix((H - 1) * static_cast<double>(step) + y1 + 0.0001) > yl)
        step = Shortened(yl - y1 - 0.00001, H);
    const float stepY = step;
    if (xl == x1) step = 0.0f;

    std::vector<std::uint32_t> table;
    if (bits == 1) table.assign(s.Palette.begin(), s.Palette.begin() + 2);
    if (bits == 8) table.assign(s.Palette.begin(), s.Palette.end());
    if (!out.Create(W, H, bits, table)) return;

    const std::size_t stride = static_cast<std::size_t>(s.RowStride);
    const std::int32_t pixelBytes = bits == 24 ? 3 : 1;
    std::vector<std::uint8_t> row(stride, 0);
    std::vector<std::uint8_t> unpacked(bits == 1 ? static_cast<std::size_t>(s.Width) : 0);
    std::vector<std::uint8_t> sampled(bits == 1 ? static_cast<std::size_t>(W) : 0);
    const std::int16_t file = s.FileNumber;
    status = kImageDone;
    auto read = [&](std::int32_t r) {
        std::int16_t st = kImageDone;
        store.GetImageRow(file, r, row, st);
        if (st != kImageDone && status == kImageDone) status = st;
    };

    const bool copyRows = bits != 1 && scale == 1.0f;
    std::int32_t previous = 0;
    for (std::int32_t k = 0; k < H; ++k) {
        std::uint8_t* line = out.ScanLine(k);
        if (copyRows) {
            read(std::min(y1 + k, yl));
            const std::size_t from = static_cast<std::size_t>(x1 - 1) * pixelBytes;
            const std::size_t bytes = std::min(static_cast<std::size_t>(W) * pixelBytes, stride - from);
            std::memcpy(line, row.data() + from, bytes);
            continue;
        }
        const std::int32_t r = std::clamp(Int(F32(k * static_cast<double>(stepY) + y1)), y1, yl);
        if (r != previous) {
            read(r);
            previous = r;
        }
        if (bits == 1) {
            UnpackBitsRow(row.data(), unpacked.data(), s.Width);
            SampleHeld<1>(sampled.data(), W, unpacked.data(), static_cast<float>(x1), step, xl);
            PackBitsRow(line, sampled.data(), W, 0);
        } else if (bits == 8) {
            SampleHeld<1>(line, W, row.data(), static_cast<float>(x1), step, xl);
        } else {
            SampleHeld<3>(line, W, row.data(), static_cast<float>(x1), step, xl);
        }
    }
    store.Slot(slot).DrawScale = scale;
}

// --- resampling into arrays -------------------------------------------------------------------

namespace {

// The shared frame of both resamplers: the step and, per output row, the
// two source rows and the weight of the first.
struct ResamplePlan {
    float step = 0.0f;     // along rows; 0 for a one-column region
    float stepY = 0.0f;    // down the rows (the same step unless the region is one column wide)
    std::int32_t x1 = 0, y1 = 0, yl = 0, rows = 0;

    ResamplePlan(const ViewRect& r, std::int32_t RW, std::int32_t RH)
    {
        x1 = r.FirstColumn;
        y1 = r.FirstRow;
        rows = r.Rows;
        const std::int32_t xl = x1 + r.Columns - 1;
        yl = y1 + r.Rows - 1;
        // One step for both directions, shortened so that the last output
        // pixel and row stay inside the region. A region one pixel wide or
        // high needs no step that way (its one column or row is repeated)
        // and takes no part in the shortening.
        step = F32(1.0 / r.Scale);
        if (RW > 1 && r.Columns > 1 && xl < Round(FixD((RW - 1) * static_cast<double>(step) + x1) + 1.0))
            step = Shortened((xl - x1) - 0.1, RW);
        if (RH > 1 && r.Rows > 1 && yl < Round(FixD((RH - 1) * static_cast<double>(step) + y1) + 1.0))
            step = Shortened((rows - 1) - 0.1, RH);
        stepY = step;
        if (r.Columns == 1) step = 0.0f;
    }

    // Output row t (1-based): rows r0 and r1 and the weight f of r0.
    void Rows(std::int32_t t, std::int32_t& r0, std::int32_t& r1, float& f) const
    {
        const float y = F32(y1 + static_cast<double>(stepY) * (t - 1));
        if (rows == 1) {
            // A one-row region: that row alone, never the row below it.
            r0 = r1 = y1;
            f = 1.0f;
            return;
        }
        r0 = Fix(y);
        if (r0 >= yl) r0 = yl - 1;
        r1 = r0 + 1;
        f = F32(r1 - static_cast<double>(y));
    }
};

template <int Channels, typename Image, typename ReadRow>
bool Resample(const ViewRect& source, Image& out, std::int32_t RW, std::int32_t RH, std::size_t rowBytes,
              ReadRow readRow)
{
    const ResamplePlan plan(source, RW, RH);
    Image pair(RW, 2);
    // A whole source row and one spare pixel: a position that drifts onto
    // the last pixel's right-hand neighbour stays inside the buffer.
    std::vector<std::uint8_t> row(rowBytes + 2 * Channels, 0);
    for (std::int32_t t = 1; t <= RH; ++t) {
        std::int32_t r0 = 0, r1 = 0;
        float f = 0.0f;
        plan.Rows(t, r0, r1, f);
        for (int k = 0; k < 2; ++k) {
            if (!readRow(k == 0 ? r0 : r1, row.data())) return false;
            if constexpr (Channels == 1)
                StretchRowGray(pair, k + 1, RW, row.data(), static_cast<float>(plan.x1), plan.step);
            else
                StretchRowRGB(pair, k + 1, RW, row.data(), static_cast<float>(plan.x1), plan.step);
        }
        if constexpr (Channels == 1)
            BlendRowPairGray(out, t, RW, pair, f, F32(1.0 - f));
        else
            BlendRowPairRGB(out, t, RW, pair, f, F32(1.0 - f));
    }
    return true;
}

}  // namespace

bool ResampleToGray(CImageSlotStore& store, std::int16_t fileNumber, const ViewRect& source, ByteImage& out,
                    std::int32_t regionWidth, std::int32_t regionHeight)
{
    const ImageSlot* s = OpenSlot(store, store.FindImageSlot(fileNumber));
    if (!s || s->BitCount != 8 || !RectInside(source, *s)) return false;
    if (regionWidth < 1 || regionHeight < 1 || out.Width() < regionWidth || out.Height() < regionHeight) return false;
    const std::size_t stride = static_cast<std::size_t>(s->RowStride);
    return Resample<1>(source, out, regionWidth, regionHeight, stride, [&](std::int32_t r, std::uint8_t* row) {
        std::int16_t status = kImageDone;
        store.GetImageRow(fileNumber, r, std::span<std::uint8_t>(row, stride), status);
        return status == kImageDone;
    });
}

bool ResampleToRGB(CImageSlotStore& store, std::int16_t fileNumber, const ViewRect& source, ByteImage3& out,
                   std::int32_t regionWidth, std::int32_t regionHeight)
{
    const ImageSlot* s = OpenSlot(store, store.FindImageSlot(fileNumber));
    if (!s || !RectInside(source, *s)) return false;
    if (regionWidth < 1 || regionHeight < 1 || out.Width() < regionWidth || out.Height() < regionHeight) return false;
    ColorTable table;
    store.GetImagePalette(fileNumber, table);
    std::vector<std::uint8_t> raw;
    return Resample<3>(source, out, regionWidth, regionHeight, 3 * static_cast<std::size_t>(s->Width),
                       [&](std::int32_t r, std::uint8_t* row) { return ReadRowBGR(store, fileNumber, r, raw, row, table); });
}

// --- zoom rendering --------------------------------------------------------------------------------

namespace {

template <int Channels>
void RenderZoom(const Image2<std::uint8_t, Channels>& array, std::int32_t RW, std::int32_t RH, const ZoomSettings& zoom,
                const std::vector<std::uint32_t>& table, MemoryBitmap& out)
{
    out.Release();
    const float z = zoom.ZoomScale;
    RW = std::min(RW, array.Width());
    RH = std::min(RH, array.Height());
    if (!Usable(z) || RW < 1 || RH < 1) return;
    const std::int32_t OW = Round(static_cast<double>(z) * RW), OH = Round(static_cast<double>(z) * RH);
    if (!out.Create(OW, OH, Channels == 3 ? 24 : 8, table)) return;

    // One step for both directions, shortened as the resamplers shorten
    // theirs; a one-pixel-wide or one-row array takes no part.
    float step = F32(1.0 / z);
    if (OW > 1 && RW > 1 && RW < Round(FixD((OW - 1) * static_cast<double>(step) + 1.0) + 1.0))
        step = Shortened(RW - 1 - 0.01, OW);
    if (OH > 1 && RH > 1 && RH < Round(FixD((OH - 1) * static_cast<double>(step) + 1.0) + 1.0))
        step = Shortened(RH - 1 - 0.01, OH);
    const float stepY = step;
    if (RW == 1) step = 0.0f;

    const std::size_t lineBytes = static_cast<std::size_t>(OW) * Channels;
    if (zoom.BigPics != 0 && zoom.BigQuality != 0) {
        // Two stretched rows; the next scan line usually reuses one of them.
        Image2<std::uint8_t, Channels> slots(OW, 2);
        std::vector<std::uint8_t> padded(static_cast<std::size_t>(RW + 1) * Channels);
        auto stretch = [&](std::int32_t r, std::int32_t slot) {
            // The array row with its last pixel repeated once: a position
            // that drifts past the last pixel reads that pixel again.
            const std::uint8_t* src = array.Row(r);
            std::memcpy(padded.data(), src, static_cast<std::size_t>(RW) * Channels);
            std::memcpy(padded.data() + static_cast<std::size_t>(RW) * Channels,
                        src + static_cast<std::size_t>(RW - 1) * Channels, Channels);
            if constexpr (Channels == 1)
                StretchRowGray(slots, slot, OW, padded.data(), 1.0f, step);
            else
                StretchRowRGB(slots, slot, OW, padded.data(), 1.0f, step);
        };
        std::int32_t a = 1, b = 2, previous0 = 0, previous1 = 0;
        for (std::int32_t i = 1; i <= OH; ++i) {
            const float y = F32(static_cast<double>(stepY) * (i - 1) + 1.0);
            std::int32_t r0 = Int(y), r1 = 0;
            if (RH == 1) {
                r0 = r1 = 1;   // a one-row array: that row alone
            } else {
                if (r0 >= RH) r0 = RH - 1;
                r1 = r0 + 1;
            }
            if (r0 != previous0) {
                if (r0 == previous1) {
                    std::swap(a, b);
                    stretch(r1, b);
                } else {
                    stretch(r0, a);
                    stretch(r1, b);
                }
                previous0 = r0;
                previous1 = r1;
            }
            const float f = F32(r1 - static_cast<double>(y));
            if constexpr (Channels == 1)
                BlendRowsGray(out.ScanLine(i - 1), OW, slots, a, b, f, F32(1.0 - f));
            else
                BlendRowsRGB(out.ScanLine(i - 1), OW, slots, a, b, f, F32(1.0 - f));
        }
    } else {
        std::vector<std::uint8_t> line(lineBytes, 0);
        for (std::int32_t i = 1; i <= OH; ++i) {
            const float y = F32(static_cast<double>(stepY) * (i - 1) + 1.0);
            const std::int32_t r = std::min(Int(y), RH);
            if (r >= 1) SampleHeld<Channels>(line.data(), OW, array.Row(r), 1.0f, step, RW);
            std::memcpy(out.ScanLine(i - 1), line.data(), lineBytes);
        }
    }
}

}  // namespace

void RenderZoomRGB(const ByteImage3& array, const ZoomSettings& zoom, MemoryBitmap& out)
{
    RenderZoom<3>(array, zoom.RegionWidth, zoom.RegionHeight, zoom, {}, out);
}

void RenderZoomGray(const ByteImage& array, const ZoomSettings& zoom, const std::array<std::uint32_t, 256>& colorTable,
                    const ViewRect& source, MemoryBitmap& out)
{
    std::int32_t RW = zoom.RegionWidth, RH = zoom.RegionHeight;
    if (zoom.SynchViews != -1) {
        RW = Round(static_cast<double>(source.Scale) * source.Columns);
        RH = Round(static_cast<double>(source.Scale) * source.Rows);
    }
    RenderZoom<1>(array, RW, RH, zoom, std::vector<std::uint32_t>(colorTable.begin(), colorTable.end()), out);
}

BlitGeometry BlitZoomedGeometry(const ZoomSettings& zoom, const ViewRect& source, std::int32_t viewWidth,
                                std::int32_t viewHeight)
{
    BlitGeometry g;
    const double s = source.Scale;
    std::int32_t bw = zoom.RegionWidth, bh = zoom.RegionHeight;
    if (zoom.SynchViews != -1) {
        bw = Round(s * source.Columns);
        bh = Round(s * source.Rows);
    }
    g.ClearFirst = bw < viewWidth || bh < viewHeight;
    g.CopyWidth = Round(static_cast<double>(zoom.ZoomScale) * bw);
    g.CopyHeight = Round(static_cast<double>(zoom.ZoomScale) * bh);
    const std::int32_t top = source.FirstRow + source.Rows - 1;
    g.Left = source.FirstColumn;
    g.Top = top;
    if (Usable(source.Scale)) {
        g.Right = Round(viewWidth / s + source.FirstColumn - 1);
        g.Bottom = Round(top - viewHeight / s + 1);
    } else {
        g.Right = g.Left;
        g.Bottom = g.Top;
    }
    return g;
}

}  // namespace nv2
