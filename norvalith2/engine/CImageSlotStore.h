// The image slot store of the version-2 engine.
//
// Every image the program works on (the input photograph, the screen
// patterns, the material picture, the stage images of a processing pass,
// the saved results) is an uncompressed BMP file on disk, opened into one of
// 15 slots and read or written one pixel row at a time, so photographs
// larger than memory can be engraved. Slots are handed around by index
// (1..15, 0 = none); row procedures address the open file by its file
// number and find the slot themselves.
//
// Files: 1, 8 or 24 bits per pixel, rows stored bottom row first, each row
// padded to a multiple of 4 bytes; row r (1-based, 1 = bottom) lies at
// DataOffset + (r - 1) x RowStride. Images are at most 32,767 pixels wide
// and high.
//
// Reading (read flag -1) opens the file read-only; a missing file is not
// created. Every header field is checked against the file's real size before
// anything is read: a file that does not begin with "BM" (any letter case)
// gives status 1 and frees the slot; a depth other than 1, 8 or 24, a
// compressed or top-down file, a header or colour table that does not fit,
// pixel rows beyond the end of the file or a size over the limits give
// status 2 with the slot left open and RowStride 0 (row transfers then
// refuse), and the caller closes it. The colour table is read at 14 + the
// information header's size, colours-used entries long (all 2^bits when 0).
//
// Creating (read flag 0, or OpenImageForSave) creates or empties the file; a header procedure
// (CopyImageHeader, WriteImageHeader, CreatePaletteImage) runs next and
// writes standard headers (signature "BM", a 40-byte information header, one
// plane, no compression) and sizes the file to the whole image, so a file
// the store made is always complete.
#pragma once

#include "CProgramFolders.h"
#include "Nv2Arrays.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct BmpFileHeader;
struct BmpInfoHeader;
class CAtomicFile;

namespace nv2 {

// ImageStatus values.
enum : std::int16_t {
    kImageDone = 0,
    kImageRowOutside = -1,     // row outside 1..Height (or the slot's rows cannot be used); nothing moved
    kImageNotBmp = 1,          // no "BM" signature (or no file); the slot was freed
    kImageUnsupported = 2,     // depth, compression, orientation, size or layout refused; slot open, RowStride 0
    kImageNoFreeSlot = 3,      // all 15 slots busy; nothing opened, slot index 0
    kImageFileError = 4,       // the file could not be created, read or written, or no slot holds the number
};

// Read flags of OpenImage.
constexpr std::int16_t kOpenExisting = -1;
constexpr std::int16_t kOpenCreate = 0;

constexpr int kImageSlotCount = 15;

// Resolution written into a header: dpi x 39.353602666, halves to even
// (300 -> 11806, 96 -> 3778, 1200 -> 47224).
std::int32_t PelsPerMeterFromDpi(std::int32_t dpi);
// Resolution read from a header: Fix(pels / 39.37 + 0.5), one more when that
// dpi is the one this program wrote the value for and a standard writer
// (dpi / 0.0254) would not have written it (47224 -> 1200, 11811 -> 300).
std::int32_t DpiFromPelsPerMeter(std::int32_t pelsPerMeter);

// One open BMP file.
struct ImageSlot {
    std::int16_t FileNumber = 0;       // 0: the slot is free
    std::string FilePath;              // "0" after the slot was closed
    std::int32_t FileSize = 0;         // file size as the header states it
    std::int32_t DataOffset = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t BitCount = 0;
    std::uint32_t Compression = 0;     // of a file read: 0 none, 1 RLE8, 2 RLE4, ... (refused unless 0)
    std::int32_t PelsPerMeterX = 0;
    std::int32_t RowStride = 0;
    std::int32_t HalfStride = 0;
    float DrawScale = 0.0f;
    // Colour table entries 1..256 (index 0..255) as blue + 256 x green +
    // 65536 x red; a 1-bit image uses the first two.
    std::array<std::uint32_t, 256> Palette {};
};

// The colour table of an 8-bit image as its file holds it (entries past the
// file's own are 0), with the colour counts that say so: colours used is
// the number of entries when fewer than 256, else 0; colours important is
// the file's own when it names no more entries than that, else 0.
struct StoredColorTable {
    std::array<std::uint32_t, 256> Entries {};
    std::uint32_t ColorsUsed = 0;
    std::uint32_t ColorsImportant = 0;
};

class CImageSlotStore {
public:
    // folders: the program folder (MATERIAL, SCREENS) and the data folder
    // holding the program's own TEMP folder.
    explicit CImageSlotStore(CProgramFolders folders);
    ~CImageSlotStore();
    CImageSlotStore(const CImageSlotStore&) = delete;
    CImageSlotStore& operator=(const CImageSlotStore&) = delete;

