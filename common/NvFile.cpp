#include "NvFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kTempMark[] = ".~";
constexpr std::size_t kTempSuffix = 6;        // mkstemp's XXXXXX
constexpr int kMaxLinks = 40;

// The folder part of a path, with its trailing '/' ("" for a bare name).
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path with its symbolic links followed, link by link, to the file a
// write would reach (which need not exist yet). Empty for a link loop or a
// link that cannot be read.
std::string FollowLinks(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::string();
        std::string next(buffer.data(), static_cast<std::size_t>(n));
        current = next[0] == '/' ? next : FolderOf(current) + next;
    }
    return std::string();
}

// A name of the form "<base>.~XXXXXX".
bool IsTemporaryOf(const std::string& name, const std::string& base)
{
    const std::size_t head = base.size() + sizeof kTempMark - 1;
    if (name.size() != head + kTempSuffix || name.compare(0, base.size(), base) != 0 ||
        name.compare(base.size(), sizeof kTempMark - 1, kTempMark) != 0)
        return false;
    for (std::size_t i = head; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

// A temporary of the form "<anything>.~XXXXXX".
bool IsAnyTemporary(const std::string& name)
{
    const std::size_t tail = sizeof kTempMark - 1 + kTempSuffix;
    return name.size() > tail && IsTemporaryOf(name, name.substr(0, name.size() - tail));
}

// Removes a leftover temporary unless a running save holds it locked (or
// it is not a plain file).
bool RemoveIfStale(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool removed = false;
    struct stat named {};
    // Only while the name still leads to the file that was locked.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino)
        removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

template <class Match>
int RemoveTemporaries(const std::string& folder, Match match)
{
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return 0;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d))
        if (match(std::string(e->d_name))) names.push_back(e->d_name);
    ::closedir(d);
    int removed = 0;
    for (const std::string& name : names) removed += RemoveIfStale(folder + name) ? 1 : 0;
    return removed;
}

}  // namespace

CAtomicFile::CAtomicFile(std::string targetPath) : m_target(std::move(targetPath)) {}

CAtomicFile::~CAtomicFile() { Discard(); }

bool CAtomicFile::Fail(int error)
{
    m_failed = true;
    if (m_error == 0) m_error = error;
    errno = error;
    return false;
}

bool CAtomicFile::Open()
{
    Discard();
    m_failed = true;
    m_error = 0;
    // The file a plain write would reach: through the links, and only when
    // it may be written.
    m_real = FollowLinks(m_target);
    if (m_real.empty()) return Fail(ELOOP);
    struct stat st {};
    mode_t mode = 0644;
    if (::stat(m_real.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
        // Read-only: no write bit at all, or none for this user (or a
        // read-only disk).
        if ((st.st_mode & 0222) == 0) return Fail(EACCES);
        if (::access(m_real.c_str(), W_OK) != 0) return Fail(errno == EROFS ? EROFS : EACCES);
        mode = st.st_mode & 07777;
    }
    NvRemoveStaleTemporaries(m_real);

    std::string tmpl;
    int fd = -1;
    for (;;) {
        tmpl = m_real + kTempMark + "XXXXXX";
        fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd < 0) return Fail(errno);
        // Locked while it is written, so a sweep never takes it for a
        // leftover. A sweep of another process that came between its
        // making and the lock holds it only to remove it: once the lock is
        // ours, a temporary that lost its name is given up for another.
        int locked;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        struct stat made {};
        if (locked != 0 || (::fstat(fd, &made) == 0 && made.st_nlink > 0)) break;
        ::close(fd);
    }
    ::fchmod(fd, mode);
    m_fd = fd;
    m_temp = tmpl;
    m_failed = false;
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
            return Fail(errno);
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
        if (m_error == 0) m_error = EBADF;
        m_failed = true;
        return false;
    }
    // On disk before it takes the name: a crash right after the rename
    // leaves the new file whole, never an empty one. Renamed while still
    // locked: a sweep never finds it under its temporary name unlocked.
    int error = 0;
    if (::fsync(m_fd) != 0) error = errno;
    if (error == 0 && std::rename(m_temp.c_str(), m_real.c_str()) != 0) error = errno;
    ::close(m_fd);                        // the bytes are on disk already
    m_fd = -1;
    if (error != 0) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
        return Fail(error);
    }
    m_temp.clear();
    return true;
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

std::string NvWriteFailureText(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case EFBIG: return "the file is larger than the disk or the system allows";
    case EROFS: return "the disk may only be read";
    case EACCES:
    case EPERM: return "the file or its folder may not be written";
    case EISDIR: return "the name is that of a folder";
    case ENOENT:
    case ENOTDIR: return "the folder does not exist";
    case ELOOP: return "the name leads round a loop of links";
    case 0: return "the file could not be written";
    default: return std::strerror(error);
    }
}

bool NvWriteFileAtomic(const std::string& path, const void* data, std::size_t size)
{
    CAtomicFile f(path);
    return f.Open() && f.Write(data, size) && f.Commit();
}

int NvRemoveStaleTemporaries(const std::string& path)
{
    const std::string real = FollowLinks(path);
    if (real.empty()) return 0;
    const std::size_t slash = real.find_last_of('/');
    const std::string base = slash == std::string::npos ? real : real.substr(slash + 1);
    if (base.empty()) return 0;
    return RemoveTemporaries(FolderOf(real), [&base](const std::string& name) { return IsTemporaryOf(name, base); });
}

int NvRemoveStaleTemporariesIn(const std::string& folder)
{
    if (folder.empty()) return 0;
    const std::string withSlash = folder.back() == '/' ? folder : folder + "/";
    return RemoveTemporaries(withSlash, IsAnyTemporary);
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
