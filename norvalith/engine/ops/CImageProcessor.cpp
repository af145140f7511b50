// The grayscale and screening stages. The burn model and the simulation are
// in CImageProcessorBurn.cpp.
#include "CImageProcessor.h"

#include "BmpFormat.h"
#include "CBmpFileImage.h"
#include "CErrorDiffuser.h"
#include "CLevelTable.h"
#include "CMaterialImage.h"
#include "CParameterSet.h"
#include "CPatternImage.h"
#include "ImageRowStreams.h"
#include "NvProgress.h"
#include "PointRows.h"
#include "NvRound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

// Hot row loops get an AVX2 copy beside the baseline one on x86-64 (chosen at
// run time; integer and IEEE double results are the same in both). Not under
// ThreadSanitizer, whose run time is not up yet when the choice is made.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define NV_ROW_LOOP_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define NV_ROW_LOOP_CLONES
#endif

// Lets GCC turn the clamps of a double-precision row into vector min / max:
// compares taken as not trapping change no result.
#if defined(__GNUC__) && !defined(__clang__)
#define NV_NO_TRAPPING_MATH __attribute__((optimize("no-trapping-math")))
#else
#define NV_NO_TRAPPING_MATH
#endif

namespace {

bool ValidPlane(const void* a, int width, int height) { return a != nullptr && width > 0 && height > 0; }

}  // namespace

CImageProcessor::CImageProcessor(int range, CProgressSink* sink)
    : m_pSink(sink), m_fRange(static_cast<float>(range))
{
}

CImageProcessor::~CImageProcessor() = default;

// ---------------------------------------------------------------------------
// Progress

void CImageProcessor::BeginProgress(int reports)
{
    m_fPos = 1.0f;
    m_fStep = reports > 0 ? static_cast<float>(static_cast<double>(m_fRange) / reports) : 0.0f;
}

void CImageProcessor::StepProgress()
{
    m_fPos = m_fPos + m_fStep;
    if (m_pSink) m_pSink->ReportProgress(TruncToInt(m_fPos));
}

void CImageProcessor::ReportPosition(int position)
{
    if (m_pSink) m_pSink->ReportProgress(position);
}

bool CImageProcessor::CancelConfirmed() const { return m_pSink && m_pSink->IsCancelRequested(); }

template <class RowFn>
bool CImageProcessor::PointRows(int height, CRowSource& first, CRowSource* second, CRowSink& sink, RowFn&& row)
{
    BeginProgress(height);
    return DrivePointRows(height, first, second, sink, row, [this] { StepProgress(); });
}

namespace {

// The output row starts as the stored input row (an in-place stage keeps
// the bytes it does not change); nothing to copy when both are one buffer.
void CopyRow(const std::uint8_t* in, std::uint8_t* out, std::size_t rowBytes)
{
    if (in != out) std::memcpy(out, in, rowBytes);
}

}  // namespace

// ---------------------------------------------------------------------------
// Stage arguments

ImageStageValues CImageProcessor::GetStageValues(const CParameterSet& params)
{
    ImageStageValues v;
    const int n = TruncToInt(params.m_nExtent * static_cast<double>(0.01f) * 126 + 1.0);
    v.nKernel = 2 * (n / 2) + 1;
    v.fStrength = UnsharpAmount(params.m_nStrength);
    const CDiffusionGains gains = DiffusionGains(params.m_nEdDensity);
    v.fGainPositive = gains.fPositive;
    v.fGainNegative = gains.fNegative;
    v.fNoise = static_cast<float>(params.m_nNoiseGain * static_cast<double>(0.01f));
    // The readers clamp the screen mix to 0..100; the weights stay within
    // 0..128 for any value, so their difference cannot overflow.
    v.nScreenWeight = ClampInt(TruncToInt(params.m_nScreenMix * 1.28), 0, 128);
    v.nImageWeight = 128 - v.nScreenWeight;
    v.nThreshold = params.m_nThreshold;
    return v;
}

CImageProcessor::CDiffusionGains CImageProcessor::DiffusionGains(int density)
{
    // d stays in double: rounding it to single first moves 38 of the 201
    // densities' gains by one unit in the last place.
    const double d = density * static_cast<double>(0.01f);
    const double o = d < 0 ? -d : d;
    const float strong = static_cast<float>(1.0 + 5.0 * o);
    const float weak = static_cast<float>(1.0 - 0.2 * o);
    return d < 0 ? CDiffusionGains{weak, strong} : CDiffusionGains{strong, weak};
}

