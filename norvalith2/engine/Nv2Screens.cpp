/*
 * Builds 100 by 100 pattern cells, samples them along rotated rows, and turns grey rows into black
 * and white by threshold or error diffusion. BuildScreenCell fills a cell, PatternLattice steps
 * through it row by row, and BlendScreenRow can mix two rows with weights in 128ths. The diffusion
 * functions work on 16-bit rows in which a row's levels already hold the errors of the row above,
 * so rows must be taken top to bottom. CDiffusionRows keeps that order over three rotating slots:
 * First once, then Rows, then Last. The kernel tables are shared by the diffusing calls of a
 * thread and rebuilt when gains or threshold range change.
 */
#include "Nv2Screens.h"

#include "ErrorDiffusionKernel.h"
#include "Nv2Numbers.h"
#include "Nv2RowOps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace nv2 {

const char* const PatternNames[5] = {"Circular Dots", "Straight Lines", "Cross Hatch", "Wavy Lines", "Circles"};

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// Distance of cell coordinate k from the middle of the cell, which lies
// between 49 and 50: 50, 49, ..., 1, 1, ..., 50.
inline int Distance(int k) { return k <= 49 ? 50 - k : k - 49; }

// The linear ramp of a distance t across a grey width w.
inline std::uint8_t Ramp(std::int64_t t, std::int64_t w)
{
    // The ramp starts at distance 0, not at the edge of the black part, so the grey jumps there:
    // with w = 20 and a black part of 10, distance 11 gives 11 x 255 / 20 = 140. A width of 0 or
    // less means no ramp, and the result is white.
    if (w > 0 && t < w) return static_cast<std::uint8_t>(std::clamp(Round(t * 255.0 / w), 0, 255));
    return 255;
}

}  // namespace

// --- pattern cells -----------------------------------------------------------------

void MakeDotCell(ScreenCell& cell, std::int32_t black, std::int32_t gray)
{
    // Squares are taken in 64 bits because a 32-bit product could overflow for large widths.
    const std::int64_t b2 = static_cast<std::int64_t>(black) * black;
    const std::int64_t g2 = static_cast<std::int64_t>(gray) * gray;
    for (int y = 0; y < kCellSize; ++y)
        for (int x = 0; x < kCellSize; ++x) {
            // s runs from 2 in the four middle positions to 5000 in the corners. With black = 10
            // and gray = 20 the limits are 100 and 400, so s = 101 gives 101 x 255 / 400 = 64.
            const std::int64_t s = Distance(x) * Distance(x) + Distance(y) * Distance(y);
            // The dot's ramp runs over the squared distance.
            cell.At(x, y) = s <= b2 ? 0 : Ramp(s, gray > 0 ? g2 : 0);
        }
}

void MakeLinesCell(ScreenCell& cell, std::int32_t black, std::int32_t gray)
{
    for (int y = 0; y < kCellSize; ++y) {
        // One value serves the whole row, so the line is horizontal before the lattice turns it.
        // With black = 10, rows 40 to 59 are black: 2 x black rows around the middle.
        const int t = Distance(y);
        const std::uint8_t v = t <= black ? 0 : Ramp(t, gray);
        for (int x = 0; x < kCellSize; ++x) cell.At(x, y) = v;
    }
}

void MakeCrossHatchCell(ScreenCell& cell, std::int32_t black, std::int32_t gray)
{
    for (int y = 0; y < kCellSize; ++y)
        for (int x = 0; x < kCellSize; ++x) {
            const int a = Distance(y), b = Distance(x);
            std::uint8_t v;
            // Being inside either line is enough for black. Outside both, the smaller ramp value
            // wins, so the darker line sets the grey and the two ramps meet without a seam.
            if (a <= black || b <= black)
                v = 0;
            else if (gray > 0)
                v = std::min(Ramp(a, gray), Ramp(b, gray));
            else
                v = 255;
            cell.At(x, y) = v;
        }
}

