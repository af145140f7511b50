// The burn spot model (the kernel of darkening weights one burnt pixel leaves
// on the material) and the burn simulation on the material picture.
#include "CImageProcessor.h"

#include "BmpFormat.h"
#include "CBmpFileImage.h"
#include "CMaterialImage.h"
#include "CParameterSet.h"
#include "ImageRowStreams.h"
#include "NvRound.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

// Hot row loops get an AVX2 copy beside the baseline one on x86-64 (chosen at
// run time; integer and IEEE double results are the same in both). Not under
// ThreadSanitizer, whose run time is not up yet when the choice is made.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define NV_ROW_LOOP_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define NV_ROW_LOOP_CLONES
#endif

namespace {

// Inches to kernel cells (with sigma): the single-precision constant just
// below 250.
constexpr float kCellsPerInch = 249.99998f;

// A double stored as single precision; values beyond the float range become
// infinities (a defined result the kernel then refuses).
float ToFloat(double v)
{
    if (v > FLT_MAX) return INFINITY;
    if (v < -FLT_MAX) return -INFINITY;
    return static_cast<float>(v);
}

}  // namespace

// ---------------------------------------------------------------------------
// Spot model

void CImageProcessor::BuildDotGainTables(float* gains, float* breakpoints)
{
    static const float kGains[10] = {1.821f, 1.570f, 1.374f, 1.246f, 1.167f, 1.118f, 1.087f, 1.066f, 1.052f, 1.042f};
    static const float kBreakpoints[10] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
    std::copy(std::begin(kGains), std::end(kGains), gains);
    std::copy(std::begin(kBreakpoints), std::end(kBreakpoints), breakpoints);
}

void CImageProcessor::SetAverageColor(std::uint8_t blue, std::uint8_t green, std::uint8_t red)
{
    m_abAverageColor[0] = blue;
    m_abAverageColor[1] = green;
    m_abAverageColor[2] = red;
}

float CImageProcessor::SpotSum(const CParameterSet& params, float widthX, float widthY) const
{
    const bool plain = params.m_nBurnModel == 1;
    const double b = m_abAverageColor[0], g = m_abAverageColor[1], r = m_abAverageColor[2];
    const double lengthA = std::sqrt(b * b + g * g + r * r);
    const double cr = params.m_rgbBurnColor[0], cg = params.m_rgbBurnColor[1], cb = params.m_rgbBurnColor[2];
    const double lengthC = std::sqrt(cb * cb + cg * cg + cr * cr);
    const double wx = widthX, wy = widthY;
    double ey[5];
    for (int k = 0; k < 5; ++k) ey[k] = std::exp(-static_cast<double>((k - 2) * (k - 2)) / (2.0 * wy * wy));
    double sum = 0.0;
    for (int j = 0; j < 5; ++j) {
        const double ex = std::exp(-static_cast<double>((j - 2) * (j - 2)) / (2.0 * wx * wx));
        for (int k = 0; k < 5; ++k) {
            const double e = ex * ey[k];
            sum += plain ? e : (1.0 - e) * lengthA + e * lengthC;
        }
    }
    return ToFloat(sum);
}

void CImageProcessor::GetCalibration(const CParameterSet& params, float intensity, float& factor, float& sigma)
{
    params.InterpolateCalibration(intensity, factor);
    sigma = params.m_fCalib2[0];
}

void CImageProcessor::CorrectSpotSize(const CParameterSet& params, float& amplitude, float calibSpotSize,
                                      float spotSize)
{
    const float c = ToFloat(static_cast<double>(calibSpotSize) * kCellsPerInch);
    const float s = ToFloat(static_cast<double>(spotSize) * kCellsPerInch);
    amplitude = ToFloat(static_cast<double>(amplitude) * SpotSum(params, c, c) / SpotSum(params, s, s));
}

void CImageProcessor::CorrectResolution(const CParameterSet& params, float& amplitude, float& widthX,
                                        float& widthY, float sigma, float machineDpi, float imageDpi)
{
    const double d = 0.5 * (1.0 / imageDpi - 1.0 / machineDpi);
    if (!(d > 0.0)) return;   // the image is at least as fine as the machine
    const float h = ToFloat(widthY + d * kCellsPerInch * sigma);
    amplitude = ToFloat(static_cast<double>(amplitude) * SpotSum(params, widthX, widthY) / SpotSum(params, widthX, h));
    widthY = h;
}