float CImageProcessor::UnsharpAmount(int strength)
{
    return static_cast<float>(strength * static_cast<double>(0.05f));
}

int CImageProcessor::FitKernelSize(int k, int width, int height)
{
    int n = std::min({k, width, height});
    if (n < 1) return 1;
    return n % 2 ? n : n - 1;
}

// ---------------------------------------------------------------------------
// Tone table

bool CImageProcessor::ToneRows(CRowSource& source, CRowSink& sink, int width, int height, std::size_t rowBytes,
                               const CLevelTable& table)
{
    std::uint8_t map[256];
    for (int i = 0; i < 256; ++i) map[i] = static_cast<std::uint8_t>(table.m_anEntry[i] & 0xFF);
    return PointRows(height, source, nullptr, sink, [&](const std::uint8_t* in, const std::uint8_t*, std::uint8_t* out) {
        CopyRow(in, out, rowBytes);
        for (int x = 0; x < width; ++x) out[x] = map[out[x]];
    });
}

bool CImageProcessor::ApplyToneTable(CBmpFileImage& image, const CLevelTable& table)
{
    return Guarded([&] {
        CStreamImagesGuard guard {&image};
        if (!OpenStreamImage(image, kBmpDepth8, 0, 0)) return false;
        CFileRowSource in(image, 1);
        CFileRowSink out(image, false);
        return ToneRows(in, out, image.Width(), image.Height(), static_cast<std::size_t>(image.GetRowStride()), table);
    });
}

bool CImageProcessor::ApplyToneTable(std::uint8_t* plane, int width, int height, const CLevelTable& table)
{
    if (!ValidPlane(plane, width, height)) return false;
    CMemoryRowSource in(plane, PlaneStride(width));
    CMemoryRowSink out(plane, PlaneStride(width));
    return ToneRows(in, out, width, height, PlaneStride(width), table);
}

// ---------------------------------------------------------------------------
// Unsharp mask

void CImageProcessor::BoxRowSums(const std::uint8_t* row, int width, int k, std::int32_t* sums)
{
    const int h = (k - 1) / 2;
    std::int32_t sum = 0;
    for (int x = 0; x < k; ++x) sum += row[x];
    sums[h] = sum;
    for (int x = h + 1; x <= width - h - 1; ++x) {
        sum += row[x + h] - row[x - h - 1];
        sums[x] = sum;
    }
    for (int x = 0; x < h; ++x) sums[x] = sums[h];
    for (int x = width - h; x < width; ++x) sums[x] = sums[width - h - 1];
}

void CImageProcessor::AccumulateRows(std::int32_t* acc, const std::int32_t* sums, int width, int sign)
{
    if (sign >= 0) {
        for (int x = 0; x < width; ++x) acc[x] += sums[x];
    } else {
        for (int x = 0; x < width; ++x) acc[x] -= sums[x];
    }
}

namespace {

// Vectorised, with an AVX2 copy.
NV_NO_TRAPPING_MATH NV_ROW_LOOP_CLONES
void SharpenKernel(const std::uint8_t* row, const std::int32_t* acc, int width, double area, double s,
                   std::uint8_t* out)
{
    const double magic = 6755399441055744.0;   // 1.5 x 2^52: adding and removing it rounds half to even
    for (int x = 0; x < width; ++x) {
        const double v = static_cast<double>(static_cast<std::int32_t>(row[x]));
        const double mean = static_cast<double>(acc[x]) / area;
        double r = v + s * (v - mean);
        r = r > 0.0 ? r : 0.0;   // also takes a NaN (from a NaN strength) to 0, never to an undefined cast
        r = r < 255.0 ? r : 255.0;
        r = (r + magic) - magic;
        out[x] = static_cast<std::uint8_t>(static_cast<std::int32_t>(r));
    }
}

}  // namespace

void CImageProcessor::SharpenRow(const std::uint8_t* row, const std::int32_t* acc, int width, int area, float s,
                                 std::uint8_t* out)
{
    // mean = acc / area with the area in single precision, then
    // round-half-even(clamp(v + s (v - mean), 0, 255)) in double precision.
    SharpenKernel(row, acc, width, static_cast<float>(area), s, out);
}

