/*
 * Keeps a fixed set of numbered image slots, each backed by an open BMP on disk or by bytes in
 * memory, and moves pixel rows in and out of them. An opener takes a free slot, gives it a file
 * number and, when reading, fills the slot from the BMP headers; a created file gets its layout
 * later from one of the header writers, which meet in WriteHeaders. Opening, closing and header
 * calls name a slot by its one-based index, while row and palette calls name it by file number. A
 * file number of 0 marks a free slot. Row reads can turn palette indices into greys once
 * ReadAsGrays has been called for the slot. Writing calls without a status argument leave their
 * result in ImageStatus.
 */
#include "CImageSlotStore.h"

#include "BmpFormat.h"
#include "CDibImage.h"
#include "CRowFile.h"
#include "Nv2Numbers.h"
#include "Nv2RowOps.h"
#include "Nv2ToneStage.h"
#include "NvBytes.h"
#include "NvFile.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace nv2 {

namespace {

// Slightly below the exact 1 / 0.0254 = 39.3701, so DpiFromPelsPerMeter has to correct values
// written with it.
constexpr double kPelsPerDpi = 39.353602666;   // written resolution factor
// Limit of both sides, applied when headers are read and when they are written. A 24-bit image of
// this size has rows of 98304 bytes and 3,221,127,168 bytes of pixels, more than a signed 32-bit
// number holds, hence the 64-bit sums in ReadHeaders.
constexpr std::int32_t kMaxSide = 32767;

// The depths whose row layout and colour table are handled here; ReadHeaders and WriteHeaders both
// refuse any other.
bool IsDepth(std::int64_t bits) { return bits == 1 || bits == 8 || bits == 24; }

}  // namespace

// For 600 dpi the product is 23612.16, so 23612 is written.
std::int32_t PelsPerMeterFromDpi(std::int32_t dpi) { return Round(dpi * kPelsPerDpi); }

std::int32_t DpiFromPelsPerMeter(std::int32_t pels)
{
    // For 23612 this gives Fix(599.75 + 0.5) = 600. For 47224, written for 1200 dpi, it gives
    // Fix(1199.99) = 1199, and the test below raises it to 1200 because 1200 x 39.353602666 rounds
    // to 47224 while 1199 / 0.0254 rounds to 47205.
    const std::int32_t d = Fix(pels / 39.37 + 0.5);
    // The program writes Round(dpi x 39.353602666), which the reading rule
    // brings back one low from 1175 dpi up; a standard writer's value
    // (dpi / 0.0254) reads back right and is left alone.
    if (d < INT32_MAX && Round((static_cast<double>(d) + 1.0) * kPelsPerDpi) == pels && Round(d / 0.0254) != pels)
        return d + 1;
    // Also reached when both rules explain the value: 94016 is what a standard writer stores for
    // 2388 dpi and what this program stores for 2389, and the standard reading, 2388, is kept.
    return d;
}

// An open file of a slot: on disk, or bytes in memory (read-only).
struct CImageSlotStore::OpenFile {
    // Used when inMemory is false; otherwise the image lives in memory and disk stays unopened.
    CRowFile disk;
    std::vector<std::uint8_t> memory;
    bool inMemory = false;
    // An input read as greys (ReadAsGrays): each pixel's grey by its index,
    // and whether the table was replaced by the grey ramp.
    bool grayRows = false;
    // Set whenever the slot's palette has become the ramp, even if the pixels needed no
    // translation. CopyImageHeader then drops the source's colour counts, which described the old
    // table.
    bool grayTable = false;
    // Valid only while grayRows is set; ToGrays looks each pixel byte up here.
    std::array<std::uint8_t, 256> grays {};
    // The colour table as the file holds it (StoredTable): its entries,
    // zeros past them, and how many there are.
    std::array<std::uint32_t, 256> storedTable {};
    // Counts the entries really read from the file, which can be fewer than the depth allows; a
    // 24-bit image has 0.
    int storedEntries = 0;
    std::uint32_t storedImportant = 0;

    // The pixels of one row just read, at most width of them, as greys.
    void ToGrays(std::uint8_t* row, std::size_t bytes, std::int32_t width) const
    {
        // Without a translation table the row stays as read, which is also the case for 1-bit and
        // 24-bit images, since ReadAsGrays accepts 8 bits alone.
        if (!grayRows) return;
        // Stops at the image width so that the padding bytes at the end of a row are not
        // translated as if they were pixels.
        const std::size_t n = std::min(bytes, static_cast<std::size_t>(std::max(width, 0)));
        for (std::size_t i = 0; i < n; ++i) row[i] = grays[row[i]];
    }

    bool Writable() const { return !inMemory && disk.Writable(); }
    std::int64_t Size() const { return inMemory ? static_cast<std::int64_t>(memory.size()) : disk.Size(); }
    bool ReadAt(void* buffer, std::size_t size, std::int64_t offset)
    {
        if (!inMemory) return disk.ReadAt(buffer, size, offset);
        // The offset is checked first so that the subtraction cannot wrap. With 100 bytes held and
        // offset 90, a request for 20 fails because only 10 are left; nothing is copied then.
        if (offset < 0 || static_cast<std::uint64_t>(offset) > memory.size() || size > memory.size() - offset)
            return false;
        if (size) std::memcpy(buffer, memory.data() + offset, size);
        return true;
    }
    bool WriteAt(const void* buffer, std::size_t size, std::int64_t offset)
    {
        // Bytes in memory refuse writing and resizing, so an image from OpenImageBytes can serve
        // as a source or template but not as a target.
        return !inMemory && disk.WriteAt(buffer, size, offset);
    }
    bool Resize(std::int64_t size) { return !inMemory && disk.Resize(size); }
};

