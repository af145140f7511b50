/*
 * Judges whether a picture file is whole by walking its structure, with one walker per format, all
 * reading through a CScan opened on the file. BMP headers, PNG chunks and TIFF directories are
 * read at given offsets with At(), while JPEG markers and run-length codes are read forward with
 * Seek(), Next() and Skip(). A walker stops at the first thing that settles the answer. A default
 * CImageFileCheck means sound, and is also returned when the structure is not one the walker can
 * follow, which leaves the decision to the decoder. Verdict() builds the results that carry a
 * reason.
 */
#include "ImageFileChecks.h"

#include "CRowFile.h"
#include "NvBytes.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Reads a file forward through a buffer, or at any offset; every read says
// whether the bytes were there.
class CScan {
public:
    // The members are initialised in the order of their declaration, so m_file must stay declared
    // before m_ok and m_size: both initialisers use it.
    explicit CScan(const std::string& path) : m_ok(m_file.Open(path, CRowFile::kRead)), m_size(m_file.Size()) {}

    bool IsOpen() const { return m_ok && m_size >= 0; }
    std::int64_t Size() const { return m_size; }

    // Compares n with the bytes left after offset instead of adding the two, so a huge offset
    // taken from the file cannot overflow the sum. The sequential position is not touched.
    bool At(std::int64_t offset, void* out, std::size_t n)
    {
        if (offset < 0 || offset > m_size || static_cast<std::int64_t>(n) > m_size - offset) return false;
        return m_file.ReadAt(out, n, offset);
    }

    // Sequential bytes from a position.
    void Seek(std::int64_t offset)
    {
        m_pos = offset;
        // An empty buffer range makes the next Next() read afresh from the new position.
        m_bufStart = m_bufEnd = 0;
    }
    std::int64_t Pos() const { return m_pos; }
    // The next byte, or -1 at the end of the file.
    int Next()
    {
        if (m_pos >= m_size || m_pos < 0) return -1;
        // Refills when the position has left the buffered range, as after a Skip() beyond it. A
        // failed read gives -1 just like the end of the file, and the position stays where it was.
        if (m_pos < m_bufStart || m_pos >= m_bufEnd) {
            const std::int64_t n = std::min<std::int64_t>(kChunk, m_size - m_pos);
            m_buf.resize(kChunk);
            if (!m_file.ReadAt(m_buf.data(), static_cast<std::size_t>(n), m_pos)) return -1;
            m_bufStart = m_pos;
            m_bufEnd = m_pos + n;
        }
        return m_buf[static_cast<std::size_t>(m_pos++ - m_bufStart)];
    }
    // A skip beyond the end parks the position at m_size + 1 instead of adding n, so the sum
    // cannot overflow. Landing exactly on m_size is not past the end: PastEnd() is false there,
    // and the next Next() returns -1.
    void Skip(std::int64_t n) { m_pos = n > m_size - m_pos ? m_size + 1 : m_pos + n; }
    bool PastEnd() const { return m_pos > m_size; }

private:
    static constexpr std::int64_t kChunk = 1 << 16;
    CRowFile m_file;
    bool m_ok = false;
    std::int64_t m_size = -1;
    std::int64_t m_pos = 0;
    std::int64_t m_bufStart = 0;
    std::int64_t m_bufEnd = 0;
    std::vector<std::uint8_t> m_buf;
};

CImageFileCheck Verdict(CImageFileCheck::Result result, std::string reason)
{
    CImageFileCheck c;
    c.result = result;
    c.reason = std::move(reason);
    return c;
}

