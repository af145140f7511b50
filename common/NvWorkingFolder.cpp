#include "NvWorkingFolder.h"

#include "CCopyFolder.h"
#include "NvFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// A reentrant look-up of the user and group lists (getpwnam_r,
// getgrgid_r): call(entry, buffer, size, &found) is run with a buffer that
// grows until the entry fits. True when the entry was found; its strings
// live in buffer.
template <class Entry, class Call>
bool LookUp(int bufferSizeName, Entry& entry, std::vector<char>& buffer, Call call)
{
    const long size = ::sysconf(bufferSizeName);
    buffer.assign(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    for (;;) {
        Entry* found = nullptr;
        const int error = call(&entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return error == 0 && found;
    }
}

uid_t UidOfName(const char* name)
{
    passwd entry {};
    std::vector<char> buffer;
    const auto call = [name](passwd* e, char* b, std::size_t n, passwd** f) { return ::getpwnam_r(name, e, b, n, f); };
    return LookUp(_SC_GETPW_R_SIZE_MAX, entry, buffer, call) ? entry.pw_uid : static_cast<uid_t>(-1);
}

// The group's entry, its strings in buffer; false when it has none.
bool GroupEntry(gid_t gid, group& entry, std::vector<char>& buffer)
{
    const auto call = [gid](group* e, char* b, std::size_t n, group** f) { return ::getgrgid_r(gid, e, b, n, f); };
    return LookUp(_SC_GETGR_R_SIZE_MAX, entry, buffer, call);
}

std::string GroupName(gid_t gid)
{
    group entry {};
    std::vector<char> buffer;
    return GroupEntry(gid, entry, buffer) ? std::string(entry.gr_name) : std::to_string(gid);
}

// Why users other than the owner may write the folder (st, at path), or ""
// when none may: neither others nor its group may write it, unless that
// group is the user's own.
std::string WritableByOthers(const std::string& path, const struct stat& st)
{
    if ((st.st_mode & S_IWOTH) != 0) return "other users may write the folder " + path;
    if ((st.st_mode & S_IWGRP) != 0 && !NvIsOwnGroup(NvReadGroupFacts(st.st_gid), ::geteuid()))
        return "the group " + GroupName(st.st_gid) + " may write the folder " + path +
               ", and that group is not yours alone";
    return std::string();
}

// Why users other than the owner may add, rename or remove entries of the
// folder that are not theirs, or "": no one else may write it, or its
// sticky bit keeps them to their own.
std::string OpenToOthers(const std::string& path, const struct stat& st)
{
    return (st.st_mode & S_ISVTX) != 0 ? std::string() : WritableByOthers(path, st);
}

std::string CannotLookAt(const std::string& path, int error)
{
    if (error == ENOENT) return "the folder " + path + " does not exist";
    return "the folder " + path + " cannot be looked at: " + std::strerror(error);
}

// Why the entries above path (absolute) will not do, or "": each must be
// this user's or root's, and each folder shut to others. On a path as
// given a link may stand for a folder (what it points to is checked on the
// real path); on a real path none.
std::string FoldersAboveRefusal(const std::string& path, bool linksAllowed)
{
    std::string above = path;
    while (above.size() > 1) {
        const std::size_t slash = above.find_last_of('/');
        above = slash == 0 ? std::string("/") : above.substr(0, slash);
        struct stat st {};
        if (::lstat(above.c_str(), &st) != 0) return CannotLookAt(above, errno);
        if (st.st_uid != ::geteuid() && st.st_uid != 0) return "the folder " + above + " belongs to another user";
        if (S_ISLNK(st.st_mode) && linksAllowed) continue;
        if (!S_ISDIR(st.st_mode)) return above + " is not a folder";
        if (std::string why = OpenToOthers(above, st); !why.empty()) return why;
    }
    return std::string();
}

// Makes path a folder of this user's with mode 0700 (the folders above it
// as they come, 0755); why it cannot be, or "" when it is.
std::string MakePrivateFolder(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) NvMakeFolders(path.substr(0, slash), 0755);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return "the folder " + path + " cannot be made: " + std::strerror(errno);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return path + " is a link, not a folder";
        return error == ENOTDIR ? path + " is not a folder" : CannotLookAt(path, error);
    }
    struct stat st {};
    std::string why;
    if (::fstat(fd, &st) != 0) why = CannotLookAt(path, errno);
    else if (st.st_uid != ::geteuid()) why = "the folder " + path + " belongs to another user";
    else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        why = "the folder " + path + " cannot be made private: " + std::strerror(errno);
    ::close(fd);
    return why;
}

// The temporary folder, as the programs' other private folders find it.
std::string TempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp == '/' ? tmp : "/tmp";
    return WithoutTrailingSlash(folder);
}

std::mutex g_accountsMutex;     // getpwent walks one list for the whole process

}  // namespace

NvGroupFacts NvReadGroupFacts(gid_t gid)
{
    NvGroupFacts facts;
    facts.userBelongs = gid == ::getegid();
    if (!facts.userBelongs) {
        const int count = ::getgroups(0, nullptr);
        if (count > 0) {
            std::vector<gid_t> groups(static_cast<std::size_t>(count));
            const int got = ::getgroups(count, groups.data());
            facts.userBelongs = got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
        }
    }
    {
        std::lock_guard<std::mutex> lock(g_accountsMutex);
        ::setpwent();
        while (const passwd* entry = ::getpwent())
            if (entry->pw_gid == gid) facts.primaryOf.push_back(entry->pw_uid);
        ::endpwent();
    }
    std::vector<std::string> names;
    group entry {};
    std::vector<char> buffer;
    if (GroupEntry(gid, entry, buffer) && entry.gr_mem)
        for (char** member = entry.gr_mem; *member; ++member) names.emplace_back(*member);
    for (const std::string& name : names) facts.listed.push_back(UidOfName(name.c_str()));
    return facts;
}

