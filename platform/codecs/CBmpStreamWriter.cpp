/*
 * Builds the headers and colour table in memory, writes them to the file, then gathers rows in a
 * buffer that goes out in large blocks. A successful Begin must come first, then exactly the
 * announced number of rows, then Commit. A failed row or write sets a flag that lasts until the
 * next Begin, so checking Commit alone is enough to learn of it.
 */
#include "CBmpStreamWriter.h"

#include "BmpFormat.h"

#include <cstring>

namespace {

constexpr std::size_t kFlushBytes = 1u << 20;   // rows are gathered into writes of about 1 MiB

}  // namespace

CBmpStreamWriter::CBmpStreamWriter(std::string path) : m_file(std::move(path)) {}

CBmpStreamWriter::~CBmpStreamWriter() { Discard(); }

bool CBmpStreamWriter::Begin(int width, int height, int bitsPerPixel, int dotsPerMeterX, int dotsPerMeterY,
                             const std::uint8_t* colorTable, int colorCount)
{
    Discard();
    m_bFailed = false;
    if (width < 1 || height < 1) return false;
    if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return false;
    const std::int64_t pixelBytes = BmpPixelBytes(width, height, bitsPerPixel);
    const int entries = bitsPerPixel == 1 ? 2 : bitsPerPixel == 8 ? 256 : 0;
    const std::int64_t offset = kBmpHeadersSize + 4 * entries;
    // The whole file must fit a 32-bit byte count; at 8 bits the pixels start at 54 + 4 * 256 =
    // 1078.
    if (pixelBytes < 0 || offset + pixelBytes > 0xFFFFFFFFll) return false;
    const std::int64_t stride = RowStride(width, bitsPerPixel);

    BmpFileHeader fileHeader;
    BmpInfoHeader infoHeader;
    MakeBmpHeaders(width, height, bitsPerPixel, entries, dotsPerMeterX, dotsPerMeterY, fileHeader, infoHeader);
    // Zero filling makes entries past colorCount black and leaves each entry's fourth byte 0.
    std::vector<std::uint8_t> head(static_cast<std::size_t>(offset), 0);
    StoreBmpFileHeader(fileHeader, head.data());
    StoreBmpInfoHeader(infoHeader, head.data() + kBmpFileHeaderSize);
    std::uint8_t* p = head.data() + kBmpHeadersSize;
    for (int i = 0; i < entries; ++i) {
        std::uint8_t* e = p + 4 * i;
        if (colorTable) {
            if (i < colorCount) {
                e[0] = colorTable[4 * i];
                e[1] = colorTable[4 * i + 1];
                e[2] = colorTable[4 * i + 2];
            }
        } else {
            const std::uint8_t v = entries == 2 ? static_cast<std::uint8_t>(i ? 255 : 0) : static_cast<std::uint8_t>(i);
            e[0] = e[1] = e[2] = v;
        }
    }
    if (!m_file.Open() || !m_file.Write(head.data(), head.size())) {
        m_file.Discard();
        return false;
    }
    m_nStride = stride;
    m_nHeight = height;
    m_nRows = 0;
    m_buffer.clear();
    // A flush comes as soon as the buffer reaches kFlushBytes, so it never holds more than that
    // plus one row and need not grow.
    m_buffer.reserve(kFlushBytes + static_cast<std::size_t>(stride));
    m_bStarted = true;
    return true;
}

bool CBmpStreamWriter::Flush()
{
    if (m_buffer.empty()) return true;
    const bool ok = m_file.Write(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    if (!ok) m_bFailed = true;
    return ok;
}

bool CBmpStreamWriter::WriteRow(const void* row)
{
    // A null row or one too many spoils the whole file, not just this call.
    if (!m_bStarted || m_bFailed || !row || m_nRows >= m_nHeight) {
        m_bFailed = true;
        return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(row);
    m_buffer.insert(m_buffer.end(), bytes, bytes + m_nStride);
    ++m_nRows;
    return m_buffer.size() < kFlushBytes || Flush();
}

bool CBmpStreamWriter::Commit()
{
    // Flush stands last, so the remaining rows are written only when the picture is complete.
    const bool complete = m_bStarted && !m_bFailed && m_nRows == m_nHeight && Flush();
    if (!complete) {
        Discard();
        return false;
    }
    // Cleared before the file's own commit, so whatever its result, further rows are refused until
    // a new Begin.
    m_bStarted = false;
    return m_file.Commit();
}

void CBmpStreamWriter::Discard()
{
    m_file.Discard();
    m_buffer.clear();
    m_bStarted = false;
}
