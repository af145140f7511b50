#include "NvWorkingFolder.h"

#include "CCopyFolder.h"
#include "NvFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace {

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// A reentrant look-up of the user and group lists (getpwnam_r,
// getgrgid_r): call(entry, buffer, size, &found) is run with a buffer that
// grows until the entry fits, up to kMaxEntryBytes. Missing when no entry
// was found, Unreadable when the look-up failed or the entry did not fit;
// the entry's strings live in buffer.
constexpr std::size_t kMaxEntryBytes = 1u << 20;

template <class Entry, class Call>
NvGroupEntry LookUp(int bufferSizeName, Entry& entry, std::vector<char>& buffer, Call call)
{
    const long size = ::sysconf(bufferSizeName);
    buffer.assign(size > 0 ? std::min(static_cast<std::size_t>(size), kMaxEntryBytes) : 16384, '\0');
    for (;;) {
        Entry* found = nullptr;
        const int error = call(&entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < kMaxEntryBytes) {
            buffer.resize(std::min(buffer.size() * 2, kMaxEntryBytes));
            continue;
        }
        if (error == 0) return found ? NvGroupEntry::Read : NvGroupEntry::Missing;
        // The name service's words for "no such entry".
        if (error == ENOENT || error == ESRCH || error == EBADF || error == EPERM) return NvGroupEntry::Missing;
        return NvGroupEntry::Unreadable;
    }
}

// Up to a few names of a list, then how many more ("alice, bob and 9998
// more").
std::string NamesOf(const std::vector<std::string>& names)
{
    constexpr std::size_t kShown = 5;
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) text += (i == 0 ? "" : ", ") + names[i];
    if (names.size() > kShown) text += " and " + std::to_string(names.size() - kShown) + " more";
    return text;
}

// Why users other than the owner may write the folder (st, at path), with
// the command that stops them; why is "" when none may: neither others nor
// its group may write it, unless that group is the user's own.
NvFolderVerdict WritableByOthers(const std::string& path, const struct stat& st)
{
    NvFolderVerdict verdict;
    const bool others = (st.st_mode & S_IWOTH) != 0;
    std::string groupWhy;
    std::string groupName;
    if ((st.st_mode & S_IWGRP) != 0) {
        const NvGroupFacts facts = NvReadGroupFacts(st.st_gid, ::geteuid());
        groupWhy = NvGroupNotOwnReason(facts, ::geteuid());
        groupName = facts.name;
    }
    if (!others && groupWhy.empty()) return verdict;
    if (others) verdict.why = "other users may write the folder " + path;
    else verdict.why = "the group " + groupName + " may write the folder " + path + ", and that group " + groupWhy;
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    verdict.fix = std::string("chmod ") + (others && !groupWhy.empty() ? "go-w " : others ? "o-w " : "g-w ") + quoted;
    return verdict;
}

// Why users other than the owner may add, rename or remove entries of the
// folder that are not theirs, or "": no one else may write it, or its
// sticky bit keeps them to their own.
NvFolderVerdict OpenToOthers(const std::string& path, const struct stat& st)
{
    return (st.st_mode & S_ISVTX) != 0 ? NvFolderVerdict() : WritableByOthers(path, st);
}

NvFolderVerdict Refused(std::string why)
{
    NvFolderVerdict verdict;
    verdict.why = std::move(why);
    return verdict;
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
NvFolderVerdict FoldersAboveRefusal(const std::string& path, bool linksAllowed)
{
    std::string above = path;
    while (above.size() > 1) {
        const std::size_t slash = above.find_last_of('/');
        above = slash == 0 ? std::string("/") : above.substr(0, slash);
        struct stat st {};
        if (::lstat(above.c_str(), &st) != 0) return Refused(CannotLookAt(above, errno));
        if (st.st_uid != ::geteuid() && st.st_uid != 0) return Refused("the folder " + above + " belongs to another user");
        if (S_ISLNK(st.st_mode) && linksAllowed) continue;
        if (!S_ISDIR(st.st_mode)) return Refused(above + " is not a folder");
        if (NvFolderVerdict open = OpenToOthers(above, st); !open.why.empty()) return open;
    }
    return NvFolderVerdict();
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

// A mode as chmod takes it: "0755".
std::string ModeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The temporary folder, as the programs' other private folders find it.
std::string TempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp == '/' ? tmp : "/tmp";
    return WithoutTrailingSlash(folder);
}

}  // namespace

