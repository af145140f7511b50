#include "CPrivateLock.h"

#include "NvFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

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

// The signal that ends a wait for a lock at its deadline: the first
// real-time signal that nothing else in the process has taken, with a
// handler that does nothing, set without SA_RESTART, so a flock that
// blocks returns with EINTR when it comes. Only a timer of the waiting
// thread's own sends it, to that thread alone (CWaitAlarm): no other
// thread's call is ever cut short by it. 0 when none is free.
int WakeSignal()
{
    static const int chosen = [] {
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
            struct sigaction old {};
            if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
            struct sigaction wake {};
            wake.sa_handler = [](int) {};
            sigemptyset(&wake.sa_mask);
            wake.sa_flags = 0;
            if (::sigaction(signal, &wake, nullptr) == 0) return signal;
        }
        return 0;
    }();
    return chosen;
}

// A timer of the calling thread's that sends it WakeSignal at the
// deadline, and again every few milliseconds after it, with the signal
// let through to the thread while the timer lives. One that came just
// before the thread blocked is followed by the next, so a wait past the
// deadline ends all the same.
class CWaitAlarm {
public:
    explicit CWaitAlarm(Clock::time_point deadline)
    {
        const int signal = WakeSignal();
        if (signal == 0) {
            m_error = EAGAIN;
            return;
        }
        sigevent event {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = signal;
        event._sigev_un._tid = ::gettid();
        if (::timer_create(CLOCK_MONOTONIC, &event, &m_timer) != 0) {
            m_error = errno;
            return;
        }
        m_armed = true;
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, signal);
        ::pthread_sigmask(SIG_UNBLOCK, &wake, &m_mask);
        // The steady clock is the monotonic one: the timer ends at the
        // deadline as the wait reckons it.
        const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
        itimerspec when {};
        when.it_value.tv_sec = static_cast<time_t>(since.count() / 1000000000);
        when.it_value.tv_nsec = static_cast<long>(since.count() % 1000000000);
        when.it_interval.tv_nsec = kAgain.count() * 1000000;
        if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
        if (::timer_settime(m_timer, TIMER_ABSTIME, &when, nullptr) != 0) m_error = errno;
    }
    ~CWaitAlarm()
    {
        if (!m_armed) return;
        ::timer_delete(m_timer);
        // A signal the timer sent as the wait ended goes to the handler
        // that does nothing, before the thread's mask is as it was.
        ::pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
    }
    CWaitAlarm(const CWaitAlarm&) = delete;
    CWaitAlarm& operator=(const CWaitAlarm&) = delete;

    // 0 when the alarm is set, else why it cannot be.
    int Error() const { return m_error; }

private:
    static constexpr std::chrono::milliseconds kAgain {5};

    timer_t m_timer {};
    bool m_armed = false;
    sigset_t m_mask {};
    int m_error = 0;
};

// Waits for the flock on the file, woken by the kernel the moment its
// holder lets go, never asleep while the lock is free; the wait is cut off
// at the deadline. 0 when it is had, else kNvWriteLockHeld or the system's
// error.
int LockBefore(int fd, Clock::time_point deadline)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return errno;
        break;
    }
    if (Clock::now() >= deadline) return kNvWriteLockHeld;
    const CWaitAlarm alarm(deadline);
    if (alarm.Error() != 0) return alarm.Error();
    for (;;) {
        if (::flock(fd, LOCK_EX) == 0) return 0;
        if (errno != EINTR) return errno;
        // The alarm, or a signal of the program's own: the wait goes on
        // until the deadline.
        if (Clock::now() >= deadline) return kNvWriteLockHeld;
    }
}

// A lock on the bytes [start, start + length) of the file (length 0: to
// its end and beyond), held by this open file as the flock is, and gone
// with it however the process ends (an open file description's lock, not a
// process's). 0 when it is had, else the system's error (EAGAIN: another
// holds some of them).
int LockBytes(int fd, short type, off_t start, off_t length, bool wait)
{
    struct flock bytes {};
    bytes.l_type = type;
    bytes.l_whence = SEEK_SET;
    bytes.l_start = start;
    bytes.l_len = length;
    return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &bytes) == 0 ? 0 : errno;
}