float CImageProcessor::FocusFactor(int offset)
{
    if (offset == 0) return 1.0f;
    const double f = 5.0 * offset;
    return ToFloat(offset > 0 ? 1.0 + 0.008 * f : 1.0 + 0.0016 * f);
}

void CImageProcessor::CorrectFocus(const CParameterSet& params, float& amplitude, float& widthX, float& widthY)
{
    const float fx = FocusFactor(params.m_nFocusX);
    const float fy = FocusFactor(params.m_nFocusY);
    const float wx = ToFloat(static_cast<double>(fx) * widthX);
    const float wy = ToFloat(static_cast<double>(fy) * widthY);
    amplitude = ToFloat(static_cast<double>(amplitude) * SpotSum(params, widthX, widthY) / SpotSum(params, wx, wy));
    widthX = wx;
    widthY = wy;
}

void CImageProcessor::ApplyDotGain(const float* gains, const float* breakpoints, float& widthX, float& widthY)
{
    const double m = (static_cast<double>(widthX) + widthY) * 0.5;
    int i = 0;
    while (i < 10 && !(m < breakpoints[i])) ++i;
    if (i == 10) i = 9;   // beyond the last breakpoint the last segment goes on
    float gain;
    if (i == 0) {
        gain = gains[0];
    } else {
        const double x0 = breakpoints[i - 1], x1 = breakpoints[i];
        const double y0 = gains[i - 1], y1 = gains[i];
        gain = ToFloat(y0 + (m - x0) * (y1 - y0) / (x1 - x0));
    }
    if (gain < 1.0f) gain = 1.0f;
    widthX = ToFloat(static_cast<double>(widthX) * gain);
    widthY = ToFloat(static_cast<double>(widthY) * gain);
}

void CImageProcessor::ComputeSpot(const CParameterSet& params, float& amplitude, float& widthX, float& widthY,
                                  const float* gains, const float* breakpoints)
{
    const float x = ToFloat(static_cast<double>(params.m_fLaserPower) * params.m_fPowerPercent /
                            (static_cast<double>(params.m_fMaxSpeed) * params.m_fSpeedPercent * 500.0));
    float factor = 0.0f, sigma = 0.0f;
    GetCalibration(params, x, factor, sigma);
    const float machineDpi = params.m_fMachineDpi, imageDpi = params.m_fImageDpi;
    float a = ToFloat(static_cast<double>(machineDpi) / imageDpi * x * factor);

    if (params.m_fSpotSize != params.m_fCalibSpotSize)
        CorrectSpotSize(params, a, params.m_fCalibSpotSize, params.m_fSpotSize);

    float wx = ToFloat(params.m_fPowerPercent * 0.01 * 0.002 * 0.25 + params.m_fSpotSize * 0.5);
    float wy = ToFloat(params.m_fSpotSize * 0.5);
    const double cells = static_cast<double>(kCellsPerInch) * sigma;
    wx = ToFloat(wx * cells);
    wy = ToFloat(wy * cells);

    if (machineDpi != imageDpi) CorrectResolution(params, a, wx, wy, sigma, machineDpi, imageDpi);
    if (params.m_nFocusX != 0 || params.m_nFocusY != 0) CorrectFocus(params, a, wx, wy);
    ApplyDotGain(gains, breakpoints, wx, wy);

    amplitude = a;
    widthX = wx;
    widthY = wy;
}

int CImageProcessor::ChooseKernelSize(const CBurnKernel& kernel)
{
    if (kernel.Cols() != 5 || kernel.Rows() != 5) return kernel.Cols();
    for (int dy = -2; dy <= 2; ++dy)
        if (kernel.Weight(-2, dy) < 128 || kernel.Weight(2, dy) < 128) return 5;
    for (int dx = -1; dx <= 1; ++dx)
        if (kernel.Weight(dx, -2) < 128 || kernel.Weight(dx, 2) < 128) return 5;
    return 3;
}

