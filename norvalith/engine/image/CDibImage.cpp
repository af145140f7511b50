/*
 * Holds a bitmap as a header block with its colour table and one pixel buffer in stored row order,
 * and creates, copies, resizes, greys and edits it. New pixels are prepared in a separate buffer
 * and handed to Adopt, which replaces the old image and derives byte count, colour count and
 * display palette from the header. Loading streams rows from a BMP file through ExpandRow and
 * ResampleRows, so loaded images are 32-bit whatever the file's depth. LoadBmpFile opens the file
 * it is given, while LoadRegion reads from the one a successful OpenBmpFile left open. The grey
 * state m_nGray outlives a change of pixels and decides how later loads and histograms treat them.
 */
#include "CDibImage.h"

#include "DibResampler.h"
#include "NvRound.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

namespace {

// Allocates a pixel buffer; null when the size cannot be held.
std::unique_ptr<std::uint8_t[]> AllocatePixels(std::uint64_t bytes, bool zero)
{
    if (bytes == 0 || bytes > static_cast<std::uint64_t>(PTRDIFF_MAX)) return nullptr;
    try {
        const std::size_t n = static_cast<std::size_t>(bytes);
        // With zero unset the bytes are indeterminate, so a caller must write every pixel before
        // anything reads them.
        return zero ? std::make_unique<std::uint8_t[]>(n) : std::make_unique_for_overwrite<std::uint8_t[]>(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A 32-bit image of this size can be made: both sizes at least 1 and its
// pixel bytes within the header's 32-bit image size.
bool TargetSizeOk(int width, int height)
{
    // The casts make the product 64-bit, wide enough for the largest int sizes. 32768 x 32768
    // needs 4294967296 bytes, one more than UINT32_MAX, and is refused; 32768 x 32767 passes.
    return width >= 1 && height >= 1 &&
           static_cast<std::uint64_t>(width) * 4u * static_cast<std::uint64_t>(height) <= UINT32_MAX;
}

// Turns the 256 entries of a colour table into their grey values
// (reserved byte 255).
void GrayTable(std::uint8_t* table)
{
    for (int i = 0; i < 256; ++i) {
        std::uint8_t* e = table + 4 * i;
        const auto v = static_cast<std::uint8_t>(DibGrayValue(e[0], e[1], e[2]));
        e[0] = e[1] = e[2] = v;
        e[3] = 255;
    }
}

// Entry i becomes grey level i, so an 8-bit pixel value is its own grey value. MakeGray writes
// reserved byte 0 into the image's table, ExpandTo32 writes 255 into its caller's.
void IdentityRamp(std::uint8_t* table, int entries, std::uint8_t reserved)
{
    for (int i = 0; i < entries; ++i) {
        std::uint8_t* e = table + 4 * i;
        e[0] = e[1] = e[2] = static_cast<std::uint8_t>(i);
        e[3] = reserved;
    }
}

// One stored row of the given depth expanded to width 32-bit pixels. For 8
// bits, table holds 256 entries (already grey when greying).
void ExpandRow(std::uint8_t* dst, const std::uint8_t* src, int width, int bpp, const std::uint8_t* table,
               bool makeGray)
{
    const DibGrayTables& Gray = DibGrayTables::Get();
    switch (bpp) {
    case 1:
        for (int x = 0; x < width; ++x, dst += 4) {
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5. The
            // result is black or white from the bit alone; the colour table is not consulted.
            const std::uint8_t v = ((src[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
            dst[0] = dst[1] = dst[2] = v;
            dst[3] = 255;
        }
        break;
    case 8:
        // Copies the whole entry, so the fourth byte is the table's reserved byte: 255 after
        // GrayTable, otherwise whatever the table was loaded with.
        for (int x = 0; x < width; ++x, dst += 4) std::memcpy(dst, table + 4 * src[x], 4);
        break;
    case 24:
        if (makeGray) {
            for (int x = 0; x < width; ++x, dst += 4, src += 3) {
                const auto v = Gray(src);
                dst[0] = dst[1] = dst[2] = v;
                dst[3] = 255;
            }
        } else {
            for (int x = 0; x < width; ++x, dst += 4, src += 3) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                dst[3] = 255;
            }
        }
        break;
    case 32:
        if (makeGray) {
            for (int x = 0; x < width; ++x, dst += 4, src += 4) {
                const auto v = Gray(src);
                // Grey value and fourth byte are both read before dst is written, because dst and
                // src may be the same row when a 32-bit image is converted in place.
                const std::uint8_t a = src[3];
                dst[0] = dst[1] = dst[2] = v;
                dst[3] = a;
            }
        } else if (dst != src) {
            // A row expanded onto itself needs no work; memmove allows for rows that overlap in
            // part.
            std::memmove(dst, src, static_cast<std::size_t>(width) * 4);
        }
        break;
    default:
        break;
    }
}

// Reads and checks the headers and colour table of an open file.
BmpRefusal CheckHeaders(CRowFile& file, std::uint64_t depthMask, DibHeaderBlock& out)
{
    // Everything is read into a local block and out is assigned at the end, so a refused file
    // leaves the caller's header as it was. A file too short for both headers is reported as
    // kNotBmp.
    std::uint8_t bytes[kBmpHeadersSize];
    if (!file.ReadAt(bytes, sizeof bytes, 0)) return BmpRefusal::kNotBmp;
    DibHeaderBlock block;
    ParseBmpFileHeader(bytes, block.file);
    ParseBmpInfoHeader(bytes + kBmpFileHeaderSize, block.info);
    const BmpRefusal refusal = CheckBmpHeaderFields(block.file, block.info, file.Size(), depthMask);
    if (refusal != BmpRefusal::kBmpOk) return refusal;
    // The entry count comes from header fields, so it is taken only after CheckBmpHeaderFields has
    // accepted them. The table is read from directly behind the two headers.
    const int entries = PaletteEntryCount(block.info.bitCount, block.info.compression, block.info.colorsUsed);
    if (entries > 0 && !file.ReadAt(block.colors, static_cast<std::size_t>(entries) * 4, kBmpHeadersSize))
        return BmpRefusal::kCannotOpen;
    out = block;
    return BmpRefusal::kBmpOk;
}

// Accepts all supported depths and reduces the reason for a refusal to false.
bool ReadHeaders(CRowFile& file, DibHeaderBlock& out)
{
    return CheckHeaders(file, kBmpDepthsSupported, out) == BmpRefusal::kBmpOk;
}

// Source rows for the resampler read from an open file: stored rows
// firstRow.., each rowBytes bytes from byte xBytes of the row, expanded to
// width 32-bit pixels.
class FileRowSource {
public:
    // The file, header and colour table are kept by reference or pointer and must outlive this
    // object. The table must already be grey if 8-bit rows are to come out grey, since ExpandRow
    // only looks values up in it.
    FileRowSource(CRowFile& file, const DibHeaderBlock& src, int firstRow, std::int64_t xBytes, std::int64_t rowBytes,
                  int width, const std::uint8_t* table, bool makeGray)
        : m_file(file), m_src(src), m_firstRow(firstRow), m_xBytes(xBytes), m_width(width), m_table(table),
          m_bGray(makeGray), m_raw(static_cast<std::size_t>(rowBytes))
    {
    }
    // Returns the expanded row in scratch, which needs room for m_width x 4 bytes, or null when
    // the read fails.
    const std::uint8_t* operator()(int row, std::uint8_t* scratch)
    {
        const std::int64_t stride = RowStride(m_src.info.width, m_src.info.bitCount);
        // The stride is that of the full file row even when only part of it is read. A 24-bit file
        // 5 pixels wide has 16-byte rows; with data at 54, stored row 3 from pixel 2 starts at 54
        // + 3 x 16 + 6 = 108.
        const std::int64_t offset = m_src.file.dataOffset + (m_firstRow + row) * stride + m_xBytes;
        if (!m_file.ReadAt(m_raw.data(), m_raw.size(), offset)) return nullptr;
        ExpandRow(scratch, m_raw.data(), m_width, m_src.info.bitCount, m_table, m_bGray);
        return scratch;
    }

private:
    CRowFile& m_file;
    const DibHeaderBlock& m_src;
    int m_firstRow;
    std::int64_t m_xBytes;
    int m_width;
    const std::uint8_t* m_table;
    bool m_bGray;
    // One raw row, sized once and overwritten by each call, so calls on the same object must not
    // overlap.
    std::vector<std::uint8_t> m_raw;
};

// The header of a 32-bit image of the given size made from a template.
DibHeaderBlock Header32(const DibHeaderBlock& tmpl, int width, int height)
{
    // Resolution, file header and colour counts carry over from the template; Resize and CopyTo
    // set the colour counts to 0 themselves.
    DibHeaderBlock h = tmpl;
    h.info.size = kBmpInfoHeaderSize;
    h.info.width = width;
    h.info.height = height;
    h.info.planes = 1;
    h.info.bitCount = 32;
    h.info.compression = 0;
    // The product is formed in 64 bits and then narrowed. It fits because the public callers have
    // passed TargetSizeOk before they get here.
    h.info.imageSize = static_cast<std::uint32_t>(static_cast<std::uint64_t>(width) * 4u * static_cast<std::uint64_t>(height));
    std::memset(h.colors, 0, sizeof h.colors);
    return h;
}

// The fixed table behind the default palettes: the 256-entry halftone
// palette followed by the 8 bright standard colours.
const std::vector<DibPaletteEntry>& FixedPaletteTable()
{
    // Built once on first use; initialisation of a local static is thread-safe. The result has 264
    // entries: 256 for the palette, whose last 10 are fixed, then the 8 bright ones.
    static const std::vector<DibPaletteEntry> table = [] {
        auto entry = [](int r, int g, int b) {
            DibPaletteEntry e;
            e.red = static_cast<std::uint8_t>(r);
            e.green = static_cast<std::uint8_t>(g);
            e.blue = static_cast<std::uint8_t>(b);
            return e;
        };
        const DibPaletteEntry first[10] = {entry(0, 0, 0),       entry(128, 0, 0),     entry(0, 128, 0),
                                           entry(128, 128, 0),   entry(0, 0, 128),     entry(128, 0, 128),
                                           entry(0, 128, 128),   entry(192, 192, 192), entry(192, 220, 192),
                                           entry(166, 202, 240)};
        const DibPaletteEntry last[10] = {entry(255, 251, 240), entry(160, 160, 164), entry(128, 128, 128),
                                          entry(255, 0, 0),     entry(0, 255, 0),     entry(255, 255, 0),
                                          entry(0, 0, 255),     entry(255, 0, 255),   entry(0, 255, 255),
                                          entry(255, 255, 255)};
        std::vector<DibPaletteEntry> t(first, first + 10);
        auto present = [&t, &last](const DibPaletteEntry& e) {
            auto same = [&e](const DibPaletteEntry& o) {
                return o.red == e.red && o.green == e.green && o.blue == e.blue;
            };
            // The closing 10 colours are checked too, although they are appended later, so that
            // neither the cube nor the grey steps bring them in twice.
            return std::any_of(t.begin(), t.end(), same) || std::any_of(last, last + 10, same);
        };
        // A 6 x 6 x 6 colour cube of 216 combinations. Nine are already present (the eight corners
        // and 192, 192, 192), so 207 are added and the table grows to 217 entries.
        const int levels[6] = {0, 44, 86, 135, 192, 255};
        for (int r : levels)
            for (int g : levels)
                for (int b : levels) {
                    const DibPaletteEntry e = entry(r, g, b);
                    if (!present(e)) t.push_back(e);
                }
        for (int k = 0; k < 23; ++k) {
            // Spreads 23 greys evenly from 17 to 255; the 11 is half the divisor and rounds to
            // nearest. k = 1 gives 17 + 249 / 22 = 28 and k = 22 gives 255, which is dropped as a
            // duplicate, so 22 greys are added.
            const int v = 17 + (k * (255 - 17) + 11) / 22;
            const DibPaletteEntry e = entry(v, v, v);
            if (!present(e)) t.push_back(e);
        }
        // Fills the 239 entries reached so far with black up to 246, so the closing 10 colours
        // always land at indices 246 to 255.
        t.resize(246, entry(0, 0, 0));
        t.insert(t.end(), last, last + 10);
        const DibPaletteEntry bright[8] = {entry(128, 128, 128), entry(255, 0, 0),   entry(0, 255, 0),
                                           entry(255, 255, 0),   entry(0, 0, 255),   entry(255, 0, 255),
                                           entry(0, 255, 255),   entry(255, 255, 255)};
        t.insert(t.end(), bright, bright + 8);
        return t;
    }();
    return table;
}

}  // namespace

DibGrayTables::DibGrayTables()
{
    // Holds the weighted share of each channel level. The weights add up to 1.00, so the shares of
    // a pixel with equal channels add up to its own level: 100 gives 23 + 74 + 3.
    for (int i = 0; i < 256; ++i) {
        m_blue[i] = 0.23 * i;
        m_green[i] = 0.74 * i;
        m_red[i] = 0.03 * i;
    }
}

const DibGrayTables& DibGrayTables::Get()
{
    static const DibGrayTables tables;
    return tables;
}

CDibImage::CDibImage() = default;

CDibImage::~CDibImage()
{
    Clear();
    CloseBmpFile();
}

// Drops pixels, header and display palette only. The grey state m_nGray and a file opened by
// OpenBmpFile stay as they are, so callers that need another grey state set it themselves.
void CDibImage::Clear()
{
    m_buffer.reset();
    m_pBits = nullptr;
    m_nBytes = 0;
    m_header = DibHeaderBlock();
    m_nColors = 0;
    m_palette.clear();
}

// Takes ownership of pixels, which must hold RowStride x height bytes for this header; nothing is
// checked here. The header must not be a reference to this image's own m_header, because Clear
// resets that before it is copied.
bool CDibImage::Adopt(const DibHeaderBlock& header, std::unique_ptr<std::uint8_t[]> pixels)
{
    Clear();
    m_header = header;
    m_nBytes = static_cast<std::size_t>(RowStride(header.info.width, header.info.bitCount)) *
               static_cast<std::size_t>(header.info.height);
    // An uncompressed BMP may state an image size of 0, so the real byte count is filled in.
    if (m_header.info.imageSize == 0) m_header.info.imageSize = static_cast<std::uint32_t>(m_nBytes);
    m_nColors = PaletteEntryCount(header.info.bitCount, header.info.compression, header.info.colorsUsed);
    // Entries past the colour count are zeroed, so a pixel value beyond the palette looks up zeros
    // rather than leftovers.
    std::memset(m_header.colors + 4 * m_nColors, 0, sizeof m_header.colors - 4 * static_cast<std::size_t>(m_nColors));
    m_buffer = std::move(pixels);
    m_pBits = m_buffer.get();
    BuildPalette();
    return true;
}

bool CDibImage::Create(const DibHeaderBlock& header, const void* bits) { return Make(header, bits, true); }

bool CDibImage::Make(const DibHeaderBlock& header, const void* bits, bool fill)
{
    const BmpInfoHeader& info = header.info;
    // The fields are checked before the stride is computed from them; a header that fails counts
    // as 0 bytes.
    const bool valid = info.width >= 1 && info.height >= 1 && BmpDepthSupported(info.bitCount) && info.compression == 0;
    const std::uint64_t bytes = valid ? static_cast<std::uint64_t>(RowStride(info.width, info.bitCount)) *
                                            static_cast<std::uint64_t>(info.height)
                                      : 0;
    // Pixels of the same size keep their memory: fresh memory costs a page
    // fault per page on its first touch, and a preview makes its images anew
    // after every slider step.
    std::unique_ptr<std::uint8_t[]> pixels;
    const auto from = reinterpret_cast<std::uintptr_t>(bits), own = reinterpret_cast<std::uintptr_t>(m_pBits);
    const bool ownBits = bits && from >= own && from < own + m_nBytes;
    if (valid && m_buffer && m_pBits == m_buffer.get() && m_nBytes == bytes && !ownBits) pixels = std::move(m_buffer);
    // The old image is gone from here on: a refused header or a failed allocation leaves this
    // image empty, not unchanged.
    Clear();
    if (!valid || bytes > UINT32_MAX) return false;
    if (pixels) {
        // Reused memory still holds the old pixels and must be cleared by hand, where
        // AllocatePixels would do it for fresh memory. With neither bits nor fill the contents
        // stay unspecified, which is what CopyShape asks for.
        if (!bits && fill) std::memset(pixels.get(), 0, static_cast<std::size_t>(bytes));
    } else {
        pixels = AllocatePixels(bytes, bits == nullptr && fill);
    }
    if (!pixels) return false;
    if (bits) std::memcpy(pixels.get(), bits, static_cast<std::size_t>(bytes));
    DibHeaderBlock h = header;
    // Size and planes are set to the standard values whatever the caller's header said; the other
    // info fields are kept.
    h.info.size = kBmpInfoHeaderSize;
    h.info.planes = 1;
    return Adopt(h, std::move(pixels));
}

bool CDibImage::Create(const BmpInfoHeader& info, const std::uint8_t* colorTable, const void* bits)
{
    DibHeaderBlock h;
    h.info = info;
    // The caller's table must hold as many 4-byte entries as depth and colorsUsed call for, not
    // always 256.
    const int entries = PaletteEntryCount(info.bitCount, info.compression, info.colorsUsed);
    if (colorTable && entries > 0) std::memcpy(h.colors, colorTable, static_cast<std::size_t>(entries) * 4);
    return Create(h, bits);
}

bool CDibImage::Copy(const CDibImage& source)
{
    // Copying from itself or from an empty image changes nothing and still succeeds; CopyShape
    // returns false in the same cases.
    if (&source == this || source.IsEmpty()) return true;
    return CopyFrom(source, true);
}

// Moves the pixels without allocating or copying. The raw pointer stays valid because the buffer
// keeps its address when its owner changes, and source ends up empty with an unknown grey state.
// Files opened by OpenBmpFile stay with their own objects.
void CDibImage::TakePixels(CDibImage& source)
{
    if (&source == this) return;
    Clear();
    m_header = source.m_header;
    m_buffer = std::move(source.m_buffer);
    m_pBits = source.m_pBits;
    m_nBytes = source.m_nBytes;
    m_nColors = source.m_nColors;
    m_palette = std::move(source.m_palette);
    m_nGray = source.m_nGray;
    source.Clear();
    source.m_nGray = 0;
}

bool CDibImage::CopyShape(const CDibImage& source)
{
    if (&source == this || source.IsEmpty()) return false;
    return CopyFrom(source, false);
}

bool CDibImage::CopyFrom(const CDibImage& source, bool pixels)
{
    if (!Make(source.m_header, pixels ? source.m_pBits : nullptr, false)) return false;
    m_header.file = source.m_header.file;
    if (source.m_nColors > 0) SetColorTable(source.m_nColors, source.m_header.colors);
    BuildPalette();
    return true;
}

// The image's rows as 32-bit pixels without padding, for the resampler: a
// 32-bit image hands out its own rows, other depths are expanded row by row.
std::uint8_t* CDibImage::ResampleInto(std::uint8_t* target, int width, int height) const
{
    const int bpp = BitsPerPixel();
    const int w = Width();
    return ResampleRows(
        w, Height(), width, height,
        [this, bpp, w](int row, std::uint8_t* scratch) -> const std::uint8_t* {
            // 32-bit rows have no padding, so the stored row is handed over directly and scratch
            // stays unused.
            if (bpp == 32) return Row(row);
            ExpandRow(scratch, Row(row), w, bpp, m_header.colors, false);
            return scratch;
        },
        target);
}

bool CDibImage::Resize(int width, int height)
{
    if (!TargetSizeOk(width, height) || IsEmpty()) return false;
    // The resampler reads the old pixels while it writes the new ones, so the result needs its own
    // buffer. The old image is replaced only by Adopt, and a failure before that leaves it
    // unchanged.
    auto out = AllocatePixels(static_cast<std::uint64_t>(width) * 4u * static_cast<std::uint64_t>(height), false);
    if (!out || !ResampleInto(out.get(), width, height)) return false;
    DibHeaderBlock h = Header32(m_header, width, height);
    h.info.colorsUsed = 0;
    h.info.colorsImportant = 0;
    return Adopt(h, std::move(out));
}

bool CDibImage::CopyTo(CDibImage& target, int width, int height, bool makeGray)
{
    if (!TargetSizeOk(width, height) || IsEmpty()) return false;
    if (&target == this) {
        // An image copied to itself keeps its depth when the size already matches; a real resize
        // turns it into 32 bits.
        if ((width != Width() || height != Height()) && !Resize(width, height)) return false;
        if (makeGray) {
            // The grey state is 1 for grey pixels and -1 for pixels checked but not converted,
            // while FinishLoad stores 0 when greying was not asked for. MakeGray runs only when
            // the check finds colour.
            m_nGray = IsGray() ? 1 : -1;
            if (m_nGray != 1 && MakeGray()) m_nGray = 1;
        }
        return true;
    }

    // Header and pixels are completed in locals first, so the target keeps its old image if
    // allocation or resampling fails.
    DibHeaderBlock h;
    std::unique_ptr<std::uint8_t[]> pixels;
    if (width != Width() || height != Height()) {
        pixels = AllocatePixels(static_cast<std::uint64_t>(width) * 4u * static_cast<std::uint64_t>(height), false);
        if (!pixels || !ResampleInto(pixels.get(), width, height)) return false;
        h = Header32(m_header, width, height);
        h.info.colorsUsed = 0;
        h.info.colorsImportant = 0;
    } else {
        // At equal size the bytes are copied as they are, padding included, and the copy keeps
        // this image's depth and colour table.
        pixels = AllocatePixels(m_nBytes, false);
        if (!pixels) return false;
        std::memcpy(pixels.get(), m_pBits, m_nBytes);
        h = m_header;
    }
    int gray = target.m_nGray;
    if (makeGray) {
        gray = IsGray(pixels.get(), h) ? 1 : -1;
        if (gray != 1 && MakeGray(pixels.get(), h)) gray = 1;
    }
    target.Adopt(h, std::move(pixels));
    target.m_nGray = gray;
    return true;
}

// ---------------------------------------------------------------------------
// Files

bool CDibImage::ReadBmpHeader(const std::string& path, DibHeaderBlock& header)
{
    return CheckBmpFile(path, kBmpDepthsSupported, header) == BmpRefusal::kBmpOk;
}

BmpRefusal CDibImage::CheckBmpFile(const std::string& path, std::uint64_t depthMask, DibHeaderBlock& header)
{
    CRowFile file;
    if (!file.Open(path, CRowFile::kRead)) return BmpRefusal::kCannotOpen;
    return CheckHeaders(file, depthMask, header);
}

// Leaves the file open for LoadRegion. Its header goes to m_fileHeader, apart from m_header, so
// the image held in memory is not touched.
bool CDibImage::OpenBmpFile(const std::string& path)
{
    CloseBmpFile();
    if (!m_file.Open(path, CRowFile::kRead)) return false;
    DibHeaderBlock header;
    if (!ReadHeaders(m_file, header)) {
        // Closing a refused file keeps the rule LoadRegion relies on: while m_file is open,
        // m_fileHeader describes it.
        m_file.Close();
        return false;
    }
    m_fileHeader = header;
    return true;
}

void CDibImage::CloseBmpFile()
{
    m_file.Close();
    m_fileHeader = DibHeaderBlock();
}

bool CDibImage::FinishLoad(const DibHeaderBlock& source, std::unique_ptr<std::uint8_t[]> pixels, int width,
                           int height, bool makeGray)
{
    DibHeaderBlock h = Header32(source, width, height);
    int gray = 0;
    if (makeGray) {
        // Rows greyed while they were read normally pass this check and need no second conversion;
        // rows that were read in colour are converted here.
        gray = IsGray(pixels.get(), h) ? 1 : -1;
        if (gray != 1 && MakeGray(pixels.get(), h)) gray = 1;
    }
    Adopt(h, std::move(pixels));
    m_header.file = source.file;
    m_nGray = gray;
    return true;
}

bool CDibImage::LoadBmpFile(const std::string& path, int width, int height, bool makeGray)
{
    if (!TargetSizeOk(width, height)) return false;
    CRowFile file;
    if (!file.Open(path, CRowFile::kRead)) return false;
    DibHeaderBlock src;
    if (!ReadHeaders(file, src)) return false;
    const int sw = src.info.width, sh = src.info.height;
    // An image already marked grey skips the greying of each row. FinishLoad still checks the
    // finished pixels and converts them if they hold colour.
    const bool gray = makeGray && m_nGray != 1;
    std::uint8_t table[kBmpColorTableSize];
    std::memcpy(table, src.colors, sizeof table);
    // For 8 bits the table is greyed once instead of each pixel; 24- and 32-bit rows are greyed in
    // ExpandRow, and 1-bit rows come out black and white anyway.
    if (gray && src.info.bitCount == 8) GrayTable(table);

    // Rows stream from the file through the resampler: only its filter
    // window and the result are in memory, however large the file.
    auto pixels = AllocatePixels(static_cast<std::uint64_t>(width) * 4u * static_cast<std::uint64_t>(height), false);
    if (!pixels) return false;
    // The source covers whole stored rows from row 0. It is passed by std::ref below so that the
    // object and its row buffer are not copied.
    FileRowSource rows(file, src, 0, 0, RowStride(sw, src.info.bitCount), sw, table, gray);
    if (!ResampleRows(sw, sh, width, height, std::ref(rows), pixels.get())) return false;
    return FinishLoad(src, std::move(pixels), width, height, makeGray);
}

bool CDibImage::LoadRegion(int x0, int y0, int x1, int y1, int width, int height, bool makeGray,
                           CProgressSink* progress)
{
    if (!m_file.IsOpen() || !TargetSizeOk(width, height)) return false;
    const DibHeaderBlock& src = m_fileHeader;
    const int bpp = src.info.bitCount;
    // Columns are addressed in whole bytes, which 1-bit rows do not allow: bpp / 8 would be 0.
    if (bpp < 8) return false;
    // The corners may come in either order and may lie outside the image. After swapping and
    // clamping, x1 and y1 are exclusive, and a region with nothing left inside the image is
    // refused.
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    const int W = src.info.width, H = src.info.height;
    x0 = ClampInt(x0, 0, W);
    x1 = ClampInt(x1, 0, W);
    y0 = ClampInt(y0, 0, H);
    y1 = ClampInt(y1, 0, H);
    const int rw = x1 - x0, rh = y1 - y0;
    if (rw < 1 || rh < 1) return false;

    const bool gray = makeGray && m_nGray != 1;
    std::uint8_t table[kBmpColorTableSize];
    std::memcpy(table, src.colors, sizeof table);
    if (gray && bpp == 8) GrayTable(table);

    const int bytesPerPixel = bpp / 8;
    auto pixels = AllocatePixels(static_cast<std::uint64_t>(width) * 4u * static_cast<std::uint64_t>(height), false);
    if (!pixels) return false;
    // y counts from the top while rows are stored from the bottom, so the region starts at stored
    // row H - y1. With H = 100 and y from 10 to 30, stored rows 70 to 89 are read.
    FileRowSource rows(m_file, src, H - y1, static_cast<std::int64_t>(x0) * bytesPerPixel,
                       static_cast<std::int64_t>(rw) * bytesPerPixel, rw, table, gray);
    if (!progress) {
        if (!ResampleRows(rw, rh, width, height, std::ref(rows), pixels.get())) return false;
        return FinishLoad(src, std::move(pixels), width, height, makeGray);
    }
    // The rows read, per mille; a cancel request ends the read.
    int reported = -1;
    const auto counted = [&](int row, std::uint8_t* scratch) -> const std::uint8_t* {
        // Null stops the resampler just as a failed read does, so a cancelled load returns false
        // and the image held before stays in place.
        if (progress->IsCancelRequested()) return nullptr;
        const std::uint8_t* got = rows(row, scratch);
        // Computed in 64 bits because the row number times 1000 can exceed an int. With 4000 rows
        // the position changes only every fourth row, and the comparison below keeps repeats from
        // the sink.
        const int position = static_cast<int>((static_cast<std::int64_t>(row) + 1) * 1000 / rh);
        if (got && position != reported) {
            reported = position;
            progress->ReportProgress(position);
        }
        return got;
    };
    if (!ResampleRows(rw, rh, width, height, counted, pixels.get())) return false;
    // Makes sure a successful load ends at 1000 even if the last row reported was not the region's
    // last.
    if (reported != 1000) progress->ReportProgress(1000);
    return FinishLoad(src, std::move(pixels), width, height, makeGray);
}

// ---------------------------------------------------------------------------
// Grey

bool CDibImage::IsGray(const std::uint8_t* bits, const DibHeaderBlock& header)
{
    const BmpInfoHeader& info = header.info;
    const int bpp = info.bitCount;
    if (bpp == 8) {
        // For 8 bits only the palette entries in use are compared; the pixels are not looked at.
        // Grey here means equal channels, not that the palette is a ramp.
        const int n = PaletteEntryCount(bpp, info.compression, info.colorsUsed);
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* e = header.colors + 4 * i;
            if (e[0] != e[1] || e[0] != e[2]) return false;
        }
        return true;
    }
    // Other depths, such as 1 bit, count as grey without a look at pixels or palette.
    if (bpp != 24 && bpp != 32) return true;
    if (!bits || info.width < 1 || info.height < 1) return false;
    const std::size_t stride = static_cast<std::size_t>(RowStride(info.width, bpp));
    const int step = bpp / 8;
    for (int y = 0; y < info.height; ++y) {
        const std::uint8_t* p = bits + static_cast<std::size_t>(y) * stride;
        // Stops at the first coloured pixel; the fourth byte of a 32-bit pixel plays no part.
        for (int x = 0; x < info.width; ++x, p += step)
            if (p[0] != p[1] || p[0] != p[2]) return false;
    }
    return true;
}

bool CDibImage::MakeGray(std::uint8_t* bits, DibHeaderBlock& header)
{
    BmpInfoHeader& info = header.info;
    const int bpp = info.bitCount;
    if ((bpp != 8 && bpp != 24 && bpp != 32) || !bits || info.width < 1 || info.height < 1) return false;
    const std::size_t stride = static_cast<std::size_t>(RowStride(info.width, bpp));
    if (bpp == 8) {
        GrayTable(header.colors);
        std::uint8_t lut[256];
        // The lookup must be taken before the ramp overwrites the colours. If entry 7 turns into
        // grey 90, each pixel 7 becomes 90, and entry 90 of the ramp is again grey 90, so pixel
        // values and grey levels coincide afterwards.
        for (int i = 0; i < 256; ++i) lut[i] = header.colors[4 * i];
        for (int y = 0; y < info.height; ++y) {
            std::uint8_t* p = bits + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < info.width; ++x) p[x] = lut[p[x]];
        }
        IdentityRamp(header.colors, 256, 0);
        info.colorsUsed = 0;               // the whole ramp is in use now
        return true;
    }
    const int step = bpp / 8;
    const DibGrayTables& Gray = DibGrayTables::Get();
    for (int y = 0; y < info.height; ++y) {
        std::uint8_t* p = bits + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < info.width; ++x, p += step) {
            // The grey value is complete before the three channels are overwritten. The fourth
            // byte of 32-bit pixels keeps its value.
            const auto v = Gray(p);
            p[0] = p[1] = p[2] = v;
        }
    }
    return true;
}

bool CDibImage::IsGray() const { return IsGray(m_pBits, m_header); }

bool CDibImage::MakeGray()
{
    if (IsEmpty() || !MakeGray(m_pBits, m_header)) return false;
    // The static MakeGray may have reset colorsUsed, so an 8-bit image with 16 colours now has
    // 256, and the count and display palette must follow. m_nGray is left to the caller.
    m_nColors = PaletteEntryCount(m_header.info.bitCount, m_header.info.compression, m_header.info.colorsUsed);
    if (m_nColors > 0) BuildPalette();
    return true;
}

bool CDibImage::ExpandTo32(std::uint8_t* target, const std::uint8_t* source, int width, int height,
                           int bitsPerPixel, std::uint8_t* colorTable, int entries, bool makeGray)
{
    if (!target || !source || width < 1 || height < 1 || !BmpDepthSupported(bitsPerPixel)) return false;
    // Works on a copy so the caller's table stays intact while rows are expanded; entries beyond
    // the given count are zero before any greying.
    std::uint8_t table[kBmpColorTableSize] = {};
    if (bitsPerPixel == 8) {
        if (!colorTable || entries < 1 || entries > 256) return false;
        std::memcpy(table, colorTable, static_cast<std::size_t>(entries) * 4);
        if (makeGray) GrayTable(table);
    }
    const std::size_t stride = static_cast<std::size_t>(RowStride(width, bitsPerPixel));
    // Source rows are padded to the BMP stride and target rows are not: 5 pixels at 24 bits are 16
    // bytes in and 20 bytes out. The target needs width x 4 x height bytes.
    const std::size_t outRow = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        ExpandRow(target + static_cast<std::size_t>(y) * outRow, source + static_cast<std::size_t>(y) * stride, width,
                  bitsPerPixel, table, makeGray);
    // Replaces the caller's colours with a ramp, limited to the entries the caller said it has.
    if (bitsPerPixel == 8 && makeGray) IdentityRamp(colorTable, entries, 255);
    return true;
}

// ---------------------------------------------------------------------------
// Pixel operations

bool CDibImage::GetHistogram(std::int32_t* bins, int count) const
{
    const int bpp = BitsPerPixel();
    if (!bins || count < 256 || IsEmpty() || (bpp != 8 && bpp != 24 && bpp != 32)) return false;
    std::fill(bins, bins + count, 0);
    const int w = Width(), h = Height();
    if (bpp == 8) {
        std::uint8_t lut[256];
        for (int i = 0; i < 256; ++i) {
            const std::uint8_t* e = m_header.colors + 4 * i;
            // With a grey state other than 0 the index is counted as the level itself; with 0 the
            // level is worked out from the palette colour.
            lut[i] = m_nGray != 0 ? static_cast<std::uint8_t>(i)
                                  : static_cast<std::uint8_t>(DibGrayValue(e[0], e[1], e[2]));
        }
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* p = Row(y);
            for (int x = 0; x < w; ++x) ++bins[lut[p[x]]];
        }
        return true;
    }
    const int step = bpp / 8;
    const DibGrayTables& Gray = DibGrayTables::Get();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = Row(y);
        if (m_nGray != 0) {
            // One channel stands for the pixel here, while the branch below weighs all three.
            for (int x = 0; x < w; ++x, p += step) ++bins[p[0]];
        } else {
            for (int x = 0; x < w; ++x, p += step) ++bins[Gray(p)];
        }
    }
    return true;
}

