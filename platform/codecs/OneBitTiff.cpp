#include "OneBitTiff.h"

#include "NvBytes.h"
#include "NvFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

// The raw bytes a strip holds at most (a strip holds one row at least).
constexpr std::int64_t kStripBytes = 64 * 1024;

// TIFF's LZW coding of one strip: codes of 9 to 12 bits, packed most
// significant bit first, a clear code first and an end-of-information code
// last. The code width grows as the decoder expects it to: once the next
// entry would not fit, which the decoder, one entry behind, sees one code
// early. A full table (4094 entries) is cleared and coding starts afresh.
class CTiffLzw {
public:
    // The strip's bytes coded into out (replacing what it held).
    void Encode(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out)
    {
        m_pOut = &out;
        out.clear();
        m_nAccumulated = 0;
        m_nPending = 0;
        Restart();
        Put(kClear);
        if (size > 0) {
            unsigned prefix = data[0];
            for (std::size_t i = 1; i < size; ++i) {
                const unsigned byte = data[i];
                const std::uint32_t key = (static_cast<std::uint32_t>(prefix) << 8) | byte;
                std::uint32_t slot = Slot(key);
                while (m_stamps[slot] == m_nStamp && m_keys[slot] != key) slot = (slot + 1) & (kSlots - 1);
                if (m_stamps[slot] == m_nStamp) {
                    prefix = m_codes[slot];
                    continue;
                }
                Put(prefix);
                m_stamps[slot] = m_nStamp;
                m_keys[slot] = key;
                m_codes[slot] = static_cast<std::uint16_t>(m_nNext);
                Grown();
                prefix = byte;
            }
            Put(prefix);
            // The decoder makes an entry of the last code before it reads
            // the end: the end's width counts it.
            Grown(false);
        }
        Put(kEnd);
        if (m_nPending > 0) out.push_back(static_cast<std::uint8_t>(m_nAccumulated << (8 - m_nPending)));
    }

private:
    static constexpr unsigned kClear = 256;
    static constexpr unsigned kEnd = 257;
    static constexpr unsigned kFirst = 258;
    static constexpr unsigned kFull = 4094;
    static constexpr std::uint32_t kSlots = 8192;     // twice the entries: short probes

    static std::uint32_t Slot(std::uint32_t key) { return (key * 2654435761u) >> 19; }

    void Restart()
    {
        // A new stamp empties the table without touching it.
        if (++m_nStamp == 0) {
            std::fill(m_stamps.begin(), m_stamps.end(), 0u);
            m_nStamp = 1;
        }
        m_nNext = kFirst;
        m_nWidth = 9;
    }

    // One entry more: a full table is cleared (the decoder is told), else
    // the width grows when the next entry would not fit. keep: the entry is
    // kept (false for the decoder's last entry, after which only the end
    // code follows).
    void Grown(bool keep = true)
    {
        ++m_nNext;
        if (m_nNext == kFull) {
            Put(kClear);
            if (keep) Restart();
            else m_nWidth = 9;
        } else if (m_nNext > (1u << m_nWidth) - 1) {
            ++m_nWidth;
        }
    }

    void Put(unsigned code)
    {
        m_nAccumulated = (m_nAccumulated << m_nWidth) | code;
        m_nPending += m_nWidth;
        while (m_nPending >= 8) {
            m_nPending -= 8;
            m_pOut->push_back(static_cast<std::uint8_t>(m_nAccumulated >> m_nPending));
        }
        m_nAccumulated &= (1u << m_nPending) - 1;
    }

    std::vector<std::uint32_t> m_stamps = std::vector<std::uint32_t>(kSlots, 0u);
    std::vector<std::uint32_t> m_keys = std::vector<std::uint32_t>(kSlots, 0u);
    std::vector<std::uint16_t> m_codes = std::vector<std::uint16_t>(kSlots, 0);
    std::uint32_t m_nStamp = 0;
    unsigned m_nNext = kFirst;
    unsigned m_nWidth = 9;
    std::uint32_t m_nAccumulated = 0;
    unsigned m_nPending = 0;
    std::vector<std::uint8_t>* m_pOut = nullptr;
};

