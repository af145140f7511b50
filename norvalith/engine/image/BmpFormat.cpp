/*
 * Turns the 54 header bytes of a BMP file into structs and back, works out row, palette and pixel
 * sizes, and decides whether a header may be used. A reader parses both headers and passes them to
 * CheckBmpHeaderFields before it uses any size from them; a writer fills them with MakeBmpHeaders
 * and stores them. Both ways take row lengths from RowStride, so sizes written and sizes checked
 * agree. The functions share no state beyond constants, and the checks report through return
 * values, leaving messages to the caller.
 */
#include "BmpFormat.h"

#include "NvBytes.h"
#include "NvFile.h"
#include "NvRound.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

const char* const kBmpOpenErrorText = "FILE ERROR: File Already Open. Could not open file.";

void ReportBmpFileError(const char* text)
{
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
}

void ReportBmpOpenError(const std::string& path, int error, bool saving)
{
    // With no error number there is no cause to name, so neither the path nor a cause is added.
    if (error == 0) {
        ReportBmpFileError(kBmpOpenErrorText);
        return;
    }
    std::string cause;
    if (saving) {
        cause = NvWriteFailureText(error);
    } else {
        cause = std::strerror(error);
        // The cause follows a colon inside a sentence, so "Permission denied" becomes "permission
        // denied". The cast matters because tolower is undefined for negative char values.
        if (!cause.empty()) cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
    }
    ReportBmpFileError((std::string(kBmpOpenErrorText) + " " + path + ": " + cause + ".").c_str());
}

void ParseBmpFileHeader(const std::uint8_t* p, BmpFileHeader& out)
{
    // Fields are read at fixed offsets instead of copying the struct whole: in the file the 32-bit
    // size follows the 16-bit type directly, at byte 2, where a compiler normally puts padding.
    out.type = nv::GetU16(p);
    out.fileSize = nv::GetU32(p + 2);
    out.reserved1 = nv::GetU16(p + 6);
    out.reserved2 = nv::GetU16(p + 8);
    out.dataOffset = nv::GetU32(p + 10);
}

void StoreBmpFileHeader(const BmpFileHeader& in, std::uint8_t* p)
{
    nv::PutU16(p, in.type);
    nv::PutU32(p + 2, in.fileSize);
    nv::PutU16(p + 6, in.reserved1);
    nv::PutU16(p + 8, in.reserved2);
    nv::PutU32(p + 10, in.dataOffset);
}

void ParseBmpInfoHeader(const std::uint8_t* p, BmpInfoHeader& out)
{
    out.size = nv::GetU32(p);
    out.width = nv::GetI32(p + 4);
    out.height = nv::GetI32(p + 8);
    out.planes = nv::GetU16(p + 12);
    out.bitCount = nv::GetU16(p + 14);
    out.compression = nv::GetU32(p + 16);
    out.imageSize = nv::GetU32(p + 20);
    out.xPelsPerMeter = nv::GetI32(p + 24);
    out.yPelsPerMeter = nv::GetI32(p + 28);
    out.colorsUsed = nv::GetU32(p + 32);
    out.colorsImportant = nv::GetU32(p + 36);
}

void StoreBmpInfoHeader(const BmpInfoHeader& in, std::uint8_t* p)
{
    // These offsets mirror ParseBmpInfoHeader; a change to one side without the other breaks the
    // round trip.
    nv::PutU32(p, in.size);
    nv::PutI32(p + 4, in.width);
    nv::PutI32(p + 8, in.height);
    nv::PutU16(p + 12, in.planes);
    nv::PutU16(p + 14, in.bitCount);
    nv::PutU32(p + 16, in.compression);
    nv::PutU32(p + 20, in.imageSize);
    nv::PutI32(p + 24, in.xPelsPerMeter);
    nv::PutI32(p + 28, in.yPelsPerMeter);
    nv::PutU32(p + 32, in.colorsUsed);
    nv::PutU32(p + 36, in.colorsImportant);
}