CImageSlotStore::CImageSlotStore(CProgramFolders folders) : m_folders(std::move(folders)) {}

CImageSlotStore::~CImageSlotStore() = default;

std::string CImageSlotStore::TempPath(std::string_view name) const
{
    return m_folders.TempPath(name);
}

const ImageSlot& CImageSlotStore::Slot(std::int16_t index) const
{
    // Slot 1 is m_slots[0]. The index must already be valid, as the assert is absent from builds
    // with NDEBUG; 0, the mark of no slot, must not be passed.
    assert(index >= 1 && index <= kImageSlotCount);
    return m_slots[index - 1];
}

ImageSlot& CImageSlotStore::Slot(std::int16_t index)
{
    assert(index >= 1 && index <= kImageSlotCount);
    return m_slots[index - 1];
}

std::int16_t CImageSlotStore::FindImageSlot(std::int16_t fileNumber) const
{
    // Free slots hold file number 0, so without this test a search for 0 would return the first
    // free slot as if it were an open image.
    if (fileNumber == 0) return 0;
    for (int i = 0; i < kImageSlotCount; ++i)
        if (m_slots[i].FileNumber == fileNumber) return static_cast<std::int16_t>(i + 1);
    return 0;
}

std::int16_t CImageSlotStore::FreeFileNumber() const
{
    // Gives the lowest number no slot holds: with 1 and 3 in use it returns 2. The loop ends
    // because no more than kImageSlotCount numbers can be taken. Numbers are reused after a close,
    // so a file number kept past CloseImage may come to mean another image.
    for (std::int16_t n = 1;; ++n)
        if (FindImageSlot(n) == 0) return n;
}

std::int16_t CImageSlotStore::TakeSlot(std::int16_t& slot, std::int16_t& status)
{
    // Stands as the result of the openers that do not go on to ReadHeaders.
    status = kImageDone;
    for (int i = 0; i < kImageSlotCount; ++i)
        if (m_slots[i].FileNumber == 0) {
            slot = static_cast<std::int16_t>(i + 1);
            // Clears what the previous image left, since CloseImage keeps sizes and palette. The
            // slot is not yet reserved: it counts as busy once the opener sets FileNumber, so an
            // open that fails leaves it free.
            m_slots[i] = ImageSlot();
            return slot;
        }
    // All slots busy: nothing is opened and no slot is touched.
    slot = 0;
    status = kImageNoFreeSlot;
    return 0;
}

void CImageSlotStore::OpenImage(std::int16_t& slot, const std::string& path, std::int16_t readFlag,
                                std::int16_t& status)
{
    if (!TakeSlot(slot, status)) return;
    auto file = std::make_unique<OpenFile>();
    const bool reading = readFlag != kOpenCreate;
    // The file is opened before the slot gets its number, so the failure path has only the
    // caller's slot variable to reset.
    if (!file->disk.Open(path, reading ? CRowFile::kRead : CRowFile::kCreate)) {
        // A missing or unreadable file has no signature; one that cannot be
        // created is a file error. Nothing is created either way.
        slot = 0;
        status = reading ? kImageNotBmp : kImageFileError;
        return;
    }
    ImageSlot& s = m_slots[slot - 1];
    s.FileNumber = FreeFileNumber();
    s.FilePath = path;
    m_files[slot - 1] = std::move(file);
    // Runs last because ReadHeaders works through the slot's entry in m_files. A created file
    // skips it and has no row layout until WriteHeaders has run.
    if (reading) ReadHeaders(slot, status);
}

void CImageSlotStore::OpenImageForSave(std::int16_t& slot, const CAtomicFile& save, std::int16_t& status)
{
    if (!TakeSlot(slot, status)) return;
    auto file = std::make_unique<OpenFile>();
    if (!file->disk.OpenDescriptor(save.Handle())) {
        slot = 0;
        status = kImageFileError;
        return;
    }
    ImageSlot& s = m_slots[slot - 1];
    s.FileNumber = FreeFileNumber();
    // The path recorded is the save's target, although the rows go through the save's own handle.
    s.FilePath = save.TargetPath();
    m_files[slot - 1] = std::move(file);
}

void CImageSlotStore::OpenImageBytes(std::int16_t& slot, std::vector<std::uint8_t> bytes, std::int16_t& status)
{
    if (!TakeSlot(slot, status)) return;
    auto file = std::make_unique<OpenFile>();
    file->inMemory = true;
    file->memory = std::move(bytes);
    ImageSlot& s = m_slots[slot - 1];
    s.FileNumber = FreeFileNumber();
    // An empty path tells DeleteTempImages that closing this slot leaves no file to delete.
    s.FilePath = std::string();
    m_files[slot - 1] = std::move(file);
    ReadHeaders(slot, status);
}

