/*
 * Keeps a BMP image either on disk, read and written row by row through m_fileStream, or whole in
 * memory in m_pBlock. Both ways share the two headers, the palette and m_nStride, which must
 * describe the same image because row positions are computed from them. For streaming, the headers
 * are set up or read first, Create makes the file at full size, and Open or OpenToRead must
 * succeed before rows move. For memory work, LoadToMemory fills the block, ExpandOneBit can widen
 * it and SaveFromMemory writes it out. Loading works on local copies and changes the members only
 * once everything has succeeded.
 */
#include "CBmpFileImage.h"

#include "ImageRowStreams.h"
#include "NvFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

namespace {

const char* const kNotBmpText = "FILE ERROR: Not an uncompressed bottom-up BMP file of a supported depth.";
const char* const kMismatchText = "FILE ERROR: The file does not hold the image it should.";
const char* const kReadErrorText = "FILE ERROR: Could not read the file.";
const char* const kWriteErrorText = "FILE ERROR: Could not write the file.";
const char* const kTooLargeText = "FILE ERROR: The image is too large to load into memory.";

// Palette bytes written and read after the headers: 4 x 2^bpp up to 8 bits.
std::int64_t PaletteBytes(int bpp) { return bpp >= 1 && bpp <= 8 ? 4ll << bpp : 0; }

// Reads and checks the headers at base and the palette that follows them.
bool ReadHeadersAt(CRowFile& file, std::int64_t base, BmpFileHeader& fh, BmpInfoHeader& ih,
                   std::uint8_t* palette)
{
    std::uint8_t bytes[kBmpHeadersSize];
    if (!file.ReadAt(bytes, sizeof bytes, base)) return false;
    BmpFileHeader f;
    BmpInfoHeader i;
    ParseBmpFileHeader(bytes, f);
    ParseBmpInfoHeader(bytes + kBmpFileHeaderSize, i);
    const std::int64_t size = file.Size();
    // The size test keeps a base beyond the end of the file from giving a negative byte count.
    // Sizes are measured from base, so a BMP lying inside a larger file is checked against what
    // follows its own start.
    if (size < base || !CheckBmpHeaders(f, i, size - base, kBmpDepthsSupported).empty()) return false;
    // The palette is whatever lies between the headers and the pixel data,
    // up to 2^bpp entries; entries the file does not hold are black.
    std::uint8_t table[kBmpColorTableSize] = {};
    const std::int64_t tableBytes =
        std::min<std::int64_t>(PaletteBytes(i.bitCount), static_cast<std::int64_t>(f.dataOffset) - kBmpHeadersSize);
    // An 8-bit file with its pixels at offset 118 holds 118 - 54 = 64 palette bytes; those are
    // read and the other 960 stay zero.
    if (tableBytes > 0 && !file.ReadAt(table, static_cast<std::size_t>(tableBytes), base + kBmpHeadersSize))
        return false;
    // The outputs are set only here, so a failed read leaves the caller's headers and palette
    // alone.
    fh = f;
    ih = i;
    std::memcpy(palette, table, sizeof table);
    return true;
}

}  // namespace

CBmpFileImage::CBmpFileImage(std::string path) : m_strPath(std::move(path)) {}

CBmpFileImage::CBmpFileImage(std::string path, bool& ok) : m_strPath(std::move(path)) { ok = ReadHeader(); }

CBmpFileImage::CBmpFileImage(std::string path, const CBmpFileImage& source, int bitsPerPixel, bool* ok)
    : m_strPath(std::move(path))
{
    // Only size and resolution come from the source; the palette is InitHeader's default. A caller
    // that passes no ok pointer gets no result from the constructor itself.
    const bool created = InitHeader(source.Width(), source.Height(), bitsPerPixel, source.GetDpi()) && Create();
    if (ok) *ok = created;
}

CBmpFileImage::~CBmpFileImage() { Close(); }

// ---------------------------------------------------------------------------
// Headers

// Whether a file of these dimensions can be written: sizes of at least 1, a
// supported depth and a whole file whose size fits in the header's 32 bits.
static bool WritableImage(int width, int height, int bitsPerPixel)
{
    if (!BmpDepthSupported(bitsPerPixel)) return false;
    const std::int64_t bytes = BmpPixelBytes(width, height, bitsPerPixel);
    // The -1 for an impossible size must be caught first, because it would pass the sum test. The
    // sum covers the whole file, so pixel data that fits in 32 bits alone can still be refused
    // once headers and palette are added.
    return bytes >= 0 && kBmpHeadersSize + PaletteBytes(bitsPerPixel) + bytes <= static_cast<std::int64_t>(UINT32_MAX);
}

