/*
 * Converts the 54 header bytes of a BMP between their stored form and two structs, computes the
 * padded row length, and wraps a POSIX file descriptor for reads and writes at explicit offsets.
 * The header functions touch only the caller's memory, so the caller moves those bytes through the
 * file object itself. A successful open sets the descriptor and the writable flag, which the other
 * file methods test first, so calls on a closed file fail instead of reaching the system.
 */
#include "Nv2BmpLayout.h"

#include "NvBytes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nv2 {

// Fields are picked out by byte offset because the compiler pads the struct after the 16-bit type,
// so its memory layout differs from the stored one. No value is checked, and p must point at 54
// readable bytes.
void ParseBmpHeaders(const std::uint8_t* p, BmpFileHeader& f, BmpInfoHeader& i)
{
    f.type = nv::GetU16(p);
    f.fileSize = nv::GetU32(p + 2);
    f.reserved1 = nv::GetU16(p + 6);
    f.reserved2 = nv::GetU16(p + 8);
    f.dataOffset = nv::GetU32(p + 10);
    p += kBmpFileHeaderSize;
    i.size = nv::GetU32(p);
    i.width = nv::GetI32(p + 4);
    i.height = nv::GetI32(p + 8);
    i.planes = nv::GetU16(p + 12);
    i.bitCount = nv::GetU16(p + 14);
    i.compression = nv::GetU32(p + 16);
    i.imageSize = nv::GetU32(p + 20);
    i.xPelsPerMeter = nv::GetI32(p + 24);
    i.yPelsPerMeter = nv::GetI32(p + 28);
    i.colorsUsed = nv::GetU32(p + 32);
    i.colorsImportant = nv::GetU32(p + 36);
}

void StoreBmpHeaders(const BmpFileHeader& f, const BmpInfoHeader& i, std::uint8_t* p)
{
    nv::PutU16(p, f.type);
    nv::PutU32(p + 2, f.fileSize);
    nv::PutU16(p + 6, f.reserved1);
    nv::PutU16(p + 8, f.reserved2);
    nv::PutU32(p + 10, f.dataOffset);
    p += kBmpFileHeaderSize;
    nv::PutU32(p, i.size);
    nv::PutI32(p + 4, i.width);
    nv::PutI32(p + 8, i.height);
    nv::PutU16(p + 12, i.planes);
    nv::PutU16(p + 14, i.bitCount);
    nv::PutU32(p + 16, i.compression);
    nv::PutU32(p + 20, i.imageSize);
    nv::PutI32(p + 24, i.xPelsPerMeter);
    nv::PutI32(p + 28, i.yPelsPerMeter);
    nv::PutU32(p + 32, i.colorsUsed);
    nv::PutU32(p + 36, i.colorsImportant);
}

// Five pixels at 24 bits are 120 bits: (120 + 31) / 32 = 4 words, so 16 bytes for 15 of data. The
// 64-bit width keeps the product from overflowing for any 32-bit width.
std::int64_t BmpRowStride(std::int64_t width, int bitsPerPixel) { return ((width * bitsPerPixel + 31) / 32) * 4; }

CSlotFile::~CSlotFile() { Close(); }

bool CSlotFile::Open(const std::string& path, Mode mode)
{
    // Releases a file still held, so reopening leaks no descriptor and a failed open leaves the
    // object closed.
    Close();
    const int flags = O_CLOEXEC | (mode == kRead ? O_RDONLY : (O_RDWR | O_CREAT | O_TRUNC));
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {   // no folders, pipes or devices
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_bWritable = mode != kRead;
    return true;
}

void CSlotFile::Close()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_bWritable = false;
}

std::int64_t CSlotFile::Size() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool CSlotFile::ReadAt(void* buffer, std::size_t size, std::int64_t offset)
{
    if (m_fd < 0 || offset < 0) return false;
    char* p = static_cast<char*>(buffer);
    // pread may deliver fewer bytes than asked, so the loop continues behind what arrived. After a
    // failure the buffer may be partly filled.
    while (size > 0) {
        const ssize_t n = ::pread(m_fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;   // error or end of file
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

bool CSlotFile::WriteAt(const void* buffer, std::size_t size, std::int64_t offset)
{
    if (m_fd < 0 || !m_bWritable || offset < 0) return false;
    const char* p = static_cast<const char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pwrite(m_fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes written also counts as failure, else the loop might never end.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

bool CSlotFile::Resize(std::int64_t size)
{
    // Growing the file fills the added part with zero bytes.
    return m_fd >= 0 && m_bWritable && size >= 0 && ::ftruncate(m_fd, static_cast<off_t>(size)) == 0;
}

}  // namespace nv2