void MakeCirclesCell(ScreenCell& cell, std::int32_t black, std::int32_t gray)
{
    for (int y = 0; y < kCellSize; ++y)
        for (int x = 0; x < kCellSize; ++x) {
            // The distance is rounded to whole units before the ring is measured, so black and
            // gray count whole steps from radius 25. A black of 0 still leaves the positions with
            // r = 25 black, because t = 0 passes the test.
            const int r = Round(std::sqrt(static_cast<double>(Distance(x) * Distance(x) + Distance(y) * Distance(y))));
            const int t = std::abs(r - 25);   // a ring of radius 25 around the middle
            cell.At(x, y) = t <= black ? 0 : Ramp(t, gray);
        }
}

void MakeWavyCell(ScreenCell& cell, std::int32_t black, std::int32_t gray, const std::int16_t wave[100])
{
    // The loops below write just the band around the wave, so the rest of the cell needs its white
    // first.
    std::fill(std::begin(cell.value), std::end(cell.value), 255);
    // The band must reach as far as the wider of the two parts. Without a ramp gray is 0 and black
    // sets the width.
    const std::int32_t w = std::max(black, gray);
    // Entries 0 to 49 of the wave are enough, since the right half comes from reflection. There
    // the wave runs from row 50 up to row 25 and back, and its image in the right half reaches
    // down to row 74.
    for (int x = 0; x <= 49; ++x) {
        const int c = wave[x];
        // The span is 2 x w rows, from c - w to c + w - 1, the same count as the black rows of a
        // straight line. The 64-bit bounds keep c - w from overflowing.
        for (std::int64_t y = static_cast<std::int64_t>(c) - w; y <= static_cast<std::int64_t>(c) + w - 1; ++y) {
            const std::int64_t t = std::llabs(y - c);
            const std::uint8_t v = t <= black ? 0 : Ramp(t, gray);
            // The band may leave the cell at the top or bottom and re-enters on the other side, so
            // neighbouring cells join. The second remainder is needed because % keeps the sign: y
            // = -5 gives -5 + 100 = 95, while y = 105 gives 5.
            const int yy = static_cast<int>(((y % kCellSize) + kCellSize) % kCellSize);
            // The right half is the point reflection of the left one.
            cell.At(x, yy) = v;
            // x stays in 0..49 and 99 - x in 50..99, so the two writes never touch the same
            // column.
            cell.At(99 - x, 99 - yy) = v;
        }
    }
}

void BuildWaveTable(std::int16_t wave[100])
{
    for (int i = 0; i < 100; ++i) {
        // Dividing by 99 spreads one full period over indexes 0 to 99, so both ends land on row
        // 50. The values stay within 25 to 75: index 25 is close to 90 degrees and gives 25.
        const float phi = F32(360.0 / 99.0 * i * kRadiansPerDegree);
        wave[i] = static_cast<std::int16_t>(Round(50.0 - std::sin(static_cast<double>(phi)) * 25.0));
    }
}

void BuildScreenCell(const std::int16_t patternParams[6], ScreenCell& cell, double& patternAngle)
{
    // Parameters 0 to 3 are type, black width, grey width and angle in degrees; the other two are
    // not read here. The angle is returned in radians even for an unknown type, which leaves the
    // cell as it was.
    const int type = patternParams[0];
    std::int32_t black = patternParams[1];
    std::int32_t gray = patternParams[2];
    patternAngle = patternParams[3] * kRadiansPerDegree;
    // This test must come before the next one: it looks at the grey width as given, and the black
    // width it sets then takes part in the comparison.
    if (gray == 0 && black == 0) black = 1;
    if (gray <= black) gray = 0;   // no grey ramp unless it is wider than the black part
    switch (type) {
    case kCircularDots: MakeDotCell(cell, black, gray); break;
    case kStraightLines: MakeLinesCell(cell, black, gray); break;
    case kCrossHatch: MakeCrossHatchCell(cell, black, gray); break;
    case kWavyLines: {
        std::int16_t wave[100];
        BuildWaveTable(wave);
        // The widths are scaled after the grey test above, so that test compares the widths as
        // given. A black width of 20 becomes 20 x 0.4895 = 9.79, rounded to 10.
        MakeWavyCell(cell, Round(black * 0.4895), Round(gray * 0.55), wave);
        break;
    }
    case kCircles: MakeCirclesCell(cell, Round(black * 0.5), Round(gray * 0.5)); break;
    default: break;
    }
}