void CImageSlotStore::ReadHeaders(std::int16_t& slot, std::int16_t& status)
{
    // There are two kinds of failure. Without a BMP signature the slot is closed and the caller's
    // variable becomes 0; for later failures the slot stays open with the header fields read so
    // far, and the caller still has to close it. RowStride is filled in only after all checks, and
    // the row calls refuse a stride that is not positive.
    ImageSlot& s = m_slots[slot - 1];
    OpenFile& file = *m_files[slot - 1];
    const std::int64_t size = file.Size();

    std::uint8_t bytes[kBmpHeadersSize] = {};
    // A shorter file is read as far as it goes, so its signature can still be judged; a negative
    // size becomes 0 and fails through readOk.
    const std::size_t have = static_cast<std::size_t>(std::clamp<std::int64_t>(size, 0, kBmpHeadersSize));
    const bool readOk = size >= 0 && file.ReadAt(bytes, have, 0);
    // Makes the signature test ignore letter case, so "bm" and "Bm" are accepted like "BM".
    const auto lower = [](std::uint8_t c) { return static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    if (!readOk || have < 2 || lower(bytes[0]) != 'b' || lower(bytes[1]) != 'm') {
        CloseImage(slot);
        status = kImageNotBmp;
        return;
    }
    status = kImageUnsupported;           // until every check has passed
    if (have < static_cast<std::size_t>(kBmpHeadersSize)) return;

    BmpFileHeader fh;
    BmpInfoHeader ih;
    ParseBmpFileHeader(bytes, fh);
    ParseBmpInfoHeader(bytes + kBmpFileHeaderSize, ih);
    s.FileSize = static_cast<std::int32_t>(fh.fileSize);
    s.DataOffset = static_cast<std::int32_t>(fh.dataOffset);
    s.Width = ih.width;
    s.Height = ih.height;
    s.BitCount = ih.bitCount;
    s.PelsPerMeterX = ih.xPelsPerMeter;
    s.DrawScale = 0.0f;

    // The table follows the info header at its stated size, so longer headers work: a 40-byte
    // header puts it at 54, a 124-byte one at 138. The 64-bit sum keeps a huge stated size from
    // wrapping past the test against the file size.
    const std::int64_t tableStart = kBmpFileHeaderSize + static_cast<std::int64_t>(ih.size);
    if (ih.size < static_cast<std::uint32_t>(kBmpInfoHeaderSize) || tableStart > size) return;   // header cut short
    s.Compression = ih.compression;
    if (ih.compression != 0) return;                       // run-length or bit-field rows
    if (!IsDepth(ih.bitCount)) return;
    if (ih.width < 1 || ih.width > kMaxSide) return;
    if (ih.height < 1 || ih.height > kMaxSide) return;     // top-down files have a negative height
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and a stride of
    // 16.
    const std::int64_t stride = ::RowStride(ih.width, ih.bitCount);
    const std::int64_t dataOffset = fh.dataOffset;
    if (dataOffset < tableStart) return;                   // rows overlapping the headers
    if (dataOffset + stride * ih.height > size) return;     // rows beyond the end of the file

    // The colour table: colours-used entries (all 2^bits when 0 or too
    // many), as far as they lie before the rows.
    std::array<std::uint32_t, 256> palette {};
    if (ih.bitCount != 24) {
        const std::int64_t natural = std::int64_t {1} << ih.bitCount;
        std::int64_t count = (ih.colorsUsed >= 1 && ih.colorsUsed <= natural) ? ih.colorsUsed : natural;
        // With rows starting at 118 and the table at 54 there is room for 64 / 4 = 16 entries, so
        // an 8-bit file that states 0 colours gets 16 and the other 240 stay zero. The earlier
        // test of dataOffset keeps this from going negative.
        count = std::min(count, (dataOffset - tableStart) / 4);
        std::uint8_t table[1024];
        // The table buffer fits because count is at most 256 entries of 4 bytes.
        if (count > 0 && !file.ReadAt(table, static_cast<std::size_t>(count) * 4, tableStart)) {
            status = kImageFileError;
            return;
        }
        for (std::int64_t i = 0; i < count; ++i) palette[i] = nv::GetU32(table + 4 * i);
        file.storedEntries = static_cast<int>(std::max<std::int64_t>(count, 0));
    }
    s.Palette = palette;
    // Kept apart from the slot's palette because ReadAsGrays overwrites that one, while
    // StoredTable must still return the file's own colours.
    file.storedTable = palette;
    file.storedImportant = ih.colorsImportant;
    s.RowStride = static_cast<std::int32_t>(stride);
    s.HalfStride = s.RowStride / 2;
    status = kImageDone;
}

void CImageSlotStore::CloseImage(std::int16_t& slot)
{
    // Closing a slot twice, or slot 0, does nothing, and in that case the caller's variable keeps
    // its value. Callers that need 0 afterwards must set it themselves, as RemoveTempMaterial
    // does.
    if (slot < 1 || slot > kImageSlotCount || m_slots[slot - 1].FileNumber == 0) return;
    m_files[slot - 1].reset();
    m_slots[slot - 1].FileNumber = 0;
    // Replaces the path, so whoever wants to delete the file must copy the path before closing.
    m_slots[slot - 1].FilePath = "0";
    slot = 0;
}

int CImageSlotStore::FileError(std::int16_t slot) const
{
    // An empty slot and an image in memory have no disk error to report and give 0.
    if (slot < 1 || slot > kImageSlotCount || !m_files[slot - 1] || m_files[slot - 1]->inMemory) return 0;
    return m_files[slot - 1]->disk.Error();
}

ImageSlot* CImageSlotStore::SlotOfFile(std::int16_t fileNumber, OpenFile** file)
{
    // The file pointer is written only when the slot is found, so callers must test the returned
    // slot before using it.
    const std::int16_t index = FindImageSlot(fileNumber);
    if (index == 0) return nullptr;
    *file = m_files[index - 1].get();
    return &m_slots[index - 1];
}

std::int16_t CImageSlotStore::ReadRow(std::int16_t fileNumber, std::int64_t row, std::uint8_t* buffer,
                                      std::size_t size, bool asStored)
{
    OpenFile* file = nullptr;
    const ImageSlot* s = SlotOfFile(fileNumber, &file);
    if (!s) return kImageFileError;
    // Rows count from 1 to Height. The stride test also catches an open slot whose headers were
    // refused or not yet written.
    if (row < 1 || row > s->Height || s->RowStride <= 0) return kImageRowOutside;
    // A buffer longer than the row keeps its tail unchanged, and a shorter one receives just the
    // start of the row.
    size = std::min<std::size_t>(size, static_cast<std::size_t>(s->RowStride));
    if (!file->ReadAt(buffer, size, RowOffset(*s, row))) return kImageFileError;
    // The translation happens on the way out of the file, so callers see greys without knowing
    // that the photograph has a colour table; GetStoredImageRow passes asStored to get the indices
    // themselves.
    if (!asStored) file->ToGrays(buffer, size, s->Width);
    return kImageDone;
}

std::int16_t CImageSlotStore::WriteRow(std::int16_t fileNumber, std::int64_t row, const std::uint8_t* buffer,
                                       std::size_t size)
{
    OpenFile* file = nullptr;
    const ImageSlot* s = SlotOfFile(fileNumber, &file);
    if (!s) return kImageFileError;
    if (row < 1 || row > s->Height || s->RowStride <= 0) return kImageRowOutside;
    // Extra bytes are cut off so that they cannot run into the neighbouring row; a shorter buffer
    // leaves the rest of the row as it was.
    size = std::min<std::size_t>(size, static_cast<std::size_t>(s->RowStride));
    if (!file->WriteAt(buffer, size, RowOffset(*s, row))) return kImageFileError;
    return kImageDone;
}

std::int16_t CImageSlotStore::MoveRows(std::int16_t fileNumber, std::int64_t first, std::int64_t count,
                                       std::uint8_t* in, const std::uint8_t* out, std::size_t size)
{
    OpenFile* file = nullptr;
    const ImageSlot* s = SlotOfFile(fileNumber, &file);
    if (!s) return kImageFileError;
    // The block has to lie wholly inside the image: for a height of 100, first 99 with count 2
    // passes and count 3 is refused, with no partial transfer.
    if (count < 1 || first < 1 || first + count - 1 > s->Height || s->RowStride <= 0) return kImageRowOutside;
    const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(s->RowStride);
    // The buffer must hold whole padded rows, so 3 rows of stride 16 need 48 bytes. This test must
    // come before the direction is chosen, because an empty span may have a null pointer and the
    // direction depends on whether the read pointer is null.
    if (size < bytes) return kImageRowOutside;
    const bool moved = in ? file->ReadAt(in, bytes, RowOffset(*s, first)) : file->WriteAt(out, bytes, RowOffset(*s, first));
    if (!moved) return kImageFileError;
    // Translates row by row, not as one block, because each row ends in padding that has to stay
    // untouched.
    if (in)
        for (std::int64_t i = 0; i < count; ++i)
            file->ToGrays(in + i * static_cast<std::int64_t>(s->RowStride), static_cast<std::size_t>(s->RowStride),
                          s->Width);
    return kImageDone;
}

void CImageSlotStore::GetImageRows(std::int16_t fileNumber, std::int32_t first, std::int32_t count,
                                   std::span<std::uint8_t> rows, std::int16_t& status)
{
    status = MoveRows(fileNumber, first, count, rows.data(), nullptr, rows.size());
}

void CImageSlotStore::PutImageRows(std::int16_t fileNumber, std::int32_t first, std::int32_t count,
                                   std::span<const std::uint8_t> rows)
{
    ImageStatus = MoveRows(fileNumber, first, count, nullptr, rows.data(), rows.size());
}

// A count of row bytes to use: n, but never more than the bytes the row
// holds (a caller's count beyond a short row, or a 1-bit row, reads no
// further than the row).
static std::int32_t RowCount(std::int32_t n, std::size_t rowBytes)
{
    // A caller's n counts pixels, which can exceed the bytes: a 1-bit row of 800 pixels holds 100
    // bytes, so n = 800 becomes 100. A negative n becomes 0.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, static_cast<std::int64_t>(rowBytes)));
}

std::uint8_t* CImageSlotStore::Scratch(std::vector<std::uint8_t>& buffer, std::size_t size)
{
    // The buffer grows and does not shrink, which spares an allocation for each row. Its contents
    // are whatever the last call left, and calls sharing a buffer must not run at the same time.
    if (buffer.size() < size) buffer.resize(size);
    return buffer.data();
}

void CImageSlotStore::GetImageRow(std::int16_t fileNumber, std::int32_t row, std::span<std::uint8_t> byteRow,
                                  std::int16_t& status)
{
    status = ReadRow(fileNumber, row, byteRow.data(), byteRow.size());
}

void CImageSlotStore::GetStoredImageRow(std::int16_t fileNumber, std::int32_t row, std::span<std::uint8_t> byteRow,
                                        std::int16_t& status)
{
    status = ReadRow(fileNumber, row, byteRow.data(), byteRow.size(), true);
}

void CImageSlotStore::GetImageRowShort(std::int16_t fileNumber, std::int16_t row, std::span<std::uint8_t> byteRow,
                                       std::int16_t& status)
{
    status = ReadRow(fileNumber, row, byteRow.data(), byteRow.size());
}

void CImageSlotStore::PutImageRow(std::int16_t fileNumber, std::int32_t row, std::span<const std::uint8_t> byteRow)
{
    ImageStatus = WriteRow(fileNumber, row, byteRow.data(), byteRow.size());
}

void CImageSlotStore::PutImageRowShort(std::int16_t fileNumber, std::int16_t row,
                                       std::span<const std::uint8_t> byteRow)
{
    ImageStatus = WriteRow(fileNumber, row, byteRow.data(), byteRow.size());
}

void CImageSlotStore::GetImageRowRGB(std::int16_t fileNumber, std::int32_t row, std::uint8_t* rgbRow,
                                     std::span<std::uint8_t> byteRow, const ColorTable& table, std::int32_t n,
                                     std::int16_t& status)
{
    status = ReadRow(fileNumber, row, byteRow.data(), byteRow.size());
    // The colours come from the caller's table, not from the slot's palette. After a failed read
    // rgbRow is left alone.
    if (status == kImageDone) ExpandPaletteRow(rgbRow, byteRow.data(), table, RowCount(n, byteRow.size()));
}

void CImageSlotStore::PutImageRowRGB(std::int16_t fileNumber, std::int32_t row, const std::int16_t* colourRow,
                                     std::int32_t n, std::int16_t& status)
{
    // Five pixels give 15 bytes for a 16-byte row; the padding byte is not written and keeps the
    // zero that WriteHeaders gave it.
    const std::size_t bytes = 3 * static_cast<std::size_t>(std::max(n, 0));
    std::uint8_t* buffer = Scratch(m_rgbWriteBuffer, bytes);
    IntRgbToBgrRow(colourRow, buffer, n);
    status = WriteRow(fileNumber, row, buffer, bytes);
}

void CImageSlotStore::GetImageRowToned(std::int16_t fileNumber, std::int32_t row, std::span<std::uint8_t> byteRow,
                                       const std::uint8_t toneTable[256], std::int32_t n, bool grayStageOn,
                                       std::int16_t& status)
{
    status = ReadRow(fileNumber, row, byteRow.data(), byteRow.size());
    // The tone table is applied in place, after ReadRow has already turned indices into greys, so
    // it is indexed by grey level. With the stage off the row stays as read.
    if (status == kImageDone && grayStageOn)
        ApplyToneLUTRow(byteRow.data(), byteRow.data(), toneTable, RowCount(n, byteRow.size()));
}

void CImageSlotStore::GetImageRow2D(std::int16_t fileNumber, std::int32_t row, ShortImage& image,
                                    std::int32_t targetRow, std::int32_t n, std::int16_t& status)
{
    const std::int16_t index = FindImageSlot(fileNumber);
    if (index == 0) {
        status = kImageFileError;
        return;
    }
    // The stride is needed to size the buffer before ReadRow runs, which is why the slot is looked
    // up here as well.
    const std::size_t stride = static_cast<std::size_t>(std::max(m_slots[index - 1].RowStride, 0));
    std::uint8_t* buffer = Scratch(m_rgbRowBuffer, stride);
    status = ReadRow(fileNumber, row, buffer, stride);
    if (status != kImageDone) return;
    if (targetRow < 1 || targetRow > image.Height()) {
        status = kImageRowOutside;
        return;
    }
    // The count is held to both the target's width and the row's bytes, so neither side is overrun
    // when the image and the target differ in size.
    CopyRowInto2D(image, targetRow, buffer, 1, RowCount(std::min(n, image.Width()), stride));
}

void CImageSlotStore::GetImageRowSegment(std::int16_t fileNumber, std::int32_t row, std::uint8_t* target,
                                         std::int32_t targetIndex, std::int32_t sourceIndex, std::int32_t n)
{
    const std::int16_t index = FindImageSlot(fileNumber);
    if (index == 0) return;
    const std::int64_t stride = std::max(m_slots[index - 1].RowStride, 0);
    // Both indices start at 1. With a stride of 16, sourceIndex 5 and n 12 end exactly at the
    // row's end and pass, while n 13 is refused. A refusal or failed read leaves the target
    // unchanged and reports no status; room in the target is the caller's duty.
    if (sourceIndex < 1 || n < 0 || sourceIndex - 1 + static_cast<std::int64_t>(n) > stride) return;
    std::uint8_t* buffer = Scratch(m_rowBuffer, static_cast<std::size_t>(stride));
    if (ReadRow(fileNumber, row, buffer, static_cast<std::size_t>(stride)) != kImageDone) return;
    if (n > 0) std::memcpy(target + (targetIndex - 1), buffer + (sourceIndex - 1), static_cast<std::size_t>(n));
}

void CImageSlotStore::GetImageRowSegment2D(std::int16_t fileNumber, std::int32_t row, ByteImage& image,
                                           std::int32_t targetRow, std::int32_t sourceIndex, std::int32_t n)
{
    GetImageRowSegment(fileNumber, row, image.Row(targetRow), 1, sourceIndex, n);
}

// --- headers ----------------------------------------------------------------------

void CImageSlotStore::ReadTemplate(std::int16_t source, BmpFileHeader& file, BmpInfoHeader& info)
{
    // Starts as zeros, so a template slot that is absent yields zero header fields instead of an
    // error.
    std::uint8_t bytes[kBmpHeadersSize] = {};
    if (source >= 1 && source <= kImageSlotCount && m_files[source - 1])
        m_files[source - 1]->ReadAt(bytes, sizeof bytes, 0);   // a short template leaves zeros
    ParseBmpFileHeader(bytes, file);
    ParseBmpInfoHeader(bytes + kBmpFileHeaderSize, info);
}

bool CImageSlotStore::WriteHeaders(std::int16_t target, std::uint16_t reserved1, std::uint16_t reserved2,
                                   std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t pelsX,
                                   std::int32_t pelsY, const std::uint32_t* table, int tableEntries,
                                   std::uint32_t colorsUsed, std::uint32_t colorsImportant)
{
    // The file holds 256 entries at 8 bits, 2 at 1 bit and none at 24; the
    // slot keeps every entry it was given.
    const int written = depth == 8 ? 256 : (depth == 1 ? 2 : 0);
    // The status is set ahead of each group of checks, so that every early return below already
    // carries its reason.
    ImageStatus = kImageUnsupported;
    if (!IsDepth(depth) || width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) return false;
    ImageStatus = kImageFileError;
    if (target < 1 || target > kImageSlotCount || m_slots[target - 1].FileNumber == 0) return false;
    OpenFile& file = *m_files[target - 1];
    if (!file.Writable()) return false;

    // Standard headers whatever the template was (a "bm" signature, a larger
    // header or a short colour table are not copied into a new file).
    BmpFileHeader fh;
    BmpInfoHeader ih;
    MakeBmpHeaders(width, height, depth, written, pelsX, pelsY, fh, ih);
    fh.reserved1 = reserved1;
    fh.reserved2 = reserved2;
    ih.colorsUsed = colorsUsed;
    ih.colorsImportant = colorsImportant;
    const std::int64_t stride = ::RowStride(width, depth);
    const std::int32_t offset = static_cast<std::int32_t>(fh.dataOffset);

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(offset), 0);
    StoreBmpFileHeader(fh, bytes.data());
    StoreBmpInfoHeader(ih, bytes.data() + kBmpFileHeaderSize);
    // Stops at the shorter of the two counts; entries the caller does not supply stay zero in the
    // file. At 24 bits nothing is written here, though the slot still takes the table.
    for (int i = 0; i < std::min(written, tableEntries); ++i)
        nv::PutU32(bytes.data() + kBmpHeadersSize + 4 * i, table[i]);
    // The whole file at once: headers, colour table and zeroed rows.
    if (!file.Resize(0) || !file.WriteAt(bytes.data(), bytes.size(), 0) || !file.Resize(fh.fileSize)) return false;

    // The slot is updated only after the file has been written, so a failed write leaves its
    // former fields in place.
    ImageSlot& s = m_slots[target - 1];
    s.FileSize = static_cast<std::int32_t>(fh.fileSize);
    s.DataOffset = offset;
    s.Width = width;
    s.Height = height;
    s.BitCount = depth;
    s.PelsPerMeterX = pelsX;
    s.RowStride = static_cast<std::int32_t>(stride);
    s.HalfStride = s.RowStride / 2;
    s.DrawScale = 0.0f;
    // The palette is cleared before the copy, so the table passed in must not be this slot's own
    // palette; it may have at most 256 entries.
    s.Palette.fill(0);
    std::copy(table, table + tableEntries, s.Palette.begin());
    ImageStatus = kImageDone;
    return true;
}

