#include "NvFile.h"

#include "NvPlaces.h"

#include <acl/libacl.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/acl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kTempMark[] = ".~";
constexpr std::size_t kTempSuffix = 6;        // mkstemp's XXXXXX

// The folder part of a path, with its trailing '/' ("" for a bare name).
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Creates "<path>.~XXXXXX" (XXXXXX: letters and digits, at random) for
// reading and writing, with the permission bits given (less the umask, as
// every create). The descriptor, or -1 with errno set.
int CreateTemporary(const std::string& path, mode_t permissions, std::string& name)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[kTempSuffix] = {};
        if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
            // No random bytes yet (early boot): the clock and the attempt.
            const unsigned long long seed = static_cast<unsigned long long>(::time(nullptr)) * 2654435761ull +
                                            static_cast<unsigned long long>(::getpid()) * 40503ull +
                                            static_cast<unsigned long long>(attempt) * 97ull;
            for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(seed >> (8 * i));
        }
        name = path + kTempMark;
        for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, permissions);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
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

// Removes the leftover temporaries of the file at path, taken as it is
// named (no link followed).
int RemoveStaleTemporariesOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) return 0;
    return RemoveTemporaries(FolderOf(path), [&base](const std::string& name) { return IsTemporaryOf(name, base); });
}

}  // namespace

CAtomicFile::CAtomicFile(std::string targetPath, NvSaveTarget target) : m_target(std::move(targetPath)), m_kind(target)
{
}

CAtomicFile::~CAtomicFile() { Discard(); }

bool CAtomicFile::Fail(int error)
{
    m_failed = true;
    if (m_error == 0) m_error = error;
    // The causes of the writer's own are, to the system, a refusal.
    errno = error == kNvWriteReadOnlyFile || error == kNvWriteForeignLink ? EACCES
            : error == kNvWriteTooManyLinks                                 ? ELOOP
                                                                            : error;
    return false;
}