// The format must take its values as %lld, since both are passed as long long; b is ignored by a
// format that uses only one. Longer text is cut to 255 characters.
std::string Text(const char* format, long long a, long long b = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// ---------------------------------------------------------------------------
// BMP

// Whether a run-length coded picture reaches its end (the end-of-picture
// code, or the end of its last row) before the file ends. bits: 8 or 4.
bool RleComplete(CScan& scan, std::int64_t dataOffset, std::int64_t rows, int bits)
{
    scan.Seek(dataOffset);
    std::int64_t row = 0;
    for (;;) {
        // Tested before each code, so a picture whose last row has ended counts as complete even
        // without an end-of-picture code.
        if (row >= rows) return true;
        const int count = scan.Next();
        const int code = scan.Next();
        if (count < 0 || code < 0) return false;
        if (count > 0) continue;                 // a run: count pixels of one value
        switch (code) {
        case 0: ++row; break;                    // end of a row
        case 1: return true;                     // end of the picture
        case 2: {                                // move right and down
            const int dx = scan.Next();
            const int dy = scan.Next();
            if (dx < 0 || dy < 0) return false;
            row += dy;
            break;
        }
        default: {                               // code pixels as they are, padded to a word
            // With 8 bits a pixel takes one byte, with 4 bits two pixels share one: code 5 gives 5
            // bytes or 3. Adding the low bit rounds up to an even number, here 6 or 4.
            const std::int64_t bytes = bits == 8 ? code : (code + 1) / 2;
            scan.Skip(bytes + (bytes & 1));
            if (scan.PastEnd()) return false;
            break;
        }
        }
    }
}

CImageFileCheck CheckBmp(CScan& scan)
{
    const std::int64_t size = scan.Size();
    std::uint8_t head[14 + 40] = {};
    // 18 bytes are the 14 of the file header and the 4 that give the size of the info header,
    // which decides how much more to read.
    if (!scan.At(0, head, 18)) return Verdict(CImageFileCheck::kTruncated, "The BMP file is truncated: it ends inside its header.");
    const std::uint32_t infoSize = nv::GetU32(head + 14);
    if (infoSize != 12 && (infoSize < 16 || infoSize > 124))
        return Verdict(CImageFileCheck::kRefused, Text("The BMP file has a header of %lld bytes, which is no BMP header.", infoSize));
    if (size < 14 + static_cast<std::int64_t>(infoSize))
        return Verdict(CImageFileCheck::kTruncated, "The BMP file is truncated: it ends inside its header.");
    // No field beyond the first 40 bytes of the info header is used, and head has room for no
    // more. A longer header is still counted in full when the colour table is placed.
    const std::size_t have = std::min<std::size_t>(infoSize, 40);
    if (!scan.At(14, head + 14, have)) return Verdict(CImageFileCheck::kTruncated, "The BMP file cannot be read.");

    const std::int64_t dataOffset = nv::GetU32(head + 10);
    std::int64_t width = 0, height = 0;
    int bits = 0;
    std::uint32_t compression = 0, colorsUsed = 0;
    int entryBytes = 4;
    // The 12-byte header has 16-bit sizes and colour entries of 3 bytes; the others have 32-bit
    // sizes and entries of 4.
    if (infoSize == 12) {
        width = nv::GetU16(head + 18);
        height = nv::GetI16(head + 20);
        bits = nv::GetU16(head + 24);
        entryBytes = 3;
    } else {
        width = nv::GetI32(head + 18);
        height = nv::GetI32(head + 22);
        bits = nv::GetU16(head + 28);
        // Shorter headers end before these fields, which then keep their 0: no compression, and a
        // full colour table.
        if (infoSize >= 20) compression = nv::GetU32(head + 30);
        if (infoSize >= 36) colorsUsed = nv::GetU32(head + 46);
    }
    // Only this result carries the size and row order; those from Verdict() leave them at 0 and
    // false.
    CImageFileCheck ok;
    ok.topDown = height < 0;
    ok.width = width;
    // A negative height means the top row comes first. The value is already 64 bits wide, so even
    // -2^31 can be negated.
    ok.height = height < 0 ? -height : height;
    height = ok.height;

    if (width < 1) return Verdict(CImageFileCheck::kRefused, Text("The BMP file states a width of %lld pixels.", width));
    if (height < 1) return Verdict(CImageFileCheck::kRefused, "The BMP file states a height of 0 pixels.");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Verdict(CImageFileCheck::kRefused, Text("The BMP file states %lld bits per pixel.", bits));
    // Must follow the test of bits, which keeps the shift within 1 to 8 here.
    if (bits <= 8 && colorsUsed > (1u << bits)) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "The BMP file's colour table claims %u colours; a picture of %d bits per pixel has at most %u.",
                      colorsUsed, bits, 1u << bits);
        return Verdict(CImageFileCheck::kRefused, text);
    }
    // A count of 0 stands for the full table. With 8 bits that is 256 entries of 4 bytes, so after
    // a 40-byte header the file needs at least 14 + 40 + 1024 = 1078 bytes.
    const std::int64_t entries = bits <= 8 ? (colorsUsed != 0 ? colorsUsed : (1ll << bits)) : 0;
    if (14 + static_cast<std::int64_t>(infoSize) + entries * entryBytes > size)
        return Verdict(CImageFileCheck::kTruncated, "The BMP file is truncated: it ends inside its colour table.");
    if (dataOffset >= size) return Verdict(CImageFileCheck::kTruncated, "The BMP file is truncated: it holds no pixels.");

    if (compression == 0 || compression == 3 || compression == 6) {
        // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8
        // words, 32 bytes. Width and bits are at least 1 by now, so the stride is at least 4 and
        // can be divided by.
        const std::int64_t stride = ((width * bits + 31) / 32) * 4;     // width < 2^31: no overflow
        // Counts the whole rows present rather than multiplying height by stride, a product that
        // could exceed 64 bits for the largest sizes a header can state.
        const std::int64_t rows = (size - dataOffset) / stride;
        if (rows < height) {
            return Verdict(CImageFileCheck::kTruncated,
                           Text("The BMP file is truncated: it holds %lld of the %lld rows its header declares.", rows,
                                height));
        }
        return ok;
    }
    if ((compression == 1 && bits == 8) || (compression == 2 && bits == 4)) {
        if (!RleComplete(scan, dataOffset, height, bits))
            return Verdict(CImageFileCheck::kTruncated,
                           "The BMP file is truncated: its run-length coded pixels end before the picture does.");
        return ok;
    }
    return ok;     // other codings: the decoder decides
}