bool CDibImage::ApplyLookup(const std::int32_t* table)
{
    const int bpp = BitsPerPixel();
    if (!table || IsEmpty() || (bpp != 8 && bpp != 24 && bpp != 32)) return false;
    std::uint8_t lut[256];
    // Keeps the low byte and does not clamp: 256 becomes 0 and -1 becomes 255, so tables should
    // already lie within 0 to 255.
    for (int i = 0; i < 256; ++i) lut[i] = static_cast<std::uint8_t>(table[i] & 0xFF);
    const int w = Width(), h = Height();
    if (bpp == 8) {
        for (int y = 0; y < h; ++y) {
            std::uint8_t* p = Row(y);
            // Changes the stored indices and leaves the palette alone.
            for (int x = 0; x < w; ++x) p[x] = lut[p[x]];
        }
        return true;
    }
    const int step = bpp / 8;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = Row(y);
        // The first byte, blue, is looked up and written to all three channels, so the result is
        // grey and the old green and red are lost. The lookup is evaluated before any of the
        // assignments.
        for (int x = 0; x < w; ++x, p += step) p[0] = p[1] = p[2] = lut[p[0]];
    }
    return true;
}

std::size_t CDibImage::PlaneSize() const
{
    if (IsEmpty()) return 0;
    // A plane has one byte per pixel in rows padded like an 8-bit BMP, whatever the image's depth:
    // 5 x 3 pixels take 8 x 3 = 24 bytes.
    return static_cast<std::size_t>(RowStride(Width(), 8)) * static_cast<std::size_t>(Height());
}