bool CBmpFileImage::InitHeader(int width, int height, int bitsPerPixel, int dpi)
{
    if (!WritableImage(width, height, bitsPerPixel)) return false;
    // PaletteBytes / 4 gives 2 entries at 1 bit, 256 at 8 bits and none at 24 or 32. The
    // horizontal and vertical resolutions go through different roundings.
    MakeBmpHeaders(width, height, bitsPerPixel, static_cast<int>(PaletteBytes(bitsPerPixel) / 4),
                   PelsPerMeterFromDpi(dpi), PelsPerMeterFromDpiSingle(dpi), m_file, m_info);
    std::memset(m_abPalette, 0, sizeof m_abPalette);
    if (bitsPerPixel == 1) {
        // Entry 1 becomes white and entry 0 stays black. Only three bytes are set, so the entry's
        // fourth byte remains zero.
        std::memset(m_abPalette + 4, 255, 3);
    } else if (bitsPerPixel == 8) {
        // Blue, green and red of entry i all become i, so a pixel's value is its grey level.
        for (int i = 0; i < 256; ++i) std::memset(m_abPalette + 4 * i, i, 3);
    }
    m_nStride = RowStride(width, bitsPerPixel);
    return true;
}

bool CBmpFileImage::InitHeaderWithBlock(int width, int height, int bitsPerPixel, int dpi)
{
    if (!WritableImage(width, height, bitsPerPixel)) return false;
    const std::int64_t bytes = BmpPixelBytes(width, height, bitsPerPixel);
    if (bytes > kBmpWholeImageLimit) {
        ReportBmpFileError(kTooLargeText);
        return false;
    }
    // The block is built aside and the members change only after the allocation has succeeded, so
    // an image too large for memory leaves the present one as it was.
    auto block = std::make_unique<BmpPixelBlock>();
    try {
        block->data.assign(static_cast<std::size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        ReportBmpFileError(kTooLargeText);
        return false;
    }
    if (!InitHeader(width, height, bitsPerPixel, dpi)) return false;
    // Must follow InitHeader, which sets the data offset.
    block->fileOffset = m_file.dataOffset;
    m_pBlock = std::move(block);
    return true;
}

bool CBmpFileImage::InitGray8(int width, int height, int dpi) { return InitHeaderWithBlock(width, height, 8, dpi); }

bool CBmpFileImage::InitFrom(const CBmpFileImage& other)
{
    // Gives the other image's layout with zeroed pixels; the palette copy below replaces the
    // default that InitHeader has just written.
    if (!InitHeaderWithBlock(other.Width(), other.Height(), other.BitsPerPixel(), other.GetDpi())) return false;
    std::memcpy(m_abPalette, other.m_abPalette, sizeof m_abPalette);
    m_nStride = other.m_nStride;
    return true;
}

bool CBmpFileImage::CopyFrom(const CBmpFileImage& other)
{
    // Without this test, InitFrom would replace the block with zeros before its pixels could be
    // copied.
    if (&other == this) return true;
    if (!InitFrom(other)) return false;
    // The other's information header (resolution, colour counts) with the
    // layout of a file this class writes.
    m_info = other.m_info;
    // Recomputed because the header checks don't look at imageSize, so one read from a file may
    // hold 0 or another value. m_file stays as InitHeader made it, so extra bytes before the
    // source's pixels are not carried over.
    m_info.imageSize = static_cast<std::uint32_t>(GetImageSize());
    // If the other image has no block, the pixels here stay zero and the copy still returns true.
    if (other.m_pBlock && other.m_pBlock->data.size() == m_pBlock->data.size())
        std::memcpy(m_pBlock->data.data(), other.m_pBlock->data.data(), m_pBlock->data.size());
    return true;
}

std::vector<std::uint8_t> CBmpFileImage::HeaderBytes() const
{
    // A file read from elsewhere may keep a shorter palette before its pixels.
    const std::int64_t palette = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(m_file.dataOffset) - kBmpHeadersSize, 0, PaletteBytes(m_info.bitCount));
    // The palette length follows the data offset: pixels at 118 in an 8-bit file give 54 + 64
    // bytes. At 24 bits the length is 54 whatever the offset, and whoever writes the file has to
    // fill the gap.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kBmpHeadersSize + palette));
    StoreBmpFileHeader(m_file, bytes.data());
    StoreBmpInfoHeader(m_info, bytes.data() + kBmpFileHeaderSize);
    std::memcpy(bytes.data() + kBmpHeadersSize, m_abPalette, bytes.size() - kBmpHeadersSize);
    return bytes;
}