namespace {

// Slides the window by one row: acc[x] += box sum of (entering - leaving)
// at x, the same as removing the leaving row's box sums and adding the
// entering row's, in one pass.
void SlideRows(std::int32_t* acc, const std::uint8_t* leaving, const std::uint8_t* entering, int width, int k)
{
    const int h = (k - 1) / 2;
    std::int32_t sum = 0;
    for (int x = 0; x < k; ++x) sum += entering[x] - leaving[x];
    const std::int32_t first = sum;
    acc[h] += sum;
    for (int x = h + 1; x <= width - h - 1; ++x) {
        sum += (entering[x + h] - leaving[x + h]) - (entering[x - h - 1] - leaving[x - h - 1]);
        acc[x] += sum;
    }
    for (int x = 0; x < h; ++x) acc[x] += first;
    for (int x = width - h; x < width; ++x) acc[x] += sum;
}

}  // namespace

bool CImageProcessor::UnsharpRows(CRowSource& source, CRowSink& sink, int width, int height, int k, float s)
{
    k = FitKernelSize(k, width, height);
    const int half = (k - 1) / 2;
    std::vector<std::int32_t> box(static_cast<std::size_t>(width)), acc(static_cast<std::size_t>(width), 0);

    auto add = [&](int y, int sign) {
        const std::uint8_t* row = source.Row(y);
        if (!row) return false;
        BoxRowSums(row, width, k, box.data());
        AccumulateRows(acc.data(), box.data(), width, sign);
        return true;
    };
    auto output = [&](int y, int area) {
        const std::uint8_t* row = source.Row(y);
        if (!row) return false;
        SharpenRow(row, acc.data(), width, area, s, sink.Begin(y));
        return sink.End(y);
    };

    BeginProgress(height + k - half);
    // First rows: the window grows from row 0 alone to k rows.
    for (int t = 0; t < k; ++t) {
        if (!add(t, 1)) return false;
        StepProgress();
        if (t % 2 == 0 && t < k - 1 && !output(t / 2, k * (t + 1))) return false;
    }
    // Middle rows: a full k x k window, slid by one row after each output.
    const int lastMiddle = height - half - 1;
    for (int y = half; y <= lastMiddle; ++y) {
        if (!output(y, k * k)) return false;
        StepProgress();
        if (y != lastMiddle) {
            // A file source keeps k + 1 rows, so the leaving row stays valid.
            const std::uint8_t* leaving = source.Row(y - half);
            const std::uint8_t* entering = leaving ? source.Row(y + half + 1) : nullptr;
            if (!entering) return false;
            SlideRows(acc.data(), leaving, entering, width, k);
        }
    }
    // Last rows: the two lowest rows leave the window before each output.
    int lowest = height - k, area = k * k;
    for (int y = height - half; y < height; ++y) {
        if (!add(lowest, -1) || !add(lowest + 1, -1)) return false;
        lowest += 2;
        area -= 2 * k;
        if (!output(y, area)) return false;
        StepProgress();
    }
    return true;
}

void CImageProcessor::UnsharpWindow(int y, int k, int height, int& lo, int& hi)
{
    const int h = (k - 1) / 2;
    lo = std::max({0, y - h, 2 * y - height + 1});
    hi = std::min({y + h, 2 * y, height - 1});
}

namespace {

// Box sums of a row of column sums, laid out as BoxRowSums lays out a row's:
// the sum of the box sums of the rows the columns add up.
void BoxColumnSums(const std::int32_t* columns, int width, int k, std::int32_t* sums)
{
    const int h = (k - 1) / 2;
    std::int32_t sum = 0;
    for (int x = 0; x < k; ++x) sum += columns[x];
    sums[h] = sum;
    for (int x = h + 1; x <= width - h - 1; ++x) {
        sum += columns[x + h] - columns[x - h - 1];
        sums[x] = sum;
    }
    for (int x = 0; x < h; ++x) sums[x] = sums[h];
    for (int x = width - h; x < width; ++x) sums[x] = sums[width - h - 1];
}

void AddToColumns(std::int32_t* columns, const std::uint8_t* row, int width)
{
    for (int x = 0; x < width; ++x) columns[x] += row[x];
}

void SubtractFromColumns(std::int32_t* columns, const std::uint8_t* row, int width)
{
    for (int x = 0; x < width; ++x) columns[x] -= row[x];
}

// The window one row further down: the entering row in, the leaving row out.
void SlideColumns(std::int32_t* columns, const std::uint8_t* leaving, const std::uint8_t* entering, int width)
{
    for (int x = 0; x < width; ++x) columns[x] += entering[x] - leaving[x];
}

}  // namespace

