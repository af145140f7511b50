// The uncompressed Windows BMP layout shared by the in-memory image, the
// row-streamed file image and the pattern and material pictures: the 14-byte
// file header, the 40-byte information header, the colour table, row strides,
// resolution conversions and the checks every reader makes before it trusts
// a size from a file.
//
// Pixel rows follow the device-independent bitmap layout: stored bottom-up
// (the first stored row is the bottom of the picture), each padded to a
// multiple of 4 bytes, bytes blue, green, red (and a fourth byte at 32 bits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::uint16_t kBmpSignature = 0x4D42;      // "BM"
constexpr int kBmpFileHeaderSize = 14;
constexpr int kBmpInfoHeaderSize = 40;
constexpr int kBmpHeadersSize = kBmpFileHeaderSize + kBmpInfoHeaderSize;   // 54
constexpr int kBmpColorTableSize = 1024;                                    // 256 entries of 4 bytes

// The pixel depths the program reads and writes.
inline bool BmpDepthSupported(int bpp) { return bpp == 1 || bpp == 8 || bpp == 24 || bpp == 32; }

// The BMP file header, field by field (read and written little-endian).
struct BmpFileHeader {
    std::uint16_t type = 0;           // kBmpSignature
    std::uint32_t fileSize = 0;
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    std::uint32_t dataOffset = 0;     // offset of the pixel data from the start of the file
};

// The 40-byte bitmap information header.
struct BmpInfoHeader {
    std::uint32_t size = 0;           // 40
    std::int32_t width = 0;
    std::int32_t height = 0;          // positive: rows stored bottom row first
    std::uint16_t planes = 0;         // 1
    std::uint16_t bitCount = 0;       // bits per pixel
    std::uint32_t compression = 0;    // 0 = none, 3 = bit fields
    std::uint32_t imageSize = 0;      // bytes of pixel data, 0 = compute
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t colorsImportant = 0;
};

void ParseBmpFileHeader(const std::uint8_t* bytes, BmpFileHeader& out);    // 14 bytes
void StoreBmpFileHeader(const BmpFileHeader& in, std::uint8_t* bytes);     // 14 bytes
void ParseBmpInfoHeader(const std::uint8_t* bytes, BmpInfoHeader& out);    // 40 bytes
void StoreBmpInfoHeader(const BmpInfoHeader& in, std::uint8_t* bytes);     // 40 bytes

// Bytes per stored row: ((width x bpp + 31) / 32) x 4, computed in 64 bits.
// Every image class and BMP writer of the system takes its stride from here.
std::int64_t RowStride(std::int64_t width, int bitsPerPixel);

// The headers of an uncompressed, bottom-up BMP file of width x height at
// the depth, with colorCount colour-table entries of 4 bytes before the
// pixels: the signature, the whole file's size, the pixel data's offset,
// one plane, no compression, RowStride x height bytes of pixels, the
// resolution in pixels per metre and colour counts of 0. Every BMP file
// the system writes starts with these (StoreBmpFileHeader,
// StoreBmpInfoHeader). The caller checks that the size fits in 32 bits.
void MakeBmpHeaders(int width, int height, int bitsPerPixel, int colorCount, std::int32_t xPelsPerMeter,
                    std::int32_t yPelsPerMeter, BmpFileHeader& file, BmpInfoHeader& info);

// Colour-table entries a header implies: 2 for 1 bit, 16 for 4, 256 for 8,
// 3 for 16 or 32 bits with bit fields, otherwise 0; a non-zero colorsUsed
// not above that natural count replaces it.
int PaletteEntryCount(int bitsPerPixel, std::uint32_t compression, std::uint32_t colorsUsed);

// Resolution conversions with the system's single-precision factors, rounded
// half away from zero: 300 dpi <-> 11806 pixels per metre, 254 <-> 9996.
int PelsPerMeterFromDpi(int dpi);              // rounded from the exact double product
int PelsPerMeterFromDpiSingle(int dpi);        // rounded from the product kept in single precision
int DpiFromPelsPerMeter(std::int32_t pelsPerMeter);

// Depths a reader accepts, as a bit mask of (1 << bits per pixel) values.
constexpr std::uint64_t kBmpDepth1 = 1ull << 1;
constexpr std::uint64_t kBmpDepth8 = 1ull << 8;
constexpr std::uint64_t kBmpDepth24 = 1ull << 24;
constexpr std::uint64_t kBmpDepth32 = 1ull << 32;
constexpr std::uint64_t kBmpDepthsSupported = kBmpDepth1 | kBmpDepth8 | kBmpDepth24 | kBmpDepth32;

// Bytes of pixel data of a width x height image at the depth: stride x
// height, or -1 when a size is below 1, the depth is outside 1..32 or the
// data would not fit in the 32 bits a BMP header has for it. Computed
// without overflow for every width and height a header can hold.
std::int64_t BmpPixelBytes(std::int64_t width, std::int64_t height, int bitsPerPixel);

// Why a reader refuses a BMP file (kBmpOk: it does not).
enum class BmpRefusal {
    kBmpOk,
    kNotBmp,            // no "BM" signature, or fewer bytes than the headers
    kHeaderSize,        // an information header other than the 40-byte one
    kCompressed,        // run-length coded, bit fields or an embedded JPEG/PNG
    kDepth,             // bits per pixel the reader does not take
    kWidth,             // width of 0 or less
    kHeight,            // height of 0
    kTopDown,           // negative height: rows stored top row first
    kTooLarge,          // pixel data beyond 32 bits
    kTableOverlap,      // the pixel data starts inside the headers or the colour table
    kTruncated,         // the file ends before its last pixel row
    kCannotOpen,        // the file cannot be opened or read
};

// Checks the headers of a file before anything is allocated or read from it:
// the "BM" signature, an information header of 40 bytes, no compression, a
// depth in depthMask, a positive width and height (top-down files are
// refused), the colour table lying before the pixel data, and the pixel data
// (stride x height) fitting both in 32 bits and in the fileBytes available
// from the start of the headers.
BmpRefusal CheckBmpHeaderFields(const BmpFileHeader& file, const BmpInfoHeader& info, std::int64_t fileBytes,
                                std::uint64_t depthMask);
// The same check as a text: empty when the file is acceptable, else the
// reason in a few words.
std::string CheckBmpHeaders(const BmpFileHeader& file, const BmpInfoHeader& info,
                            std::int64_t fileBytes, std::uint64_t depthMask);
const char* BmpRefusalText(BmpRefusal refusal);

// The largest whole image the engine holds in one memory block (2 GiB): a
// bigger one is refused before anything is allocated. Files that large go
// through the row-streaming paths instead.
constexpr std::int64_t kBmpWholeImageLimit = std::int64_t{2048} << 20;

// The message the image classes write to the standard error stream when a
// file cannot be opened.
extern const char* const kBmpOpenErrorText;
void ReportBmpFileError(const char* text);
// That message with the file and why it could not be opened:
// "FILE ERROR: File Already Open. Could not open file. <path>: <cause>."
// (the message alone when error is 0). The cause is the system's words for
// the error number, or for a save through CAtomicFile (saving) the words of
// the program's save messages for its error (NvWriteFailureText).
void ReportBmpOpenError(const std::string& path, int error, bool saving = false);
