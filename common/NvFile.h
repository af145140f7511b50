// Whole-file helpers and the replace-on-success writer every save uses.
#pragma once

#include "NvWriteCauses.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a save makes of what lies at its target's name (see CAtomicFile).
enum class NvSaveTarget {
    AsAPlainWrite,   // the file a plain write would reach, honoured as it is
    OwnFile,         // the user's own file, replaced at the name as it stands: no link followed
    KeptFile         // as OwnFile, with the modes of a plain write: a file the program keeps from run to
                     // run (version 2's state, version 3's database copies)
};

// Writes a new version of a file beside it and renames it into place only
// when everything was written, so a failed save (full disk, unwritable
// folder, crash) never destroys or truncates the file that was there.
//
// The save honours the file it replaces as a plain write would:
// - a read-only target (no write permission bit, or not writable by this
//   user) is refused: Open fails and the file stays as it is;
// - a target named through symbolic links replaces the file the links lead
//   to (followed where each lies, as every judgement of a place follows
//   them: NvSavePath, NvPlaces.h); each link stays a link. Only the
//   user's own links and root's are followed: a save never follows another
//   user's link, wherever it lies (it may lead to a file of the user's
//   that the other user wants written over), and does not replace it
//   either (it is that user's, in a folder the two may share): the save
//   is refused, with kNvWriteForeignLink, and everything stays as it was;
// - a replaced file keeps its permission bits, and its owner and group as
//   far as this process may set them (root keeps both, a user the group
//   when a member of it); a new file gets what a plain create would give
//   it: 0666 less the umask, and whatever the folder adds.
// A save of a file that must be the user's own (NvSaveTarget::OwnFile: the
// settings, whose caller has judged and followed the way to it,
// NvJudgeFileWay) replaces what lies at the name itself and follows no
// link: a regular file of this user's or of root's is honoured as above
// (read-only refused, a folder too), and whatever else lies there
// (another user's file or link, a link, a pipe) is replaced and nothing
// of it kept. The file it leaves is the user's alone (mode 0600, no entry
// of an access list), whatever the umask, whatever mode the file it
// replaced had and whatever the folder's default access list gives.
// A save of a file the program keeps (NvSaveTarget::KeptFile) replaces
// what lies at the name as OwnFile does, and leaves the modes a plain
// write leaves: the user's own file keeps its mode, and a new file (also
// one in place of what was not the user's own) gets what a plain create
// gives it, less the write permission of its group and others (a kept
// file others may write is not read again: NvJudgeOwnFile).
// The temporary file is "<target>.~XXXXXX" in the target's folder, locked
// while it is written (readable by this user alone when it replaces a
// file, until the commit gives it the old file's owner and mode). A save
// killed midway leaves its temporary behind: Open removes such leftovers of
// the same target (those no running save holds locked), and
// NvRemoveStaleTemporaries does so at start-up. Saves of one file by
// several processes at once each succeed, the last one's version staying;
// no sweep takes a temporary that a save is writing.
class CAtomicFile {
public:
    explicit CAtomicFile(std::string targetPath, NvSaveTarget target = NvSaveTarget::AsAPlainWrite);
    ~CAtomicFile();                       // discards the temporary file unless committed
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Creates the temporary file beside the target (the file a link points
    // to); false for a read-only target, a folder, a link loop, another
    // user's link or a folder that cannot take the file.
    bool Open();
    bool Write(const void* data, std::size_t size);
    bool Commit();                        // flush, sync, close, rename over the target
    void Discard();
    bool IsOpen() const { return m_fd >= 0; }
    bool Failed() const { return m_failed; }
    // The error number of the first failure (Open, Write or Commit), or one
    // of the kNvWrite causes (NvWriteCauses.h); 0 when none.
    // NvWriteFailureText words it for the user.
    int Error() const { return m_error; }
    const std::string& TargetPath() const { return m_target; }
    // The file the commit replaces: the target with its links followed, or
    // the target itself where a save of the user's own file replaces what
    // else lies there (set by Open).
    const std::string& ReplacedPath() const { return m_real; }
    // The open temporary file's descriptor (-1 when none), for writers that
    // need to seek in what they write; Commit still does the replacing.
    int Handle() const { return m_fd; }

private:
    std::string m_target;
    NvSaveTarget m_kind;
    std::string m_real;
    std::string m_temp;
    int m_fd = -1;
    bool m_failed = false;
    int m_error = 0;
    // The replaced file's owner, group and mode, which the commit gives the
    // new one (m_replacing: a file was there).
    bool m_replacing = false;
    unsigned m_uid = 0;
    unsigned m_gid = 0;
    unsigned m_mode = 0;

    bool Fail(int error);
    void TakeOverOwnerAndMode();
};

// Why a file could not be written, for a message: "the disk is full" for a
// full disk or a used-up quota, and so on; the system's own words for an
// error not named here. Lower case, without a full stop, to follow a colon.
// Every message of a failed save gives its cause with this text (or the
// sentence below).
std::string NvWriteFailureText(int error);

// Why a file cannot be opened for reading, as a sentence for the user ("The
// file does not exist.", "The name is that of a folder, not a file.", ...);
// "" when it is a regular file that opens. Looks at the kind first, so a
// pipe or a device is never opened (that could wait for ever).
std::string NvOpenFailureCause(const std::string& path);
// The same as a sentence of its own: "The disk is full."
std::string NvWriteFailureSentence(int error);

// Writes the bytes with CAtomicFile; false on any error, the old file kept.
bool NvWriteFileAtomic(const std::string& path, const void* data, std::size_t size);
// The same, with the error of a failure (CAtomicFile::Error) in error; 0
// when it saved.
bool NvWriteFileAtomic(const std::string& path, const void* data, std::size_t size, int& error,
                       NvSaveTarget target = NvSaveTarget::AsAPlainWrite);

// Removes the temporaries that saves of the file (its links followed) left
// beside it when they were killed midway ("<file>.~XXXXXX" that no running
// save holds locked). The number removed.
int NvRemoveStaleTemporaries(const std::string& path);
// The same for every file of the folder: start-up's sweep of the folders
// the program saves into.
int NvRemoveStaleTemporariesIn(const std::string& folder);

// Reads a whole file of at most maxBytes. False when it cannot be opened or
// read, or is larger than maxBytes.
bool NvReadFile(const std::string& path, std::vector<std::uint8_t>& out,
                std::uint64_t maxBytes = 64ull << 20);

bool NvFileExists(const std::string& path);
// Size in bytes, or -1 when the file cannot be examined.
std::int64_t NvFileSize(const std::string& path);

// The names in the folder of descriptor dirFd, without "." and "..",
// appended to names; the descriptor stays open and unmoved. False when
// the folder cannot be read.
bool NvNamesInFolder(int dirFd, std::vector<std::string>& names);

// flock, again when a signal cut it short. False with errno set when the
// lock cannot be had (EWOULDBLOCK for a held one taken with LOCK_NB).
bool NvFlock(int fd, int how);