// --- screen sampling ------------------------------------------------------------------

namespace {

// Column (or row) of the cell at a lattice coordinate: Fix(frac(v) x 100),
// the fraction taken against the coordinate's whole part (any size: a
// 16-bit whole part would fail from 32,768 up).
inline int CellIndex(float v)
{
    // A whole unit of the coordinate is one period of the pattern: 2.25 leaves 0.25 and gives
    // index 25.
    const double whole = std::trunc(static_cast<double>(v));
    int i = TruncToInt((static_cast<double>(v) - whole) * 100.0);
    // Adding a full cell keeps the pattern periodic below 0: -0.25 gives -25 and then 75.
    if (i < 0) i += kCellSize;           // below 0: outside the lattice the drivers walk
    return std::clamp(i, 0, kCellSize - 1);
}

}  // namespace

void SampleScreenRow(std::uint8_t* out, const ScreenCell& cell, float& x, float dx, float& y, float dy,
                     std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i) {
        out[i] = cell.At(CellIndex(x), CellIndex(y));
        // x and y are the caller's variables and end count steps further on. Rounding to float at
        // each step is part of the result: start + i x dx computed directly could pick other cell
        // positions.
        x = F32(static_cast<double>(x) + dx);
        y = F32(static_cast<double>(y) + dy);
    }
}

void SampleScreen2D(ByteImage& out, std::int32_t row, const ScreenCell& cell, float& x, float dx, float& y, float dy,
                    std::int32_t count)
{
    SampleScreenRow(out.Row(row), cell, x, dx, y, dy, count);
}

PatternLattice::PatternLattice(float periods, double angle, std::int16_t degrees, std::int32_t width,
                               std::int32_t height)
    : step(periods), S(F32(std::sin(angle))), C(F32(std::cos(angle)))
{
    // Along a row u grows by step while v stands still. In the turned coordinates of SampleRow
    // that is step x C in x and -step x S in y.
    dx = F32(static_cast<double>(step) * C);
    dy = F32(-static_cast<double>(step) * S);
    // The origin is shifted so that the turned coordinates stay above 0 over the image. For an
    // angle between 0 and 90 degrees y falls along the row, and this v leaves it at S + 1 at the
    // last pixel when u starts from 0.
    if (S > 0.0f) {
        // At 90 degrees the cosine is practically 0 and cannot serve as divisor, so u is shifted
        // instead. With step 0.1 and width 101, u is -11 and y runs from about 11 down to about 1.
        // The whole degrees are tested because the computed cosine is not exactly 0.
        if (degrees == 90)
            u = F32(-(static_cast<double>(step) * (width - 1) + 1.0));
        else
            v = F32((S * (static_cast<double>(step) * (width - 1) + 1.0) + 1.0) / C);
    } else if (S < 0.0f) {
        if (degrees == -90)
            v = F32(-(static_cast<double>(step) * (height - 1) + 1.0));
        else
            u = F32((1.0 - S * (static_cast<double>(step) * (height - 1) + 1.0)) / C);
    }
}

void PatternLattice::SampleRow(std::uint8_t* out, const ScreenCell& cell, std::int32_t count)
{
    // The start of a row is computed afresh from u and v, so rounding gathered along one row does
    // not pass to the next. Call this once per image row from the top, because v moves on by one
    // step at the end.
    float x = F32(static_cast<double>(C) * u + static_cast<double>(S) * v);
    float y = F32(-static_cast<double>(S) * u + static_cast<double>(C) * v);
    SampleScreenRow(out, cell, x, dx, y, dy, count);
    v = F32(static_cast<double>(v) + step);
}

