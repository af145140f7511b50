// The files a program keeps from one run to the next in a folder of the
// user's: version 2's session state and current machines (NORVALTH.INI,
// NVcurrnt.mch) beside the program or in the user's data folder, version
// 3's machines and materials databases. Where they may lie, and how they
// are read and saved, so that nothing another user put there is ever taken
// for the user's own: a file read through another user's link may be any
// file of the user's (a thesis, say), and a save through it overwrites that
// file.
//
// Each place is judged by the one walk of NvPlaces.h, with one rule
// more for a folder that holds files by fixed names: a sticky folder that
// others may write is open to them too, since anyone who may write it may
// put a file or link of theirs at a name the program has not made yet (the
// sticky bit only keeps them from renaming or removing what is not theirs).
#pragma once

#include "NvPlaces.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// What a read of a kept file found.
enum class NvKeptRead {
    Ok,            // read whole
    Missing,       // nothing at the name (or the user's own link that leads nowhere)
    Unreachable,   // the way to the file cannot be walked (another user's link on it, a loop, ...)
    NotOwn,        // another user's file, another user's link, or the user's link to another user's file
    NotAFile,      // a folder, a pipe, a device or a socket
    OpenToOthers,  // the user's own file (or root's), which others may write (NvJudgeOwnFile): it may hold
                   // what they put there
    TooLarge,      // more than the reader's limit
    Failed         // it could not be opened or read
};
// Whose regular file a read takes.
enum class NvKeptOwner {
    UserOrRoot,    // the user's own (or root's): what the program wrote, or an installer
    Anyone         // as UserOrRoot, and another user's regular file at the name itself (a program
                   // folder that user made): never through a link to it
};
struct NvKeptFileRead {
    NvKeptRead status = NvKeptRead::Missing;
    std::string why;   // for every status but Ok and Missing: why it was not read, in words that follow
                       // "the file <path> was not read: "
    std::string fix;   // OpenToOthers: the chmod that shuts the file, where it is the user's; else ""
};
// Reads the whole file at path, at most maxBytes. Its way is walked as
// NvJudgeFileWay walks it: a link of the user's (or root's) is followed,
// another user's link never; the file itself is opened without following a
// link at its last step and without waiting on a pipe, and judged and read
// through that one handle. With UserOrRoot only a regular file of the
// user's or of root's is read. A file others may write is not read
// (OpenToOthers). out is unchanged unless the read is Ok.
NvKeptFileRead NvReadKeptFile(const std::string& path, std::uint64_t maxBytes, std::vector<std::uint8_t>& out,
                              NvKeptOwner owner = NvKeptOwner::UserOrRoot);

// Why what lies at a kept file's name is not read, in words that follow
// "was not read: " ("it is another user's link", ...); "" for the user's
// own file and for nothing.
std::string NvKeptFileRefusal(NvOwnFile what);

// Saves the bytes as the file at path, replacing the old file only when
// the new one is whole (CAtomicFile). The user's own file is replaced where
// it lies: behind the user's own link (a link into a folder of dotfiles),
// the file it leads to, and the link stays (so also where it leads to a file
// not made yet, whose folder is made, mode 0700, where the folder above it
// will do). The folder is judged first: one that others may change takes
// no save (one the user cannot write fails as the write does). Nor does
// the user's own file that others may write (kNvWriteOpenToOthers): it is
// left as it is for the user's chmod, which lets it be read again. Whatever
// else lies at the name
// (another user's file or link, the user's link to another user's file or
// to nothing, a pipe) is replaced by a new file of the user's, and nothing
// of it is kept or followed. A folder at the name, or a way that cannot be
// walked, is refused. The user's own file keeps its mode; a new one gets
// what a plain create gives it (the umask decides). False
// with error (CAtomicFile::Error, for NvWriteFailureText) when it was not
// saved; the old file then stays as it was.
bool NvSaveKeptFile(const std::string& path, const void* data, std::size_t size, int& error);
