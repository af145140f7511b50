/*
 * Wraps a QImage whose rows are addressed from the bottom up. The constructor fixes size, format
 * and colours, and rows are then copied in with SetScanLine or written through ScanLine.
 */
#include "CRowBitmap.h"

#include <algorithm>
#include <cstring>

CRowBitmap::CRowBitmap(int width, int height, int bitCount, const std::vector<std::uint32_t>& colorTable)
{
    if (width < 1 || height < 1 || width > 32767 || height > 32767) return;
    QImage::Format format;
    int entries = 0;
    switch (bitCount) {
    case 1: format = QImage::Format_Mono; entries = 2; break;
    case 8: format = QImage::Format_Indexed8; entries = 256; break;
    case 24: format = QImage::Format_BGR888; break;
    default: return;
    }
    m_image = QImage(width, height, format);
    if (m_image.isNull()) return;
    m_bitCount = bitCount;
    if (entries > 0) {
        QList<QRgb> table(entries, qRgb(0, 0, 0));
        // Surplus colours are ignored. The top byte is set to 0xFF because Qt reads it as alpha,
        // and 0x00RRGGBB would be transparent.
        for (int i = 0; i < entries && i < static_cast<int>(colorTable.size()); ++i)
            table[i] = 0xFF000000u | (colorTable[static_cast<std::size_t>(i)] & 0xFFFFFFu);
        m_image.setColorTable(table);
    }
    m_image.fill(0);
}

int CRowBitmap::RowStride() const
{
    if (IsNull()) return 0;
    // Ten pixels at 24 bits are 240 bits: (240 + 31) / 32 = 8 words, or 32 bytes, of which 30 hold
    // pixels.
    return ((Width() * m_bitCount + 31) / 32) * 4;
}

std::uint8_t* CRowBitmap::ScanLine(int k)
{
    if (IsNull() || k < 0 || k >= Height()) return nullptr;
    return m_image.scanLine(Height() - 1 - k);
}

void CRowBitmap::SetScanLine(int k, const std::uint8_t* row, std::size_t bytes)
{
    std::uint8_t* dst = ScanLine(k);
    if (!dst || !row) return;
    const std::size_t rowBytes = static_cast<std::size_t>((Width() * m_bitCount + 7) / 8);
    // Padding is not copied, and a short row leaves the rest of the line as it was.
    std::memcpy(dst, row, std::min(bytes, rowBytes));
}

std::vector<std::uint32_t> CRowBitmap::GrayTable()
{
    std::vector<std::uint32_t> t(256);
    for (std::uint32_t i = 0; i < 256; ++i) t[i] = (i << 16) | (i << 8) | i;
    return t;
}

std::vector<std::uint32_t> CRowBitmap::BlackWhiteTable()
{
    return {0x000000u, 0xFFFFFFu};
}