// --- error diffusion ----------------------------------------------------------------------

namespace {

// The kernel's tables for the last gains and thresholds used on this thread
// (a pass diffuses every row with the same ones).
const ErrorDiffusionTables& TablesFor(float gp, float gn, int low, int high)
{
    struct Cache {
        float gp = 0, gn = 0;
        int low = 0, high = -2;
        ErrorDiffusionTables tables;
    };
    // The returned reference points into this cache, so its contents change with the next call on
    // the same thread that has other values. Callers use the tables before asking again.
    thread_local Cache cache;
    // Thresholds arrive clamped to -1 or more, so the initial high of -2 cannot match and the
    // first call builds the tables. The gains are compared by their bits, so a NaN matches itself
    // and does not force a rebuild for every row.
    const bool same = std::memcmp(&gp, &cache.gp, sizeof gp) == 0 && std::memcmp(&gn, &cache.gn, sizeof gn) == 0 &&
                      low == cache.low && high == cache.high;
    if (!same) {
        cache.tables.Build(gp, gn, low, high);
        cache.gp = gp;
        cache.gn = gn;
        cache.low = low;
        cache.high = high;
    }
    return cache.tables;
}

// T = Round(noise x wn / 128 + wb) for every noise value, fitted to the
// kernel's range (levels 0..255 compare alike with any threshold beyond it).
void NoiseThresholds(std::int16_t wn, std::int16_t wb, int thresholds[256], int& low, int& high)
{
    // With wn = 32 and wb = 96, noise 0 gives 96, 128 gives 128 and 255 gives 160. After clamping,
    // -1 makes any level white and 255 makes any level black.
    for (int p = 0; p < 256; ++p) thresholds[p] = ClampInt(Round(p * wn / 128.0 + wb), -1, 255);
    // The smallest and largest threshold bound the range the tables are built for; a threshold
    // outside it would index past them.
    low = *std::min_element(thresholds, thresholds + 256);
    high = *std::max_element(thresholds, thresholds + 256);
}

}  // namespace

void DiffuseErrorRow(std::uint8_t* out, std::int32_t count, std::int16_t threshold, ShortImage& err,
                     std::int32_t curSlot, std::int32_t nextSlot, float gainPositive, float gainNegative)
{
    // A single threshold serves the row, so the tables cover the range t to t.
    const int t = ClampInt(threshold, -1, 255);
    const ErrorDiffusionTables& tables = TablesFor(gainPositive, gainNegative, t, t);
    DiffuseErrorRowKernel(err.Row(curSlot), err.Row(nextSlot), tables, count, out, [t](int) { return t; });
}

void DiffuseError2D(ByteImage& out, std::int32_t row, std::int32_t count, std::int16_t threshold, ShortImage& err,
                    std::int32_t curSlot, std::int32_t nextSlot, float gainPositive, float gainNegative)
{
    DiffuseErrorRow(out.Row(row), count, threshold, err, curSlot, nextSlot, gainPositive, gainNegative);
}

void DiffuseScreenRow(std::uint8_t* out, std::int32_t count, ShortImage& err, std::int32_t curSlot,
                      std::int32_t nextSlot, const std::uint8_t* noise, std::int16_t wn, std::int16_t wb,
                      float gainPositive, float gainNegative)
{
    int thresholds[256], low = 0, high = 0;
    NoiseThresholds(wn, wb, thresholds, low, high);
    const ErrorDiffusionTables& tables = TablesFor(gainPositive, gainNegative, low, high);
    DiffuseErrorRowKernel(err.Row(curSlot), err.Row(nextSlot), tables, count, out,
                          [&](int i) { return thresholds[noise[i]]; });
}

