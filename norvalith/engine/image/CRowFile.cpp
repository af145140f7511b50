/*
 * Wraps a POSIX descriptor of a regular file for transfers at explicit offsets. Open or
 * OpenDescriptor must succeed first; both drop the previous descriptor and clear the failed mark.
 * After that one failed transfer or resize makes the later ones return false at once, so a caller
 * may run a series and test Failed at the end.
 */
#include "CRowFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CRowFile::~CRowFile() { Close(); }

bool CRowFile::Open(const std::string& path, Mode mode)
{
    Close();
    int flags = O_CLOEXEC;
    switch (mode) {
    case kRead: flags |= O_RDONLY; break;
    case kReadWrite: flags |= O_RDWR; break;
    case kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_nError = errno;
        return false;
    }
    struct stat st {};
    // The type is tested on the opened descriptor, not the path, so the answer holds for the very
    // file that will be used.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {   // no folders, pipes or devices
        m_nError = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_bFailed = false;
    m_nError = 0;
    m_bWritable = mode != kRead;
    return true;
}

bool CRowFile::OpenDescriptor(int fd)
{
    Close();
    if (fd < 0) return false;
    // The duplicate has its own lifetime: Close here leaves the caller's descriptor open.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return false;
    struct stat st {};
    const int access = ::fcntl(copy, F_GETFL);
    if (::fstat(copy, &st) != 0 || !S_ISREG(st.st_mode) || access < 0 || (access & O_ACCMODE) != O_RDWR) {
        ::close(copy);
        return false;
    }
    m_fd = copy;
    m_bFailed = false;
    m_nError = 0;
    m_bWritable = true;
    return true;
}

void CRowFile::Close()
{
    if (m_fd >= 0) ::close(m_fd);
    // Resetting to -1 makes a second Close harmless; the failed mark and error number stay
    // readable until the next open.
    m_fd = -1;
    m_bWritable = false;
}

std::int64_t CRowFile::Size() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool CRowFile::ReadAt(void* buffer, std::size_t size, std::int64_t offset)
{
    if (m_fd < 0 || Failed() || offset < 0) {
        // A refused request counts as a failure only while a file is open.
        m_bFailed = m_fd >= 0;
        return false;
    }
    char* p = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t n = ::pread(m_fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {                     // error or end of file: a short read
            if (n < 0) NoteError(errno);
            m_bFailed = true;
            return false;
        }
        // The system may deliver less than asked: if 1000 of 1024 bytes arrive at offset 54, the
        // next pass asks for 24 at 1054.
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

bool CRowFile::WriteAt(const void* buffer, std::size_t size, std::int64_t offset)
{
    if (m_fd < 0 || Failed() || !m_bWritable || offset < 0) {
        m_bFailed = m_fd >= 0;
        return false;
    }
    const char* p = static_cast<const char*>(buffer);
    while (size > 0) {
        ssize_t n = ::pwrite(m_fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes also ends the loop, which could otherwise repeat without progress.
        if (n <= 0) {
            if (n < 0) NoteError(errno);
            m_bFailed = true;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

bool CRowFile::Resize(std::int64_t size)
{
    if (m_fd < 0 || Failed() || !m_bWritable || size < 0) {
        m_bFailed = m_fd >= 0;
        return false;
    }
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0) {
        NoteError(errno);
        m_bFailed = true;
        return false;
    }
    return true;
}

void CRowFile::NoteError(int error)
{
    int none = 0;
    // The exchange succeeds only while the value is 0, so with several threads failing the first
    // recorded error stays.
    m_nError.compare_exchange_strong(none, error, std::memory_order_relaxed);
}
