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
                                        BurnSetup& setup, const std::uint8_t* texture)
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
    // Output row y takes source row s = y + c - r with the kernel row
    // dy = y - s = r - c.
    for (int r = 0; r <= 2 * setup.c; ++r) {
        const int dy = r - setup.c;
        setup.stepCount[r] = 0;
        for (int dx = setup.c; dx >= -setup.c; --dx) {
            const int w = setup.weight[dx + setup.c][dy + setup.c];
            if (w == 128) continue;   // leaves every channel as it is, in both models
            BurnSetup::Step& step = setup.steps[r][setup.stepCount[r]++];
            step.dx = dx;
            step.k = static_cast<std::uint16_t>(w);
            for (int ch = 0; ch < 3; ++ch)
                step.term[ch] = static_cast<std::uint16_t>(setup.model == 2 ? setup.term[dx + setup.c][dy + setup.c][ch] : 0);
        }
    }
    setup.texture = texture;
}

std::vector<std::uint8_t> CImageProcessor::TexturePlanes(const CParameterSet& params, const CMaterialImage& material)
{
    constexpr std::size_t kTile = CMaterialImage::kSize;
    std::vector<std::uint8_t> planes(3 * kTile * kTile);
    const bool adjusted = params.m_bColorAdjusted != 0;
    std::unique_ptr<CMaterialImage> copy;
    const CMaterialImage* picture = &material;
    if (adjusted) {
        // The adjusted palette as PrepareSimulation builds it.
        copy = std::make_unique<CMaterialImage>(material);
        copy->BuildColorTable(static_cast<float>(params.m_nRedTint), static_cast<float>(params.m_nGreenTint),
                              static_cast<float>(params.m_nBlueTint), static_cast<float>(params.m_nContrast),
                              static_cast<float>(params.m_nBrightness));
        picture = copy.get();
    }
    for (std::size_t row = 0; row < kTile; ++row)
        picture->GetTextureRow({planes.data() + row * kTile, planes.data() + (kTile + row) * kTile,
                                planes.data() + (2 * kTile + row) * kTile},
                               static_cast<int>(row), static_cast<int>(kTile), adjusted);
    return planes;
}

namespace {

// The burn works on blocks of 32 output pixels, two halves of 16 held in
// 16-bit lanes (GCC's vector extensions: one AVX2 register per half and
// channel in the AVX2 copy, two SSE2 registers in the baseline one); the
// six chains of values a block takes through the burning pixels are
// independent, so one's multiply overlaps the others'. Pixels and weights
// keep every product and sum within 16 bits: v x k + (128 - k) x colour <=
// 128 x 255. Masks are rows of 16-bit words, 0xFFFF where the pixel burns,
// so a half's mask is one load.
constexpr int kHalf = 16;
constexpr int kBlock = 2 * kHalf;
using U8x16 = std::uint8_t __attribute__((vector_size(16)));
using I8x32 = std::int8_t __attribute__((vector_size(32)));
using U16x16 = std::uint16_t __attribute__((vector_size(32)));
using U32x8 = std::uint32_t __attribute__((vector_size(32)));
using U64x4 = std::uint64_t __attribute__((vector_size(32)));

// (Helpers take their vectors by reference: a vector passed by value would
// have a different calling convention in the two copies of the loop.)
inline __attribute__((always_inline)) void LoadHalf(U16x16& v, const std::uint8_t* p)
{
    U8x16 bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    v = __builtin_convertvector(bytes, U16x16);
}

// v becomes burnt in the lanes of the mask (both bytes of a lane alike).
inline __attribute__((always_inline)) void Take(U16x16& v, const I8x32& mask, const U16x16& burnt)
{
#if defined(__clang__)
    v = reinterpret_cast<U16x16>((reinterpret_cast<I8x32>(burnt) & mask) | (reinterpret_cast<I8x32>(v) & ~mask));
#else
    v = reinterpret_cast<U16x16>(mask < 0 ? reinterpret_cast<I8x32>(burnt) : reinterpret_cast<I8x32>(v));
#endif
}

// Whether any of the 48 words from p burns.
inline __attribute__((always_inline)) bool Any48(const std::uint16_t* p)
{
    U64x4 a, b, c;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&b, p + 16, sizeof b);
    std::memcpy(&c, p + 32, sizeof c);
    const U64x4 o = a | b | c;
    return (o[0] | o[1] | o[2] | o[3]) != 0;
}

// Eight pixels as words of blue, green, red and a fourth byte of 0.
inline __attribute__((always_inline)) void PixelWords(U32x8& words, const U16x16& red, const U16x16& green,
                                                      const U16x16& blue, int from)
{
    for (int j = 0; j < 8; ++j)
        words[j] = static_cast<std::uint32_t>(blue[from + j]) | static_cast<std::uint32_t>(green[from + j]) << 8 |
                   static_cast<std::uint32_t>(red[from + j]) << 16;
}