namespace {

// The pending values of a diffusing row: the level of the pixel in work and
// the two pixels of the row below that still take shares.
struct DiffusionChain {
    // On entry to pixel x, v is its level with the errors received, below belongs to column x - 1
    // of the next row and belowRight to column x. Each step moves them one column to the right.
    std::ptrdiff_t v;
    std::ptrdiff_t below;
    std::ptrdiff_t belowRight;
};

// Pixel x (1 .. count - 2) of a row, the step of DiffuseErrorRowKernel.
template <typename ThresholdAt>
inline __attribute__((always_inline)) void DiffusePixel(std::int16_t* cur, std::int16_t* next, std::uint8_t* out,
                                                        std::ptrdiff_t x, DiffusionChain& c, ThresholdAt& thresholdAt,
                                                        const std::int16_t* rightShares, std::ptrdiff_t low,
                                                        const std::int16_t (*shareOfDiff)[4],
                                                        const std::uint8_t* settle)
{
    // v must lie in 0..255, as it selects one of 256 entries for this threshold. The values from
    // settle are bytes, which keeps the chain in that range. Its index is twice the level plus the
    // share, so shares count in half levels.
    const std::ptrdiff_t t = thresholdAt(x);
    const std::ptrdiff_t right =
        settle[2 * static_cast<std::ptrdiff_t>(cur[x + 1]) + rightShares[(t - low) * 256 + c.v]];
    // The shift copies the sign bit over the whole 64-bit value, giving 0 or -1 without a branch;
    // as a byte that is 0 or 255.
    const std::ptrdiff_t white = (t - c.v) >> 63;   // -1 when v > t
    out[x] = static_cast<std::uint8_t>(white);
    // The error is the level minus the value written, from -255 to 255, and shareOfDiff points at
    // the entry for 0. With t = 127, level 200 turns white and leaves -55, while level 100 turns
    // black and leaves 100.
    const std::int16_t* share = shareOfDiff[c.v - (white & 255)];
    cur[x + 1] = static_cast<std::int16_t>(right);
    // A column of the next row takes its shares in a fixed order: from the pixel up left, the one
    // above, then the one up right. Each sum is settled before the next share is added, so another
    // order could give other levels. After the third share the value is final and is stored.
    next[x - 1] = static_cast<std::int16_t>(settle[2 * c.below + share[1]]);
    c.below = settle[2 * c.belowRight + share[2]];
    c.belowRight = settle[2 * static_cast<std::ptrdiff_t>(next[x + 1]) + share[3]];
    c.v = right;
}

// Row A (cur, errors into mid) two columns ahead of row B (mid, errors into
// next): B's pixel x reads mid[x] and mid[x + 1], which A finishes with its
// pixels x + 1 and x + 2, and writes mid[x + 1] only after A's last share
// to it.
template <typename ThresholdA, typename ThresholdB>
void DiffuseRowPairKernel(std::int16_t* cur, std::int16_t* mid, std::int16_t* next, const ErrorDiffusionTables& tables,
                          int width, std::uint8_t* outA, std::uint8_t* outB, ThresholdA thresholdA,
                          ThresholdB thresholdB)
{
    // The interleaved start needs A's pixels 1 and 2 to be inner pixels, which takes four columns.
    // Narrower rows are diffused one after the other.
    if (width < 4) {
        DiffuseErrorRowKernel(cur, mid, tables, width, outA, thresholdA);
        DiffuseErrorRowKernel(mid, next, tables, width, outB, thresholdB);
        return;
    }
    const std::int16_t (*shareOfDiff)[4] = tables.shares + 255;
    const std::int16_t* rightShares = tables.right.data();
    const std::ptrdiff_t low = tables.nLowThreshold;
    const std::uint8_t* settle = ErrorDiffusionTables::SettleTable();
    // The first and last pixels are only compared with their thresholds and pass on no error.
    outA[0] = cur[0] > thresholdA(0) ? 255 : 0;
    DiffusionChain a {cur[1], mid[0], mid[1]};
    DiffusePixel(cur, mid, outA, 1, a, thresholdA, rightShares, low, shareOfDiff, settle);   // mid[0] final
    outB[0] = mid[0] > thresholdB(0) ? 255 : 0;
    DiffusePixel(cur, mid, outA, 2, a, thresholdA, rightShares, low, shareOfDiff, settle);   // mid[1] final
    DiffusionChain b {mid[1], next[0], next[1]};
    // When A finishes pixel x it stores mid[x - 1], which is the right neighbour B reads at pixel
    // x - 2. A's call must therefore come first.
    for (int x = 3; x < width - 1; ++x) {
        DiffusePixel(cur, mid, outA, x, a, thresholdA, rightShares, low, shareOfDiff, settle);
        DiffusePixel(mid, next, outB, x - 2, b, thresholdB, rightShares, low, shareOfDiff, settle);
    }
    // A's last two columns are still in its chain and must be stored before B's remaining pixels
    // width - 3 and width - 2, which read them.
    mid[width - 2] = static_cast<std::int16_t>(a.below);
    mid[width - 1] = static_cast<std::int16_t>(a.belowRight);
    outA[width - 1] = cur[width - 1] > thresholdA(width - 1) ? 255 : 0;
    for (int x = width - 3; x < width - 1; ++x)
        DiffusePixel(mid, next, outB, x, b, thresholdB, rightShares, low, shareOfDiff, settle);
    next[width - 2] = static_cast<std::int16_t>(b.below);
    next[width - 1] = static_cast<std::int16_t>(b.belowRight);
    outB[width - 1] = mid[width - 1] > thresholdB(width - 1) ? 255 : 0;
}

}  // namespace