void CImageProcessor::UnsharpStrip(const std::uint8_t* const* rows, int first, int width, int height, int k, float s,
                                   int y0, int y1, std::uint8_t* out, std::size_t outStride, std::int32_t* scratch)
{
    if (y0 >= y1) return;
    std::int32_t* acc = scratch;
    std::int32_t* columns = scratch + width;
    auto row = [&](int r) { return rows[r - first]; };

    // Each output row's window as column sums (the sum of its rows' pixels
    // in each column), kept from row to row: the rows entering the window
    // are added and those leaving it taken away, one vectorised pass each.
    // Its box sums are the sum of its rows' box sums (integers, so the order
    // of the adding changes nothing).
    int lo, hi;
    UnsharpWindow(y0, k, height, lo, hi);
    std::fill(columns, columns + width, 0);
    for (int r = lo; r <= hi; ++r) AddToColumns(columns, row(r), width);
    for (int y = y0;; ++y) {
        BoxColumnSums(columns, width, k, acc);
        SharpenRow(row(y), acc, width, k * (hi - lo + 1), s, out + static_cast<std::size_t>(y - y0) * outStride);
        if (y + 1 == y1) break;
        int nextLo, nextHi;
        UnsharpWindow(y + 1, k, height, nextLo, nextHi);
        if (nextLo == lo + 1 && nextHi == hi + 1) {
            SlideColumns(columns, row(lo), row(nextHi), width);
        } else {
            // The first and last rows of the image: the window grows or
            // shrinks by two rows.
            for (int r = hi + 1; r <= nextHi; ++r) AddToColumns(columns, row(r), width);
            for (int r = lo; r < nextLo; ++r) SubtractFromColumns(columns, row(r), width);
        }
        lo = nextLo;
        hi = nextHi;
    }
}

bool CImageProcessor::UnsharpMask(const std::uint8_t* source, std::uint8_t* dest, int width, int height, int k,
                                  float s)
{
    return Guarded([&] {
        if (!ValidPlane(source, width, height) || !dest) return false;
        CMemoryRowSource in(source, PlaneStride(width));
        CMemoryRowSink out(dest, PlaneStride(width));
        return UnsharpRows(in, out, width, height, k, s);
    });
}

bool CImageProcessor::UnsharpMaskFile(CBmpFileImage& source, CBmpFileImage& dest, int k, float s)
{
    return Guarded([&] {
        CStreamImagesGuard guard {&source, &dest};
        if (!OpenStreamImage(source, kBmpDepth8, 0, 0) ||
            !OpenStreamImage(dest, kBmpDepth8, source.Width(), source.Height()))
            return false;
        const int w = source.Width(), h = source.Height();
        // The ring keeps the rows of the window and the one entering it, so each
        // source row is read once.
        CFileRowSource in(source, FitKernelSize(k, w, h) + 1);
        CFileRowSink out(dest, false);
        return UnsharpRows(in, out, w, h, k, s);
    });
}

// ---------------------------------------------------------------------------
// Error diffusion

void CImageProcessor::DiffusionKeys::Prepare(const int* thresholds, const DiffusionTables& tables)
{
    // Thresholds are held within the tables' range (a run's own always lie in it).
    for (int i = 0; i < 256; ++i) {
        t[i] = tables.Fit(thresholds[i]);
        rightOf[i] = tables.right.data() + static_cast<std::size_t>(t[i] - tables.nLowThreshold) * 256;
    }
}

