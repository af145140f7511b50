#include "CPrivateLock.h"

#include "NvFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kLongestPause {10};

// A file that only this user can open: no other user can hold its lock.
bool IsPrivateFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0600;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int OpenFile(const std::string& path, int flags)
{
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// flock waits without end, so the lock is tried, again and again at
// growing intervals, until it is had or the deadline has passed. 0 when it
// is had, else kNvWriteLockHeld or the system's error.
int LockBefore(int fd, Clock::time_point deadline)
{
    std::chrono::milliseconds pause {1};
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return errno;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return kNvWriteLockHeld;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, kLongestPause);
    }
}

// Puts what the name holds aside for a fresh private file, in one step (an
// exchange of the two names), so what is put aside is exactly what the name
// led to at that moment. The fresh file is locked while it stands in the
// name, so no process gets a turn on it before what was put aside has been
// judged:
// - a lock file of this user's (one that another replacement put in, say)
//   may be held: it goes once its holder has let it go; if the holder keeps
//   it past the deadline, it takes its name back and the take fails;
// - anything else holds nobody's turn and goes at once (a folder only when
//   empty; one that holds anything stays under the other name).
// 0 when the name is to be tried again, else the cause.
int Replace(const std::string& path, Clock::time_point deadline)
{
    std::string aside = path + ".~XXXXXX";
    const int fresh = ::mkostemp(aside.data(), O_CLOEXEC);
    if (fresh < 0) return errno;
    struct stat made {};
    if (::fchmod(fresh, 0600) != 0 || ::fstat(fresh, &made) != 0 || !IsPrivateFile(made)) {
        // A file system that keeps no owner or mode of each file's own.
        ::unlink(aside.c_str());
        ::close(fresh);
        return kNvWriteLockUnusable;
    }
    if (::flock(fresh, LOCK_EX | LOCK_NB) != 0) {
        // A sweep of left temporaries took it, and removes it.
        const int error = errno;
        ::close(fresh);
        return error == EWOULDBLOCK || error == EINTR ? 0 : error;
    }
    if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
        const int error = errno;
        ::unlink(aside.c_str());
        ::close(fresh);
        // The name went meanwhile: it is free to take.
        return error == ENOENT ? 0 : kNvWriteLockUnusable;
    }

    int error = 0;
    struct stat old {};
    if (::lstat(aside.c_str(), &old) != 0) {
        // Already gone.
    } else if (IsPrivateFile(old)) {
        const int fd = OpenFile(aside, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat opened {};
        if (fd < 0) {
            error = errno == ENOENT ? 0 : errno;
        } else {
            if (::fstat(fd, &opened) == 0 && SameFile(opened, old)) {
                error = LockBefore(fd, deadline);
                if (error == 0) ::unlink(aside.c_str());
            }
            ::close(fd);
        }
        if (error != 0) {
            // Still held: it goes back under its name, and the fresh file
            // goes.
            if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0)
                ::unlink(aside.c_str());
        }
    } else if (S_ISDIR(old.st_mode)) {
        ::rmdir(aside.c_str());
    } else {
        ::unlink(aside.c_str());
    }
    ::close(fresh);
    return error;
}

}  // namespace

bool CPrivateLock::Take(const std::string& path, std::chrono::milliseconds wait)
{
    Release();
    m_error = 0;
    const Clock::time_point deadline = Clock::now() + wait;
    for (bool first = true;; first = false) {
        if (!first && Clock::now() >= deadline) return Fail(kNvWriteLockHeld);
        int fd = OpenFile(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
        const bool made = fd >= 0;
        if (!made) {
            if (errno != EEXIST) return Fail(errno);
            // O_NONBLOCK: a pipe of the name must not hold the open.
            fd = OpenFile(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                if (errno == ENOENT) continue;                 // gone meanwhile
                if (errno == EROFS || errno == EMFILE || errno == ENFILE || errno == ENOMEM) return Fail(errno);
            }
        }
        struct stat held {};
        if (fd >= 0 && ::fstat(fd, &held) != 0) {
            const int error = errno;
            ::close(fd);
            return Fail(error);
        }
        // A file made here has the mode 0600 less the umask: others never
        // get more.
        if (made && !IsPrivateFile(held) && (::fchmod(fd, 0600) != 0 || ::fstat(fd, &held) != 0 || !IsPrivateFile(held))) {
            ::unlink(path.c_str());
            ::close(fd);
            return Fail(kNvWriteLockUnusable);
        }
        if (fd < 0 || !IsPrivateFile(held)) {
            if (fd >= 0) ::close(fd);
            if (const int error = Replace(path, deadline)) return Fail(error);
            continue;
        }
        if (const int error = LockBefore(fd, deadline)) {
            ::close(fd);
            return Fail(error);
        }
        struct stat named {};
        if (::lstat(path.c_str(), &named) == 0 && SameFile(named, held)) {
            m_fd = fd;
            m_path = path;
            return true;
        }
        ::close(fd);                    // its holder removed it, or it was put aside: the next one
    }
}

void CPrivateLock::Release(bool removeFile)
{
    if (m_fd < 0) return;
    // Removed only while the name leads to it: a replacement that has put
    // it aside removes it itself once it is let go.
    struct stat held {};
    struct stat named {};
    if (removeFile && ::fstat(m_fd, &held) == 0 && ::lstat(m_path.c_str(), &named) == 0 && SameFile(held, named))
        ::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

bool CPrivateLock::Fail(int error)
{
    m_error = error;
    return false;
}