    const CProgramFolders& Folders() const { return m_folders; }
    // A working file ("TMP___01.TMP") in this run's own folder in TEMP (or
    // in TEMP itself before one is claimed), its name matched without
    // regard to letter case.
    std::string TempPath(std::string_view name) const;

    // Status of the last image operation.
    std::int16_t ImageStatus = kImageDone;
    // The colour tables callers hand to the header procedures.
    std::array<std::uint32_t, 256> AppPalette {};
    std::array<std::uint32_t, 2> BinaryPalette {};

    // --- slots ---------------------------------------------------------------
    // Opens path into the lowest free slot (slot = its index, or 0).
    void OpenImage(std::int16_t& slot, const std::string& path, std::int16_t readFlag, std::int16_t& status);
    // Creating into the temporary file of a replace-on-success save (an
    // opened CAtomicFile): as OpenImage in create mode, with the slot's path
    // the save's target. After CloseImage the caller's Commit gives the
    // finished file its name. status kImageFileError (slot 0) when the save
    // has no open file.
    void OpenImageForSave(std::int16_t& slot, const CAtomicFile& save, std::int16_t& status);
    // Reading from bytes in memory instead of a file (read-only; for checks
    // of untrusted data): the same header checks and row reads.
    void OpenImageBytes(std::int16_t& slot, std::vector<std::uint8_t> bytes, std::int16_t& status);
    // Closes the slot's file; slot becomes 0. Nothing for 0 or a free slot.
    void CloseImage(std::int16_t& slot);
    // The error number of the first transfer of the slot's file that the
    // system refused (a full disk, say; CRowFile::Error), 0 when none or for
    // a free slot.
    int FileError(std::int16_t slot) const;
    // Index of the slot holding the file number, 0 when none.
    std::int16_t FindImageSlot(std::int16_t fileNumber) const;
    // Slot 1..15 (debug builds assert on others).
    const ImageSlot& Slot(std::int16_t index) const;
    ImageSlot& Slot(std::int16_t index);