void CNvSystemAccountLists::WalkUsers()
{
    if (m_walked) return;
    // getpwent walks one list for the whole process: no other thread of
    // the program walks it (only this object does, under its lock).
    ::setpwent();
    while (const passwd* entry = ::getpwent()) {
        m_byGroup.emplace(entry->pw_gid, NvAccount {entry->pw_uid, entry->pw_name ? entry->pw_name : ""});
        if (entry->pw_name) m_byName.emplace(entry->pw_name, entry->pw_uid);
    }
    ::endpwent();
    m_walked = true;
}

std::vector<NvAccount> CNvSystemAccountLists::UsersWithGroup(gid_t gid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    WalkUsers();
    std::vector<NvAccount> users;
    const auto range = m_byGroup.equal_range(gid);
    for (auto it = range.first; it != range.second; ++it) users.push_back(it->second);
    return users;
}

NvGroupEntry CNvSystemAccountLists::ReadGroup(gid_t gid, std::string& name, std::vector<std::string>& members)
{
    group entry {};
    std::vector<char> buffer;
    const auto call = [gid](group* e, char* b, std::size_t n, group** f) { return ::getgrgid_r(gid, e, b, n, f); };
    const NvGroupEntry read = LookUp(_SC_GETGR_R_SIZE_MAX, entry, buffer, call);
    if (read != NvGroupEntry::Read) return read;
    name = entry.gr_name ? entry.gr_name : "";
    members.clear();
    if (entry.gr_mem)
        for (char** member = entry.gr_mem; *member; ++member) members.emplace_back(*member);
    return read;
}

NvAccount CNvSystemAccountLists::UserNamed(const std::string& name)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        WalkUsers();
        if (const auto it = m_byName.find(name); it != m_byName.end()) return NvAccount {it->second, name};
    }
    // A user the walk did not list (a directory that is not listed whole).
    passwd entry {};
    std::vector<char> buffer;
    const auto call = [&name](passwd* e, char* b, std::size_t n, passwd** f) {
        return ::getpwnam_r(name.c_str(), e, b, n, f);
    };
    if (LookUp(_SC_GETPW_R_SIZE_MAX, entry, buffer, call) == NvGroupEntry::Read) return NvAccount {entry.pw_uid, name};
    return NvAccount {static_cast<uid_t>(-1), name};
}

INvAccountLists& NvSystemAccountLists()
{
    static CNvSystemAccountLists lists;
    return lists;
}

NvGroupFacts NvReadGroupFacts(gid_t gid, uid_t user, INvAccountLists& lists)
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
    std::vector<std::string> names;
    facts.entry = lists.ReadGroup(gid, facts.name, names);
    if (facts.entry != NvGroupEntry::Read || facts.name.empty()) facts.name = std::to_string(gid);
    facts.primaryOf = lists.UsersWithGroup(gid);
    bool otherShown = std::any_of(facts.primaryOf.begin(), facts.primaryOf.end(),
                                  [user](const NvAccount& a) { return a.uid != user; });
    for (std::string& name : names) {
        if (otherShown) {
            facts.listed.push_back(NvAccount {static_cast<uid_t>(-1), std::move(name)});
            continue;
        }
        facts.listed.push_back(lists.UserNamed(name));
        otherShown = facts.listed.back().uid != user;
    }
    return facts;
}

bool NvIsOwnGroup(const NvGroupFacts& facts, uid_t user)
{
    return NvGroupNotOwnReason(facts, user).empty();
}

