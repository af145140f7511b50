// The 256 x 256 grey pattern read from a BMP file (Material/FR1000.bmp in the
// program folder). The error diffusion uses it as the noise that modulates
// its threshold; the material-picture synthesis uses it as its texture.
//
// A plain record: the file header, information header and palette together
// are exactly the first 1078 bytes of the file it was read from; the pixels
// follow in file order (first stored row first), one palette index each.
// Until a file loads, the pattern is a defined neutral picture: an 8-bit
// 256 x 256 header, the grey ramp and every pixel 128.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CPatternImage {
public:
    static constexpr int kSize = 256;
    static constexpr std::size_t kPixelBytes = 256 * 256;
    static constexpr std::uint32_t kDataOffset = 1078;

    CPatternImage();

    // Reads a pattern file: an uncompressed bottom-up 8-bit BMP whose pixel
    // data starts at byte 1078 and holds at least 65,536 bytes. On failure
    // the pattern keeps what it held and the result is false; a file that
    // cannot be opened also writes a line to the standard error stream.
    bool Load(const std::string& path);

    // Stored row r (0..255): 256 pixels.
    const std::uint8_t* Row(int row) const { return m_abPixels + static_cast<std::size_t>(row) * kSize; }
    std::uint8_t Pixel(int row, int column) const { return m_abPixels[row * kSize + column]; }
    const std::uint8_t* Palette() const { return m_abPalette; }

    // The loader both pictures share: reads an 8-bit BMP with its pixel data
    // at 1078 and at least pixelBytes of it into header (1078 bytes: file
    // header, information header, palette) and pixels. Nothing is written to
    // the outputs unless the whole file is accepted.
    static bool ReadPictureFile(const std::string& path, std::uint8_t* header, std::uint8_t* pixels,
                                std::size_t pixelBytes);
    // Fills 1078 header bytes for an 8-bit square picture of the given side
    // with the grey ramp as palette.
    static void DefaultPictureHeader(std::uint8_t* header, int side);

    std::uint8_t m_abFileHeader[14];
    std::uint8_t m_abInfoHeader[40];
    std::uint8_t m_abPalette[1024];
    std::uint8_t m_abPixels[kPixelBytes];
};