    // --- rows (row 1 = the bottom row) ---------------------------------------
    // Whole-row transfers move the buffer's length, at most RowStride bytes.
    void GetImageRow(std::int16_t fileNumber, std::int32_t row, std::span<std::uint8_t> byteRow, std::int16_t& status);
    void GetImageRowShort(std::int16_t fileNumber, std::int16_t row, std::span<std::uint8_t> byteRow,
                          std::int16_t& status);
    // The row as its file holds it: the pixels of an image read as greys
    // (ReadAsGrays) are not turned into greys.
    void GetStoredImageRow(std::int16_t fileNumber, std::int32_t row, std::span<std::uint8_t> byteRow,
                           std::int16_t& status);
    // Rows first .. first + count - 1, whole (RowStride bytes each, rows
    // RowStride apart in rows): one transfer, as the rows lie together in
    // the file. The buffer holds count x RowStride bytes; a row outside the
    // image moves nothing (kImageRowOutside).
    void GetImageRows(std::int16_t fileNumber, std::int32_t first, std::int32_t count, std::span<std::uint8_t> rows,
                      std::int16_t& status);
    // Status into ImageStatus.
    void PutImageRows(std::int16_t fileNumber, std::int32_t first, std::int32_t count,
                      std::span<const std::uint8_t> rows);
    // Status into ImageStatus.
    void PutImageRow(std::int16_t fileNumber, std::int32_t row, std::span<const std::uint8_t> byteRow);
    void PutImageRowShort(std::int16_t fileNumber, std::int16_t row, std::span<const std::uint8_t> byteRow);
    // Reads the row into byteRow, then expands its first n palette indexes
    // into blue, green, red bytes (rgbRow, 3 x n) through the table.
    void GetImageRowRGB(std::int16_t fileNumber, std::int32_t row, std::uint8_t* rgbRow,
                        std::span<std::uint8_t> byteRow, const ColorTable& table, std::int32_t n,
                        std::int16_t& status);
    // Writes n pixels of a 16-bit red, green, blue colour row as blue, green,
    // red bytes.
    void PutImageRowRGB(std::int16_t fileNumber, std::int32_t row, const std::int16_t* colourRow, std::int32_t n,
                        std::int16_t& status);
    // Reads the row; with the grey stage on, replaces its first n bytes by
    // their tone-table values.
    void GetImageRowToned(std::int16_t fileNumber, std::int32_t row, std::span<std::uint8_t> byteRow,
                          const std::uint8_t toneTable[256], std::int32_t n, bool grayStageOn, std::int16_t& status);
    // Reads the row and copies its first n bytes into columns 1..n of the
    // target row of a 16-bit image: no more than the row's stride and the
    // image's width; a target row outside the image gives kImageRowOutside.
    // (Like the palette and tone rows above, which use at most the
    // buffer's bytes, a count is never read beyond the row.)
    void GetImageRow2D(std::int16_t fileNumber, std::int32_t row, ShortImage& image, std::int32_t targetRow,
                       std::int32_t n, std::int16_t& status);
    // Reads the row and copies n bytes from its byte sourceIndex to
    // target(targetIndex) / to columns 1..n of the target row. A row outside
    // the image or a segment beyond the row's stride copies nothing.
    void GetImageRowSegment(std::int16_t fileNumber, std::int32_t row, std::uint8_t* target, std::int32_t targetIndex,
                            std::int32_t sourceIndex, std::int32_t n);
    void GetImageRowSegment2D(std::int16_t fileNumber, std::int32_t row, ByteImage& image, std::int32_t targetRow,
                              std::int32_t sourceIndex, std::int32_t n);

    // --- headers (status into ImageStatus; true when written) ----------------
    // The source image's size, depth, resolution and colour table as the
    // headers of a newly created image; its colours-used and
    // colours-important fields are copied as they are (when they fit the
    // depth).
    bool CopyImageHeader(std::int16_t source, std::int16_t target);
    // Headers of a new 1-, 8- or 24-bit image at the given dpi (the input
    // image's), with table256 (8 bits) or table2 (1 bit) as colour table,
    // colours used and important 0 unless given for an 8-bit table (a
    // count past the table written as 0).
    bool WriteImageHeader(std::int16_t source, std::int16_t target, std::int32_t width, std::int32_t height,
                          std::int32_t depth, const std::array<std::uint32_t, 256>& table256,
                          const std::array<std::uint32_t, 2>& table2, std::int32_t dpi,
                          std::uint32_t colorsUsed = 0, std::uint32_t colorsImportant = 0);
    // Headers of a new 8-bit image with the given colour table and the
    // material picture's resolution on each axis.
    bool CreatePaletteImage(std::int16_t templateSlot, std::int16_t target, std::int32_t width, std::int32_t height,
                            std::int32_t depth, const std::array<std::uint32_t, 256>& table, std::int32_t dpiX,
                            std::int32_t dpiY);

