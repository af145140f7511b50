#include "NvFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CAtomicFile::CAtomicFile(std::string targetPath) : m_target(std::move(targetPath)) {}

CAtomicFile::~CAtomicFile() { Discard(); }

bool CAtomicFile::Open()
{
    Discard();
    m_failed = false;
    std::string tmpl = m_target + ".~XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) {
        m_failed = true;
        return false;
    }
    // Keep the permissions of the file being replaced; new files get the
    // usual rw-r--r--.
    struct stat st {};
    mode_t mode = 0644;
    if (stat(m_target.c_str(), &st) == 0) mode = st.st_mode & 07777;
    fchmod(fd, mode);
    m_fd = fd;
    m_temp = tmpl;
    return true;
}

bool CAtomicFile::Write(const void* data, std::size_t size)
{
    if (m_fd < 0 || m_failed) {
        m_failed = true;
        return false;
    }
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(m_fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            m_failed = true;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CAtomicFile::Commit()
{
    if (m_fd < 0 || m_failed) {
        Discard();
        return false;
    }
    bool ok = ::fsync(m_fd) == 0;
    ok = (::close(m_fd) == 0) && ok;
    m_fd = -1;
    if (ok) ok = std::rename(m_temp.c_str(), m_target.c_str()) == 0;
    if (!ok) {
        ::unlink(m_temp.c_str());
        m_failed = true;
    }
    m_temp.clear();
    return ok;
}

void CAtomicFile::Discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

bool NvWriteFileAtomic(const std::string& path, const void* data, std::size_t size)
{
    CAtomicFile f(path);
    return f.Open() && f.Write(data, size) && f.Commit();
}

bool NvReadFile(const std::string& path, std::vector<std::uint8_t>& out, std::uint64_t maxBytes)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<std::uint8_t> buf;
    std::uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
        if (n > 0) {
            if (buf.size() + n > maxBytes) {
                ok = false;
                break;
            }
            buf.insert(buf.end(), chunk, chunk + n);
        }
        if (n < sizeof chunk) {
            ok = ok && !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    if (ok) out.swap(buf);
    return ok;
}

bool NvFileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::int64_t NvFileSize(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}