bool CImageSlotStore::CopyImageHeader(std::int16_t source, std::int16_t target)
{
    ImageStatus = kImageUnsupported;
    if (source < 1 || source > kImageSlotCount || m_slots[source - 1].FileNumber == 0 ||
        m_slots[source - 1].RowStride <= 0)
        return false;
    BmpFileHeader fh;
    BmpInfoHeader ih;
    // Has to precede WriteHeaders, which empties the target file, in case both slots refer to the
    // same one.
    ReadTemplate(source, fh, ih);
    const ImageSlot& s = m_slots[source - 1];
    // A local copy, because WriteHeaders clears the target's palette before it copies the table.
    const std::array<std::uint32_t, 256> palette = s.Palette;
    // The colour counts are the source's, unless they name more colours
    // than the depth has (the file is written with its whole table), or
    // the table is the grey ramp that replaced the source's own.
    const bool ramp = m_files[source - 1] && m_files[source - 1]->grayTable;
    // Gives 256 at 8 bits, 2 at 1 bit and 0 at 24 bits or for the ramp. A stated count of 300 at 8
    // bits is therefore written as 0, which in a BMP means the full table.
    const std::uint32_t colours = s.BitCount <= 8 && !ramp ? 1u << s.BitCount : 0u;
    const std::uint32_t used = ih.colorsUsed <= colours ? ih.colorsUsed : 0;
    const std::uint32_t important = ih.colorsImportant <= colours ? ih.colorsImportant : 0;
    // The horizontal resolution comes from the slot, the vertical one from the file's header, as
    // the slot keeps just the horizontal value.
    return WriteHeaders(target, fh.reserved1, fh.reserved2, s.Width, s.Height, s.BitCount, s.PelsPerMeterX,
                        ih.yPelsPerMeter, palette.data(), 256, used, important);
}

