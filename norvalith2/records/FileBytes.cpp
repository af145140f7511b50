/*
 * Examines paths and reads files whole or by prefix, keeping the reasons for failure apart.
 * Examine does the stat that ProbeFile, ReadFileBytes and ReadFilePrefix all start from, and both
 * readers hand back its status when it is not Ok. The readers fill a vector of their own and swap
 * it into the caller's only at the end, so a failed read leaves the output as it was.
 */
#include "FileBytes.h"

#include "NvFile.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace nv2 {

namespace {

bool FolderExists(const std::string& path)
{
    std::string folder = FolderOfPath(path);
    // A bare name has no '/' and lies in the working folder; stat on an empty path would fail.
    if (folder.empty()) folder = ".";
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Ok with the file's size, or why it cannot be read.
ReadStatus Examine(const std::string& path, std::uint64_t& size)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // ENOENT also comes when a parent folder is absent, so the folder is examined by itself:
        // for a/b.mch, Missing needs a/ to exist, otherwise the answer is Unreachable.
        if ((errno == ENOENT || errno == ENOTDIR) && FolderExists(path)) return ReadStatus::Missing;
        return ReadStatus::Unreachable;
    }
    if (!S_ISREG(st.st_mode)) return ReadStatus::Error;
    size = static_cast<std::uint64_t>(st.st_size);
    return ReadStatus::Ok;
}

}  // namespace

FileProbe ProbeFile(const std::string& path)
{
    std::uint64_t size = 0;
    switch (Examine(path, size)) {
    case ReadStatus::Ok: return size > 0 ? FileProbe::Present : FileProbe::Empty;
    case ReadStatus::Missing: return FileProbe::Missing;
    case ReadStatus::Error: return FileProbe::Present;   // there, but no plain file: reading will say so
    default: return FileProbe::Unreachable;
    }
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

ReadStatus ReadFileBytes(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out)
{
    std::uint64_t size = 0;
    ReadStatus s = Examine(path, size);
    if (s != ReadStatus::Ok) return s;
    if (size > maxBytes) return ReadStatus::TooLarge;
    std::vector<std::uint8_t> bytes;
    if (!NvReadFile(path, bytes, maxBytes)) return ReadStatus::Error;
    out.swap(bytes);
    return ReadStatus::Ok;
}

ReadStatus ReadFilePrefix(const std::string& path, std::size_t n, std::vector<std::uint8_t>& out,
                          std::uint64_t& fileSize)
{
    std::uint64_t size = 0;
    ReadStatus s = Examine(path, size);
    if (s != ReadStatus::Ok) return s;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return ReadStatus::Error;
    std::vector<std::uint8_t> bytes(n);
    // A file shorter than n is no failure: with n = 64 and 10 bytes in the file, got is 10 and
    // ferror stays clear.
    std::size_t got = n ? std::fread(bytes.data(), 1, n, f) : 0;
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return ReadStatus::Error;
    bytes.resize(got);
    out.swap(bytes);
    fileSize = size;
    return ReadStatus::Ok;
}

std::string FolderOfPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileOfPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace nv2