namespace {

// The pixel in work and the two pending pixels of the next row of one
// diffusing row: next[x - 1] is final after pixel x, next[x] still takes
// 3/16 from pixel x + 1. They stay in registers.
// (Word-sized, like the indexes they make: no widening on the chain.)
struct DiffusionChain {
    std::ptrdiff_t v;
    std::ptrdiff_t below;
    std::ptrdiff_t belowRight;
};

// Pixel x (1 .. width - 2) of a diffusing row. The rows hold levels 0..255
// as bytes: three rows of a wide image stay in the first-level cache.
inline __attribute__((always_inline)) void DiffusePixel(std::uint8_t* cur, std::uint8_t* next,
                                                        const std::uint8_t* key,
                                                        const CImageProcessor::DiffusionKeys& keys, std::uint8_t* out,
                                                        std::ptrdiff_t x, DiffusionChain& c,
                                                        const std::int16_t (*shareOfDiff)[4],
                                                        const std::uint8_t* settle)
{
    // The chain from one pixel to the next: two lookups and an add (the
    // pixel's key and what it gives lie off the chain).
    const std::ptrdiff_t k = key[x & 255];
    const std::ptrdiff_t right = settle[2 * static_cast<std::ptrdiff_t>(cur[x + 1]) + keys.rightOf[k][c.v]];
    // Off the chain: the output (without a branch: the screen's outcome is
    // as good as random) and the shares below.
    const std::ptrdiff_t white = (keys.t[k] - c.v) >> 63;   // -1 when v > T
    out[x] = static_cast<std::uint8_t>(white);
    const std::int16_t* share = shareOfDiff[c.v - (white & 255)];
    cur[x + 1] = static_cast<std::uint8_t>(right);
    next[x - 1] = settle[2 * c.below + share[1]];
    c.below = settle[2 * c.belowRight + share[2]];
    c.belowRight = settle[2 * static_cast<std::ptrdiff_t>(next[x + 1]) + share[3]];
    c.v = right;
}

}  // namespace

void CImageProcessor::DiffuseRow(std::int32_t* cur, std::int32_t* next, const int* thresholds,
                                 const DiffusionTables& tables, int width, std::uint8_t* out)
{
    // Thresholds are held within the tables' range (a run's own always lie in it).
    int t[256];
    for (int i = 0; i < 256; ++i) t[i] = tables.Fit(thresholds[i]);
    DiffuseErrorRowKernel(cur, next, tables, width, out, [&t](int x) { return t[x & 255]; });
}

void CImageProcessor::DiffuseRow(std::uint8_t* cur, std::uint8_t* next, const DiffusionRow& row,
                                 const DiffusionTables& tables, int width, std::uint8_t* out)
{
    const CImageProcessor::DiffusionKeys& keys = *row.keys;
    out[0] = cur[0] > keys.t[row.key[0]] ? 255 : 0;
    if (width < 2) return;
    if (width > 2) {
        const std::int16_t (*shareOfDiff)[4] = tables.shares + 255;
        const std::uint8_t* settle = ErrorDiffusionTables::SettleTable();
        DiffusionChain c {cur[1], next[0], next[1]};
        for (int x = 1; x < width - 1; ++x) DiffusePixel(cur, next, row.key, keys, out, x, c, shareOfDiff, settle);
        next[width - 2] = static_cast<std::uint8_t>(c.below);
        next[width - 1] = static_cast<std::uint8_t>(c.belowRight);
    }
    out[width - 1] = cur[width - 1] > keys.t[row.key[(width - 1) & 255]] ? 255 : 0;
}

void CImageProcessor::DiffuseRowPair(std::uint8_t* cur, std::uint8_t* mid, std::uint8_t* next,
                                     const DiffusionRow& rowA, const DiffusionRow& rowB,
                                     const DiffusionTables& tables, int width, std::uint8_t* outA,
                                     std::uint8_t* outB)
{
    if (width < 4) {
        DiffuseRow(cur, mid, rowA, tables, width, outA);
        DiffuseRow(mid, next, rowB, tables, width, outB);
        return;
    }
    const std::int16_t (*shareOfDiff)[4] = tables.shares + 255;
    const std::uint8_t* settle = ErrorDiffusionTables::SettleTable();
    const CImageProcessor::DiffusionKeys& keys = *rowA.keys;   // the same for both rows
    const std::uint8_t* keyA = rowA.key;
    const std::uint8_t* keyB = rowB.key;
    // Row A (cur, errors into mid) runs two pixels ahead of row B (mid,
    // errors into next): B's pixel x reads mid[x] and mid[x + 1], which A
    // finishes with its pixels x + 1 and x + 2, and writes mid[x + 1] only
    // after A's last share to it.
    outA[0] = cur[0] > keys.t[keyA[0]] ? 255 : 0;
    DiffusionChain a {cur[1], mid[0], mid[1]};
    DiffusePixel(cur, mid, keyA, keys, outA, 1, a, shareOfDiff, settle);   // mid[0] final
    outB[0] = mid[0] > keys.t[keyB[0]] ? 255 : 0;
    DiffusePixel(cur, mid, keyA, keys, outA, 2, a, shareOfDiff, settle);   // mid[1] final
    DiffusionChain b {mid[1], next[0], next[1]};
    for (int x = 3; x < width - 1; ++x) {
        DiffusePixel(cur, mid, keyA, keys, outA, x, a, shareOfDiff, settle);
        DiffusePixel(mid, next, keyB, keys, outB, x - 2, b, shareOfDiff, settle);
    }
    mid[width - 2] = static_cast<std::uint8_t>(a.below);
    mid[width - 1] = static_cast<std::uint8_t>(a.belowRight);
    outA[width - 1] = cur[width - 1] > keys.t[keyA[(width - 1) & 255]] ? 255 : 0;
    for (int x = width - 3; x < width - 1; ++x) DiffusePixel(mid, next, keyB, keys, outB, x, b, shareOfDiff, settle);
    next[width - 2] = static_cast<std::uint8_t>(b.below);
    next[width - 1] = static_cast<std::uint8_t>(b.belowRight);
    outB[width - 1] = mid[width - 1] > keys.t[keyB[(width - 1) & 255]] ? 255 : 0;
}

