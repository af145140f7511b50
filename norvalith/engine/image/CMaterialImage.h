// The 512 x 512 picture of the material on which the burn is simulated. It is
// read from the material's bitmap file or synthesised from the pattern and six
// colour values of the parameter set, and carries a second, adjusted palette
// for the material's colour adjustment.
//
// A plain record: file header, information header and palette are exactly
// the first 1078 bytes of the file it was read from; then the adjusted
// palette and the pixels in file order (first stored row first), one palette
// index each. Until a picture loads it is a defined one: an 8-bit 512 x 512
// header, the grey ramp as both palettes and every pixel white (255).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CPatternImage;

// Three byte planes of one row of colour pixels.
struct RgbRowPlanes {
    std::uint8_t* red = nullptr;
    std::uint8_t* green = nullptr;
    std::uint8_t* blue = nullptr;
};

class CMaterialImage {
public:
    static constexpr int kSize = 512;
    static constexpr std::size_t kPixelBytes = 512 * 512;

    CMaterialImage();

    // Reads a material picture: an uncompressed bottom-up 8-bit BMP whose
    // pixel data starts at byte 1078 and holds at least 262,144 bytes. On
    // failure the picture keeps what it held and the result is false.
    bool Load(const std::string& path);

    // Builds palette and pixels from the pattern file: three random pattern
    // rows (generator seeded from the clock, or from seed) give the palette
    // ramps base c[k] -/+ half-range c[k + 3] for palette bytes 0, 1, 2 (blue,
    // green, red); each pixel row is a pattern row followed by its mirror
    // image, rows 256..511 repeating 0..255. False, nothing changed, when the
    // pattern cannot be read. colors holds six values.
    bool Synthesize(const std::string& patternPath, const float* colors);
    bool Synthesize(const std::string& patternPath, const float* colors, std::uint32_t seed);
    // The same from a pattern already loaded (always made).
    bool Synthesize(const CPatternImage& pattern, const float* colors);
    bool Synthesize(const CPatternImage& pattern, const float* colors, std::uint32_t seed);

    // Fills the adjusted palette: byte k of entry j = j x gain x contrast x
    // 0.0001 + brightness, clamped to 0..255 and truncated. The neutral
    // arguments (100, 100, 100, 100, 0) give the identity ramp.
    void BuildColorTable(float red, float green, float blue, float contrast, float brightness);

    // Mean palette colour (blue, green, red into out[0..2]) of the n x n
    // window of stored rows start..start+n-1 and columns start-1..start+n-2,
    // rounded half away from zero; the picture tiles, so the window wraps at
    // its edges. n below 1 gives black.
    void GetAverageColor(std::uint8_t* out, int n, int start) const;

    // Writes count colours of stored row `row` (taken modulo 512) into the
    // planes, columns wrapping every 512 pixels; with adjusted each channel
    // is looked up through its own byte of the adjusted palette. Returns
    // count (0 for missing planes or a negative count).
    int GetTextureRow(const RgbRowPlanes& planes, int row, int count, bool adjusted) const;

    // The colour-adjustment preview: 512 x 512 pixels of four bytes (the
    // plain palette colour of each pixel), rows in stored order; refreshing
    // writes byte k of each pixel as byte k of adjusted entry c[k], where c
    // is the pixel's plain palette colour.
    std::vector<std::uint8_t> MakeDisplayImage() const;
    void UpdateDisplayImage(std::uint8_t* display) const;

    const std::uint8_t* Row(int row) const { return m_abPixels + static_cast<std::size_t>(row) * kSize; }
    std::uint8_t Pixel(int row, int column) const { return m_abPixels[row * kSize + column]; }
    const std::uint8_t* Palette() const { return m_abPalette; }
    const std::uint8_t* AdjustedPalette() const { return m_abAdjusted; }

    std::uint8_t m_abFileHeader[14];
    std::uint8_t m_abInfoHeader[40];
    std::uint8_t m_abPalette[1024];
    std::uint8_t m_abAdjusted[1024];
    std::uint8_t m_abPixels[kPixelBytes];
};
