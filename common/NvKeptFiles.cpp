#include "NvKeptFiles.h"

#include "NvFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string NvKeptFileRefusal(NvOwnFile what)
{
    switch (what) {
    case NvOwnFile::ForeignFile: return "it is another user's file";
    case NvOwnFile::ForeignLink: return "it is another user's link";
    case NvOwnFile::LinkToForeignFile: return "it is a link to another user's file";
    case NvOwnFile::Folder: return "it is a folder";
    case NvOwnFile::NotAFile: return "it is not a regular file";
    case NvOwnFile::LinkToNoFile: return "it is a link that leads to no file";
    default: return std::string();
    }
}

NvKeptFileRead NvReadKeptFile(const std::string& path, std::uint64_t maxBytes, std::vector<std::uint8_t>& out,
                              NvKeptOwner owner)
{
    NvKeptFileRead read;
    const NvFileWay way = NvJudgeFileWay(path, false);
    if (way.name.empty()) {
        read.status = NvKeptRead::Unreachable;
        read.why = way.verdict.why;
        return read;
    }
    // Which name is opened, without following a link at its last step: the
    // user's file behind the user's links, or a regular file of anyone's at
    // the name itself.
    std::string open;
    switch (way.what) {
    case NvOwnFile::Missing:
    case NvOwnFile::LinkToNewFile:
    case NvOwnFile::LinkToNoFile:
        read.status = NvKeptRead::Missing;
        return read;
    case NvOwnFile::Own: open = way.file; break;
    case NvOwnFile::ForeignFile:
        if (owner == NvKeptOwner::Anyone) open = way.name;
        break;
    default: break;
    }
    if (open.empty()) {
        read.status = way.what == NvOwnFile::Folder || way.what == NvOwnFile::NotAFile ? NvKeptRead::NotAFile
                                                                                        : NvKeptRead::NotOwn;
        read.why = NvKeptFileRefusal(way.what);
        return read;
    }

    // Judged again through the handle: what lies at the name now may not be
    // what the walk found a moment ago.
    const int fd = ::open(open.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        read.status = error == ENOENT ? NvKeptRead::Missing : error == ELOOP ? NvKeptRead::NotOwn : NvKeptRead::Failed;
        read.why = error == ELOOP ? "it is a link that was put in place of the file" : std::strerror(error);
        return read;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        read.status = NvKeptRead::Failed;
        read.why = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        read.status = NvKeptRead::NotAFile;
        read.why = NvKeptFileRefusal(S_ISDIR(st.st_mode) ? NvOwnFile::Folder : NvOwnFile::NotAFile);
    } else if (owner == NvKeptOwner::UserOrRoot && !NvOwnRegularFile(st)) {
        read.status = NvKeptRead::NotOwn;
        read.why = NvKeptFileRefusal(NvOwnFile::ForeignFile);
    } else if (NvFolderVerdict shut = NvJudgeOwnFile(open, fd, st); !shut.faults.empty()) {
        read.status = NvKeptRead::OpenToOthers;
        read.why = NvOthersMayWrite("it", open, fd, st).why;
        read.fix = std::move(shut.fix);
    } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        read.status = NvKeptRead::TooLarge;
        read.why = "it is larger than " + std::to_string(maxBytes) + " bytes";
    }
    if (!read.why.empty()) {
        ::close(fd);
        return read;
    }
    // Read to its end, however its size changes meanwhile, but never past
    // the limit.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            read.status = NvKeptRead::Failed;
            read.why = std::strerror(errno);
            break;
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            read.status = NvKeptRead::TooLarge;
            read.why = "it is larger than " + std::to_string(maxBytes) + " bytes";
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    if (!read.why.empty()) return read;
    out.swap(bytes);
    read.status = NvKeptRead::Ok;
    return read;
}

bool NvSaveKeptFile(const std::string& path, const void* data, std::size_t size, int& error)
{
    error = 0;
    // The folder that would hold the file (the one the user's link leads
    // into, made where the folder above it will do) must be the user's and
    // shut to others, with the way to it. One that only keeps the user out
    // (its mode, a read-only disk) is left to the write, which says why.
    const NvFileWay way = NvJudgeFileWay(path, true);
    if (way.name.empty() || !way.verdict.OthersKeptOut()) {
        // Another user's link, a loop or a folder that cannot be looked
        // at on the way, or a folder others may change: no save goes
        // there.
        error = EACCES;
        return false;
    }
    if (way.what == NvOwnFile::Folder) {
        error = EISDIR;
        return false;
    }
    // The user's own file that others may write may still hold the user's
    // own: it is left for their chmod, as a folder others may write is.
    struct stat st {};
    if (way.what == NvOwnFile::Own && ::lstat(way.file.c_str(), &st) == 0 &&
        !NvJudgeOwnFile(way.file, -1, st).faults.empty()) {
        error = kNvWriteOpenToOthers;
        return false;
    }
    // The user's own file where it lies (the link to it stays, also where
    // it leads to a file not made yet); anything else at the name gives
    // way to a new file of the user's.
    const std::string target =
        way.what == NvOwnFile::Own || way.what == NvOwnFile::LinkToNewFile ? way.file : way.name;
    return NvWriteFileAtomic(target, data, size, error, NvSaveTarget::KeptFile);
}