bool CImageSlotStore::WriteImageHeader(std::int16_t source, std::int16_t target, std::int32_t width,
                                       std::int32_t height, std::int32_t depth,
                                       const std::array<std::uint32_t, 256>& table256,
                                       const std::array<std::uint32_t, 2>& table2, std::int32_t dpi,
                                       std::uint32_t colorsUsed, std::uint32_t colorsImportant)
{
    BmpFileHeader fh;
    BmpInfoHeader ih;
    ReadTemplate(source, fh, ih);
    const std::int32_t pels = PelsPerMeterFromDpi(dpi);
    // At 24 bits the 256-entry table goes into the slot but not into the file.
    const std::uint32_t* table = depth == 1 ? table2.data() : table256.data();
    const int entries = depth == 1 ? 2 : 256;
    // Colour counts only for the table of 8 bits, and never more than it holds.
    if (depth != 8) colorsUsed = colorsImportant = 0;
    if (colorsUsed > 256) colorsUsed = 0;
    // Important colours cannot outnumber the used ones: 16 used with 20 important gives 0
    // important, while 0 used, meaning all 256, lets 200 stand.
    if (colorsImportant > (colorsUsed != 0 ? colorsUsed : 256u)) colorsImportant = 0;
    return WriteHeaders(target, fh.reserved1, fh.reserved2, width, height, depth, pels, pels, table, entries,
                        colorsUsed, colorsImportant);
}