void CImageProcessor::BuildBurnKernel(const CParameterSet& params, CBurnKernel& kernel, const float* gains,
                                      const float* breakpoints)
{
    float a = 0.0f, wx = 0.0f, wy = 0.0f;
    ComputeSpot(params, a, wx, wy, gains, breakpoints);
    // A spot that is not finite or has no positive width (zero speed or
    // resolution, sigma 0, a focus factor of 0 or below) darkens nothing.
    const bool valid = std::isfinite(a) && std::isfinite(wx) && std::isfinite(wy) && wx > 0.0f && wy > 0.0f;

    kernel.Resize(5, 5);
    double ex[5], ey[5];
    for (int i = 0; i < 5; ++i) {
        const double d = static_cast<double>((i - 2) * (i - 2));
        ex[i] = valid ? std::exp(-d / (2.0 * wx * wx)) : 0.0;
        ey[i] = valid ? std::exp(-d / (2.0 * wy * wy)) : 0.0;
    }
    for (int dx = -2; dx <= 2; ++dx) {
        for (int dy = -2; dy <= 2; ++dy) {
            int w = 128;
            if (valid) {
                const double v = 128.0 * (1.0 - static_cast<double>(a) * ex[dx + 2] * ey[dy + 2]);
                // A negative amplitude would lighten: weights never exceed 128.
                w = std::min(RoundHalfEven(std::max(0.0, v)), 128);
            }
            kernel.SetWeight(dx, dy, w);
        }
    }
    if (ChooseKernelSize(kernel) == 3) {
        CBurnKernel inner;
        inner.Resize(3, 3);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) inner.SetWeight(dx, dy, kernel.Weight(dx, dy));
        kernel = inner;
    }
}

// ---------------------------------------------------------------------------
// Burn simulation

void CImageProcessor::WriteRgbRow(const RgbRowPlanes& planes, std::uint8_t* row, int width)
{
    for (int x = 0; x < width; ++x, row += 3) {
        row[0] = planes.blue[x];
        row[1] = planes.green[x];
        row[2] = planes.red[x];
    }
}

void CImageProcessor::StoreRgbRow(const RgbRowPlanes& planes, std::uint8_t* row, int width)
{
    for (int x = 0; x < width; ++x, row += 4) {
        row[0] = planes.blue[x];
        row[1] = planes.green[x];
        row[2] = planes.red[x];
    }
}

CMaterialImage& CImageProcessor::OwnMaterial()
{
    // 256 KiB of fresh memory is worth making only when a burn needs it.
    if (!m_pMaterial) m_pMaterial = std::make_unique<CMaterialImage>();
    return *m_pMaterial;
}

const CMaterialImage& CImageProcessor::MaterialImage() { return m_pPicture ? *m_pPicture : OwnMaterial(); }

void CImageProcessor::LoadMaterialPicture(const CParameterSet& params, const std::string& materialPath,
                                          const std::string& patternPath)
{
    // A picture that cannot be loaded or synthesised leaves the one held.
    if (params.m_nTextureMode == 0)
        OwnMaterial().Load(materialPath);
    else if (params.m_nTextureMode == 1)
        OwnMaterial().Synthesize(patternPath, params.m_fTextureColor);
}

void CImageProcessor::PrepareSimulation(const CParameterSet& params, const CMaterialImage* material,
                                        BurnSetup& setup)
{
    const CMaterialImage* picture = material ? material : &OwnMaterial();
    setup.adjusted = params.m_bColorAdjusted != 0;
    if (setup.adjusted && picture != m_pMaterial.get()) {
        OwnMaterial() = *picture;
        picture = m_pMaterial.get();
    }
    m_pPicture = picture;
    picture->GetAverageColor(m_abAverageColor, 5, 100);
    if (setup.adjusted)
        m_pMaterial->BuildColorTable(static_cast<float>(params.m_nRedTint), static_cast<float>(params.m_nGreenTint),
                                     static_cast<float>(params.m_nBlueTint), static_cast<float>(params.m_nContrast),
                                     static_cast<float>(params.m_nBrightness));

    float gains[10], breakpoints[10];
    BuildDotGainTables(gains, breakpoints);
    CBurnKernel kernel;
    BuildBurnKernel(params, kernel, gains, breakpoints);
    setup.k = kernel.Cols();
    setup.c = (setup.k - 1) / 2;
    setup.model = params.m_nBurnModel;
    setup.reverse = params.m_nReversePolarity == 1;
    for (int dx = -setup.c; dx <= setup.c; ++dx)
        for (int dy = -setup.c; dy <= setup.c; ++dy) {
            const int w = kernel.Weight(dx, dy);
            setup.weight[dx + setup.c][dy + setup.c] = w;
            for (int ch = 0; ch < 3; ++ch)
                setup.term[dx + setup.c][dy + setup.c][ch] = (128 - w) * params.m_rgbBurnColor[ch];
        }
}

