#include "CCopyFolder.h"

#include "CPrivateLock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kRandomPart = 6;     // the XXXXXX of mkdtemp

int OpenLockFile(const std::string& path, int extraFlags)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | extraFlags, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int Lock(int fd, int how)
{
    int r;
    do {
        r = ::flock(fd, how);
    } while (r != 0 && errno == EINTR);
    return r;
}

// The shared folder's own lock, taken: every sweep and every new folder's
// making happen under it. A lock file that cannot serve (another user's,
// one that others may open, a folder or link of that name) is replaced;
// false, with the cause in the lock's Error(), when the lock cannot be had.
bool TakeSharedLock(const std::string& parent, CPrivateLock& lock)
{
    return lock.Take(parent + "/" + CCopyFolder::kSharedLock);
}

bool IsCopyFolderName(const std::string& name)
{
    const std::size_t prefix = std::strlen(CCopyFolder::kPrefix);
    return name.size() == prefix + kRandomPart && name.compare(0, prefix, CCopyFolder::kPrefix) == 0;
}

// A folder of a copy that has ended: no owner lock at all, or one that can
// be taken. A lock that cannot be examined counts as held.
enum class Owner { Ended, Running };
Owner OwnerOf(const std::string& folder, int& heldLock)
{
    heldLock = -1;
    const int fd = OpenLockFile(folder + "/" + CCopyFolder::kOwnerLock, 0);
    if (fd < 0) return errno == ENOENT ? Owner::Ended : Owner::Running;
    if (Lock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Owner::Running;
    }
    heldLock = fd;
    return Owner::Ended;
}

// The folders this process holds, for ReleaseEvery.
std::mutex& HeldMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::vector<CCopyFolder*>& Held()
{
    static std::vector<CCopyFolder*> held;
    return held;
}

// The sweep, with the shared lock held.
int SweepLocked(const std::string& parent)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(parent.c_str())) {
        while (dirent* e = ::readdir(d))
            if (IsCopyFolderName(e->d_name)) names.emplace_back(e->d_name);
        ::closedir(d);
    }
    int removed = 0;
    for (const std::string& name : names) {
        const std::string folder = parent + "/" + name;
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        int held = -1;
        if (OwnerOf(folder, held) != Owner::Ended) continue;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        if (held >= 0) ::close(held);
        if (!ec) ++removed;
    }
    return removed;
}

}  // namespace

CCopyFolder::~CCopyFolder() { Release(); }

bool CCopyFolder::Claim(const std::string& parent)
{
    Release();
    m_error = 0;
    if (parent.empty()) {
        m_error = ENOENT;
        return false;
    }
    std::string base = parent;
    while (base.size() > 1 && base.back() == '/') base.pop_back();

    // No folder is made without the shared lock: a sweep of another copy
    // would take it for an ended copy's before its lock is held.
    CPrivateLock shared;
    if (!TakeSharedLock(base, shared)) {
        m_error = shared.Error();
        return false;
    }
    SweepLocked(base);

    std::string name = base + "/" + kPrefix + std::string(kRandomPart, 'X');
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    bool made = ::mkdtemp(buffer.data()) != nullptr;
    if (!made) m_error = errno;
    if (made) {
        name = buffer.data();
        // The lock is held before the shared lock goes: no sweep ever sees
        // this folder without its owner.
        m_lock = OpenLockFile(name + "/" + kOwnerLock, O_CREAT | O_EXCL);
        if (m_lock < 0) {
            m_error = errno;
            std::error_code ec;
            std::filesystem::remove_all(name, ec);
            made = false;
        } else {
            // Where the file system keeps no locks, the folder is this
            // copy's all the same (its name is its own); it is then never
            // taken for an ended copy's either.
            (void)Lock(m_lock, LOCK_EX | LOCK_NB);
            m_path = name;
            const std::lock_guard<std::mutex> guard(HeldMutex());
            Held().push_back(this);
        }
    }
    // Let go with its file: no lock file of the copies stays beside their
    // folders.
    shared.Release(true);
    return made;
}

void CCopyFolder::Release()
{
    if (m_path.empty()) return;
    {
        const std::lock_guard<std::mutex> guard(HeldMutex());
        Held().erase(std::remove(Held().begin(), Held().end(), this), Held().end());
    }
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
    if (m_lock >= 0) ::close(m_lock);
    m_lock = -1;
    m_path.clear();
}

int CCopyFolder::RemoveEnded(const std::string& parent)
{
    std::string base = parent;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    CPrivateLock shared;
    if (!TakeSharedLock(base, shared)) return 0;
    const int removed = SweepLocked(base);
    shared.Release(true);
    return removed;
}

void CCopyFolder::ReleaseEvery()
{
    std::vector<CCopyFolder*> held;
    {
        const std::lock_guard<std::mutex> guard(HeldMutex());
        held = Held();
    }
    for (CCopyFolder* folder : held) folder->Release();
}