void CBmpFileImage::FreeBlock() { m_pBlock.reset(); }

// ---------------------------------------------------------------------------
// The file

// Opens the image's file and checks that it holds the image described in
// memory: valid headers of the same size, depth and data offset, and every row.
bool CBmpFileImage::OpenChecked(CRowFile& file, CRowFile::Mode mode) const
{
    // When read-write access is refused, the file is opened for reading alone, so a
    // write-protected image can still be read; success here therefore doesn't promise that rows
    // can be written.
    if (!file.Open(m_strPath, mode) && !(mode == CRowFile::kReadWrite && file.Open(m_strPath, CRowFile::kRead))) {
        ReportBmpOpenError(m_strPath, file.Error());
        return false;
    }
    BmpFileHeader fh;
    BmpInfoHeader ih;
    std::uint8_t palette[kBmpColorTableSize];
    // ReadRows and WriteRows compute positions from the headers in memory, so a file with another
    // size, depth or data offset would yield the wrong bytes. The palette and resolution may
    // differ, since they don't move the rows.
    if (!HeaderValid() || !ReadHeadersAt(file, 0, fh, ih, palette) || ih.width != m_info.width ||
        ih.height != m_info.height || ih.bitCount != m_info.bitCount || fh.dataOffset != m_file.dataOffset) {
        ReportBmpFileError(kMismatchText);
        file.Close();
        return false;
    }
    return true;
}

bool CBmpFileImage::Open() { return OpenChecked(m_fileStream, CRowFile::kReadWrite); }

bool CBmpFileImage::OpenToRead() { return OpenChecked(m_fileStream, CRowFile::kRead); }

void CBmpFileImage::Close() { m_fileStream.Close(); }

bool CBmpFileImage::Create()
{
    // The same path is about to be created again through another stream, so this one must not stay
    // open on it.
    Close();
    if (!HeaderValid()) return false;
    // A local stream: m_fileStream remains closed, and Open has to be called before rows can be
    // written.
    CRowFile file;
    if (!file.Open(m_strPath, CRowFile::kCreate)) {
        ReportBmpOpenError(m_strPath, file.Error());
        return false;
    }
    const std::vector<std::uint8_t> header = HeaderBytes();
    // Resizing gives the file its full length at once. Rows can then be written in any order, and
    // OpenChecked doesn't find the file truncated before they are.
    if (!file.WriteAt(header.data(), header.size(), 0) || !file.Resize(m_file.dataOffset + GetImageSize())) {
        ReportBmpFileError(kWriteErrorText);
        return false;
    }
    return true;
}

bool CBmpFileImage::ReadHeader()
{
    CRowFile file;
    if (!file.Open(m_strPath, CRowFile::kRead)) {
        ReportBmpOpenError(m_strPath, file.Error());
        return false;
    }
    BmpFileHeader fh;
    BmpInfoHeader ih;
    std::uint8_t palette[kBmpColorTableSize];
    if (!ReadHeadersAt(file, 0, fh, ih, palette)) {
        ReportBmpFileError(kNotBmpText);
        return false;
    }
    // Replaces headers, palette and stride together, but neither opens m_fileStream nor touches a
    // block already in memory.
    m_file = fh;
    m_info = ih;
    std::memcpy(m_abPalette, palette, sizeof palette);
    m_nStride = RowStride(ih.width, ih.bitCount);
    return true;
}

bool CBmpFileImage::WriteHeader()
{
    if (!HeaderValid()) return false;
    const std::vector<std::uint8_t> header = HeaderBytes();
    // Needs the stream opened by Open. The header's length is capped by the data offset, so
    // rewriting it in place doesn't reach the pixel rows.
    return m_fileStream.WriteAt(header.data(), header.size(), 0);
}

bool CBmpFileImage::ReadRow(void* buffer, int row) { return ReadRows(buffer, row, 1); }

bool CBmpFileImage::WriteRow(const void* buffer, int row) { return WriteRows(buffer, row, 1); }

bool CBmpFileImage::ReadRows(void* buffer, int first, int count)
{
    // Subtracting instead of adding first and count avoids overflow for a huge count. With 100
    // rows, first 98 and count 3 are refused because 3 > 2. Row 0 is the bottom row of the
    // picture.
    if (!buffer || first < 0 || count < 1 || count > m_info.height - first || !m_fileStream.IsOpen()) return false;
    // With a stride of 300 and an offset of 54, row 10 starts at 54 + 3000 = 3054. The buffer must
    // hold whole strides, padding included.
    return m_fileStream.ReadAt(buffer, static_cast<std::size_t>(m_nStride * count),
                               m_file.dataOffset + first * m_nStride);
}