namespace {

// One output row darkened by one burning source row: every burning pixel x
// of the mask changes the output pixels x + dx by the kernel column dx of
// row offset dy. For one output pixel the burning pixels act from left to
// right, i.e. dx from +c down to -c; output pixels do not affect each other,
// so each dx is one pass over the row.
NV_ROW_LOOP_CLONES
void BurnRow(const std::uint8_t* mask, std::uint8_t* const* planes, int width, int c, int dy, bool colour,
             const int (*weight)[5], const int (*term)[5][3])
{
    for (int dx = c; dx >= -c; --dx) {
        const int k = weight[dx + c][dy + c];
        if (k == 128) continue;   // leaves every channel as it is, in both models
        for (int ch = 0; ch < 3; ++ch) {
            const unsigned t = colour ? static_cast<unsigned>(term[dx + c][dy + c][ch]) : 0u;
            const unsigned kk = static_cast<unsigned>(k);
            std::uint8_t* p = planes[ch];
            // i: the burning column; i + dx: the output pixel it reaches.
            for (int i = c; i <= width - 1 - c; ++i) {
                const unsigned v = p[i + dx];
                const unsigned burnt = (v * kk + t) >> 7;
                p[i + dx] = static_cast<std::uint8_t>(mask[i] ? burnt : v);
            }
        }
    }
}

}  // namespace

namespace {

// The mask bytes of the eight pixels of a one-bit byte whose set bits burn.
struct BitMaskTable {
    std::uint8_t bytes[256][8];
    BitMaskTable()
    {
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i) bytes[b][i] = ((b >> (7 - i)) & 1) ? 0xFF : 0;
    }
};
const BitMaskTable kBitMasks;

}  // namespace

bool CImageProcessor::MakeBurnMask(const std::uint8_t* row, int bits, int width, const BurnSetup& setup,
                                   std::uint8_t* mask)
{
    const int c = setup.c;
    if (bits == 1) {
        // Eight mask bytes per source byte; with reverse polarity the set
        // bits burn, else the clear ones.
        const int burnBit = setup.reverse ? 1 : 0;
        const std::uint8_t flip = burnBit ? 0 : 0xFF;
        const int whole = width / 8;
        for (int i = 0; i < whole; ++i) std::memcpy(mask + 8 * i, kBitMasks.bytes[row[i] ^ flip], 8);
        for (int x = 8 * whole; x < width; ++x)
            mask[x] = (((row[x >> 3] >> (7 - (x & 7))) & 1) == burnBit) ? 0xFF : 0;
    } else {
        const std::uint8_t burnByte = setup.reverse ? 255 : 0;
        for (int x = 0; x < width; ++x) mask[x] = row[x] == burnByte ? 0xFF : 0;
    }
    // The c outermost columns on each side never burn.
    std::fill(mask, mask + std::min(c, width), 0);
    std::fill(mask + std::max(width - c, 0), mask + width, 0);
    std::uint8_t any = 0;
    for (int x = 0; x < width; ++x) any |= mask[x];
    return any != 0;
}

void CImageProcessor::BurnOutputRow(const BurnSetup& setup, int y, int width, int height,
                                    const std::uint8_t* const* masks, const RgbRowPlanes& planes) const
{
    // The picture's row for 512 columns, then tiled across the width.
    m_pPicture->GetTextureRow(planes, height - 1 - y, std::min(width, CMaterialImage::kSize), setup.adjusted);
    for (int x = CMaterialImage::kSize; x < width; x += CMaterialImage::kSize) {
        const std::size_t n = static_cast<std::size_t>(std::min(CMaterialImage::kSize, width - x));
        std::memcpy(planes.red + x, planes.red, n);
        std::memcpy(planes.green + x, planes.green, n);
        std::memcpy(planes.blue + x, planes.blue, n);
    }
    // The burning rows reaching this row, in burn order (top row first).
    std::uint8_t* const channels[3] = {planes.red, planes.green, planes.blue};
    const int c = setup.c;
    for (int s = y + c; s >= y - c; --s) {
        const std::uint8_t* mask = masks[s - (y - c)];
        if (mask) BurnRow(mask, channels, width, c, y - s, setup.model == 2, setup.weight, setup.term);
    }
}