bool CAtomicFile::Open()
{
    Discard();
    m_failed = true;
    m_error = 0;
    m_replacing = false;
    // The file a plain write would reach: through the user's links and
    // root's (never another user's), and only when it may be written. The
    // user's own file is replaced at its name as it stands: a link there
    // is not followed, and whatever is not the user's own regular file is
    // replaced by a new one (a folder there is refused as for any save,
    // and so is a read-only file of the user's).
    struct stat st {};
    if (m_kind == NvSaveTarget::OwnFile || m_kind == NvSaveTarget::KeptFile) {
        m_real = m_target;
        if (::lstat(m_real.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
            if (NvOwnRegularFile(st)) {
                if ((st.st_mode & 0222) == 0) return Fail(kNvWriteReadOnlyFile);
                if (::access(m_real.c_str(), W_OK) != 0) return Fail(errno == EROFS ? EROFS : kNvWriteReadOnlyFile);
                // A kept file of the user's keeps its owner and mode, as
                // the file of a plain write does.
                if (m_kind == NvSaveTarget::KeptFile) {
                    m_replacing = true;
                    m_uid = st.st_uid;
                    m_gid = st.st_gid;
                    m_mode = st.st_mode & 07777;
                }
            }
        }
    } else {
        int error = 0;
        m_real = NvSavePath(m_target, error);
        if (m_real.empty()) return Fail(error);
        if (::stat(m_real.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
            // Read-only: no write bit at all, or none for this user (or a
            // read-only disk).
            if ((st.st_mode & 0222) == 0) return Fail(kNvWriteReadOnlyFile);
            if (::access(m_real.c_str(), W_OK) != 0) return Fail(errno == EROFS ? EROFS : kNvWriteReadOnlyFile);
            m_replacing = true;
            m_uid = st.st_uid;
            m_gid = st.st_gid;
            m_mode = st.st_mode & 07777;
        }
    }
    RemoveStaleTemporariesOf(m_real);

    // A new file is created as a plain create would make it (the umask and
    // the folder decide its mode), a new kept file without the write
    // permission of its group and others (which would keep it from being
    // read again, NvJudgeOwnFile); a replacement stays this user's alone
    // until the commit gives it the old file's owner and mode.
    std::string name;
    int fd = -1;
    const mode_t created = m_replacing || m_kind == NvSaveTarget::OwnFile ? 0600
                           : m_kind == NvSaveTarget::KeptFile                ? 0644
                                                                             : 0666;
    for (;;) {
        fd = CreateTemporary(m_real, created, name);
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
    m_fd = fd;
    m_temp = name;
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
    TakeOverOwnerAndMode();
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

void CAtomicFile::TakeOverOwnerAndMode()
{
    if (m_kind == NvSaveTarget::OwnFile) {
        // The user's alone: no entry of an access list the folder's default
        // gave it stays either.
        if (acl_t acl = acl_get_fd(m_fd)) {
            if (acl_equiv_mode(acl, nullptr) != 0) {
                if (acl_t minimal = acl_from_mode(0600)) {
                    (void)acl_set_fd(m_fd, minimal);
                    acl_free(minimal);
                }
            }
            acl_free(acl);
        }
        ::fchmod(m_fd, 0600);
        return;
    }
    if (!m_replacing) return;
    // Owner and group first (a change of owner clears the set-id bits),
    // then the mode. What this process may not set (another owner, a group
    // it is no member of) stays its own.
    struct stat st {};
    if (::fstat(m_fd, &st) == 0 && (st.st_uid != m_uid || st.st_gid != m_gid)) {
        if (::fchown(m_fd, m_uid, m_gid) != 0 && st.st_gid != m_gid) {
            // The group alone, where the owner may not be given.
            [[maybe_unused]] const int groupSet = ::fchown(m_fd, static_cast<uid_t>(-1), m_gid);
        }
    }
    ::fchmod(m_fd, m_mode);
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
    case EROFS: return "the disk is read-only";
    case kNvWriteReadOnlyFile: return "the file is read-only";
    case EACCES: return "the folder may not be written";
    case EPERM: return "the file or its folder may not be written";
    case EISDIR: return "the name is that of a folder";
    case ENOENT:
    case ENOTDIR: return "the folder does not exist";
    case ELOOP: return "the name leads round a loop of links";
    case kNvWriteTooManyLinks: return "the name leads through more links than the system follows";
    case kNvWriteForeignLink: return "the name leads through a link that belongs to another user";
    case kNvWriteOpenToOthers: return "other users may write the file";
    case kNvWriteLockHeld: return "another process holds its lock";
    case kNvWriteLockUnusable: return "its lock file can neither be used nor replaced";
    case ENAMETOOLONG: return "the name is too long";
    case 0: return "the file could not be written";
    default: {
        std::string text = std::strerror(error);
        if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        return text;
    }
    }
}

std::string NvWriteFailureSentence(int error)
{
    std::string text = NvWriteFailureText(error);
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
}

bool NvWriteFileAtomic(const std::string& path, const void* data, std::size_t size)
{
    int error = 0;
    return NvWriteFileAtomic(path, data, size, error);
}

bool NvWriteFileAtomic(const std::string& path, const void* data, std::size_t size, int& error, NvSaveTarget target)
{
    CAtomicFile f(path, target);
    const bool saved = f.Open() && f.Write(data, size) && f.Commit();
    error = saved ? 0 : f.Error();
    return saved;
}

int NvRemoveStaleTemporaries(const std::string& path)
{
    int error = 0;
    const std::string real = NvSavePath(path, error);
    if (real.empty()) return 0;
    return RemoveStaleTemporariesOf(real);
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

namespace {

std::string ReadFailureSentence(int error)
{
    switch (error) {
    case ENOENT: return "The file does not exist.";
    case ENOTDIR: return "The folder of the file does not exist.";
    case EACCES:
    case EPERM: return "The file may not be read.";
    case ELOOP: return "The name leads round a loop of links.";
    case ENAMETOOLONG: return "The name is too long.";
    case EISDIR: return "The name is that of a folder, not a file.";
    default: return std::string(std::strerror(error)) + ".";
    }
}

}  // namespace

std::string NvOpenFailureCause(const std::string& path)
{
    if (path.empty()) return ReadFailureSentence(ENOENT);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return ReadFailureSentence(errno);
    if (S_ISDIR(st.st_mode)) return ReadFailureSentence(EISDIR);
    if (!S_ISREG(st.st_mode)) return "The name is not that of a file.";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReadFailureSentence(errno);
    ::close(fd);
    return std::string();
}

bool NvNamesInFolder(int dirFd, std::vector<std::string>& names)
{
    // A copy of the descriptor, which the listing takes and closes.
    const int listFd = ::dup(dirFd);
    if (listFd < 0) return false;
    DIR* d = ::fdopendir(listFd);
    if (!d) {
        ::close(listFd);
        return false;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    return true;
}

bool NvFlock(int fd, int how)
{
    for (;;) {
        if (::flock(fd, how) == 0) return true;
        if (errno != EINTR) return false;
    }
}
