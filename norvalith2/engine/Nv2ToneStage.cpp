/*
 * Turns black, mid and white levels into a tone table, measures such levels from an image, and
 * smooths and sharpens byte rows. AutoLevels gathers a histogram through HistogramRow and leaves
 * the choice of levels to AutoLevelsFromHistogram; BuildLevelsLUT makes a table from levels and
 * ApplyToneLUTRow applies one. The unsharp mask goes in steps: RowBoxSums puts horizontal sums
 * into a ring of rows, ColumnBoxSums adds these up vertically in an accumulator the caller keeps
 * from row to row, and UnsharpMaskRow takes the local mean from it. The 2D functions pass one
 * image row to the matching row function.
 */
#include "Nv2ToneStage.h"

#include "CImageSlotStore.h"
#include "Nv2Numbers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nv2 {

void BuildLevelsLUT(const std::int16_t levels[3], std::uint8_t table[256])
{
    const float B = levels[0], G = levels[1], W = levels[2];
    // The parabola through (B, 0), (C, Y) and (W, 255); each named value is
    // kept in single precision. Black equal to white makes every value NaN.
    const float C = F32((static_cast<double>(W) + B) / 2.0);
    // The mid level does not move the middle point sideways but sets its height: t is 0 for a mid
    // half way, which gives Y = 127.5 and a straight line. Levels 0, 150, 200 give C = 100, t =
    // 0.5 and Y = 191.25.
    const float t = F32((static_cast<double>(G) - C) / (static_cast<double>(C) - B));
    const float Y = F32(static_cast<double>(t) * 255.0 / 2.0 + 255.0 / 2.0);
    const float QW = F32(static_cast<double>(W) * W - static_cast<double>(B) * B);
    const float DW = F32(static_cast<double>(W) - B);
    const float QC = F32(static_cast<double>(C) * C - static_cast<double>(B) * B);
    const float DC = F32(static_cast<double>(C) - B);
    // Subtracting the equation at B from the other two removes the constant and leaves two
    // equations in a and b. Levels 0, 150, 200 give a = -0.006375 and b = 2.55, so x = 100 comes
    // out at 191.25 and x = 200 at 255.
    const float a = F32((static_cast<double>(DC) * 255.0 - static_cast<double>(DW) * Y) /
                        (static_cast<double>(QW) * DC - static_cast<double>(DW) * QC));
    const float b = F32((255.0 - static_cast<double>(QW) * a) / DW);
    const float c0 = F32(-(static_cast<double>(B) * a * B) - static_cast<double>(B) * b);

    const int lo = Round(B);
    const int hi = Round(W);
    // The three loops together write all 256 entries, also for levels outside 0..255. They overlap
    // at lo and hi, and the white loop must stay last: it overwrites the 0 that the NaN curve
    // leaves where black equals white.
    if (lo >= 0)
        for (int x = 0; x <= std::min(lo, 255); ++x) table[x] = 0;
    for (int x = std::max(lo, 0); x <= std::min(hi, 255); ++x) {
        const double X = static_cast<float>(x);
        const float v = F32(static_cast<double>(a) * X * X + static_cast<double>(b) * X + c0);
        table[x] = ClampRoundByte(v);   // NaN gives 0
    }
    if (hi <= 255)
        for (int x = std::max(hi, 0); x <= 255; ++x) table[x] = 255;
}

float GammaFromLevels(const std::int16_t levels[3])
{
    const double black = levels[0], mid = levels[1], white = levels[2];
    // A flat image has no gamma to speak of: report the neutral 1.0 rather
    // than the 0/0 of the formula.
    if (!(white > black)) return 1.0f;
    const float c = F32((white + black) / 2.0);
    const float range = F32(static_cast<double>(c) - black);
    // Runs from -1 with mid at black to 1 with mid at white, so a mid between them gives a gamma
    // of 0.1 to 10, and one half way gives 1.
    const float exponent = F32((mid - c) / range);
    const float gamma = F32(std::pow(10.0, static_cast<double>(exponent)));
    return std::isfinite(gamma) && gamma > 0.0f ? gamma : 1.0f;
}

std::int16_t GrayFromGamma(const std::int16_t levels[3], float gamma)
{
    const double black = levels[0], white = levels[2];
    const float c = F32((white + black) / 2.0);
    const double g = (std::isfinite(gamma) && gamma > 0.0f) ? static_cast<double>(gamma) : 1.0;
    // The inverse of GammaFromLevels, exact only to the nearest whole level. Black 0 and white 200
    // give 200 for gamma 10, 100 for gamma 1 and 0 for gamma 0.1.
    const int mid = Round(static_cast<double>(c) + (static_cast<double>(c) - black) * std::log(g) / std::log(10.0));
    return static_cast<std::int16_t>(std::clamp(mid, -32768, 32767));
}