bool CImageProcessor::SimulateRows(const CParameterSet& params, CRowSource& source, CRowSink& sink, int pixelBytes,
                                   int width, int height, bool canCancel, const CMaterialImage* material)
{
    BurnSetup setup;
    PrepareSimulation(params, material, setup);
    const int k = setup.k, c = setup.c;
    // Rows that burn: H - 3 down to 2, then 1 and 0 with reverse polarity;
    // an image under 5 rows burns nothing.
    const bool anyBurn = setup.Burns(height);
    const int topBurn = setup.TopBurnRow(height), bottomBurn = setup.BottomBurnRow();

    // Burn masks of the source rows in work: a ring of k rows of width bytes.
    std::vector<std::uint8_t> masks(static_cast<std::size_t>(k) * static_cast<std::size_t>(width), 0);
    std::vector<char> maskBurns(static_cast<std::size_t>(k), 0);
    auto loadMask = [&](int s) {
        const std::uint8_t* row = source.Row(s);
        if (!row) return false;
        const std::size_t slot = static_cast<std::size_t>(s % k);
        maskBurns[slot] = static_cast<char>(
            MakeBurnMask(row, source.Bits(), width, setup, masks.data() + slot * static_cast<std::size_t>(width)));
        return true;
    };

    std::vector<std::uint8_t> red(static_cast<std::size_t>(width)), green(red.size()), blue(red.size());
    const RgbRowPlanes planes {red.data(), green.data(), blue.data()};
    const std::uint8_t* rowMasks[5] = {};

    m_fPos = 1.0f;
    m_fStep = static_cast<float>(static_cast<double>(m_fRange) / height);
    int lowestLoaded = height;   // rows lowestLoaded .. height - 1 have been taken into the ring
    for (int y = height - 1; y >= 0; --y) {
        if (anyBurn) {
            while (lowestLoaded > std::max(y - c, 0)) {
                --lowestLoaded;
                if (lowestLoaded >= bottomBurn && lowestLoaded <= topBurn && !loadMask(lowestLoaded)) return false;
            }
        }
        for (int s = y - c; s <= y + c; ++s) {
            const std::size_t slot = static_cast<std::size_t>((s % k + k) % k);
            const bool burns = anyBurn && s >= bottomBurn && s <= topBurn && maskBurns[slot];
            rowMasks[s - (y - c)] = burns ? masks.data() + slot * static_cast<std::size_t>(width) : nullptr;
        }
        BurnOutputRow(setup, y, width, height, rowMasks, planes);
        std::uint8_t* out = sink.Begin(y);
        if (pixelBytes == 3)
            WriteRgbRow(planes, out, width);
        else
            StoreRgbRow(planes, out, width);
        if (!sink.End(y)) return false;
        // One report per burning row of the main sequence, once every row it
        // reaches is written.
        const int s = y - c;
        if (height >= 5 && s >= 2 && s <= topBurn) {
            StepProgress();
            if (canCancel && CancelConfirmed()) return true;
        }
    }
    return true;
}

bool CImageProcessor::Simulate(const CParameterSet& params, const std::uint8_t* source, std::uint8_t* output,
                               int width, int height, const std::string& materialPath, const std::string& patternPath)
{
    return Guarded([&] {
        if (!source || !output || width < 1 || height < 1) return false;
        CMemoryRowSource in(source, PlaneStride(width), 8);
        CMemoryRowSink out(output, static_cast<std::size_t>(width) * 4);
        LoadMaterialPicture(params, materialPath, patternPath);
        return SimulateRows(params, in, out, 4, width, height, false, &OwnMaterial());
    });
}

bool CImageProcessor::SimulateFile(const CParameterSet& params, CBmpFileImage& source, CBmpFileImage& output,
                                   const std::string& materialPath, const std::string& patternPath)
{
    return Guarded([&] {
        CStreamImagesGuard guard {&source, &output};
        if (!OpenStreamImage(source, kBmpDepth1 | kBmpDepth8, 0, 0)) return false;
        const int w = source.Width(), h = source.Height();
        // The output becomes a 24-bit image of the source's size and dpi; a file
        // of another size or depth is made anew, one that fits keeps its rows.
        const bool fits = output.Width() == w && output.Height() == h && output.BitsPerPixel() == 24;
        if (!output.InitHeader(w, h, 24, source.GetDpi())) return false;
        if (!fits && !output.Create()) return false;
        if (!OpenStreamImage(output, kBmpDepth24, w, h) || !output.WriteHeader()) return false;
        CFileRowSource in(source, 1);
        CFileRowSink out(output, false);
        LoadMaterialPicture(params, materialPath, patternPath);
        return SimulateRows(params, in, out, 3, w, h, true, &OwnMaterial());
    });
}