bool CImageSlotStore::CreatePaletteImage(std::int16_t templateSlot, std::int16_t target, std::int32_t width,
                                         std::int32_t height, std::int32_t depth,
                                         const std::array<std::uint32_t, 256>& table, std::int32_t dpiX,
                                         std::int32_t dpiY)
{
    if (depth != 8) {   // the colour table and row layout are those of 8 bits
        ImageStatus = kImageUnsupported;
        return false;
    }
    BmpFileHeader fh;
    BmpInfoHeader ih;
    // Only the two reserved fields are taken from the template; sizes, resolution and colours come
    // from the arguments.
    ReadTemplate(templateSlot, fh, ih);
    return WriteHeaders(target, fh.reserved1, fh.reserved2, width, height, 8, PelsPerMeterFromDpi(dpiX),
                        PelsPerMeterFromDpi(dpiY), table.data(), 256);
}

// --- the input photograph as greys ------------------------------------------------------

bool CImageSlotStore::ReadAsGrays(std::int16_t slot)
{
    if (slot < 1 || slot > kImageSlotCount || !m_files[slot - 1]) return false;
    ImageSlot& s = m_slots[slot - 1];
    OpenFile& file = *m_files[slot - 1];
    if (s.FileNumber == 0 || s.BitCount != 8 || s.RowStride <= 0) return false;
    // A second call must answer from the flags: the palette is already the ramp by then, and
    // examining it again would lose the answer that rows are being translated.
    if (file.grayRows || file.grayTable) return file.grayRows;

    // Nothing to translate: the ramp itself (whatever the entries' fourth
    // bytes hold), or no table at all. A table of fewer entries that are
    // the ramp's first ones is the ramp too: its pixels are their greys;
    // the slot takes the whole ramp, as every grey may stand in the
    // images made from it.
    bool isRamp = true, isEmpty = true;
    for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint32_t colour = s.Palette[i] & 0xFFFFFFu;
        // Only the entries the file really holds are compared, because the zeros that fill up a
        // short table would otherwise spoil the match. The mask drops the fourth byte.
        if (static_cast<int>(i) < file.storedEntries) isRamp = isRamp && colour == (i | (i << 8) | (i << 16));
        isEmpty = isEmpty && colour == 0;
    }
    // Comes before the ramp test, since a table with no entries passes that one too. A table whose
    // entries are all black also ends here, and its pixels stay as they are.
    if (isEmpty) return false;
    // For a file holding just entries 0 to 15 of the ramp, the slot's palette is extended to all
    // 256 greys and the rows are left alone, hence the false result.
    if (isRamp) {
        if (file.storedEntries < 256) {
            file.grayTable = true;
            GrayPalette(s.Palette);
        }
        return false;
    }
    bool identity = true;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t v = s.Palette[i];
        file.grays[i] = static_cast<std::uint8_t>(DibGrayValue(static_cast<int>(v & 0xFF),
                                                               static_cast<int>((v >> 8) & 0xFF),
                                                               static_cast<int>((v >> 16) & 0xFF)));
        // A table can differ from the ramp and still give each index its own value as grey, for
        // instance through a slight tint. Then the table is replaced but the rows need no lookup,
        // and the result is false.
        identity = identity && file.grays[i] == i;
    }
    file.grayRows = !identity;
    file.grayTable = true;
    GrayPalette(s.Palette);
    return file.grayRows;
}