void AutoLevelsFromHistogram(const std::int32_t histogram[256], ToneState& tone)
{
    std::int64_t total = 0;
    for (int v = 0; v < 256; ++v) total += histogram[v];
    const double low = RoundD(static_cast<double>(total) * 0.01);
    const double high = RoundD(static_cast<double>(total) * 0.99);
    int black = -1, white = -1;
    std::int64_t cumulative = 0;
    for (int v = 0; v < 256; ++v) {
        cumulative += histogram[v];
        // Each level is the first value whose running count reaches its share: of 1000 pixels,
        // black is where the count reaches 10 and white where it reaches 990.
        if (black < 0 && cumulative >= low) black = v;
        if (white < 0 && cumulative >= high) white = v;
    }
    if (black < 0) black = 0;       // an empty histogram
    if (white < 0) white = 255;
    tone.Levels[0] = static_cast<std::int16_t>(black);
    tone.Levels[2] = static_cast<std::int16_t>(white);
    tone.Levels[1] = static_cast<std::int16_t>(Round((black + white) / 2.0));

    // Only exactly -1 switches this on; otherwise EqualizeTable keeps what it held. An entry is
    // the share of pixels at or below v, scaled to 255, so a value with half the pixels at or
    // below it maps to 128.
    if (tone.HistEqFlag == -1) {
        float cum[256];
        cum[0] = static_cast<float>(histogram[0]);
        for (int v = 1; v < 256; ++v) cum[v] = F32(static_cast<double>(cum[v - 1]) + histogram[v]);
        const float last = cum[255];
        for (int v = 0; v < 256; ++v) {
            const float share = F32(static_cast<double>(cum[v]) / last);   // NaN only for an empty histogram
            tone.EqualizeTable[v] = static_cast<std::uint8_t>(std::clamp(Round(static_cast<double>(share) * 255.0), 0, 255));
        }
    }
}

bool AutoLevels(CImageSlotStore& store, std::int16_t inputFileNumber, std::int32_t width, std::int32_t height,
                ToneState& tone)
{
    const std::int16_t slot = store.FindImageSlot(inputFileNumber);
    if (slot == 0) return false;
    const ImageSlot& s = store.Slot(slot);
    // A width within the stride keeps HistogramRow inside the row buffer.
    if (s.RowStride <= 0 || width < 1 || width > s.RowStride) return false;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(s.RowStride));
    std::int32_t histogram[256] = {};
    for (std::int32_t r = 1; r <= height; ++r) {
        std::int16_t status = kImageDone;
        store.GetImageRowShort(inputFileNumber, static_cast<std::int16_t>(r), row, status);
        if (status != kImageDone) return false;
        HistogramRow(histogram, row.data(), 1, width);
    }
    // tone is touched only after every row has been read, so a failed read leaves it as it was.
    AutoLevelsFromHistogram(histogram, tone);
    return true;
}

void HistogramRow(std::int32_t histogram[256], const std::uint8_t* row, std::int32_t start, std::int32_t n)
{
    const std::uint8_t* p = row + (start - 1);
    for (std::int32_t i = 0; i < n; ++i) ++histogram[p[i]];
}

void Histogram2D(std::int32_t histogram[256], const ByteImage& image, std::int32_t row, std::int32_t width)
{
    HistogramRow(histogram, image.Row(row), 1, width);
}

void ApplyToneLUTRow(std::uint8_t* out, const std::uint8_t* in, const std::uint8_t table[256], std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i) out[i] = table[in[i]];
}

void ApplyToneLUT2D(ByteImage& out, const ByteImage& in, std::int32_t row, const std::uint8_t table[256],
                    std::int32_t n)
{
    ApplyToneLUTRow(out.Row(row), in.Row(row), table, n);
}

std::int32_t BoxSizeFromExtent(std::int32_t extent)
{
    const int n = Round(extent / 100.0 * 126.0 + 1.0);
    // Forces an odd size, so that the box has a centre: extent 50 gives n = 64 and k = 65, extent
    // 100 gives n = 127 and k = 127.
    return 2 * (n / 2) + 1;
}

