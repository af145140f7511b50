// An uncompressed BMP image whose pixel rows stay in its file: the engine
// reads and writes one stored row at a time, so images far larger than memory
// can go through the Final Process, the large-image commands and the
// engraving-time scan. The headers and palette are held in memory, with the
// file's path and, where a caller asks for one, a memory block holding every
// pixel row (used where a whole one-bit result is inverted, expanded or
// rewritten).
//
// Depths: 1 bit for engraved images (most significant bit = leftmost pixel,
// palette entry 0 black, 1 white), 8 bits for grayscale stages (grey ramp),
// 24 bits for the burn simulation; 32-bit files are read and written too.
// Rows are stored bottom-up, RowStride(width, bpp) bytes each; stored row r
// lies at DataOffset() + r x stride.
//
// Calling order for a streaming operation: Open() each image, ReadRow /
// WriteRow as needed, Close(). Output images are made beforehand with the
// CreateLike constructor or CreateFileLike. Every file operation returns
// false on failure (also on a file that was never opened, or whose earlier
// read or write failed); file errors are written to the standard error
// stream only.
#pragma once

#include "BmpFormat.h"
#include "CRowFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// All pixel rows of an image in memory, in file order.
struct BmpPixelBlock {
    std::vector<std::uint8_t> data;
    std::int64_t fileOffset = 0;      // where the rows lie in the file
};

class CBmpFileImage {
public:
    // An image named by its path; no header yet, no file touched.
    explicit CBmpFileImage(std::string path);
    // Reads the file's headers (ReadHeader); ok is the result.
    CBmpFileImage(std::string path, bool& ok);
    // CreateLike: an image of the source's size and resolution at the given
    // depth, whose file is created at once (headers, palette and zeroed
    // rows). ok, when given, is the result.
    CBmpFileImage(std::string path, const CBmpFileImage& source, int bitsPerPixel, bool* ok = nullptr);
    ~CBmpFileImage();
    CBmpFileImage(const CBmpFileImage&) = delete;
    CBmpFileImage& operator=(const CBmpFileImage&) = delete;

    // --- headers and layout --------------------------------------------
    // Fills the headers for width x height at 1, 8, 24 or 32 bits per pixel
    // and the given resolution, with the default palette (1 bit: black and
    // white; 8 bits: the grey ramp). Refused, nothing changed, for sizes
    // below 1, other depths or pixel data beyond 32 bits.
    bool InitHeader(int width, int height, int bitsPerPixel, int dpi);
    // InitHeader, then a new zeroed memory block of the image size. Every
    // memory block (here, LoadToMemory, ExpandOneBit) is bounded by
    // kBmpWholeImageLimit: a larger image is refused before anything is
    // allocated, with "FILE ERROR: The image is too large to load into
    // memory." on the standard error stream.
    bool InitHeaderWithBlock(int width, int height, int bitsPerPixel, int dpi);
    bool InitGray8(int width, int height, int dpi);
    // InitHeaderWithBlock with the other's size, depth and dpi, then its palette.
    bool InitFrom(const CBmpFileImage& other);
    // InitFrom, then the other's headers, palette and memory block bytes.
    bool CopyFrom(const CBmpFileImage& other);

    static std::int64_t GetRowStride(std::int64_t width, int bitsPerPixel) { return RowStride(width, bitsPerPixel); }
    std::int64_t GetRowStride() const { return m_nStride; }
    std::int64_t GetImageSize() const { return m_nStride * m_info.height; }
    int GetDpi() const { return DpiFromPelsPerMeter(m_info.xPelsPerMeter); }

    int Width() const { return m_info.width; }
    int Height() const { return m_info.height; }
    int BitsPerPixel() const { return m_info.bitCount; }
    std::int64_t DataOffset() const { return m_file.dataOffset; }
    const BmpFileHeader& FileHeader() const { return m_file; }
    const BmpInfoHeader& InfoHeader() const { return m_info; }
    // The 1024-byte palette (256 entries of blue, green, red, 0).
    std::uint8_t* Palette() { return m_abPalette; }
    const std::uint8_t* Palette() const { return m_abPalette; }
    const std::string& Path() const { return m_strPath; }
    // The first 54 + palette bytes of the file as they are written.
    std::vector<std::uint8_t> HeaderBytes() const;

