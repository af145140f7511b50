/*
 * Fills a 512 x 512 palette picture, either from a file or from a smaller pattern, and reads
 * colours out of it. The Synthesize overloads funnel into the last one, which needs a loaded
 * pattern and a seed. Loading and synthesis replace the plain palette and the pixels but leave the
 * adjusted palette alone, so a colour adjustment outlives a change of picture until
 * BuildColorTable runs again. Row reads and the preview go from pixel to plain palette entry, and
 * then, when adjusted, through the second palette. Averages use the plain palette only.
 */
#include "CMaterialImage.h"

#include "CPatternImage.h"
#include "NvRand.h"
#include "NvRound.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>

// Every member is a byte array, so the record has no padding: 14 + 40 + 1024 = 1078 bytes come
// before the adjusted palette.
static_assert(sizeof(CMaterialImage) == 1078 + 1024 + CMaterialImage::kPixelBytes,
              "the record holds the file's bytes and the adjusted palette");

namespace {
// The mask equals a modulo only while kSize is a power of two.
int Wrap512(int v) { return v & (CMaterialImage::kSize - 1); }   // two's complement: -1 -> 511
}  // namespace

CMaterialImage::CMaterialImage()
{
    std::uint8_t header[CPatternImage::kDataOffset];
    CPatternImage::DefaultPictureHeader(header, kSize);
    std::memcpy(m_abFileHeader, header, 14);
    std::memcpy(m_abInfoHeader, header + 14, 40);
    std::memcpy(m_abPalette, header + 54, 1024);
    std::memcpy(m_abAdjusted, header + 54, 1024);
    std::memset(m_abPixels, 255, sizeof m_abPixels);
}

bool CMaterialImage::Load(const std::string& path)
{
    std::uint8_t header[CPatternImage::kDataOffset];
    // Read into temporaries first, because a failed read must leave the record as it was.
    std::vector<std::uint8_t> pixels(kPixelBytes);
    if (!CPatternImage::ReadPictureFile(path, header, pixels.data(), kPixelBytes)) return false;
    std::memcpy(m_abFileHeader, header, 14);
    std::memcpy(m_abInfoHeader, header + 14, 40);
    std::memcpy(m_abPalette, header + 54, 1024);
    std::memcpy(m_abPixels, pixels.data(), kPixelBytes);
    return true;
}

bool CMaterialImage::Synthesize(const std::string& patternPath, const float* colors)
{
    // The clock counts whole seconds, so two calls within one second draw the same rows.
    return Synthesize(patternPath, colors, static_cast<std::uint32_t>(std::time(nullptr)));
}

bool CMaterialImage::Synthesize(const std::string& patternPath, const float* colors, std::uint32_t seed)
{
    if (!colors) return false;
    auto pattern = std::make_unique<CPatternImage>();
    if (!pattern->Load(patternPath)) return false;
    return Synthesize(*pattern, colors, seed);
}

bool CMaterialImage::Synthesize(const CPatternImage& pattern, const float* colors)
{
    return Synthesize(pattern, colors, static_cast<std::uint32_t>(std::time(nullptr)));
}

bool CMaterialImage::Synthesize(const CPatternImage& pattern, const float* colors, std::uint32_t seed)
{
    if (!colors) return false;
    CCrtRand rand(seed);
    int rows[3];
    // For draws of 0..32767 the row is 0..255: 16384 gives 127.504, cut to 127, and only 32767
    // gives 255. Two channels may draw the same row.
    for (int& r : rows) r = TruncToInt(rand.Next() / 32767.0 * 255.0);

    float base[3], scale[3];
    for (int k = 0; k < 3; ++k) {
        base[k] = static_cast<float>(RoundHalfAway(colors[k]));
        // Maps pattern values 0..255 onto base -/+ range. With base 100 and range 20 the scale is
        // about 0.15686, so 0 gives 80, 128 gives 100 and 255 gives 120.
        scale[k] = static_cast<float>(static_cast<double>(colors[k + 3]) * static_cast<double>(0.007843138f));
    }

    for (int e = 0; e < 256; ++e) {
        std::uint8_t* entry = m_abPalette + 4 * e;
        for (int k = 0; k < 3; ++k) {
            const double v = pattern.Pixel(rows[k], e) * static_cast<double>(scale[k]) -
                             static_cast<double>(colors[k + 3]) + static_cast<double>(base[k]);
            entry[k] = static_cast<std::uint8_t>(ClampInt(RoundHalfAway(v), 0, 255));
        }
        entry[3] = 0;
    }
    for (int i = 0; i < CPatternImage::kSize; ++i) {
        std::uint8_t* row = m_abPixels + static_cast<std::size_t>(i) * kSize;
        const std::uint8_t* src = pattern.Row(i);
        // Column 0 also fills 511 and column 255 fills 256, so the left and right edges match when
        // the picture tiles. Plain kSize is this class's 512, not the pattern's size.
        for (int j = 0; j < CPatternImage::kSize; ++j) row[j] = row[kSize - 1 - j] = src[j];
        std::memcpy(m_abPixels + static_cast<std::size_t>(i + 256) * kSize, row, kSize);
    }
    return true;
}