void RowBoxSums(ShortImage& ring, std::int32_t ringRow, const std::uint8_t* row, std::int32_t k, std::int32_t width)
{
    if (k < 1 || (k & 1) == 0 || k > width) return;
    const std::int32_t h = k / 2;
    std::int16_t* out = ring.Row(ringRow);
    // Positions are 1-based: out[i - 1] is position i, row[i - 1] byte i.
    std::int32_t s = 0;
    // Starts with one byte fewer than a full box. Each step below adds the byte entering on the
    // right, stores the sum and drops the leftmost, so the cost per position does not depend on k.
    for (std::int32_t i = 1; i <= k - 1; ++i) s += row[i - 1];
    for (std::int32_t i = h + 1; i <= width - h; ++i) {
        s += row[i + h - 1];
        // The largest box from BoxSizeFromExtent sums to at most 127 x 255 = 32385, which fits 16
        // bits; a k of 129 could reach 32895 and would not.
        out[i - 1] = static_cast<std::int16_t>(s);
        s -= row[i - h - 1];
    }
    // out[h] is position h + 1, the first full sum. As k is at most width, at least one full sum
    // exists for both ends to copy.
    for (std::int32_t i = 1; i <= h; ++i) out[i - 1] = out[h];
    for (std::int32_t i = width - h + 1; i <= width; ++i) out[i - 1] = out[width - h - 1];
}

void RowBoxSumsPart(std::int16_t* out, const std::uint8_t* row, std::int32_t k, std::int32_t width,
                    std::int32_t first, std::int32_t last)
{
    if (k < 1 || (k & 1) == 0 || k > width || first > last) return;
    const std::int32_t h = k / 2;
    // The full sums at positions h + 1 and width - h, which the ends take.
    const auto sumAt = [&](std::int32_t i) {
        std::int32_t s = 0;
        for (std::int32_t j = i - h; j <= i + h; ++j) s += row[j - 1];
        return static_cast<std::int16_t>(s);
    };
    const std::int32_t lo = std::max(first, h + 1), hi = std::min(last, width - h);
    // With k = 5 and width 10 the full sums lie at positions 3..8; a request for 1..4 fills 1 and
    // 2 with the sum at 3 and leaves 3 and 4 to the running loop.
    if (first <= h) std::fill(out, out + (std::min(last, h) - first + 1), sumAt(h + 1));
    if (last > width - h) {
        const std::int32_t from = std::max(first, width - h + 1);
        std::fill(out + (from - first), out + (last - first + 1), sumAt(width - h));
    }
    // A request wholly inside an end is finished here. Going on could read past the row: position
    // 10 in that example would start its sum with byte 11.
    if (lo > hi) return;
    std::int32_t s = 0;
    for (std::int32_t j = lo - h; j <= lo + h - 1; ++j) s += row[j - 1];
    for (std::int32_t i = lo; i <= hi; ++i) {
        s += row[i + h - 1];
        out[i - first] = static_cast<std::int16_t>(s);
        s -= row[i - h - 1];
    }
}

void RowBoxSums2D(ShortImage& ring, std::int32_t ringRow, const ByteImage& image, std::int32_t imageRow,
                  std::int32_t k, std::int32_t width)
{
    RowBoxSums(ring, ringRow, image.Row(imageRow), k, width);
}

void ColumnBoxSums(std::int32_t* acc, const ShortImage& ring, std::int32_t a, std::int32_t b, std::int32_t width,
                   std::int32_t mode)
{
    // Mode 0 builds the window up, mode 1 slides it by a row and mode 2 takes a row out. acc is
    // never cleared here, so the caller starts it at 0. It needs 32 bits: 127 x 127 x 255 is
    // 4112895.
    switch (mode) {
    case 0: {
        const std::int16_t* ra = ring.Row(a);
        for (std::int32_t i = 0; i < width; ++i) acc[i] += ra[i];
        break;
    }
    case 1: {
        const std::int16_t* ra = ring.Row(a);
        const std::int16_t* rb = ring.Row(b);
        // Row a must still hold the sums that were added for it. If the entering row reuses that
        // slot, use mode 2 before it is overwritten and mode 0 after.
        for (std::int32_t i = 0; i < width; ++i) acc[i] += rb[i] - ra[i];
        break;
    }
    case 2: {
        const std::int16_t* ra = ring.Row(a);
        for (std::int32_t i = 0; i < width; ++i) acc[i] -= ra[i];
        break;
    }
    default: break;
    }
}

void UnsharpMaskRow(std::uint8_t* out, const std::uint8_t* in, const std::int32_t* acc, std::int32_t area,
                    float strength, std::int32_t n)
{
    const double s = strength;
    for (std::int32_t i = 0; i < n; ++i) {
        // area must be the number of bytes summed in acc, k x k for a full box, and not 0.
        const float mean = F32(acc[i] / static_cast<double>(area));
        const double v = in[i];
        // Pushes the pixel away from its local mean: 120 over a mean of 100 at strength 1.5
        // becomes 150, while a pixel equal to its mean stays as it is.
        out[i] = ClampRoundByte(F32(v + (v - mean) * s));
    }
}

void UnsharpMask2D(ByteImage& out, const ByteImage& in, std::int32_t row, const std::int32_t* acc, std::int32_t area,
                   float strength, std::int32_t n)
{
    UnsharpMaskRow(out.Row(row), in.Row(row), acc, area, strength, n);
}

}  // namespace nv2