StoredColorTable CImageSlotStore::StoredTable(std::int16_t slot) const
{
    StoredColorTable t;
    if (slot < 1 || slot > kImageSlotCount || !m_files[slot - 1] || m_slots[slot - 1].FileNumber == 0) return t;
    const OpenFile& file = *m_files[slot - 1];
    t.Entries = file.storedTable;
    // A full table is reported as 0, the BMP way of saying all colours; a table of 16 is reported
    // as 16.
    t.ColorsUsed = file.storedEntries < 256 ? static_cast<std::uint32_t>(file.storedEntries) : 0u;
    const std::uint32_t held = t.ColorsUsed != 0 ? t.ColorsUsed : 256u;
    // A count of important colours larger than the table is reported as 0, so the two numbers
    // agree when they are written to a new file.
    t.ColorsImportant = file.storedImportant <= held ? file.storedImportant : 0u;
    return t;
}

// --- colour tables ------------------------------------------------------------------

void CImageSlotStore::GetImagePalette(std::int16_t fileNumber, ColorTable& table) const
{
    const std::int16_t index = FindImageSlot(fileNumber);
    // An unknown file number leaves the caller's table as it was.
    if (index == 0) return;
    const ImageSlot& s = m_slots[index - 1];
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t v = s.Palette[i];
        // Entries are split low byte first, which is blue, green, red in a BMP: 0xFF8000 becomes
        // 0x00, 0x80, 0xFF.
        table.entry[i][0] = static_cast<std::uint8_t>(v);
        table.entry[i][1] = static_cast<std::uint8_t>(v >> 8);
        table.entry[i][2] = static_cast<std::uint8_t>(v >> 16);
    }
}