// One simulated row: for every block of 32 output pixels the material's
// colours (texture: the red, green and blue planes of the picture's row)
// are taken into registers, then darkened by every burning pixel that
// reaches them, in burn order (masks[r]: source row y + c - r, r = 0 ..
// 2c, null where it does not burn; in each row the kernel columns from
// dx = +c down to -c, i.e. the burning pixels left to right), and written
// once, straight into the output row. A burning row none of whose pixels
// within reach of the block burns is passed over: it would leave every
// value as it is.
NV_ROW_LOOP_CLONES
void BurnBlocks(const CImageProcessor::BurnSetup& setup, bool colour, const std::uint8_t* const* texture,
                const std::uint16_t* const* masks, int width, std::uint8_t* out, int pixelBytes,
                const std::uint8_t* fourth)
{
    const int rows = 2 * setup.c + 1;
    for (int q0 = 0; q0 < width; q0 += kBlock) {
        const int t0 = q0 & (CMaterialImage::kSize - 1);   // blocks never cross a tile's edge
        U16x16 r0, r1, g0, g1, b0, b1;
        LoadHalf(r0, texture[0] + t0);
        LoadHalf(r1, texture[0] + t0 + kHalf);
        LoadHalf(g0, texture[1] + t0);
        LoadHalf(g1, texture[1] + t0 + kHalf);
        LoadHalf(b0, texture[2] + t0);
        LoadHalf(b1, texture[2] + t0 + kHalf);
        for (int r = 0; r < rows; ++r) {
            const std::uint16_t* mask = masks[r];
            if (!mask || !Any48(mask + q0 - 8)) continue;
            const CImageProcessor::BurnSetup::Step* step = setup.steps[r];
            for (int n = setup.stepCount[r]; n > 0; --n, ++step) {
                I8x32 m0, m1;
                std::memcpy(&m0, mask + q0 - step->dx, sizeof m0);
                std::memcpy(&m1, mask + q0 + kHalf - step->dx, sizeof m1);
                const std::uint16_t k = step->k;
                if (colour) {
                    const std::uint16_t tr = step->term[0], tg = step->term[1], tb = step->term[2];
                    Take(r0, m0, (r0 * k + tr) >> 7);
                    Take(r1, m1, (r1 * k + tr) >> 7);
                    Take(g0, m0, (g0 * k + tg) >> 7);
                    Take(g1, m1, (g1 * k + tg) >> 7);
                    Take(b0, m0, (b0 * k + tb) >> 7);
                    Take(b1, m1, (b1 * k + tb) >> 7);
                } else {
                    Take(r0, m0, (r0 * k) >> 7);
                    Take(r1, m1, (r1 * k) >> 7);
                    Take(g0, m0, (g0 * k) >> 7);
                    Take(g1, m1, (g1 * k) >> 7);
                    Take(b0, m0, (b0 * k) >> 7);
                    Take(b1, m1, (b1 * k) >> 7);
                }
            }
        }
        // Blue, green, red (and the fourth byte) of each pixel as one word.
        const int n = std::min(kBlock, width - q0);
        std::uint8_t* p = out + static_cast<std::size_t>(pixelBytes) * static_cast<std::size_t>(q0);
        U32x8 words[4];
        PixelWords(words[0], r0, g0, b0, 0);
        PixelWords(words[1], r0, g0, b0, 8);
        PixelWords(words[2], r1, g1, b1, 0);
        PixelWords(words[3], r1, g1, b1, 8);
        std::uint32_t pixels[kBlock];
        std::memcpy(pixels, words, sizeof pixels);
        if (pixelBytes == 4) {
            // The fourth byte from the given pixels, or kept.
            const std::uint8_t* from = fourth ? fourth + 4 * static_cast<std::size_t>(q0) : p;
            if (n == kBlock) {
                for (int j = 0; j < 4; ++j) {
                    U32x8 old;
                    std::memcpy(&old, from + 32 * j, sizeof old);
                    words[j] |= old & 0xFF000000u;
                }
                std::memcpy(p, words, sizeof words);
            } else {
                for (int j = 0; j < n; ++j) {
                    std::memcpy(p + 4 * j, &pixels[j], 3);
                    p[4 * j + 3] = from[4 * j + 3];
                }
            }
        } else {
            // Three bytes a pixel: each word stored whole, its fourth byte
            // overwritten by the next pixel; the row's last pixel byte by
            // byte, so nothing past the row is touched.
            const int whole = q0 + kBlock < width ? kBlock : n - 1;
            for (int j = 0; j < whole; ++j) std::memcpy(p + 3 * j, &pixels[j], 4);
            for (int j = whole; j < n; ++j) std::memcpy(p + 3 * j, &pixels[j], 3);
        }
    }
}

}  // namespace

