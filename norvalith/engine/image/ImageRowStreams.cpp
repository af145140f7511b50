/*
 * Moves image rows between a bitmap file and memory, and converts rows between one bit and one
 * byte a pixel. A read is served from its ring slot when the row is still there, otherwise from
 * the file. Writing takes two steps: the caller fills the buffer from Begin, then End packs it if
 * asked and stores it. The image must already be open, because the constructors size their buffers
 * from its stride.
 */
#include "ImageRowStreams.h"

#include "BmpFormat.h"
#include "CBmpFileImage.h"

#include <algorithm>
#include <cstring>

namespace {
const char* const kWrongImageText = "FILE ERROR: The image does not have the depth or size the operation needs.";
const char* const kRowReadText = "FILE ERROR: Could not read an image row.";
const char* const kRowWriteText = "FILE ERROR: Could not write an image row.";
}  // namespace

// A ring below 1 counts as 1, so Row never takes a remainder by zero; -1 marks a slot that holds
// no row.
CFileRowSource::CFileRowSource(CBmpFileImage& image, int ring)
    : CRowSource(image.BitsPerPixel()),
      m_image(image),
      m_nStride(static_cast<std::size_t>(image.GetRowStride())),
      m_abRing(m_nStride * static_cast<std::size_t>(std::max(ring, 1))),
      m_anSlotRow(static_cast<std::size_t>(std::max(ring, 1)), -1)
{
}

const std::uint8_t* CFileRowSource::Row(int y)
{
    // With a ring of 3, rows 4 and 7 share slot 1, so reading row 7 overwrites what the pointer to
    // row 4 shows.
    const std::size_t slot = static_cast<std::size_t>(y) % m_anSlotRow.size();
    std::uint8_t* p = m_abRing.data() + slot * m_nStride;
    if (m_anSlotRow[slot] == y) return p;
    if (!m_image.ReadRow(p, y)) {
        // The failed read may have overwritten part of the slot, so its old row must not be served
        // again.
        m_anSlotRow[slot] = -1;
        ReportBmpFileError(kRowReadText);
        return nullptr;
    }
    m_anSlotRow[slot] = y;
    return p;
}

CFileRowSink::CFileRowSink(CBmpFileImage& image, bool packBits)
    : m_image(image),
      m_bPack(packBits),
      m_nWidth(image.Width()),
      m_abRow(packBits ? static_cast<std::size_t>(RowStride(image.Width(), 8))
                       : static_cast<std::size_t>(image.GetRowStride()),
              0)
{
    if (m_bPack) m_abBits.assign(static_cast<std::size_t>(image.GetRowStride()), 0);
}

// One buffer serves every row and keeps the previous row's bytes, so the caller must fill the full
// width before End.
std::uint8_t* CFileRowSink::Begin(int) { return m_abRow.data(); }

bool CFileRowSink::End(int y)
{
    const std::uint8_t* out = m_abRow.data();
    if (m_bPack) {
        PackBitsRow(m_abRow.data(), m_nWidth, m_abBits.data(), m_abBits.size());
        out = m_abBits.data();
    }
    if (!m_image.WriteRow(out, y)) {
        ReportBmpFileError(kRowWriteText);
        return false;
    }
    return true;
}

void PackBitsRow(const std::uint8_t* bytes, int width, std::uint8_t* bits, std::size_t strideBytes)
{
    const int whole = width / 8;
    for (int i = 0; i < whole; ++i) {
        const std::uint8_t* p = bytes + 8 * i;
        bits[i] = static_cast<std::uint8_t>((p[0] ? 0x80 : 0) | (p[1] ? 0x40 : 0) | (p[2] ? 0x20 : 0) |
                                            (p[3] ? 0x10 : 0) | (p[4] ? 0x08 : 0) | (p[5] ? 0x04 : 0) |
                                            (p[6] ? 0x02 : 0) | (p[7] ? 0x01 : 0));
    }
    std::size_t used = static_cast<std::size_t>(whole);
    // For width 10, whole is 1 and pixels 8 and 9 become bits 0x80 and 0x40 of the second byte.
    if (width % 8) {
        std::uint8_t b = 0;
        for (int x = 8 * whole; x < width; ++x)
            if (bytes[x]) b = static_cast<std::uint8_t>(b | (0x80 >> (x & 7)));
        bits[used++] = b;
    }
    if (strideBytes > used) std::memset(bits + used, 0, strideBytes - used);
}

namespace {

// The eight bytes of every bit pattern, most significant bit first.
struct ExpandTable {
    std::uint8_t bytes[256][8];
    ExpandTable()
    {
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i) bytes[b][i] = ((b >> (7 - i)) & 1) ? 255 : 0;
    }
};
const ExpandTable kExpand;

}  // namespace

void ExpandBitsRow(const std::uint8_t* bits, int width, std::uint8_t* bytes)
{
    const int whole = width / 8;
    for (int i = 0; i < whole; ++i) std::memcpy(bytes + 8 * i, kExpand.bytes[bits[i]], 8);
    // Copies only the remaining pixels, so nothing is written past width bytes.
    if (width % 8) std::memcpy(bytes + 8 * whole, kExpand.bytes[bits[whole]], static_cast<std::size_t>(width % 8));
}

bool OpenStreamImage(CBmpFileImage& image, std::uint64_t depthMask, int width, int height)
{
    if (!image.Open()) return false;   // Open writes its own message
    const int bits = image.BitsPerPixel();
    // The range test comes first to keep the shift below 64; a mask of 0x102 accepts depths 1 and
    // 8.
    if (bits < 1 || bits > 32 || !((depthMask >> bits) & 1) ||
        (width > 0 && (image.Width() != width || image.Height() != height))) {
        ReportBmpFileError(kWrongImageText);
        image.Close();
        return false;
    }
    return true;
}

// The guard holds plain pointers, so the images must outlive it; null entries are skipped.
CStreamImagesGuard::~CStreamImagesGuard()
{
    for (CBmpFileImage* image : m_images)
        if (image) image->Close();
}