std::int64_t RowStride(std::int64_t width, int bitsPerPixel)
{
    // Rounds the row's bits up to whole 32-bit words. Three pixels at 24 bits are 72 bits: (72 +
    // 31) / 32 = 3 words, so 12 bytes, 3 of them padding.
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

void MakeBmpHeaders(int width, int height, int bitsPerPixel, int colorCount, std::int32_t xPelsPerMeter,
                    std::int32_t yPelsPerMeter, BmpFileHeader& file, BmpInfoHeader& info)
{
    // For 100 x 50 at 8 bits with 256 colours: 100 x 50 = 5000 bytes of pixels, an offset of 54 +
    // 1024 = 1078 and a file size of 6078. The sums are made in 64 bits, but the casts below would
    // cut off a larger result without notice.
    const std::int64_t imageSize = RowStride(width, bitsPerPixel) * height;
    const std::int64_t dataOffset = kBmpHeadersSize + 4 * static_cast<std::int64_t>(colorCount);
    file = BmpFileHeader();
    file.type = kBmpSignature;
    file.dataOffset = static_cast<std::uint32_t>(dataOffset);
    file.fileSize = static_cast<std::uint32_t>(dataOffset + imageSize);
    info = BmpInfoHeader();
    info.size = kBmpInfoHeaderSize;
    info.width = width;
    info.height = height;                      // positive: bottom row first
    info.planes = 1;
    info.bitCount = static_cast<std::uint16_t>(bitsPerPixel);
    info.compression = 0;
    info.imageSize = static_cast<std::uint32_t>(imageSize);
    info.xPelsPerMeter = xPelsPerMeter;
    info.yPelsPerMeter = yPelsPerMeter;
}

int PaletteEntryCount(int bitsPerPixel, std::uint32_t compression, std::uint32_t colorsUsed)
{
    int natural = 0;
    switch (bitsPerPixel) {
    case 1: natural = 2; break;
    case 4: natural = 16; break;
    case 8: natural = 256; break;
    case 16:
    case 32: natural = compression == 3 ? 3 : 0; break;
    default: natural = 0; break;
    }
    // A count above the natural one is ignored, not refused: at 8 bits, 16 gives 16 entries but
    // 300 gives 256. At 24 bits the natural count is 0, so the result stays 0 whatever the header
    // says.
    if (colorsUsed != 0 && colorsUsed <= static_cast<std::uint32_t>(natural))
        return static_cast<int>(colorsUsed);
    return natural;
}

namespace {
// The two factors are near reciprocals, so common values survive a round trip: 300 dpi gives
// 11806, and 11806 x 0.025410634 is about 299.998, which rounds back to 300.
const float kPelsPerInchFactor = 39.353603f;     // pixels per metre per dpi
const float kInchPerPelFactor = 0.025410634f;    // dpi per pixel per metre
}  // namespace

int PelsPerMeterFromDpi(int dpi)
{
    return RoundHalfAway(static_cast<double>(dpi) * static_cast<double>(kPelsPerInchFactor));
}

int PelsPerMeterFromDpiSingle(int dpi)
{
    // Narrowing to float before rounding can move a product lying just beside a half onto it, so
    // this result may differ by one from PelsPerMeterFromDpi.
    const float product = static_cast<float>(static_cast<double>(dpi) * static_cast<double>(kPelsPerInchFactor));
    return RoundHalfAway(static_cast<double>(product));
}

int DpiFromPelsPerMeter(std::int32_t pelsPerMeter)
{
    return RoundHalfAway(static_cast<double>(pelsPerMeter) * static_cast<double>(kInchPerPelFactor));
}

std::int64_t BmpPixelBytes(std::int64_t width, std::int64_t height, int bitsPerPixel)
{
    if (width < 1 || height < 1 || bitsPerPixel < 1 || bitsPerPixel > 32 || width > INT32_MAX || height > INT32_MAX)
        return -1;
    // The stride is below 2^34 here; comparing it with the limit divided by
    // the height keeps the product itself below 2^32.
    const std::int64_t stride = RowStride(width, bitsPerPixel);
    // Integer division makes this exact. For 65536 x 65536 at 8 bits the stride is 65536, the
    // limit 4294967295 / 65536 = 65535, and the image is refused.
    if (stride > static_cast<std::int64_t>(UINT32_MAX) / height) return -1;
    return stride * height;
}

BmpRefusal CheckBmpHeaderFields(const BmpFileHeader& file, const BmpInfoHeader& info, std::int64_t fileBytes,
                                std::uint64_t depthMask)
{
    // The order counts: the first failure decides the reason, and later steps rely on earlier
    // ones. A positive width, for instance, keeps the stride from being zero in the division
    // below.
    if (file.type != kBmpSignature || fileBytes < kBmpHeadersSize) return BmpRefusal::kNotBmp;
    if (info.size != static_cast<std::uint32_t>(kBmpInfoHeaderSize)) return BmpRefusal::kHeaderSize;
    if (info.compression != 0) return BmpRefusal::kCompressed;
    // The range test must come before the shift, since shifting a 64-bit value by 64 or more is
    // undefined and bitCount can hold up to 65535.
    if (info.bitCount == 0 || info.bitCount > 32 || !(depthMask & (1ull << info.bitCount))) return BmpRefusal::kDepth;
    if (info.width <= 0) return BmpRefusal::kWidth;
    if (info.height == 0) return BmpRefusal::kHeight;
    if (info.height < 0) return BmpRefusal::kTopDown;
    const std::int64_t tableBytes =
        4 * static_cast<std::int64_t>(PaletteEntryCount(info.bitCount, info.compression, info.colorsUsed));
    // An 8-bit file with colorsUsed 16 may start its pixels at 54 + 64 = 118; with colorsUsed 0 it
    // needs at least 1078.
    if (static_cast<std::int64_t>(file.dataOffset) < kBmpHeadersSize + tableBytes) return BmpRefusal::kTableOverlap;
    // The rows the file holds, compared without multiplying: the stride is
    // at least 4 and below 2^34, the height below 2^31.
    const std::int64_t stride = RowStride(info.width, info.bitCount);
    const std::int64_t available = fileBytes - static_cast<std::int64_t>(file.dataOffset);
    // For 100 x 50 at 24 bits the stride is 300. With the offset at 54, a file of 15054 bytes
    // leaves 15000 / 300 = 50 rows and passes; one byte less leaves 49 and is refused.
    if (available < 0 || info.height > available / stride) return BmpRefusal::kTruncated;
    if (BmpPixelBytes(info.width, info.height, info.bitCount) < 0) return BmpRefusal::kTooLarge;
    return BmpRefusal::kBmpOk;
}

const char* BmpRefusalText(BmpRefusal refusal)
{
    switch (refusal) {
    case BmpRefusal::kBmpOk: return "";
    case BmpRefusal::kNotBmp: return "not a BMP file";
    case BmpRefusal::kHeaderSize: return "unsupported BMP header";
    case BmpRefusal::kCompressed: return "compressed BMP files are not supported";
    case BmpRefusal::kDepth: return "unsupported bits per pixel";
    case BmpRefusal::kWidth: return "bad image width";
    case BmpRefusal::kHeight: return "bad image height";
    case BmpRefusal::kTopDown: return "top-down BMP files are not supported";
    case BmpRefusal::kTooLarge: return "image too large";
    case BmpRefusal::kTableOverlap: return "pixel data overlaps the headers";
    case BmpRefusal::kTruncated: return "file is truncated";
    case BmpRefusal::kCannotOpen: return "file cannot be opened";
    }
    // Reached only by a value outside the enumeration. Without a default label, compilers can warn
    // when a new reason has no text.
    return "not a BMP file";
}

std::string CheckBmpHeaders(const BmpFileHeader& file, const BmpInfoHeader& info,
                            std::int64_t fileBytes, std::uint64_t depthMask)
{
    return BmpRefusalText(CheckBmpHeaderFields(file, info, fileBytes, depthMask));
}