    // --- the file ----------------------------------------------------------
    // Opens the existing file for reading and writing (read only when it
    // cannot be written: writes then fail). The headers in the file must be
    // those in memory (size, depth, data offset) and the file must hold
    // every row; otherwise nothing is opened. After changing the headers in
    // memory, Create the file anew before opening it.
    bool Open();
    // Opens the existing file for reading only, with the same checks.
    bool OpenToRead();
    void Close();
    bool IsOpen() const { return m_fileStream.IsOpen(); }
    bool Failed() const { return m_fileStream.Failed(); }
    // Creates (or truncates) the file: headers, palette and zeroed rows, so a
    // created file is always a whole BMP. Closed afterwards.
    bool Create();
    // Reads and checks the file's headers and palette into memory; nothing
    // changes when the file is refused.
    bool ReadHeader();
    // Writes the headers and palette to the open file.
    bool WriteHeader();
    // Stored row r (0 = bottom) from or to the open file: GetRowStride() bytes.
    bool ReadRow(void* buffer, int row);
    bool WriteRow(const void* buffer, int row);
    // Stored rows first .. first + count - 1 in one transfer (they lie
    // together in the file): count x GetRowStride() bytes. Rows of an open
    // image may be read and written from several threads at once, each
    // thread its own rows.
    bool ReadRows(void* buffer, int first, int count);
    bool WriteRows(const void* buffer, int first, int count);
    // Headers for the source's size and dpi at the given depth, then Create.
    bool CreateFileLike(const CBmpFileImage* source, int bitsPerPixel);
    // The source's own headers and palette (depth, resolution, where the
    // pixels start), then Create: a file whose pixels mean what the
    // source's mean.
    bool CreateWithHeadersOf(const CBmpFileImage& source);

    // --- whole image in memory ---------------------------------------------
    // Reads the headers at base and every row into a memory block of the
    // right size; nothing changes on failure.
    bool LoadToMemory(const std::string& path, std::int64_t base);
    // Writes headers, palette and memory block to path (headers at base);
    // an existing file is replaced only when everything was written.
    bool SaveFromMemory(const std::string& path, std::int64_t base);
    bool SaveFromMemory() { return SaveFromMemory(m_strPath, 0); }
    // A one-bit image with a memory block becomes an 8-bit grey image of the
    // same size and dpi: 255 for a set bit, 0 for a clear one.
    bool ExpandOneBit();
    // Takes a copy of other (loading its file into its memory block when it
    // has none) and expands it to 8 bits when it has one bit.
    bool LoadAndExpand(CBmpFileImage& other);
    // 8 bits only: clears the histogram (histogramBytes, at least 256
    // entries) and counts the first Width() bytes of every row, from the file
    // or from the memory block. A failed read fails the count.
    bool CountLevels(std::int32_t* histogram, std::size_t histogramBytes, bool fromFile);

    bool HasBlock() const { return m_pBlock != nullptr; }
    std::uint8_t* BlockData() { return m_pBlock ? m_pBlock->data.data() : nullptr; }
    std::size_t BlockSize() const { return m_pBlock ? m_pBlock->data.size() : 0; }
    std::uint8_t* BlockRow(int row)
    {
        return m_pBlock->data.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(m_nStride);
    }
    const BmpPixelBlock* Block() const { return m_pBlock.get(); }
    void FreeBlock();

private:
    bool OpenChecked(CRowFile& file, CRowFile::Mode mode) const;
    bool HeaderValid() const { return m_info.width > 0 && m_info.height > 0 && m_nStride > 0; }

    BmpFileHeader m_file;
    BmpInfoHeader m_info;
    std::uint8_t m_abPalette[kBmpColorTableSize] = {};
    std::unique_ptr<BmpPixelBlock> m_pBlock;
    std::int64_t m_nStride = 0;
    std::string m_strPath;
    CRowFile m_fileStream;
};
