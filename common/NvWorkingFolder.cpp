#include "NvWorkingFolder.h"

#include "CCopyFolder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// No one but the owner may add, rename or remove entries, or the sticky bit
// keeps others to their own.
bool ShutToOthers(const struct stat& st)
{
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0;
}

// The entries above path (absolute): each this user's or root's, and each
// folder shut to others. On a path as given a link may stand for a folder
// (what it points to is checked on the real path); on a real path none.
bool SafeFoldersAbove(const std::string& path, bool linksAllowed)
{
    std::string above = path;
    while (above.size() > 1) {
        const std::size_t slash = above.find_last_of('/');
        above = slash == 0 ? std::string("/") : above.substr(0, slash);
        struct stat st {};
        if (::lstat(above.c_str(), &st) != 0 || (st.st_uid != ::geteuid() && st.st_uid != 0)) return false;
        if (S_ISLNK(st.st_mode) && linksAllowed) continue;
        if (!S_ISDIR(st.st_mode) || !ShutToOthers(st)) return false;
    }
    return true;
}

// Makes the folders of path that are missing, each with mode (less the
// umask); an existing one is left as it is.
void MakeFolders(const std::string& path, mode_t mode)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), mode);
        if (slash == std::string::npos) break;
    }
}

// Makes path a folder of this user's with mode 0700 (the folders above it
// as they come, 0755); false when it cannot be, or is a link or someone
// else's.
bool MakePrivateFolder(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) MakeFolders(path.substr(0, slash), 0755);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()
                    && ((st.st_mode & 07777) == 0700 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    return ok;
}

}  // namespace

bool NvIsSafeWorkingParent(const std::string& folder)
{
    if (folder.empty()) return false;
    const std::string path = WithoutTrailingSlash(folder);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || !ShutToOthers(st))
        return false;
    if (::access(path.c_str(), W_OK | X_OK) != 0) return false;
    // The folders above it as the path names them (no one else may swap a
    // link among them), and as they really are.
    std::string given = path;
    if (given[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd) return false;
        given = std::string(cwd) + "/" + given;
        std::free(cwd);
    }
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return false;
    const std::string resolved = real;
    std::free(real);
    return SafeFoldersAbove(given, true) && SafeFoldersAbove(resolved, false);
}

std::string NvClaimWorkingFolder(CCopyFolder& copy, const std::string& shared, const std::string& privateFolder)
{
    const std::string sharedPath = WithoutTrailingSlash(shared);
    if (!sharedPath.empty()) {
        MakeFolders(sharedPath, 0755);
        if (NvIsSafeWorkingParent(sharedPath) && copy.Claim(sharedPath)) return sharedPath;
    }
    const std::string own = WithoutTrailingSlash(privateFolder);
    if (!own.empty() && MakePrivateFolder(own) && NvIsSafeWorkingParent(own) && copy.Claim(own))
        return own;
    copy.Release();
    return std::string();
}
