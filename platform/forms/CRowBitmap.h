// A bitmap built scan line by scan line in the byte layout of image rows:
// 1, 8 or 24 bits per pixel, rows padded to 4 bytes, scan line 0 at the
// bottom, 24-bit pixels as blue, green, red, 1-bit pixels packed high bit
// first, with a colour table (0x00RRGGBB entries) for 1 and 8 bits.
// Picture boxes copy it in one step (CPictureBox::Blit); no pixel is
// converted on the way.
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

class CRowBitmap {
public:
    CRowBitmap() = default;
    // A bitmap of width x height at 1, 8 or 24 bits; the colour table is
    // used for 1 and 8 bits (missing entries are black). Sizes outside
    // 1..32767 or another bit count give a null bitmap.
    CRowBitmap(int width, int height, int bitCount, const std::vector<std::uint32_t>& colorTable = {});

    bool IsNull() const { return m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    int BitCount() const { return m_bitCount; }
    // Bytes of one stored row: the row's bytes padded to a multiple of 4.
    int RowStride() const;

    // Copies one row of RowStride() bytes (at least the row's own bytes) as
    // scan line k, 0 = bottom. Rows outside the bitmap are ignored.
    void SetScanLine(int k, const std::uint8_t* row, std::size_t bytes);
    // The scan line's storage, for filling in place (nullptr outside).
    std::uint8_t* ScanLine(int k);

    const QImage& Image() const { return m_image; }

    // A grey ramp of 256 entries, and the two-entry black/white table.
    static std::vector<std::uint32_t> GrayTable();
    static std::vector<std::uint32_t> BlackWhiteTable();

private:
    int m_bitCount = 0;
    QImage m_image;
};