void CImageProcessor::GetPatternRow(const CPatternImage& pattern, int y, std::uint8_t* out, int count)
{
    const std::uint8_t* row = pattern.Row(y & (CPatternImage::kSize - 1));
    for (int x = 0; x < count; ++x) out[x] = row[x & (CPatternImage::kSize - 1)];
}

bool CImageProcessor::DiffuseRows(CRowSource& source, CRowSink& sink, int width, int height, float gainPositive,
                                  float gainNegative, float noise, const CPatternImage* noisePattern)
{
    // The diffuser finishes output rows up to two source rows late and two
    // at a time; they wait in a ring of three rows for the sink, which
    // takes one row at a time.
    const std::size_t rowBytes = PlaneStride(width);
    std::vector<std::uint8_t> finished(3 * rowBytes);
    CErrorDiffuser diffuser;
    diffuser.Start(width, height, gainPositive, gainNegative, noise, noisePattern,
                   [&](int y) { return finished.data() + static_cast<std::size_t>(y % 3) * rowBytes; });
    m_bPlainThresholdFallback = diffuser.UsedPlainThreshold();

    BeginProgress(height);
    int written = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = source.Row(y);
        if (!row) return false;
        diffuser.Feed(row);
        for (; written < diffuser.RowsDone(); ++written) {
            std::memcpy(sink.Begin(written), finished.data() + static_cast<std::size_t>(written % 3) * rowBytes,
                        static_cast<std::size_t>(width));
            if (!sink.End(written)) return false;
            StepProgress();
        }
    }
    return true;
}

namespace {

// The noise pattern a screen with the noise on reads; null when the noise
// is off or the file cannot be read (the screen then falls back).
std::unique_ptr<CPatternImage> LoadNoisePattern(float noise, const std::string& patternPath)
{
    if (!(static_cast<double>(noise) >= 0.01)) return nullptr;
    auto pattern = std::make_unique<CPatternImage>();
    if (!pattern->Load(patternPath)) pattern.reset();
    return pattern;
}

}  // namespace

bool CImageProcessor::ErrorDiffuse(const std::uint8_t* source, std::uint8_t* dest, int width, int height,
                                   float gainPositive, float gainNegative, float noise, const std::string& patternPath)
{
    return Guarded([&] {
        if (!ValidPlane(source, width, height) || !dest) return false;
        const std::unique_ptr<CPatternImage> pattern = LoadNoisePattern(noise, patternPath);
        CMemoryRowSource in(source, PlaneStride(width));
        CMemoryRowSink out(dest, PlaneStride(width));
        return DiffuseRows(in, out, width, height, gainPositive, gainNegative, noise, pattern.get());
    });
}

bool CImageProcessor::ErrorDiffuseFile(CBmpFileImage& source, CBmpFileImage& dest, float gainPositive,
                                       float gainNegative, float noise, const std::string& patternPath)
{
    return Guarded([&] {
        CStreamImagesGuard guard {&source, &dest};
        if (!OpenStreamImage(source, kBmpDepth8, 0, 0) ||
            !OpenStreamImage(dest, kBmpDepth8, source.Width(), source.Height()))
            return false;
        const std::unique_ptr<CPatternImage> pattern = LoadNoisePattern(noise, patternPath);
        CFileRowSource in(source, 1);
        CFileRowSink out(dest, false);
        return DiffuseRows(in, out, source.Width(), source.Height(), gainPositive, gainNegative, noise,
                           pattern.get());
    });
}