bool CBmpFileImage::WriteRows(const void* buffer, int first, int count)
{
    if (!buffer || first < 0 || count < 1 || count > m_info.height - first || !m_fileStream.IsOpen()) return false;
    // Writes whole strides, so the padding bytes in the caller's buffer go into the file too.
    return m_fileStream.WriteAt(buffer, static_cast<std::size_t>(m_nStride * count),
                                m_file.dataOffset + first * m_nStride);
}

bool CBmpFileImage::CreateFileLike(const CBmpFileImage* source, int bitsPerPixel)
{
    if (!source) return false;
    // Streaming outputs keep no memory block: only the rows in work are in memory.
    return InitHeader(source->Width(), source->Height(), bitsPerPixel, source->GetDpi()) && Create();
}

bool CBmpFileImage::CreateWithHeadersOf(const CBmpFileImage& source)
{
    // The source can't be this image, because Create writes a new file at this image's path.
    if (&source == this || !source.HeaderValid()) return false;
    m_file = source.m_file;
    m_info = source.m_info;
    std::memcpy(m_abPalette, source.m_abPalette, sizeof m_abPalette);
    m_nStride = source.m_nStride;
    // The checks don't compare fileSize, so the source's value is recomputed. The data offset is
    // kept, and with it any gap before the pixels.
    m_file.fileSize = static_cast<std::uint32_t>(m_file.dataOffset + GetImageSize());
    return Create();
}

// ---------------------------------------------------------------------------
// Whole image in memory

bool CBmpFileImage::LoadToMemory(const std::string& path, std::int64_t base)
{
    CRowFile file;
    if (base < 0 || !file.Open(path, CRowFile::kRead)) {
        // A negative base is refused before the file is opened, so there is no system error to
        // report and EINVAL stands in for it.
        ReportBmpOpenError(path, base < 0 ? EINVAL : file.Error());
        return false;
    }
    BmpFileHeader fh;
    BmpInfoHeader ih;
    std::uint8_t palette[kBmpColorTableSize];
    if (!ReadHeadersAt(file, base, fh, ih, palette)) {
        ReportBmpFileError(kNotBmpText);
        return false;
    }
    // The headers were checked: the pixel data fits in 32 bits and in the
    // file. A block beyond the limit is refused before it is allocated.
    const std::int64_t stride = RowStride(ih.width, ih.bitCount);
    const std::int64_t bytes = BmpPixelBytes(ih.width, ih.height, ih.bitCount);
    if (bytes < 0 || bytes > kBmpWholeImageLimit) {
        ReportBmpFileError(kTooLargeText);
        return false;
    }
    auto block = std::make_unique<BmpPixelBlock>();
    try {
        block->data.resize(static_cast<std::size_t>(bytes));
    } catch (const std::bad_alloc&) {
        ReportBmpFileError(kTooLargeText);
        return false;
    }
    // The position is absolute in the file: with base 4096 and a data offset of 1078, the pixels
    // are read from 5174.
    block->fileOffset = base + fh.dataOffset;
    if (!file.ReadAt(block->data.data(), block->data.size(), block->fileOffset)) {
        ReportBmpFileError(kReadErrorText);
        return false;
    }
    // Everything has been read by now; a failure above leaves the earlier image, its block
    // included, in place.
    m_file = fh;
    m_info = ih;
    std::memcpy(m_abPalette, palette, sizeof palette);
    m_nStride = stride;
    m_pBlock = std::move(block);
    return true;
}

bool CBmpFileImage::SaveFromMemory(const std::string& path, std::int64_t base)
{
    // A block that doesn't match the headers would give a file whose rows disagree with its sizes.
    // These refusals return false without a message.
    if (!HeaderValid() || !m_pBlock || base < 0 ||
        static_cast<std::int64_t>(m_pBlock->data.size()) != GetImageSize())
        return false;
    CAtomicFile out(path);
    if (!out.Open()) {
        ReportBmpOpenError(path, out.Error(), true);
        return false;
    }
    const std::vector<std::uint8_t> header = HeaderBytes();
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(std::min<std::int64_t>(base, 1 << 16)), 0);
    bool ok = true;
    // Fills the space before base with zeros in pieces of at most 64 KiB: base 100000 takes one
    // write of 65536 and one of 34464. With base 0 the buffer is empty and the loop doesn't run.
    for (std::int64_t left = base; ok && left > 0; left -= static_cast<std::int64_t>(zeros.size()))
        ok = out.Write(zeros.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, zeros.size())));
    ok = ok && out.Write(header.data(), header.size());
    // Anything between the palette and the pixel data (files read from
    // elsewhere) is written as zeros.
    const std::int64_t gap = static_cast<std::int64_t>(m_file.dataOffset) - static_cast<std::int64_t>(header.size());
    // With 8 bits and a data offset of 1200, the header takes 1078 bytes and 122 zeros follow, so
    // the pixels land where the header says.
    if (ok && gap > 0) {
        const std::vector<std::uint8_t> pad(static_cast<std::size_t>(gap), 0);
        ok = out.Write(pad.data(), pad.size());
    }
    // Commit comes last in the chain, so it is reached only when every write before it has
    // succeeded.
    ok = ok && out.Write(m_pBlock->data.data(), m_pBlock->data.size()) && out.Commit();
    if (!ok) ReportBmpFileError(kWriteErrorText);
    return ok;
}

