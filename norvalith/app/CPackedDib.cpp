/*
 * Keeps a small bitmap as one contiguous block and gives access to its palette and pixels. Create
 * and Copy set the block, the header copy, the row size and the colour count together, and the
 * other methods compute their addresses from these four, so they must never change separately.
 * Callers count rows from the top while the block stores them from the bottom, so pixel access and
 * ToImage flip the row number. Draw goes through ToImage.
 */
#include "CPackedDib.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>

CPackedDib::~CPackedDib() = default;

bool CPackedDib::Create(int width, int height, int bitsPerPixel)
{
    // Emptying first means a refused size leaves no old picture behind. Pointers handed out
    // earlier by GetBits or GetColorTable are no longer valid after this.
    Destroy();
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
    // The depth is rounded up to a supported one: 2 becomes 4, 5 becomes 8, 16 becomes 24.
    const int bpp = bitsPerPixel <= 1 ? 1 : bitsPerPixel <= 4 ? 4 : bitsPerPixel < 9 ? 8 : 24;
    const int colors = bpp == 24 ? 0 : 1 << bpp;
    // Sizes are computed in 64 bits: at the largest side with 24 bits, a row of 98304 bytes times
    // 32767 rows is 3221127168, too much for a signed 32-bit int though it still fits the header's
    // unsigned field. A small case: 10 x 4 at 4 bits has 5 bytes per row, padded to 8, so the
    // block is 40 + 64 + 32 = 136 bytes.
    const std::int64_t rowSize = RowStride(width, bpp);
    const std::int64_t bytes = kBmpInfoHeaderSize + static_cast<std::int64_t>(colors) * 4 + rowSize * height;

    BmpInfoHeader h;
    h.size = kBmpInfoHeaderSize;
    h.width = width;
    h.height = height;
    h.planes = 1;
    h.bitCount = static_cast<std::uint16_t>(bpp);
    h.compression = 0;
    h.imageSize = static_cast<std::uint32_t>(rowSize * height);
    h.colorsUsed = static_cast<std::uint32_t>(colors);
    // The members below are set only once the block exists, so an allocation that throws leaves
    // the picture empty.
    m_block.assign(static_cast<std::size_t>(bytes), 0);
    StoreBmpInfoHeader(h, m_block.data());
    m_header = h;
    m_nRowSize = static_cast<int>(rowSize);
    m_nColors = colors;
    return true;
}

bool CPackedDib::Copy(const CPackedDib& other)
{
    if (&other == this) return true;
    m_block = other.m_block;
    m_header = other.m_header;
    m_nRowSize = other.m_nRowSize;
    m_nColors = other.m_nColors;
    return true;
}

void CPackedDib::Destroy()
{
    m_block.clear();
    m_header = BmpInfoHeader();
    m_nRowSize = 0;
    m_nColors = 0;
}

std::uint8_t* CPackedDib::GetColorTable()
{
    // An empty picture and a 24-bit one both have a colour count of 0, so both give null.
    return m_nColors > 0 ? m_block.data() + kBmpInfoHeaderSize : nullptr;
}

const std::uint8_t* CPackedDib::GetColorTable() const
{
    return m_nColors > 0 ? m_block.data() + kBmpInfoHeaderSize : nullptr;
}

std::uint8_t* CPackedDib::GetBits() { return m_block.empty() ? nullptr : m_block.data() + PixelOffset(); }

const std::uint8_t* CPackedDib::GetBits() const
{
    return m_block.empty() ? nullptr : m_block.data() + PixelOffset();
}

void CPackedDib::SetPaletteEntry(int index, int red, int green, int blue)
{
    // This check also covers the null table, since no index is below a count of 0.
    if (index < 0 || index >= m_nColors) return;
    std::uint8_t* e = GetColorTable() + static_cast<std::size_t>(index) * 4;
    e[0] = static_cast<std::uint8_t>(blue);
    e[1] = static_cast<std::uint8_t>(green);
    e[2] = static_cast<std::uint8_t>(red);
    e[3] = 0;
}

NvColorRef CPackedDib::GetPaletteEntry(int index) const
{
    if (index < 0 || index >= m_nColors) return NvRgb(0, 0, 0);
    const std::uint8_t* e = GetColorTable() + static_cast<std::size_t>(index) * 4;
    return NvRgb(e[2], e[1], e[0]);
}