namespace {

// The mask words of the eight pixels of a one-bit byte whose set bits burn.
struct BitMaskTable {
    std::uint16_t words[256][8];
    BitMaskTable()
    {
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i) words[b][i] = ((b >> (7 - i)) & 1) ? 0xFFFF : 0;
    }
};
const BitMaskTable kBitMasks;

}  // namespace

bool CImageProcessor::MakeBurnMask(const std::uint8_t* row, int bits, int width, const BurnSetup& setup,
                                   std::uint16_t* mask)
{
    const int c = setup.c;
    if (bits == 1) {
        // Eight mask words per source byte; with reverse polarity the set
        // bits burn, else the clear ones.
        const int burnBit = setup.reverse ? 1 : 0;
        const std::uint8_t flip = burnBit ? 0 : 0xFF;
        const int whole = width / 8;
        for (int i = 0; i < whole; ++i) std::memcpy(mask + 8 * i, kBitMasks.words[row[i] ^ flip], 16);
        for (int x = 8 * whole; x < width; ++x)
            mask[x] = (((row[x >> 3] >> (7 - (x & 7))) & 1) == burnBit) ? 0xFFFF : 0;
    } else {
        const std::uint8_t burnByte = setup.reverse ? 255 : 0;
        for (int x = 0; x < width; ++x) mask[x] = row[x] == burnByte ? 0xFFFF : 0;
    }
    // The c outermost columns on each side never burn.
    std::fill(mask, mask + std::min(c, width), 0);
    std::fill(mask + std::max(width - c, 0), mask + width, 0);
    std::uint16_t any = 0;
    for (int x = 0; x < width; ++x) any |= mask[x];
    return any != 0;
}

void CImageProcessor::BurnOutputRows(const BurnSetup& setup, int y0, int y1, int width, int height,
                                     const std::uint16_t* const* masks, std::uint8_t* out, std::size_t stride,
                                     int pixelBytes, const std::uint8_t* fourth, std::size_t fourthStride) const
{
    const int c = setup.c;
    constexpr int kTile = CMaterialImage::kSize;
    std::uint8_t own[3][kTile];
    for (int y = y0; y < y1; ++y) {
        // The picture's row (its rows and columns tile).
        const int row = (height - 1 - y) & (kTile - 1);
        const std::uint8_t* texture[3];
        if (setup.texture) {
            for (int ch = 0; ch < 3; ++ch)
                texture[ch] = setup.texture + (static_cast<std::size_t>(ch) * kTile + static_cast<std::size_t>(row)) * kTile;
        } else {
            m_pPicture->GetTextureRow({own[0], own[1], own[2]}, row, kTile, setup.adjusted);
            for (int ch = 0; ch < 3; ++ch) texture[ch] = own[ch];
        }
        // The burning rows reaching this row, in burn order (top row first).
        const std::uint16_t* rowMasks[5];
        for (int r = 0; r <= 2 * c; ++r) rowMasks[r] = masks[(y + c - r) - (y0 - c)];
        BurnBlocks(setup, setup.model == 2, texture, rowMasks, width,
                   out + static_cast<std::size_t>(y - y0) * stride, pixelBytes,
                   fourth ? fourth + static_cast<std::size_t>(y - y0) * fourthStride : nullptr);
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

    // Burn masks of the source rows in work: a ring of k rows, each with
    // the zero bytes before and after it the burn reads.
    const std::size_t maskStride = BurnMaskStride(width);
    std::vector<std::uint16_t> masks(static_cast<std::size_t>(k) * maskStride, 0);
    std::vector<char> maskBurns(static_cast<std::size_t>(k), 0);
    auto maskRow = [&](std::size_t slot) { return masks.data() + slot * maskStride + kBurnMaskPad; };
    auto loadMask = [&](int s) {
        const std::uint8_t* row = source.Row(s);
        if (!row) return false;
        const std::size_t slot = static_cast<std::size_t>(s % k);
        maskBurns[slot] = static_cast<char>(MakeBurnMask(row, source.Bits(), width, setup, maskRow(slot)));
        return true;
    };

    const std::uint16_t* rowMasks[5] = {};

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
            rowMasks[s - (y - c)] = burns ? maskRow(slot) : nullptr;
        }
        BurnOutputRows(setup, y, y + 1, width, height, rowMasks, sink.Begin(y), 0, pixelBytes);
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