bool CBmpFileImage::ExpandOneBit()
{
    if (m_info.bitCount != 1 || !m_pBlock || !HeaderValid()) return false;
    const int w = m_info.width, h = m_info.height;
    const std::size_t outStride = static_cast<std::size_t>(RowStride(w, 8));
    // Eight bits per pixel need far more room: 1000 x 1000 grows from 128000 bytes to 1000000, so
    // a one-bit image that fits the memory limit may be refused here.
    const std::int64_t bytes = BmpPixelBytes(w, h, 8);
    if (bytes < 0 || bytes > kBmpWholeImageLimit) {
        ReportBmpFileError(kTooLargeText);
        return false;
    }
    std::vector<std::uint8_t> rows;
    try {
        rows.assign(static_cast<std::size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        ReportBmpFileError(kTooLargeText);
        return false;
    }
    // The rows go into a separate buffer while the one-bit block and headers are still in force; a
    // failed allocation above has changed nothing.
    for (int y = 0; y < h; ++y) ExpandBitsRow(BlockRow(y), w, rows.data() + static_cast<std::size_t>(y) * outStride);
    // Read before InitHeader overwrites the headers the resolution comes from.
    const int dpi = GetDpi();
    m_pBlock.reset();
    if (!InitHeader(w, h, 8, dpi)) return false;
    m_pBlock = std::make_unique<BmpPixelBlock>();
    m_pBlock->data = std::move(rows);
    m_pBlock->fileOffset = m_file.dataOffset;
    return true;
}

bool CBmpFileImage::LoadAndExpand(CBmpFileImage& other)
{
    // If the other image has to be loaded, it keeps its block afterwards, so both images then hold
    // the pixels in memory.
    if (!other.m_pBlock && !other.LoadToMemory(other.m_strPath, 0)) return false;
    if (!CopyFrom(other)) return false;
    return m_info.bitCount != 1 || ExpandOneBit();
}

bool CBmpFileImage::CountLevels(std::int32_t* histogram, std::size_t histogramBytes, bool fromFile)
{
    // The histogram needs room for 256 counters, 1024 bytes; a larger one is accepted and cleared
    // over its whole length.
    if (m_info.bitCount != 8 || !histogram || histogramBytes < 256 * sizeof(std::int32_t) || !HeaderValid())
        return false;
    std::memset(histogram, 0, histogramBytes);
    const int w = m_info.width, h = m_info.height;
    if (!fromFile) {
        if (!m_pBlock || static_cast<std::int64_t>(m_pBlock->data.size()) < GetImageSize()) return false;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* p = BlockRow(y);
            // Counts stored byte values without consulting the palette, and stops at the width so
            // that padding bytes aren't counted.
            for (int x = 0; x < w; ++x) ++histogram[p[x]];
        }
        return true;
    }
    CRowFile file;
    // Uses a stream of its own, so m_fileStream keeps its state.
    if (!OpenChecked(file, CRowFile::kRead)) return false;
    // Reads about 1 MiB at a time: a stride of 1000 gives 1048 rows per strip, and a stride above
    // 1 MiB still gives one row.
    const int perStrip = static_cast<int>(std::max<std::int64_t>(1, (1 << 20) / m_nStride));
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(m_nStride * std::min(perStrip, h)));
    for (int y = 0; y < h;) {
        const int n = std::min(perStrip, h - y);
        if (!file.ReadAt(strip.data(), static_cast<std::size_t>(m_nStride * n), m_file.dataOffset + y * m_nStride)) {
            ReportBmpFileError(kReadErrorText);
            // Clears the partial counts, so a failed read doesn't leave a histogram of only the
            // first strips.
            std::memset(histogram, 0, histogramBytes);
            return false;
        }
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* p = strip.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(m_nStride);
            for (int x = 0; x < w; ++x) ++histogram[p[x]];
        }
        y += n;
    }
    return true;
}