bool CDibImage::GetPlane(std::uint8_t* plane, std::size_t planeBytes) const
{
    const int bpp = BitsPerPixel();
    if (!plane || IsEmpty() || (bpp != 8 && bpp != 24 && bpp != 32) || planeBytes < PlaneSize()) return false;
    const int w = Width(), h = Height();
    const std::size_t planeStride = static_cast<std::size_t>(RowStride(w, 8));
    if (bpp == 8) {
        // An 8-bit image already has the plane's layout, so indices and padding are copied in one
        // go.
        std::memcpy(plane, m_pBits, PlaneSize());
        return true;
    }
    const int step = bpp / 8;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = Row(y);
        std::uint8_t* q = plane + static_cast<std::size_t>(y) * planeStride;
        // Takes the first channel only, which is the grey level when the channels are equal.
        // Padding bytes at the end of plane rows are not written.
        for (int x = 0; x < w; ++x, p += step) q[x] = p[0];
    }
    return true;
}

bool CDibImage::SetPlane(const std::uint8_t* plane, std::size_t planeBytes)
{
    const int bpp = BitsPerPixel();
    if (!plane || IsEmpty() || (bpp != 8 && bpp != 24 && bpp != 32) || planeBytes < PlaneSize()) return false;
    const int w = Width(), h = Height();
    const std::size_t planeStride = static_cast<std::size_t>(RowStride(w, 8));
    if (bpp == 8) {
        std::memcpy(m_pBits, plane, PlaneSize());
        return true;
    }
    const int step = bpp / 8;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = Row(y);
        const std::uint8_t* q = plane + static_cast<std::size_t>(y) * planeStride;
        // Writes the value to all three channels and keeps the fourth byte of 32-bit pixels.
        for (int x = 0; x < w; ++x, p += step) p[0] = p[1] = p[2] = q[x];
    }
    return true;
}

