// The BMP rules the version-2 engine shares with the main program: the
// 14-byte file header and the 40-byte information header field by field,
// the row stride (rows padded to 4 bytes) and the bottom-up row addressing,
// and a file opened for positioned row reads and writes.
//
// What the two programs do differently (the resolution policy, which
// fields a written header copies from its template, the pad bits of a
// one-bit row) stays with each program's own code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nv2 {

constexpr int kBmpFileHeaderSize = 14;
constexpr int kBmpInfoHeaderSize = 40;
constexpr int kBmpHeadersSize = kBmpFileHeaderSize + kBmpInfoHeaderSize;   // 54

struct BmpFileHeader {
    std::uint16_t type = 0;           // the two signature bytes, first in the low byte
    std::uint32_t fileSize = 0;
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    std::uint32_t dataOffset = 0;
};

struct BmpInfoHeader {
    std::uint32_t size = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t colorsImportant = 0;
};

// 54 bytes: file header, then information header.
void ParseBmpHeaders(const std::uint8_t* bytes, BmpFileHeader& file, BmpInfoHeader& info);
void StoreBmpHeaders(const BmpFileHeader& file, const BmpInfoHeader& info, std::uint8_t* bytes);

// Bytes per stored row: ((width x bits + 31) / 32) x 4. For 8 bits that is
// 4 x Fix((W + 3) / 4), for 24 bits 4 x Fix((3W + 3) / 4), for 1 bit
// 4 x Fix((Fix((W + 7) / 8) + 3) / 4).
std::int64_t BmpRowStride(std::int64_t width, int bitsPerPixel);

// Byte offset of row r (1 = the first row stored, the bottom of the picture).
inline std::int64_t BmpRowOffset(std::int64_t dataOffset, std::int64_t row, std::int64_t stride)
{
    return dataOffset + (row - 1) * stride;
}

// A regular file opened for positioned reads and writes (no shared file
// position, no buffering). A failed or short transfer returns false.
class CSlotFile {
public:
    enum Mode { kRead, kCreate };   // kRead: existing file, read only; kCreate: new or emptied, read and write

    CSlotFile() = default;
    ~CSlotFile();
    CSlotFile(const CSlotFile&) = delete;
    CSlotFile& operator=(const CSlotFile&) = delete;

    bool Open(const std::string& path, Mode mode);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    bool Writable() const { return m_bWritable; }
    std::int64_t Size() const;    // -1 when it cannot be examined
    bool ReadAt(void* buffer, std::size_t size, std::int64_t offset);
    bool WriteAt(const void* buffer, std::size_t size, std::int64_t offset);
    bool Resize(std::int64_t size);

private:
    int m_fd = -1;
    bool m_bWritable = false;
};

}  // namespace nv2