    // --- the input photograph as greys ----------------------------------------------
    // From now on the 8-bit image in slot reads as greys: every pixel of a
    // row read from it (the row's padding stays as stored) becomes the grey
    // of its colour-table entry, by the program's grey rule for a colour
    // (DibGrayValue), and its Palette becomes the grey ramp, so drawing it
    // and the images whose headers are copied from it (with colours-used
    // and colours-important 0) hold the ramp too. A table whose greys are
    // the ramp's leaves the rows as stored, and an all-zero table (a file
    // without one) counts as the ramp: its pixel values are the greys. So
    // does a table of fewer than 256 entries that are the ramp's first
    // ones (entry i grey i): its rows read as stored and the slot's
    // Palette becomes the whole ramp.
    // True when the rows are translated; false for a slot that is not an
    // open 8-bit image, and nothing is done twice.
    // What the file itself holds stays there: StoredTable and
    // GetStoredImageRow give it, for a copy of the photograph.
    bool ReadAsGrays(std::int16_t slot);
    // The colour table the image in slot was read with, as its file holds
    // it; empty for a slot that is not open.
    StoredColorTable StoredTable(std::int16_t slot) const;

    // --- colour tables ------------------------------------------------------------
    // table(1, i) = blue, (2, i) = green, (3, i) = red of Palette(i).
    void GetImagePalette(std::int16_t fileNumber, ColorTable& table) const;
    static void GrayPalette(std::array<std::uint32_t, 256>& table);
    static void BlackWhitePalette(std::array<std::uint32_t, 2>& table);

    // --- temporary images -------------------------------------------------------
    // Closes the material picture's slot and deletes TMPMAT__.TMP in TEMP.
    void RemoveTempMaterial(std::int16_t& sampleSlot);
    // stageSlots: input, gray/edge, screen, engraved, simulation, plaque
    // canvas, plaque engraved. Closes each once (aliases among the middle
    // four count once) and deletes its file; the input image (inputSlot) is
    // never closed; the plaque-engraved file is deleted only when it is
    // TMP___06.TMP in TEMP. All seven become 0.
    void DeleteTempImages(std::array<std::int16_t, 7>& stageSlots, std::int16_t inputSlot);

private:
    struct OpenFile;

    ImageSlot* SlotOfFile(std::int16_t fileNumber, OpenFile** file);
    std::int16_t TakeSlot(std::int16_t& slot, std::int16_t& status);
    std::int16_t FreeFileNumber() const;
    void ReadHeaders(std::int16_t& slot, std::int16_t& status);
    // Transfers one whole row (or the part of it the buffer holds).
    // asStored: the pixels as the file holds them, not made greys.
    std::int16_t ReadRow(std::int16_t fileNumber, std::int64_t row, std::uint8_t* buffer, std::size_t size,
                         bool asStored = false);
    // Transfers whole rows first .. first + count - 1 from or to a buffer of
    // at least count x RowStride bytes.
    std::int16_t MoveRows(std::int16_t fileNumber, std::int64_t first, std::int64_t count, std::uint8_t* in,
                          const std::uint8_t* out, std::size_t size);
    std::int16_t WriteRow(std::int16_t fileNumber, std::int64_t row, const std::uint8_t* buffer, std::size_t size);
    bool WriteHeaders(std::int16_t target, std::uint16_t reserved1, std::uint16_t reserved2, std::int32_t width,
                      std::int32_t height, std::int32_t depth, std::int32_t pelsX, std::int32_t pelsY,
                      const std::uint32_t* table, int tableEntries, std::uint32_t colorsUsed = 0,
                      std::uint32_t colorsImportant = 0);
    void ReadTemplate(std::int16_t source, ::BmpFileHeader& file, ::BmpInfoHeader& info);
    std::uint8_t* Scratch(std::vector<std::uint8_t>& buffer, std::size_t size);
    // Byte offset of row r (1 = the first row stored, the bottom of the picture).
    static std::int64_t RowOffset(const ImageSlot& slot, std::int64_t row)
    {
        return slot.DataOffset + (row - 1) * static_cast<std::int64_t>(slot.RowStride);
    }

    CProgramFolders m_folders;
    ImageSlot m_slots[kImageSlotCount];
    std::unique_ptr<OpenFile> m_files[kImageSlotCount];
    // Scratch rows, grown as needed and kept for the next row.
    std::vector<std::uint8_t> m_rowBuffer;        // partial-row reads
    std::vector<std::uint8_t> m_rgbRowBuffer;     // rows read into 2-D images
    std::vector<std::uint8_t> m_rgbWriteBuffer;   // colour rows being written
};

}  // namespace nv2