bool CDibImage::SetColorTable(int count, const std::uint8_t* entries)
{
    // An image without a palette refuses a table. The colour count does not change, and the
    // display palette follows only when BuildPalette runs, as CopyFrom does right after this call.
    if (IsEmpty() || !entries || count < 1 || count > 256 || m_nColors == 0) return false;
    std::memcpy(m_header.colors, entries, static_cast<std::size_t>(count) * 4);
    return true;
}

// ---------------------------------------------------------------------------
// Display palette

std::vector<DibPaletteEntry> CDibImage::MakeDefaultPalette(int entries)
{
    const std::vector<DibPaletteEntry>& t = FixedPaletteTable();
    // One or two entries give black and white, the table's first and last colours.
    if (entries >= 1 && entries <= 2) return {t.front(), t.back()};
    if (entries >= 3 && entries <= 16) {
        // The first 8 colours and the 8 bright ones make 16, even when fewer were asked for. Every
        // count outside 1 to 16, including 0 and below, gets the 256-entry palette.
        std::vector<DibPaletteEntry> p(t.begin(), t.begin() + 8);
        p.insert(p.end(), t.begin() + 256, t.end());
        return p;
    }
    return std::vector<DibPaletteEntry>(t.begin(), t.begin() + 256);
}

void CDibImage::BuildPalette()
{
    if (m_nColors > 0) {
        m_palette.assign(static_cast<std::size_t>(m_nColors), DibPaletteEntry());
        for (int i = 0; i < m_nColors; ++i) {
            const std::uint8_t* e = m_header.colors + 4 * i;
            // Table entries are stored blue, green, red, so the outer channels are taken in
            // reverse.
            m_palette[static_cast<std::size_t>(i)].red = e[2];
            m_palette[static_cast<std::size_t>(i)].green = e[1];
            m_palette[static_cast<std::size_t>(i)].blue = e[0];
        }
        return;
    }
    // Images without a colour table, such as 24- and 32-bit ones, get the fixed palette for
    // display.
    m_palette = MakeDefaultPalette(256);
}

// ---------------------------------------------------------------------------
// Resolution

int CDibImage::GetDpiX() const { return DpiFromPelsPerMeter(m_header.info.xPelsPerMeter); }

int CDibImage::GetDpiY() const { return DpiFromPelsPerMeter(m_header.info.yPelsPerMeter); }

double CDibImage::GetWidthInches() const
{
    const int dpi = GetDpiX();
    // A resolution below 1 gives 0 inches instead of a division by zero. The cast keeps the
    // fraction: 450 pixels at 300 dpi are 1.5 inches.
    return dpi < 1 ? 0.0 : static_cast<double>(Width()) / dpi;
}

double CDibImage::GetHeightInches() const
{
    const int dpi = GetDpiY();
    return dpi < 1 ? 0.0 : static_cast<double>(Height()) / dpi;
}