// The line of a lock file's takers, which gives them their turns in the
// order they came. The kernel wakes a waiter for a flock the moment it is
// let go, but does not hand it over: a process that has just let go and
// takes again at once (a program writing its settings twice in a row)
// finds it free before the woken waiter runs, and on a busy computer may
// do so turn after turn, until the waiter's wait has passed. So a take
// first draws a place in the line: the byte that one more byte appended to
// the file makes (an append is one step, so no two takers draw one
// place), which it holds locked until the take ends. It then waits until
// no one holds any place before its own: everyone who came before has had
// their turn, or ended (their places go with their processes, so a take
// killed in the line holds no one up). Only then does it take the flock,
// which the first of the line alone asks for: no one who came later can
// take it before. The flock remains what keeps two turns apart (with
// programs of the user's that know no line, too).
//
// place is the place drawn, or -1 where the file system keeps no such
// locks (or no byte can be added): the turn is then the flock's alone.
// 0 once the place is first in the line, else kNvWriteLockHeld or the
// system's error.
int WaitInLine(int fd, Clock::time_point deadline, off_t& place)
{
    place = -1;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_APPEND) != 0) return 0;
    const char mark = '\n';
    ssize_t written;
    do {
        written = ::write(fd, &mark, 1);
    } while (written < 0 && errno == EINTR);
    const off_t end = written == 1 ? ::lseek(fd, 0, SEEK_CUR) : -1;
    if (end < 1 || LockBytes(fd, F_WRLCK, end - 1, 1, false) != 0) return 0;
    place = end - 1;
    if (place == 0) return 0;
    const int tried = LockBytes(fd, F_WRLCK, 0, place, false);
    if (tried != 0 && tried != EAGAIN && tried != EACCES) return 0;      // no line here
    if (tried != 0) {
        if (Clock::now() >= deadline) return kNvWriteLockHeld;
        const CWaitAlarm alarm(deadline);
        if (alarm.Error() != 0) return alarm.Error();
        for (;;) {
            const int error = LockBytes(fd, F_WRLCK, 0, place, true);
            if (error == 0) break;
            if (error != EINTR) return error;
            if (Clock::now() >= deadline) return kNvWriteLockHeld;
        }
    }
    // First in the line: the places before this one are let go again at
    // once, this one is held.
    LockBytes(fd, F_UNLCK, 0, place, false);
    return 0;
}

// Whether anyone holds a place in the line after place: someone waits for a
// turn on this file.
bool OthersInLineAfter(int fd, off_t place)
{
    if (place < 0) return false;
    struct flock later {};
    later.l_type = F_WRLCK;
    later.l_whence = SEEK_SET;
    later.l_start = place + 1;
    later.l_len = 0;
    return ::fcntl(fd, F_OFD_GETLK, &later) == 0 && later.l_type != F_UNLCK;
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
        off_t place = -1;
        int error = WaitInLine(fd, deadline, place);
        if (error == 0) error = LockBefore(fd, deadline);
        if (error != 0) {
            ::close(fd);
            return Fail(error);
        }
        struct stat named {};
        if (::lstat(path.c_str(), &named) == 0 && SameFile(named, held)) {
            m_fd = fd;
            m_place = place;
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
    // it aside removes it itself once it is let go. Nor while others wait
    // in its line: they would have to start a line again on another file,
    // behind whoever came last; the last of the line removes it.
    struct stat held {};
    struct stat named {};
    if (removeFile && ::fstat(m_fd, &held) == 0 && ::lstat(m_path.c_str(), &named) == 0 && SameFile(held, named) &&
        !OthersInLineAfter(m_fd, m_place))
        ::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_place = -1;
    m_path.clear();
}

bool CPrivateLock::Fail(int error)
{
    m_error = error;
    return false;
}