bool Fail(std::string* error, const std::string& why)
{
    if (error) *error = why;
    return false;
}

// A directory entry of one value held in the entry, or of values elsewhere.
void PutEntry(std::uint8_t* e, int tag, int type, std::uint32_t count, std::uint32_t value)
{
    nv::PutU16(e, static_cast<std::uint16_t>(tag));
    nv::PutU16(e + 2, static_cast<std::uint16_t>(type));
    nv::PutU32(e + 4, count);
    if (type == 3 && count == 1) {
        nv::PutU16(e + 8, static_cast<std::uint16_t>(value));
        nv::PutU16(e + 10, 0);
    } else {
        nv::PutU32(e + 8, value);
    }
}

}  // namespace

bool SaveOneBitTiff(const CCodecImage& image, const std::string& path, bool lzw, std::string* error)
{
    if (image.IsNull() || image.BitsPerPixel() != 1) return Fail(error, "There is no one-bit image to write.");
    const int width = image.Width();
    const int height = image.Height();
    const auto rowBytes = static_cast<std::size_t>((static_cast<std::int64_t>(width) + 7) / 8);
    const int rest = width % 8;
    const int rowsPerStrip = static_cast<int>(
        std::clamp<std::int64_t>(kStripBytes / static_cast<std::int64_t>(rowBytes), 1, height));
    const int strips = (height + rowsPerStrip - 1) / rowsPerStrip;

    CAtomicFile file(path);
    if (!file.Open())
        return Fail(error, "The file \"" + path + "\" cannot be created: " + NvWriteFailureText(file.Error()) + ".");
    const auto failed = [&]() {
        const int cause = file.Error();
        file.Discard();
        return Fail(error, "The image cannot be written to \"" + path + "\": " + NvWriteFailureText(cause) + ".");
    };
    const auto tooLarge = [&]() {
        file.Discard();
        return Fail(error, "The image cannot be written to \"" + path + "\": it is too large for a TIFF file.");
    };

    // The header; where the directory lies is written once it is known.
    std::uint8_t header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};
    if (!file.Write(header, sizeof header)) return failed();
    std::uint64_t at = sizeof header;
    std::vector<std::uint32_t> offsets, counts;
    offsets.reserve(static_cast<std::size_t>(strips));
    counts.reserve(static_cast<std::size_t>(strips));
    std::vector<std::uint8_t> raw(rowBytes * static_cast<std::size_t>(rowsPerStrip));
    std::vector<std::uint8_t> coded;
    CTiffLzw coder;
    for (int top = 0; top < height; top += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, height - top);
        for (int y = 0; y < rows; ++y) {
            std::uint8_t* row = raw.data() + static_cast<std::size_t>(y) * rowBytes;
            std::memcpy(row, image.StoredRow(height - 1 - (top + y)), rowBytes);
            if (rest) row[rowBytes - 1] &= static_cast<std::uint8_t>(0xFF << (8 - rest));
        }
        const std::size_t rawSize = rowBytes * static_cast<std::size_t>(rows);
        if (lzw) coder.Encode(raw.data(), rawSize, coded);
        const std::uint8_t* bytes = lzw ? coded.data() : raw.data();
        const std::size_t size = lzw ? coded.size() : rawSize;
        if (at + size > 0xFFFFFFFFu) return tooLarge();
        offsets.push_back(static_cast<std::uint32_t>(at));
        counts.push_back(static_cast<std::uint32_t>(size));
        if (!file.Write(bytes, size)) return failed();
        at += size;
    }
    // The directory, on a word boundary, with the values that do not fit
    // in their entries after it.
    const std::uint8_t pad = 0;
    if ((at & 1) && !file.Write(&pad, 1)) return failed();
    at += at & 1;
    constexpr int kEntries = 14;
    const std::uint64_t directory = at;
    const std::uint64_t offsetsAt = directory + 2 + 12 * kEntries + 4;
    const std::uint64_t countsAt = offsetsAt + (strips > 1 ? 4ull * static_cast<std::uint64_t>(strips) : 0);
    const std::uint64_t resolutionAt = countsAt + (strips > 1 ? 4ull * static_cast<std::uint64_t>(strips) : 0);
    const std::uint64_t end = resolutionAt + 16;
    if (end > 0xFFFFFFFFu) return tooLarge();

    // White is zero when the first colour is white.
    std::uint8_t table[8] = {};
    image.GetColorTable(table, 2);
    const bool whiteIsZero = table[0] == 255 && table[1] == 255 && table[2] == 255;
    // Dots per centimetre when both are whole, else whole dots per inch.
    const int dpmX = std::max(0, image.DotsPerMeterX()), dpmY = std::max(0, image.DotsPerMeterY());
    const bool perCentimetre = dpmX % 100 == 0 && dpmY % 100 == 0;
    const auto resolutionX = static_cast<std::uint32_t>(perCentimetre ? dpmX / 100 : std::max(0, image.DpiX()));
    const auto resolutionY = static_cast<std::uint32_t>(perCentimetre ? dpmY / 100 : std::max(0, image.DpiY()));

    std::vector<std::uint8_t> tail(static_cast<std::size_t>(end - directory), 0);
    std::uint8_t* d = tail.data();
    nv::PutU16(d, kEntries);
    std::uint8_t* e = d + 2;
    const auto entry = [&](int tag, int type, std::uint32_t count, std::uint32_t value) {
        PutEntry(e, tag, type, count, value);
        e += 12;
    };
    const auto n = static_cast<std::uint32_t>(strips);
    entry(256, 4, 1, static_cast<std::uint32_t>(width));                    // width
    entry(257, 4, 1, static_cast<std::uint32_t>(height));                   // height
    entry(258, 3, 1, 1);                                                    // bits per sample
    entry(259, 3, 1, lzw ? 5 : 1);                                          // compression
    entry(262, 3, 1, whiteIsZero ? 0 : 1);                                  // photometric
    entry(273, 4, n, strips > 1 ? static_cast<std::uint32_t>(offsetsAt) : offsets[0]);  // strip offsets
    entry(274, 3, 1, 1);                                                    // top row first, left to right
    entry(277, 3, 1, 1);                                                    // samples per pixel
    entry(278, 4, 1, static_cast<std::uint32_t>(rowsPerStrip));             // rows per strip
    entry(279, 4, n, strips > 1 ? static_cast<std::uint32_t>(countsAt) : counts[0]);    // strip bytes
    entry(282, 5, 1, static_cast<std::uint32_t>(resolutionAt));             // resolution across
    entry(283, 5, 1, static_cast<std::uint32_t>(resolutionAt + 8));         // and down
    entry(284, 3, 1, 1);                                                    // one plane
    entry(296, 3, 1, perCentimetre ? 3 : 2);                                // resolution unit
    nv::PutU32(e, 0);                                                       // no further page
    if (strips > 1) {
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            nv::PutU32(d + (offsetsAt - directory) + 4 * i, offsets[i]);
            nv::PutU32(d + (countsAt - directory) + 4 * i, counts[i]);
        }
    }
    std::uint8_t* resolution = d + (resolutionAt - directory);
    nv::PutU32(resolution, resolutionX);
    nv::PutU32(resolution + 4, 1);
    nv::PutU32(resolution + 8, resolutionY);
    nv::PutU32(resolution + 12, 1);
    if (!file.Write(tail.data(), tail.size())) return failed();

    nv::PutU32(header + 4, static_cast<std::uint32_t>(directory));
    for (;;) {
        const ssize_t written = ::pwrite(file.Handle(), header, sizeof header, 0);
        if (written == static_cast<ssize_t>(sizeof header)) break;
        if (written < 0 && errno == EINTR) continue;
        const int cause = written < 0 ? errno : EIO;
        file.Discard();
        return Fail(error, "The image cannot be written to \"" + path + "\": " + NvWriteFailureText(cause) + ".");
    }
    if (!file.Commit())
        return Fail(error, "The file \"" + path + "\" cannot be written: " + NvWriteFailureText(file.Error()) + ".");
    return true;
}