void DiffuseErrorRowPair(std::uint8_t* outA, std::uint8_t* outB, std::int32_t count, std::int16_t threshold,
                         ShortImage& err, std::int32_t curSlot, std::int32_t midSlot, std::int32_t nextSlot,
                         float gainPositive, float gainNegative)
{
    const int t = ClampInt(threshold, -1, 255);
    const ErrorDiffusionTables& tables = TablesFor(gainPositive, gainNegative, t, t);
    const auto at = [t](std::ptrdiff_t) { return t; };
    DiffuseRowPairKernel(err.Row(curSlot), err.Row(midSlot), err.Row(nextSlot), tables, count, outA, outB, at, at);
}

void DiffuseScreenRowPair(std::uint8_t* outA, std::uint8_t* outB, std::int32_t count, ShortImage& err,
                          std::int32_t curSlot, std::int32_t midSlot, std::int32_t nextSlot,
                          const std::uint8_t* noiseA, const std::uint8_t* noiseB, std::int16_t wn, std::int16_t wb,
                          float gainPositive, float gainNegative)
{
    int thresholds[256], low = 0, high = 0;
    NoiseThresholds(wn, wb, thresholds, low, high);
    const ErrorDiffusionTables& tables = TablesFor(gainPositive, gainNegative, low, high);
    DiffuseRowPairKernel(err.Row(curSlot), err.Row(midSlot), err.Row(nextSlot), tables, count, outA, outB,
                         [&](std::ptrdiff_t i) { return thresholds[noiseA[i]]; },
                         [&](std::ptrdiff_t i) { return thresholds[noiseB[i]]; });
}

// The noise image is kept by pointer and must outlive this object. m_noiseNext is copied from
// m_noise, so m_noise has to be declared before it.
CDiffusionRows::CDiffusionRows(std::int32_t width, const ByteImage* noise, std::int16_t wn, std::int16_t wb,
                               float gainPositive, float gainNegative)
    : m_nWidth(width), m_pNoise(noise), m_nNoiseWeight(wn), m_nBaseWeight(wb), m_fGainPositive(gainPositive),
      m_fGainNegative(gainNegative), m_errors(width, 3),
      m_noise(noise ? static_cast<std::size_t>(width) : 0), m_noiseNext(m_noise)
{
}

// The first row has no row above it, so its plain levels go into the current slot. This must
// happen before Rows.
void CDiffusionRows::First(const std::uint8_t* row) { CopyRowInto2D(m_errors, m_nCur, row, 1, m_nWidth); }