void CMaterialImage::BuildColorTable(float red, float green, float blue, float contrast, float brightness)
{
    const double offset = RoundHalfAway(brightness);
    const float kRed = static_cast<float>(static_cast<double>(red) * contrast * 0.0001);
    const float kGreen = static_cast<float>(static_cast<double>(green) * contrast * 0.0001);
    const float kBlue = static_cast<float>(static_cast<double>(blue) * contrast * 0.0001);
    auto level = [offset](int j, float k) {
        // Clamped before the cut to a byte, so large gains saturate instead of wrapping. Gain 100,
        // contrast 50 and brightness 10 give k = 0.5, and j = 201 becomes 110.5, stored as 110.
        const double v = std::clamp(j * static_cast<double>(k) + offset, 0.0, 255.0);
        return static_cast<std::uint8_t>(TruncToInt(v));
    };
    for (int j = 0; j < 256; ++j) {
        std::uint8_t* e = m_abAdjusted + 4 * j;
        e[0] = level(j, kBlue);
        e[1] = level(j, kGreen);
        e[2] = level(j, kRed);
        e[3] = 0;
    }
}

void CMaterialImage::GetAverageColor(std::uint8_t* out, int n, int start) const
{
    if (!out) return;
    if (n < 1) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    n = std::min(n, kSize);
    std::int64_t sum[3] = {0, 0, 0};
    for (int r = start; r < start + n; ++r) {
        const std::uint8_t* row = Row(Wrap512(r));
        // Columns start one to the left of the rows: start 0 with n = 2 reads rows 0 and 1 but
        // columns 511 and 0.
        for (int c = start - 1; c < start + n - 1; ++c) {
            const std::uint8_t* e = m_abPalette + 4 * row[Wrap512(c)];
            sum[0] += e[0];
            sum[1] += e[1];
            sum[2] += e[2];
        }
    }
    const float factor = static_cast<float>(1.0 / (static_cast<double>(n) * n));
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<std::uint8_t>(
            ClampInt(RoundHalfAway(static_cast<double>(sum[k]) * static_cast<double>(factor)), 0, 255));
}

int CMaterialImage::GetTextureRow(const RgbRowPlanes& planes, int row, int count, bool adjusted) const
{
    if (!planes.red || !planes.green || !planes.blue || count < 0) return 0;
    const std::uint8_t* pixels = Row(Wrap512(row));
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* e = m_abPalette + 4 * pixels[i & (kSize - 1)];
        if (adjusted) {
            // The plain channel value selects the adjusted entry, and each channel reads only its
            // own byte there. Each plane must have room for count bytes.
            planes.red[i] = m_abAdjusted[4 * e[2] + 2];
            planes.green[i] = m_abAdjusted[4 * e[1] + 1];
            planes.blue[i] = m_abAdjusted[4 * e[0]];
        } else {
            planes.red[i] = e[2];
            planes.green[i] = e[1];
            planes.blue[i] = e[0];
        }
    }
    return count;
}

std::vector<std::uint8_t> CMaterialImage::MakeDisplayImage() const
{
    std::vector<std::uint8_t> display(kPixelBytes * 4);
    for (std::size_t i = 0; i < kPixelBytes; ++i) std::memcpy(&display[4 * i], m_abPalette + 4 * m_abPixels[i], 4);
    return display;
}

void CMaterialImage::UpdateDisplayImage(std::uint8_t* display) const
{
    if (!display) return;
    for (std::size_t i = 0; i < kPixelBytes; ++i) {
        const std::uint8_t* c = m_abPalette + 4 * m_abPixels[i];
        // Computed from the plain palette, not from what display holds, so repeated refreshes
        // don't pile up adjustments. display needs the 1,048,576 bytes that MakeDisplayImage
        // returns.
        for (int k = 0; k < 4; ++k) display[4 * i + k] = m_abAdjusted[4 * c[k] + k];
    }
}
