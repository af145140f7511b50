// A small device-independent bitmap in one memory block: the 40-byte
// information header, the colour table and the pixel rows (bottom-up, each
// padded to a multiple of 4 bytes), as the shaded buttons keep their
// background pictures. The object owns the block and keeps a copy of the
// header, the row size and the number of colour-table entries (2, 16 or 256;
// 0 at 24 bits per pixel).
#pragma once

#include "BmpFormat.h"
#include "NvColors.h"

#include <cstdint>
#include <vector>

class QImage;
class QPainter;

class CPackedDib {
public:
    // Pictures beyond this side are refused (they are button backgrounds).
    static constexpr int kMaxSide = 32767;

    CPackedDib() = default;
    virtual ~CPackedDib();
    CPackedDib(const CPackedDib&) = delete;
    CPackedDib& operator=(const CPackedDib&) = delete;

    // A new picture with zeroed colour table and pixels. The depth becomes
    // 1 (at most 1 asked), 4 (at most 4), 8 (below 9) or 24. False, and the
    // picture left empty, for a side below 1 or above kMaxSide.
    bool Create(int width, int height, int bitsPerPixel);
    // Becomes a copy of the other picture (empty when it is empty).
    bool Copy(const CPackedDib& other);
    void Destroy();

    bool IsEmpty() const { return m_block.empty(); }
    int Width() const { return m_header.width; }
    int Height() const { return m_header.height; }
    int BitsPerPixel() const { return m_header.bitCount; }
    int RowSize() const { return m_nRowSize; }
    int ColorCount() const { return m_nColors; }

    // The whole block: header, colour table (blue, green, red, 0 per entry)
    // and rows; null when empty.
    const std::uint8_t* GetBlock() const { return m_block.empty() ? nullptr : m_block.data(); }
    std::size_t GetBlockSize() const { return m_block.size(); }
    std::uint8_t* GetColorTable();
    const std::uint8_t* GetColorTable() const;
    // The pixel rows, bottom row first; null when empty.
    std::uint8_t* GetBits();
    const std::uint8_t* GetBits() const;

    // Ignored beyond the colour table.
    void SetPaletteEntry(int index, int red, int green, int blue);
    NvColorRef GetPaletteEntry(int index) const;   // black beyond the table
    // Every entry moves toward the colour by percent (capped to 0..100):
    // (colour x p + entry x (100 - p)) / 100 per channel, truncated.
    void BlendPalette(NvColorRef colour, int percent);

    // x from the left, y from the top. Ignored outside the picture or
    // without a colour table (24 bits).
    void SetPixel(int x, int y, std::uint8_t value);
    std::uint8_t GetPixel(int x, int y) const;      // 0 where SetPixel would ignore
    // The byte value over all pixel bytes.
    void Fill(std::uint8_t value);

    // The picture as a Qt image (indexed pictures keep their table), or a
    // null image when empty.
    QImage ToImage() const;
    // Draws the picture unscaled with its top-left corner at (x, y). False
    // without picture or painter.
    bool Draw(QPainter* painter, int x, int y) const;

private:
    std::size_t PixelOffset() const { return kBmpInfoHeaderSize + static_cast<std::size_t>(m_nColors) * 4; }

    std::vector<std::uint8_t> m_block;
    BmpInfoHeader m_header;
    int m_nRowSize = 0;
    int m_nColors = 0;
};