// ---------------------------------------------------------------------------
// JPEG

// Walks the markers from the start of the image to its end marker, skipping
// segments by their lengths and the coded data of each scan byte by byte.
CImageFileCheck CheckJpeg(CScan& scan)
{
    const CImageFileCheck incomplete =
        Verdict(CImageFileCheck::kMayBeIncomplete, "The JPEG file ends before the end of its image data.");
    scan.Seek(0);
    if (scan.Next() != 0xFF || scan.Next() != 0xD8) return CImageFileCheck();
    // The marker still to be handled, or -1 when the next one must be read. The search through
    // coded data below finds the following marker itself and hands it over here.
    int marker = -1;
    for (;;) {
        if (marker < 0) {
            int c = scan.Next();
            if (c != 0xFF) return c < 0 ? incomplete : CImageFileCheck();     // not a marker: the decoder decides
            while (c == 0xFF) c = scan.Next();
            if (c < 0) return incomplete;
            marker = c;
        }
        const int m = marker;
        marker = -1;
        if (m == 0xD9) return CImageFileCheck();                     // end of the image
        // These markers stand alone; reading a length after them would take the next marker's
        // bytes for it.
        if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
        const int hi = scan.Next();
        const int lo = scan.Next();
        if (hi < 0 || lo < 0) return incomplete;
        // The length counts its own two bytes: 00 10 is 16, of which 14 are left to skip. Less
        // than 2 is impossible, and the decoder decides.
        const int length = (hi << 8) | lo;
        if (length < 2) return CImageFileCheck();
        scan.Skip(length - 2);
        if (scan.PastEnd()) return incomplete;
        // Only a scan header is followed by coded data that no length covers. A file with several
        // scans comes through here once for each.
        if (m != 0xDA) continue;
        // The coded data of a scan runs to the next marker that is neither a
        // stuffed zero nor a restart.
        for (;;) {
            int c = scan.Next();
            if (c < 0) return incomplete;
            if (c != 0xFF) continue;
            while (c == 0xFF) c = scan.Next();
            if (c < 0) return incomplete;
            if (c == 0 || (c >= 0xD0 && c <= 0xD7)) continue;
            marker = c;
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// PNG

CImageFileCheck CheckPng(CScan& scan)
{
    const CImageFileCheck cut =
        Verdict(CImageFileCheck::kTruncated, "The PNG file is truncated: it ends before its last chunk.");
    // The chunks start after the 8-byte signature, which is not examined here.
    std::int64_t pos = 8;
    for (;;) {
        std::uint8_t head[8];
        if (!scan.At(pos, head, 8)) return cut;
        // The first byte is widened before its shift, so a set top bit gives a large positive
        // length for the next test to catch, not a negative one.
        const std::int64_t length = (static_cast<std::int64_t>(head[0]) << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
        if (length > 0x7FFFFFFF) return CImageFileCheck();       // not a chunk: the decoder decides
        if (head[4] == 'I' && head[5] == 'E' && head[6] == 'N' && head[7] == 'D') return CImageFileCheck();
        // 12 is the length field, the type and the checksum, 4 bytes each. The position therefore
        // grows in every round, and the walk ends even on chunks of length 0.
        pos += 12 + length;
        if (pos > scan.Size()) return cut;
    }
}

// ---------------------------------------------------------------------------
// TIFF

CImageFileCheck CheckTiff(CScan& scan)
{
    const CImageFileCheck cut = Verdict(
        CImageFileCheck::kTruncated, "The TIFF file is truncated: the data of its first page lie beyond its end.");
    std::uint8_t head[8];
    if (!scan.At(0, head, 8)) return cut;
    // "II" means little-endian and "MM" big-endian; u16 and u32 below read every number of the
    // file in that order.
    const bool le = head[0] == 'I';
    if (!(le ? head[1] == 'I' : (head[0] == 'M' && head[1] == 'M'))) return CImageFileCheck();
    auto u16 = [le](const std::uint8_t* p) {
        return le ? static_cast<std::uint32_t>(p[0] | (p[1] << 8)) : static_cast<std::uint32_t>((p[0] << 8) | p[1]);
    };
    auto u32 = [le](const std::uint8_t* p) {
        return le ? (static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                     (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24))
                  : ((static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
                     (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]));
    };
    if (u16(head + 2) != 42) return CImageFileCheck();         // BigTIFF and others: the decoder decides
    const std::int64_t ifd = u32(head + 4);
    std::uint8_t countBytes[2];
    if (!scan.At(ifd, countBytes, 2)) return cut;
    const std::int64_t count = u16(countBytes);
    // The count has 16 bits, so this takes at most 65535 * 12 = 786420 bytes, whatever the file
    // claims.
    std::vector<std::uint8_t> entries(static_cast<std::size_t>(count) * 12);
    if (!scan.At(ifd + 2, entries.data(), entries.size())) return cut;

    // Every value that lies outside its entry must lie inside the file; the
    // strips or tiles of the page too.
    struct Array {
        std::int64_t count = 0;
        std::int64_t at = -1;        // offset of the values, or -1 when they sit in the entry
        int type = 0;
        std::uint8_t inline_[4] = {};
    } offsets, counts;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint8_t* e = entries.data() + i * 12;
        const std::uint32_t tag = u16(e);
        const int type = static_cast<int>(u16(e + 2));
        const std::int64_t n = u32(e + 4);
        // Bytes per value, indexed by the entry's type number. A 0 marks a type without a known
        // size, whose entry is skipped.
        static const int kTypeBytes[19] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
        const int unit = type >= 0 && type < 19 ? kTypeBytes[type] : 0;
        if (unit == 0) continue;
        const std::int64_t bytes = n * unit;
        // Values of up to 4 bytes in total sit in the entry itself, larger ones at an offset: two
        // 16-bit values stay inside, three take 6 bytes and lie elsewhere.
        const std::int64_t at = bytes > 4 ? static_cast<std::int64_t>(u32(e + 8)) : -1;
        if (at >= 0 && (at > scan.Size() || bytes > scan.Size() - at)) return cut;
        // 273 and 279 are the offsets and byte counts of strips, 324 and 325 those of tiles. Both
        // kinds are checked alike, so they share the two records.
        if ((tag == 273 || tag == 324 || tag == 279 || tag == 325) && (type == 3 || type == 4)) {
            Array& a = (tag == 273 || tag == 324) ? offsets : counts;
            a.count = n;
            a.at = at;
            a.type = type;
            std::copy(e + 8, e + 12, a.inline_);
        }
    }
    // Without a matching pair of lists there is nothing to compare, and the decoder decides.
    if (offsets.count == 0 || offsets.count != counts.count) return CImageFileCheck();
    // Fetches the i-th value of a list, widened to 64 bits. A list kept in the entry has at most
    // two 16-bit values or one 32-bit value, so the copy stays within inline_ as long as i is
    // below the count.
    auto value = [&](const Array& a, std::int64_t i, std::int64_t& out) {
        const int unit = a.type == 3 ? 2 : 4;
        std::uint8_t b[4];
        if (a.at < 0) {
            std::copy(a.inline_ + i * unit, a.inline_ + i * unit + unit, b);
        } else if (!scan.At(a.at + i * unit, b, static_cast<std::size_t>(unit))) {
            return false;
        }
        out = unit == 2 ? u16(b) : u32(b);
        return true;
    };
    for (std::int64_t i = 0; i < offsets.count; ++i) {
        std::int64_t at = 0, bytes = 0;
        if (!value(offsets, i, at) || !value(counts, i, bytes)) return cut;
        // A strip at 1000 with 500 bytes in a file of 1400 is cut: only 400 bytes follow its
        // start. The offset is tested first, so the subtraction cannot go negative.
        if (at > scan.Size() || bytes > scan.Size() - at) return cut;
    }
    return CImageFileCheck();
}

}  // namespace

// The format name is compared exactly, in lower case. The scan lives for this one call, and only a
// BMP result can carry width, height and row order.
CImageFileCheck CheckImageFile(const std::string& path, const std::string& format)
{
    CScan scan(path);
    if (!scan.IsOpen()) return CImageFileCheck();
    if (format == "bmp") return CheckBmp(scan);
    if (format == "jpeg") return CheckJpeg(scan);
    if (format == "png") return CheckPng(scan);
    if (format == "tiff") return CheckTiff(scan);
    return CImageFileCheck();
}