// Diffuses row i - 1, held in the current slot, into out, and with a next row also row i into
// outNext. So i advances by 2 with a next row and by 1 without. For six rows: First with row 1,
// Rows with i = 2 and i = 4 on two rows, Rows with i = 6 and no next, then Last for row 6.
void CDiffusionRows::Rows(std::int32_t i, const std::uint8_t* row, const std::uint8_t* next, std::uint8_t* out,
                          std::uint8_t* outNext)
{
    const std::int32_t W = m_nWidth;
    std::int16_t status = 0;
    // The plain levels must be in place before diffusion, because the errors from the row above
    // are added to them. This also overwrites what the slot held from an earlier call.
    CopyRowInto2D(m_errors, m_nMid, row, 1, W);
    if (next) CopyRowInto2D(m_errors, m_nNext, next, 1, W);
    if (m_pNoise) {
        // The noise belongs to the row being written, not the row being loaded: out is image row i
        // - 1 and outNext is row i.
        TilePatternRow(i - 1, *m_pNoise, m_noise.data(), W, status);
        if (next) TilePatternRow(i, *m_pNoise, m_noiseNext.data(), W, status);
    }
    if (next && m_pNoise)
        DiffuseScreenRowPair(out, outNext, W, m_errors, m_nCur, m_nMid, m_nNext, m_noise.data(), m_noiseNext.data(),
                             m_nNoiseWeight, m_nBaseWeight, m_fGainPositive, m_fGainNegative);
    else if (next)
        DiffuseErrorRowPair(out, outNext, W, 127, m_errors, m_nCur, m_nMid, m_nNext, m_fGainPositive,
                            m_fGainNegative);
    else if (m_pNoise)
        DiffuseScreenRow(out, W, m_errors, m_nCur, m_nMid, m_noise.data(), m_nNoiseWeight, m_nBaseWeight,
                         m_fGainPositive, m_fGainNegative);
    else
        DiffuseErrorRow(out, W, 127, m_errors, m_nCur, m_nMid, m_fGainPositive, m_fGainNegative);
    // The last row taken, with the errors it received, is the next to
    // diffuse.
    std::swap(m_nCur, next ? m_nNext : m_nMid);
}

void CDiffusionRows::Last(std::uint8_t* out) const
{
    // The remaining row already holds the errors from above and has no row below to pass its own
    // to. It is compared with 127 and takes no noise; the slots stay unchanged.
    const std::int16_t* last = m_errors.Row(m_nCur);
    for (std::int32_t j = 0; j < m_nWidth; ++j) out[j] = last[j] > 127 ? 255 : 0;
}

void DiffuseScreen2D(ByteImage& out, std::int32_t row, std::int32_t count, ShortImage& err, std::int32_t curSlot,
                     std::int32_t nextSlot, const ByteImage& noise, std::int16_t wn, std::int16_t wb,
                     float gainPositive, float gainNegative)
{
    // The noise is read from the same row number without tiling, so its image must have that row
    // and at least count columns.
    DiffuseScreenRow(out.Row(row), count, err, curSlot, nextSlot, noise.Row(row), wn, wb, gainPositive,
                     gainNegative);
}

// --- blend, threshold, tiling ---------------------------------------------------------------

void BlendScreenRow(std::uint8_t* out, std::int32_t count, const std::uint8_t* a, std::int16_t wa,
                    const std::uint8_t* b, std::int16_t wb, std::int16_t mode, std::int16_t threshold)
{
    // Weights of 64 and 64 on levels 200 and 100 give 19200 / 128 = 150. The division drops the
    // fraction towards 0. Mode 1 compares the mixed value before any clamping, and other modes
    // leave out untouched.
    if (mode == 0) {
        for (std::int32_t i = 0; i < count; ++i)
            out[i] = static_cast<std::uint8_t>(std::clamp((a[i] * wa + b[i] * wb) / 128, 0, 255));
    } else if (mode == 1) {
        for (std::int32_t i = 0; i < count; ++i) out[i] = (a[i] * wa + b[i] * wb) / 128 > threshold ? 255 : 0;
    }
}

