// A working folder of this process's own inside a folder that every running
// copy of a program shares (the program's Temp folder).
//
// Two copies of a program may run at once from one program folder (each
// believing it runs alone, or started under two desktops); each keeps its
// working files in a folder of its own, "copy-XXXXXX" (mode 0700), so no
// copy ever reads, overwrites or deletes another's. The folder is held for
// the life of its owner by a lock (flock) on its file "owner.lock"; the lock
// goes with the process, however it ends.
//
// Claim first removes the folders of copies that have ended (their lock can
// be taken, or they never got one), then makes this copy's folder. Both run
// under the shared folder's own lock ("copies.lock", held only for the
// while, and removed as it is let go), so a folder is never seen by
// another copy's sweep before its owner holds its lock. That lock is a
// private lock file of this user's (CPrivateLock): one that is not is
// replaced, so no other user can hold it, and a claim waits for it only
// for a while; a claim that cannot have it makes no folder and says why
// (Error). Release removes the folder with everything in it; what a killed
// copy left goes at the next copy's Claim. No lock file stays beside the
// copies' folders.
//
// Links are never followed: only real folders of this user's are swept,
// and a link inside a folder is removed, not what it points to.
#pragma once

#include <string>

class CCopyFolder {
public:
    CCopyFolder() = default;
    ~CCopyFolder();
    CCopyFolder(const CCopyFolder&) = delete;
    CCopyFolder& operator=(const CCopyFolder&) = delete;

    // Removes the folders of ended copies in parent (an existing folder of
    // this user's), then makes and locks this copy's own folder there. A
    // folder claimed before is released first. False when no folder could
    // be made (nothing is then held), with the cause in Error().
    bool Claim(const std::string& parent);
    // Why the last Claim failed: an error number of the system's or a
    // kNvWrite cause of NvFile.h (NvWriteFailureText words it); 0 when it
    // succeeded.
    int Error() const { return m_error; }
    // The folder, without a trailing '/'; "" when none is held.
    const std::string& Path() const { return m_path; }
    bool IsClaimed() const { return !m_path.empty(); }
    // Removes the folder with all it holds and gives up its lock. Nothing
    // to do when none is held.
    void Release();

    // The sweep alone: removes the folders in parent of copies that have
    // ended. The number removed.
    static int RemoveEnded(const std::string& parent);
    // Releases every folder this process holds, as each one's Release
    // does: for an end of the process that skips its owners' own (the end
    // by a signal, NvReleaseWorkingFolders).
    static void ReleaseEvery();

    // The name every copy's folder begins with, and the files of the locks.
    static constexpr const char* kPrefix = "copy-";
    static constexpr const char* kOwnerLock = "owner.lock";
    static constexpr const char* kSharedLock = "copies.lock";

private:
    std::string m_path;
    int m_lock = -1;
    int m_error = 0;
};