bool NvIsOwnGroup(const NvGroupFacts& facts, uid_t user)
{
    const auto other = [user](uid_t uid) { return uid != user; };
    return facts.userBelongs && std::none_of(facts.primaryOf.begin(), facts.primaryOf.end(), other) &&
           std::none_of(facts.listed.begin(), facts.listed.end(), other);
}

std::string NvWorkingParentRefusal(const std::string& folder)
{
    if (folder.empty()) return "no folder is named";
    const std::string path = WithoutTrailingSlash(folder);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return CannotLookAt(path, errno);
    if (S_ISLNK(st.st_mode)) return path + " is a link, not a folder";
    if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
    if (st.st_uid != ::geteuid()) return "the folder " + path + " belongs to another user";
    if (std::string why = OpenToOthers(path, st); !why.empty()) return why;
    if (::access(path.c_str(), W_OK | X_OK) != 0) return "the folder " + path + " cannot be written";
    // The folders above it as the path names them (no one else may swap a
    // link among them), and as they really are.
    std::string given = path;
    if (given[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd) return CannotLookAt(path, errno);
        given = std::string(cwd) + "/" + given;
        std::free(cwd);
    }
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return CannotLookAt(path, errno);
    const std::string resolved = real;
    std::free(real);
    if (std::string why = FoldersAboveRefusal(given, true); !why.empty()) return why;
    return FoldersAboveRefusal(resolved, false);
}

bool NvIsSafeWorkingParent(const std::string& folder)
{
    return NvWorkingParentRefusal(folder).empty();
}

bool NvMakeFolders(const std::string& path, mode_t mode)
{
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    int refused = 0;                         // why the last folder that could not be made was not
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), mode) != 0) {
            if (errno != EEXIST) refused = errno;
        } else {
            // What an inherited default gave beyond the mode goes.
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat st {};
            if (fd >= 0 && ::fstat(fd, &st) == 0 && (st.st_mode & 07777 & ~mode) != 0)
                (void)::fchmod(fd, st.st_mode & 07777 & mode);
            if (fd >= 0) ::close(fd);
        }
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (refused != 0) errno = refused;
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool NvIsFolderShutToOthers(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           WritableByOthers(path, st).empty();
}

std::string NvPrivateFolderIn(const std::string& parent, const std::string& name)
{
    struct stat st {};
    if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !OpenToOthers(parent, st).empty())
        return std::string();
    const std::string own = parent + "/" + name;
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    if (::lstat(own.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return std::string();
    return own;
}

std::string NvPrivateRunFolder(std::vector<std::string>* refused)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') {
        if (NvIsFolderShutToOthers(runtime)) return runtime;
        if (refused) {
            std::string why = NvWorkingParentRefusal(runtime);
            refused->push_back(std::string(runtime) + ": " +
                               (why.empty() ? "the folder " + std::string(runtime) + " is not yours alone" : why));
        }
    }
    const std::string temp = TempFolder();
    const std::string name = "norvalith-" + std::to_string(::geteuid());
    const std::string own = NvPrivateFolderIn(temp, name);
    if (!own.empty()) return own;
    if (refused) {
        const std::string path = temp + "/" + name;
        struct stat st {};
        std::string why;
        if (::stat(temp.c_str(), &st) != 0) why = CannotLookAt(temp, errno);
        else why = OpenToOthers(temp, st);
        if (why.empty()) why = NvWorkingParentRefusal(path);
        if (why.empty()) why = "the folder " + path + " may be used by others";
        refused->push_back(path + ": " + why);
    }
    return std::string();
}

NvWorkingFolderClaim NvClaimWorkingFolder(CCopyFolder& copy, const std::string& shared,
                                          const std::string& privateFolder, const std::string& runName)
{
    NvWorkingFolderClaim claim;
    // The folder made (or put right) first; then judged, and the copy's
    // folder made in it only when it will do.
    const auto tryIn = [&](const std::string& folder, bool makePrivate) {
        std::string why;
        if (makePrivate) why = MakePrivateFolder(folder);
        else if (!NvMakeFolders(folder, 0755)) why = "the folder " + folder + " cannot be made: " + std::strerror(errno);
        if (why.empty()) why = NvWorkingParentRefusal(folder);
        if (why.empty()) {
            if (copy.Claim(folder)) {
                claim.folder = folder;
                return true;
            }
            why = "no folder can be made in it: " + NvWriteFailureText(copy.Error());
        }
        claim.refused.push_back(folder + ": " + why);
        return false;
    };
    const std::string sharedPath = WithoutTrailingSlash(shared);
    const std::string own = WithoutTrailingSlash(privateFolder);
    // The same folder twice (an installed program keeps its data in the
    // user's folder) is tried once, as the private one.
    if (!sharedPath.empty() && sharedPath != own && tryIn(sharedPath, false)) return claim;
    if (!own.empty() && tryIn(own, true)) return claim;
    if (!runName.empty()) {
        const std::string run = NvPrivateRunFolder(&claim.refused);
        if (!run.empty() && tryIn(run + "/" + runName, true)) return claim;
    }
    copy.Release();
    return claim;
}