void BlendScreen2D(ByteImage& out, std::int32_t row, std::int32_t count, const ByteImage& a, std::int16_t wa,
                   const ByteImage& b, std::int16_t wb, std::int16_t mode, std::int16_t threshold)
{
    if (mode != 0 && mode != 1) return;
    BlendScreenRow(out.Row(row), count, a.Row(row), wa, b.Row(row), wb, mode, threshold);
}

void ThresholdRow(std::uint8_t* out, std::int32_t count, const std::uint8_t* in, std::int16_t mode,
                  std::int16_t threshold)
{
    if (mode == 0) {
        // memmove allows the two rows to overlap.
        if (count > 0 && out != in) std::memmove(out, in, static_cast<std::size_t>(count));
    } else if (mode == 1) {
        for (std::int32_t i = 0; i < count; ++i) out[i] = in[i] > threshold ? 255 : 0;
    }
}

void TilePatternRow(std::int32_t imageRow, const ByteImage& pattern, std::uint8_t* out, std::int32_t width,
                    std::int16_t& status)
{
    status = 0;
    const std::int32_t pw = pattern.Width();
    // With an empty pattern or width nothing is written to out, and the status is still 0.
    if (width < 1 || pw < 1 || pattern.Height() < 1) return;
    const std::uint8_t* source = pattern.Row(Wrap1(imageRow, pattern.Height()));
    if (width <= pw) {
        std::memcpy(out, source, static_cast<std::size_t>(width));
        return;
    }
    std::memcpy(out, source, static_cast<std::size_t>(pw));
    // Whole copies come from the first block in out, then the rest: width 300 with a pattern 128
    // wide gives two blocks and a tail of 44.
    const std::int32_t blocks = width / pw;
    for (std::int32_t k = 1; k < blocks; ++k) std::memcpy(out + static_cast<std::size_t>(k) * pw, out, pw);
    const std::int32_t tail = width - pw * blocks;
    if (tail > 0) std::memcpy(out + static_cast<std::size_t>(pw) * blocks, out, static_cast<std::size_t>(tail));
}

// --- the drivers' values ------------------------------------------------------------------------

void DiffusionGains(std::int16_t edDensity, float& gainPositive, float& gainNegative)
{
    const float d = F32(edDensity / 100.0);
    // The magnitude sets both gains and the sign decides which side is raised. A density of 50
    // gives 3.5 and 0.9, -50 gives 0.9 and 3.5, and 0 gives 1 for both.
    const double a = std::fabs(static_cast<double>(d));
    const float raised = F32(1.0 + 5.0 * a);
    const float lowered = F32(1.0 - 0.2 * a);
    gainPositive = d >= 0.0f ? raised : lowered;
    gainNegative = d >= 0.0f ? lowered : raised;
}

float NoiseGainFactorOf(std::int16_t noiseGain) { return F32(noiseGain * 0.01); }

// A noise gain of 1 becomes 0.01 and just passes, while 0 does not.
bool NoiseThresholdOn(float noiseGainFactor) { return noiseGainFactor >= 0.01f; }

void NoiseWeights(float noiseGainFactor, std::int16_t& wn, std::int16_t& wb)
{
    // The two weights share 128, the unit NoiseThresholds divides by: a factor of 0.25 gives 32
    // and 96, a factor of 1 gives 128 and 0.
    wn = static_cast<std::int16_t>(Round(static_cast<double>(noiseGainFactor) * 128.0));
    wb = static_cast<std::int16_t>(Round((1.0 - static_cast<double>(noiseGainFactor)) * 128.0));
}

std::int16_t ScreenWeightOf(std::int16_t screenPercent)
{
    // 100 percent is 128, matching the division in BlendScreenRow; 50 percent is 64.
    return static_cast<std::int16_t>(Round(screenPercent * 0.01 * 128.0));
}

}  // namespace nv2
