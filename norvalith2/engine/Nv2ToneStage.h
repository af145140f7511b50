// The tone stage of the version-2 engine: the levels table (a parabola
// through the black, mid and white levels), the conversions between the mid
// level and the gamma figure the user sees, automatic levels at 1 % and 99 %
// of the histogram with the optional equalisation table, histograms, tone
// tables applied to rows, and the unsharp mask built on running box sums.
//
// Named values are kept as 32-bit floats where the engine stores them so;
// results are rounded halves to even. Rows follow Nv2Arrays.h (pointer to
// element 1, 1-based positions).
#pragma once

#include "Nv2Arrays.h"

#include <cstdint>

namespace nv2 {

class CImageSlotStore;

// The tone state of a run: black, mid and white level (0..255, black below
// white), the equalisation switch and its table.
struct ToneState {
    std::int16_t Levels[3] = {0, 128, 255};
    std::int16_t HistEqFlag = 0;          // -1: histogram equalisation on
    std::uint8_t EqualizeTable[256] = {};
};

// Fills table (256 entries) from the levels. Entries up to black are 0,
// from white up 255; black equal to white gives 0 below black and 255 from
// black up.
void BuildLevelsLUT(const std::int16_t levels[3], std::uint8_t table[256]);
// 10 ^ ((mid - c) / (c - black)) with c = (white + black) / 2, as a 32-bit
// float; 1.0 for a flat image (white not above black).
float GammaFromLevels(const std::int16_t levels[3]);
// The mid level giving gamma with the levels' black and white:
// Round(c + (c - black) x log10(gamma)). A gamma that is not a positive
// finite number counts as 1.
std::int16_t GrayFromGamma(const std::int16_t levels[3], float gamma);

// Black and white at 1 % and 99 % of the histogram's total, mid half way;
// with equalisation on, also the equalisation table.
void AutoLevelsFromHistogram(const std::int32_t histogram[256], ToneState& tone);
// The same over rows 1..height (bytes 1..width) of the input image.
// False, levels unchanged, when a row cannot be read.
bool AutoLevels(CImageSlotStore& store, std::int16_t inputFileNumber, std::int32_t width, std::int32_t height,
                ToneState& tone);

// histogram(v) += 1 for every byte v of row(start) .. row(start + n - 1).
void HistogramRow(std::int32_t histogram[256], const std::uint8_t* row, std::int32_t start, std::int32_t n);
void Histogram2D(std::int32_t histogram[256], const ByteImage& image, std::int32_t row, std::int32_t width);

// out(i) = table(in(i)) for i = 1..n; out may be in.
void ApplyToneLUTRow(std::uint8_t* out, const std::uint8_t* in, const std::uint8_t table[256], std::int32_t n);
void ApplyToneLUT2D(ByteImage& out, const ByteImage& in, std::int32_t row, const std::uint8_t table[256],
                    std::int32_t n);

// The box size of a smoothing extent (0..100): k = 2 x Fix(n / 2) + 1 with
// n = Round(extent / 100 x 126 + 1); odd, 1..127.
std::int32_t BoxSizeFromExtent(std::int32_t extent);

// Horizontal sums of k bytes (k odd, 1 <= k <= width) around each position
// of a byte row into row ringRow of the ring; the h = k / 2 positions at
// each end take the nearest full sum. Nothing is written for an even k or
// one wider than the row.
void RowBoxSums(ShortImage& ring, std::int32_t ringRow, const std::uint8_t* row, std::int32_t k, std::int32_t width);
// The sums RowBoxSums gives at positions first .. last (1-based) alone,
// into out[0 .. last - first].
void RowBoxSumsPart(std::int16_t* out, const std::uint8_t* row, std::int32_t k, std::int32_t width,
                    std::int32_t first, std::int32_t last);
void RowBoxSums2D(ShortImage& ring, std::int32_t ringRow, const ByteImage& image, std::int32_t imageRow,
                  std::int32_t k, std::int32_t width);
// Vertical running sums: mode 0 acc += ring(., a); 1 acc += ring(., b) -
// ring(., a); 2 acc -= ring(., a); other modes nothing.
void ColumnBoxSums(std::int32_t* acc, const ShortImage& ring, std::int32_t a, std::int32_t b, std::int32_t width,
                   std::int32_t mode);
// out(i) = Round(clamp(v + (v - mean) x strength)), mean = acc(i) / area.
void UnsharpMaskRow(std::uint8_t* out, const std::uint8_t* in, const std::int32_t* acc, std::int32_t area,
                    float strength, std::int32_t n);
void UnsharpMask2D(ByteImage& out, const ByteImage& in, std::int32_t row, const std::int32_t* acc, std::int32_t area,
                   float strength, std::int32_t n);

}  // namespace nv2
