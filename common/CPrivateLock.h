// A lock that processes of one user take turns by, on a file of that user's
// alone, taken with a wait that ends.
//
// The lock is a flock on the file at a fixed path (a folder's "copies.lock",
// a settings file's "<file>.lock"). Only a regular file of this user's with
// mode 0600 serves: another user can open nothing else of the user's, so no
// other user can hold the lock. Anything else under that name (a file that
// root left, one that others may read, a folder, a link, a pipe) is put
// aside for a fresh 0600 file: a file that others may read is replaced, not
// mended, since changing its mode does not take back a descriptor that
// another user opened while they could. Whatever is put aside goes, a lock
// file of this user's only once its holder has let it go.
//
// A lock is held once the name still leads to the file that was locked (a
// holder that removes the file as it lets go, or a replacement, may have
// taken the name away meanwhile: the next file of the name is taken then).
// Takers have their turns in the order they came: each draws a place in
// the file's line and waits, in the kernel, until those before it have had
// theirs, so a process that takes again at once never goes before one that
// waits, however busy the computer (see WaitInLine in CPrivateLock.cpp). A
// holder that lets go with its file leaves it to the last of the line
// while others wait. No take waits without end: once the wait given has
// passed, Take fails with kNvWriteLockHeld (a timer of the waiting
// thread's own cuts the wait off by a signal sent to that thread alone).
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

class CPrivateLock {
public:
    CPrivateLock() = default;
    ~CPrivateLock() { Release(); }
    CPrivateLock(const CPrivateLock&) = delete;
    CPrivateLock& operator=(const CPrivateLock&) = delete;

    // How long a take waits for other processes of the user, far beyond
    // any honest turn.
    static constexpr std::chrono::milliseconds kWait {10000};

    // Takes the lock on the file at path (made when missing, in a folder
    // that must exist), waiting at most wait. A lock held before is let go
    // first. False, with the cause in Error(), when it cannot be had.
    bool Take(const std::string& path, std::chrono::milliseconds wait = kWait);
    // Lets the lock go; with removeFile, the file goes first (while it is
    // still held), so none is left behind: at once, or, while others wait
    // for it, as the last of them lets go.
    void Release(bool removeFile = false);

    bool IsHeld() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }
    // Why the last Take failed: an error number of the system's or a
    // kNvWrite cause (NvFile.h; NvWriteFailureText words it); 0 when it
    // succeeded.
    int Error() const { return m_error; }

private:
    std::string m_path;
    int m_fd = -1;
    off_t m_place = -1;         // the place drawn in the file's line, -1 for none
    int m_error = 0;

    bool Fail(int error);
};