void CImageSlotStore::GrayPalette(std::array<std::uint32_t, 256>& table)
{
    // Puts the index into all three colour bytes, so entry 128 is 0x808080, and leaves the fourth
    // byte 0.
    for (std::uint32_t i = 0; i < 256; ++i) table[i] = i | (i << 8) | (i << 16);
}

void CImageSlotStore::BlackWhitePalette(std::array<std::uint32_t, 2>& table)
{
    table[0] = 0;
    table[1] = 0xFFFFFF;
}

// --- temporary images ------------------------------------------------------------------

void CImageSlotStore::RemoveTempMaterial(std::int16_t& sampleSlot)
{
    // The file is deleted by its fixed name, so this also removes one left over when the sample
    // slot is already closed.
    CloseImage(sampleSlot);
    ::unlink(TempPath("TMPMAT__.TMP").c_str());
    sampleSlot = 0;
}

void CImageSlotStore::DeleteTempImages(std::array<std::int16_t, 7>& stage, std::int16_t inputSlot)
{
    // Aliases among gray/edge, screen, engraved and simulation count once.
    static const int kPairs[6][2] = {{2, 1}, {3, 1}, {4, 1}, {3, 2}, {4, 2}, {4, 3}};
    // Keeps the earliest of equal entries: {5, 5, 6, 6} in places 1 to 4 becomes {5, -1, 6, -1}.
    // The loop below skips values that are not positive, so each slot is closed once.
    for (const auto& pair : kPairs)
        if (stage[pair[0]] == stage[pair[1]]) stage[pair[0]] = -1;

    const auto closeAndNote = [this](std::int16_t slot, std::string& path) {
        // A slot closed already has no file of its own any more.
        if (slot > kImageSlotCount || m_slots[slot - 1].FileNumber == 0) return false;
        // Copied before CloseImage overwrites it. An image in memory is closed here too, but its
        // empty path makes the result false and nothing is deleted.
        path = m_slots[slot - 1].FilePath;
        CloseImage(slot);
        return !path.empty();
    };
    for (int i = 0; i <= 5; ++i) {
        std::string path;
        // The input slot is passed over before closeAndNote runs, so a stage that merely points at
        // the input photograph neither closes nor deletes it.
        if (stage[i] > 0 && stage[i] != inputSlot && closeAndNote(stage[i], path)) ::unlink(path.c_str());
    }
    // The plaque's own temporary file, under whatever letter case it was made.
    std::string path;
    std::error_code ec;
    // The plaque slot is closed in any case, but its file is deleted only if it is the same file
    // on disk as TMP___06.TMP, so a plaque image opened from elsewhere is kept. With ec passed, a
    // failed comparison counts as different instead of throwing.
    if (stage[6] > 0 && closeAndNote(stage[6], path) && std::filesystem::equivalent(path, TempPath("TMP___06.TMP"), ec))
        ::unlink(path.c_str());
    stage.fill(0);
}

}  // namespace nv2