// Overwrites the table, so repeated calls add up. An entry channel of 100 blended 25 percent
// toward 200 becomes (200 x 25 + 100 x 75) / 100 = 125.
void CPackedDib::BlendPalette(NvColorRef colour, int percent)
{
    const int p = std::clamp(percent, 0, 100);
    // Blue first, to match the byte order of a table entry; the fourth byte is left alone.
    const int c[3] = {NvBlue(colour), NvGreen(colour), NvRed(colour)};
    std::uint8_t* table = GetColorTable();
    for (int i = 0; i < m_nColors; ++i)
        for (int k = 0; k < 3; ++k) {
            std::uint8_t& v = table[static_cast<std::size_t>(i) * 4 + k];
            v = static_cast<std::uint8_t>((c[k] * p + v * (100 - p)) / 100);
        }
}

void CPackedDib::SetPixel(int x, int y, std::uint8_t value)
{
    if (m_nColors == 0 || x < 0 || y < 0 || x >= Width() || y >= Height()) return;
    // Rows are stored bottom-up: in a picture 10 high, y = 0 is stored row 9.
    std::uint8_t* row = GetBits() + static_cast<std::size_t>(Height() - 1 - y) * m_nRowSize;
    switch (BitsPerPixel()) {
    case 8: row[x] = value; break;
    case 4: {
        // Two pixels share a byte, the even x in the high half. x = 5 changes the low half of byte
        // 2 and keeps its neighbour.
        std::uint8_t& b = row[x / 2];
        b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | (value & 0x0F))
                    : static_cast<std::uint8_t>((b & 0x0F) | ((value & 0x0F) << 4));
        break;
    }
    case 1: {
        // The leftmost pixel is the top bit: x = 10 is bit 0x20 of byte 1.
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
        if (value & 1) row[x / 8] |= bit;
        else row[x / 8] &= static_cast<std::uint8_t>(~bit);
        break;
    }
    default: break;
    }
}

std::uint8_t CPackedDib::GetPixel(int x, int y) const
{
    if (m_nColors == 0 || x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    const std::uint8_t* row = GetBits() + static_cast<std::size_t>(Height() - 1 - y) * m_nRowSize;
    switch (BitsPerPixel()) {
    case 8: return row[x];
    case 4: return static_cast<std::uint8_t>((x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4));
    case 1: return static_cast<std::uint8_t>((row[x / 8] >> (7 - (x & 7))) & 1);
    default: return 0;
    }
}

void CPackedDib::Fill(std::uint8_t value)
{
    if (m_block.empty()) return;
    // Works on bytes, not pixels, and covers the row padding too: at 4 bits, index 3 everywhere
    // takes the value 0x33.
    std::memset(GetBits(), value, static_cast<std::size_t>(m_nRowSize) * Height());
}

QImage CPackedDib::ToImage() const
{
    if (m_block.empty()) return QImage();
    const int w = Width(), h = Height();
    QImage image;
    switch (BitsPerPixel()) {
    case 1: image = QImage(w, h, QImage::Format_Mono); break;
    case 4:
    case 8: image = QImage(w, h, QImage::Format_Indexed8); break;
    default: image = QImage(w, h, QImage::Format_RGB888); break;
    }
    // Qt returns a null image when it cannot allocate one; scanLine must not be reached then.
    if (image.isNull()) return image;
    if (m_nColors > 0) {
        QList<QRgb> table(m_nColors);
        const std::uint8_t* e = GetColorTable();
        for (int i = 0; i < m_nColors; ++i) table[i] = qRgb(e[4 * i + 2], e[4 * i + 1], e[4 * i]);
        image.setColorTable(table);
    }
    const std::uint8_t* bits = GetBits();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = bits + static_cast<std::size_t>(h - 1 - y) * m_nRowSize;
        uchar* dst = image.scanLine(y);
        switch (BitsPerPixel()) {
        // Copies only the bytes that hold pixels, 2 for a width of 10. Format_Mono has the same
        // top-bit-first order, so no bits need moving.
        case 1: std::memcpy(dst, src, static_cast<std::size_t>((w + 7) / 8)); break;
        case 4:
            // Unpacks each half byte to a whole one, because the 4-bit picture becomes an 8-bit
            // indexed image.
            for (int x = 0; x < w; ++x) dst[x] = (x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4);
            break;
        case 8: std::memcpy(dst, src, static_cast<std::size_t>(w)); break;
        default:
            for (int x = 0; x < w; ++x) {
                // The block holds blue, green, red; Format_RGB888 wants red first.
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
            break;
        }
    }
    return image;
}

bool CPackedDib::Draw(QPainter* painter, int x, int y) const
{
    if (!painter || m_block.empty()) return false;
    // Converted anew on each call, so palette and pixel changes show at the next draw.
    painter->drawImage(x, y, ToImage());
    return true;
}