// ---------------------------------------------------------------------------
// Threshold, mix, mix and threshold

void CImageProcessor::ThresholdRow(const std::uint8_t* in, int threshold, int width, std::uint8_t* out)
{
    for (int x = 0; x < width; ++x) out[x] = threshold < in[x] ? 255 : 0;
}

void CImageProcessor::MixRow(const std::uint8_t* image, const std::uint8_t* screen, int a, int b, int width,
                             std::uint8_t* out)
{
    for (int x = 0; x < width; ++x) {
        const int v = (a * image[x] + b * screen[x]) >> 7;
        out[x] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

void CImageProcessor::MixThresholdRow(const std::uint8_t* image, const std::uint8_t* screen, int a, int b,
                                      int threshold, int width, std::uint8_t* out)
{
    if (a >= 0 && b >= 0 && a + b <= 256) {
        // The weights of a screen mix (a + b = 128): every sum fits 16 bits,
        // so the row is worked in 16-bit lanes, sixteen pixels an
        // instruction; the mix lies within 0..510, so a threshold beyond
        // that range compares alike held at its edge.
        const std::uint16_t t = static_cast<std::uint16_t>(std::clamp(threshold, -1, 510) + 1);
        const std::uint16_t wa = static_cast<std::uint16_t>(a), wb = static_cast<std::uint16_t>(b);
        for (int x = 0; x < width; ++x) {
            const std::uint16_t v = static_cast<std::uint16_t>(static_cast<std::uint16_t>(wb * screen[x]) +
                                                               static_cast<std::uint16_t>(wa * image[x])) >> 7;
            out[x] = v >= t ? 255 : 0;
        }
        return;
    }
    for (int x = 0; x < width; ++x) out[x] = threshold < ((b * screen[x] + a * image[x]) >> 7) ? 255 : 0;
}

// Weights beyond these cannot change a result and would overflow the sums.
int CImageProcessor::ClampWeight(int w) { return ClampInt(w, -(1 << 20), 1 << 20); }

bool CImageProcessor::ThresholdRows(CRowSource& source, CRowSink& sink, int width, int height, int threshold)
{
    return PointRows(height, source, nullptr, sink, [&](const std::uint8_t* in, const std::uint8_t*, std::uint8_t* out) {
        ThresholdRow(in, threshold, width, out);
    });
}

bool CImageProcessor::MixRows(CRowSource& image, CRowSource& screen, CRowSink& sink, int width, int height, int a,
                              int b)
{
    a = ClampWeight(a);
    b = ClampWeight(b);
    return PointRows(height, image, &screen, sink, [&](const std::uint8_t* i, const std::uint8_t* s, std::uint8_t* out) {
        MixRow(i, s, a, b, width, out);
    });
}

bool CImageProcessor::MixThresholdRows(CRowSource& image, CRowSource& screen, CRowSink& sink, int width, int height,
                                       int a, int b, int threshold)
{
    a = ClampWeight(a);
    b = ClampWeight(b);
    return PointRows(height, image, &screen, sink, [&](const std::uint8_t* i, const std::uint8_t* s, std::uint8_t* out) {
        MixThresholdRow(i, s, a, b, threshold, width, out);
    });
}

bool CImageProcessor::Threshold(const std::uint8_t* source, std::uint8_t* dest, int width, int height,
                                int threshold)
{
    if (!ValidPlane(source, width, height) || !dest) return false;
    CMemoryRowSource in(source, PlaneStride(width));
    CMemoryRowSink out(dest, PlaneStride(width));
    return ThresholdRows(in, out, width, height, threshold);
}

bool CImageProcessor::ThresholdFile(CBmpFileImage& source, CBmpFileImage& dest, int threshold)
{
    return Guarded([&] {
        CStreamImagesGuard guard {&source, &dest};
        if (!OpenStreamImage(source, kBmpDepth8, 0, 0) ||
            !OpenStreamImage(dest, kBmpDepth1, source.Width(), source.Height()))
            return false;
        CFileRowSource in(source, 1);
        CFileRowSink out(dest, true);
        return ThresholdRows(in, out, source.Width(), source.Height(), threshold);
    });
}

bool CImageProcessor::Mix(const std::uint8_t* image, std::uint8_t* screen, int width, int height, int a, int b)
{
    if (!ValidPlane(image, width, height) || !screen) return false;
    CMemoryRowSource imageRows(image, PlaneStride(width)), screenRows(screen, PlaneStride(width));
    CMemoryRowSink out(screen, PlaneStride(width));
    return MixRows(imageRows, screenRows, out, width, height, a, b);
}

bool CImageProcessor::MixFile(CBmpFileImage& image, CBmpFileImage& screen, int a, int b)
{
    return Guarded([&] {
        CStreamImagesGuard guard {&image, &screen};
        if (!OpenStreamImage(image, kBmpDepth8, 0, 0) ||
            !OpenStreamImage(screen, kBmpDepth8, image.Width(), image.Height()))
            return false;
        CFileRowSource imageRows(image, 1), screenRows(screen, 1);
        CFileRowSink out(screen, false);
        return MixRows(imageRows, screenRows, out, image.Width(), image.Height(), a, b);
    });
}

bool CImageProcessor::MixThreshold(const std::uint8_t* image, const std::uint8_t* screen, std::uint8_t* dest,
                                   int width, int height, int a, int b, int threshold)
{
    if (!ValidPlane(image, width, height) || !screen || !dest) return false;
    CMemoryRowSource imageRows(image, PlaneStride(width)), screenRows(screen, PlaneStride(width));
    CMemoryRowSink out(dest, PlaneStride(width));
    return MixThresholdRows(imageRows, screenRows, out, width, height, a, b, threshold);
}

bool CImageProcessor::MixThresholdFile(CBmpFileImage& image, CBmpFileImage& screen, CBmpFileImage& dest, int a,
                                       int b, int threshold)
{
    return Guarded([&] {
        CStreamImagesGuard guard {&image, &screen, &dest};
        if (!OpenStreamImage(image, kBmpDepth8, 0, 0) ||
            !OpenStreamImage(screen, kBmpDepth8, image.Width(), image.Height()) ||
            !OpenStreamImage(dest, kBmpDepth1, image.Width(), image.Height()))
            return false;
        CFileRowSource imageRows(image, 1), screenRows(screen, 1);
        CFileRowSink out(dest, true);
        return MixThresholdRows(imageRows, screenRows, out, image.Width(), image.Height(), a, b, threshold);
    });
}

// ---------------------------------------------------------------------------
// Inversion and mirror

namespace {

void InvertRow(std::uint8_t* row, int width)
{
    const int whole = width / 8;
    for (int i = 0; i < whole; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
    // Only the pixel bits of a last partial byte.
    if (width % 8) row[whole] = static_cast<std::uint8_t>(row[whole] ^ (0xFF00 >> (width % 8)));
}

}  // namespace

bool CImageProcessor::InvertRows(CRowSource& source, CRowSink& sink, int width, int height, std::size_t rowBytes)
{
    return PointRows(height, source, nullptr, sink, [&](const std::uint8_t* in, const std::uint8_t*, std::uint8_t* out) {
        CopyRow(in, out, rowBytes);
        InvertRow(out, width);
    });
}

bool CImageProcessor::MirrorRows(CRowSource& source, CRowSink& sink, int width, int height, std::size_t rowBytes)
{
    return PointRows(height, source, nullptr, sink, [&](const std::uint8_t* in, const std::uint8_t*, std::uint8_t* out) {
        CopyRow(in, out, rowBytes);
        std::reverse(out, out + width);
    });
}

bool CImageProcessor::Invert(std::uint8_t* bits, int width, int height)
{
    if (!ValidPlane(bits, width, height)) return false;
    CMemoryRowSource in(bits, BitRowStride(width), 1);
    CMemoryRowSink out(bits, BitRowStride(width));
    return InvertRows(in, out, width, height, BitRowStride(width));
}

bool CImageProcessor::InvertFile(CBmpFileImage& image)
{
    return Guarded([&] {
        CStreamImagesGuard guard {&image};
        if (!OpenStreamImage(image, kBmpDepth1, 0, 0)) return false;
        CFileRowSource in(image, 1);
        CFileRowSink out(image, false);
        return InvertRows(in, out, image.Width(), image.Height(), static_cast<std::size_t>(image.GetRowStride()));
    });
}

bool CImageProcessor::Mirror(std::uint8_t* plane, int width, int height)
{
    if (!ValidPlane(plane, width, height)) return false;
    CMemoryRowSource in(plane, PlaneStride(width));
    CMemoryRowSink out(plane, PlaneStride(width));
    return MirrorRows(in, out, width, height, PlaneStride(width));
}