std::string NvGroupNotOwnReason(const NvGroupFacts& facts, uid_t user)
{
    if (!facts.userBelongs) return "is not yours";
    if (facts.entry == NvGroupEntry::Unreadable)
        return "has an entry in the list of groups that cannot be read, so no one can tell who else is in it";
    if (facts.entry == NvGroupEntry::Missing)
        return "has no entry in the list of groups, so no one can tell who else is in it";
    std::vector<std::string> others;
    std::unordered_set<std::string> named;       // a user both listed and in it as their group counts once
    bool shown = false;
    for (const std::vector<NvAccount>* list : {&facts.primaryOf, &facts.listed})
        for (const NvAccount& a : *list) {
            if (a.uid == user) shown = true;
            else if (named.insert(a.name).second) others.push_back(a.name);
        }
    if (!others.empty()) return "has other members: " + NamesOf(others);
    if (!shown)
        return "does not show you among its members in the lists of users and groups, so they cannot show "
               "that no one else is in it";
    return std::string();
}

NvFolderVerdict NvJudgeWorkingParent(const std::string& folder)
{
    if (folder.empty()) return Refused("no folder is named");
    const std::string path = WithoutTrailingSlash(folder);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return Refused(CannotLookAt(path, errno));
    if (S_ISLNK(st.st_mode)) return Refused(path + " is a link, not a folder");
    if (!S_ISDIR(st.st_mode)) return Refused(path + " is not a folder");
    if (st.st_uid != ::geteuid()) return Refused("the folder " + path + " belongs to another user");
    if (NvFolderVerdict open = OpenToOthers(path, st); !open.why.empty()) return open;
    if (::access(path.c_str(), W_OK | X_OK) != 0) return Refused("the folder " + path + " cannot be written");
    // The folders above it as the path names them (no one else may swap a
    // link among them), and as they really are.
    std::string given = path;
    if (given[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd) return Refused(CannotLookAt(path, errno));
        given = std::string(cwd) + "/" + given;
        std::free(cwd);
    }
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return Refused(CannotLookAt(path, errno));
    const std::string resolved = real;
    std::free(real);
    if (NvFolderVerdict above = FoldersAboveRefusal(given, true); !above.why.empty()) return above;
    return FoldersAboveRefusal(resolved, false);
}

std::string NvWorkingParentRefusal(const std::string& folder)
{
    return NvJudgeWorkingParent(folder).why;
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

std::string NvPrivateFolderIn(const std::string& parent, const std::string& name)
{
    struct stat st {};
    if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !OpenToOthers(parent, st).why.empty())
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
        // Only at 0700: a runtime folder that others may read or enter
        // shows them the lock and the socket, and it is not theirs to see.
        const std::string path = WithoutTrailingSlash(runtime);
        struct stat st {};
        std::string why;
        if (::lstat(path.c_str(), &st) != 0) why = CannotLookAt(path, errno);
        else if (S_ISLNK(st.st_mode)) why = path + " is a link, not a folder";
        else if (!S_ISDIR(st.st_mode)) why = path + " is not a folder";
        else if (st.st_uid != ::geteuid()) why = "the folder " + path + " belongs to another user";
        else if ((st.st_mode & 07777) != 0700) {
            why = WritableByOthers(path, st).why;
            if (why.empty()) why = "the folder " + path + " has mode " + ModeText(st.st_mode) + ", not 0700";
        }
        if (why.empty()) return path;
        if (refused) refused->push_back(path + ": " + why);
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
        else why = OpenToOthers(temp, st).why;
        if (why.empty()) why = NvWorkingParentRefusal(path);
        if (why.empty()) why = "the folder " + path + " may be used by others";
        refused->push_back(path + ": " + why);
    }
    return std::string();
}

std::string NvMakePrivateWorkingFolder(const std::string& path)
{
    if (std::string why = MakePrivateFolder(path); !why.empty()) return why;
    return NvWorkingParentRefusal(path);
}

NvWorkingFolderClaim NvClaimWorkingFolder(CCopyFolder& copy, const std::string& shared,
                                          const std::string& privateFolder, const std::string& runName)
{
    NvWorkingFolderClaim claim;
    // The folder made (or put right) first; then judged, and the copy's
    // folder made in it only when it will do.
    const auto tryIn = [&](const std::string& folder, bool makePrivate) {
        std::string why;
        if (makePrivate) why = NvMakePrivateWorkingFolder(folder);
        else if (!NvMakeFolders(folder, 0755)) why = "the folder " + folder + " cannot be made: " + std::strerror(errno);
        else why = NvWorkingParentRefusal(folder);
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
