#include "NvPlaces.h"

#include <acl/libacl.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>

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

// Why group gid may not write what (it may: throughList, by an entry of
// the access list), in words of NvOthersMayWrite; "" when the lists show
// that group to hold the user alone.
std::string GroupWriteWhy(gid_t gid, const std::string& what, bool throughList)
{
    const NvGroupFacts facts = NvReadGroupFacts(gid, ::geteuid());
    const std::string why = NvGroupNotOwnReason(facts, ::geteuid());
    if (why.empty()) return std::string();
    return "the group " + facts.name + " may write " + what + (throughList ? " through its access list" : "") +
           ", and that group " + why;
}

// Who the group class of an entry (its group's bits: the owning group, or
// with an access list, the list's mask over its named users and groups
// and the owning group) lets write it, when that class may write; "" when
// none but the user. acl: the entry's access list, or null when it has
// none that the mode does not show.
std::string GroupClassWriteWhy(const std::string& what, acl_t acl, gid_t owningGroup)
{
    if (!acl) return GroupWriteWhy(owningGroup, what, false);
    const uid_t me = ::geteuid();
    std::string userWhy;
    std::string ownerGroupWhy;
    std::string groupWhy;
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        acl_permset_t permissions = nullptr;
        if (acl_get_tag_type(entry, &tag) != 0 || acl_get_permset(entry, &permissions) != 0) continue;
        // Within the mask: the group class may write (this is asked only
        // then), so the mask lets each entry's write through.
        if (acl_get_perm(permissions, ACL_WRITE) != 1) continue;
        if (tag == ACL_USER && userWhy.empty()) {
            auto* uid = static_cast<uid_t*>(acl_get_qualifier(entry));
            if (!uid) continue;
            // The user themself gains nothing by it, nor does root, whom no
            // permission binds.
            if (*uid != me && *uid != 0) {
                std::string name = NvSystemAccountLists().NameOf(*uid);
                if (name.empty()) name = std::to_string(*uid);
                userWhy = "the user " + name + " may write " + what + " through its access list";
            }
            acl_free(uid);
        } else if (tag == ACL_GROUP_OBJ && ownerGroupWhy.empty()) {
            ownerGroupWhy = GroupWriteWhy(owningGroup, what, false);
        } else if (tag == ACL_GROUP && groupWhy.empty()) {
            auto* gid = static_cast<gid_t*>(acl_get_qualifier(entry));
            if (!gid) continue;
            groupWhy = GroupWriteWhy(*gid, what, true);
            acl_free(gid);
        }
    }
    return !userWhy.empty() ? userWhy : !ownerGroupWhy.empty() ? ownerGroupWhy : groupWhy;
}

std::string CannotLookAt(const std::string& path, int error)
{
    if (error == ENOENT) return "the folder " + path + " does not exist";
    return "the folder " + path + " cannot be looked at: " + std::strerror(error);
}

// Why users other than the owner may add, rename or remove entries of the
// folder that are not theirs (none may: no one else may write it, or its
// sticky bit keeps them to their own), with what chmod takes away to stop
// them; why is "" when none may.
NvFolderFault OpenToOthers(const std::string& path, const struct stat& st)
{
    NvFolderFault fault;
    fault.folder = path;
    fault.yours = st.st_uid == ::geteuid();
    if ((st.st_mode & S_ISVTX) != 0) return fault;
    NvOthersWrite open = NvOthersMayWrite("the folder " + path, path, -1, st);
    fault.why = std::move(open.why);
    fault.shut = std::move(open.shut);
    return fault;
}

// A folder every user may write, each kept to their own by its sticky bit
// (as /tmp).
bool Shared(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && (st.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// The names of a path, in order ("" and "." left out).
void PushNames(const std::string& path, std::deque<std::string>& names, bool inFront)
{
    std::vector<std::string> found;
    for (std::size_t at = 0; at < path.size();) {
        const std::size_t slash = path.find('/', at);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > at && path.compare(at, end - at, ".") != 0) found.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    if (inFront) names.insert(names.begin(), found.begin(), found.end());
    else names.insert(names.end(), found.begin(), found.end());
}

// As many links as the system follows on one path (its MAXSYMLINKS).
constexpr int kMaxLinks = 40;

// The way the system takes to a path: from "/", name by name, each link
// followed where it lies (a relative one from the folder that holds it),
// the way open() goes. The folders it passes and the links it follows
// decide where the path leads, wherever the path names them, so these are
// what a judgement of the path looks at: the path as named and the path
// it really leads to in one walk, with one rule for links. A link of this
// user's or of root's is followed; another user's link ends the walk, as
// it may lead wherever they like.
struct CWay {
    struct Entry {
        std::string path;
        struct stat st {};
    };
    std::vector<Entry> passed;    // the folders passed through, in order, by their real paths
    // Where the walk could go no further, and why ("" when it came to the
    // end, names not there aside), and the same as an error of a save.
    std::string stopAt;
    std::string stopWhy;
    int stopError = 0;
    // The end: the path reached with every link followed; after a name
    // that is not there, the rest as named, its ".." taken as the folder
    // above (the folder the name would be), so that it names no folder
    // still to be made that only ".." passes through.
    std::string real;
    std::string holder;           // the deepest folder there on the way (its parent, when the end is there)
    bool there = false;           // something is at real; st is its own status
    struct stat st {};
};

// With missingAllowed a name that is not there (a folder still to be made)
// does not stop the walk: real then holds the rest as named.
CWay Walk(const std::string& path, bool missingAllowed)
{
    CWay way;
    const auto stop = [&way](const std::string& at, std::string why, int error) {
        way.stopAt = at;
        way.stopWhy = std::move(why);
        way.stopError = error;
        return way;
    };
    const std::string absolute = NvAbsolutePath(path);
    if (absolute.empty()) return stop(path, CannotLookAt(path, errno), errno);
    std::deque<std::string> rest;
    PushNames(absolute, rest, false);
    std::string current = "/";
    struct stat st {};
    if (::lstat("/", &st) != 0) return stop("/", CannotLookAt("/", errno), errno);
    const auto pass = [&way](const std::string& folder, const struct stat& folderSt) {
        if (way.passed.empty() || way.passed.back().path != folder) way.passed.push_back({folder, folderSt});
    };
    if (!rest.empty()) pass("/", st);
    int links = 0;
    std::set<std::pair<dev_t, ino_t>> followed;
    bool again = false;                        // a link was followed twice
    std::vector<std::string> missing;          // the names past one that is not there
    while (!rest.empty()) {
        const std::string name = rest.front();
        rest.pop_front();
        if (!missing.empty()) {
            // Past a name that is not there, names are taken as named.
            if (name == "..") missing.pop_back();
            else missing.push_back(name);
            continue;
        }
        if (name == "..") {
            // The folder above a real path is one passed already.
            current = ParentOf(current);
            if (::lstat(current.c_str(), &st) != 0) return stop(current, CannotLookAt(current, errno), errno);
            if (!rest.empty()) pass(current, st);
            continue;
        }
        const std::string next = Join(current, name);
        if (::lstat(next.c_str(), &st) != 0) {
            const int error = errno;
            if (error == ENOENT && missingAllowed) {
                missing.push_back(name);
                continue;
            }
            return stop(next, CannotLookAt(next, error), error);
        }
        if (S_ISLNK(st.st_mode)) {
            if (!NvMineOrRoots(st))
                return stop(next, "the link " + next + " belongs to another user", kNvWriteForeignLink);
            again = !followed.insert({st.st_dev, st.st_ino}).second || again;
            if (++links > kMaxLinks) {
                if (again) return stop(next, next + " leads round a loop of links", ELOOP);
                return stop(next, absolute + " leads through more than " + std::to_string(kMaxLinks) + " links",
                            kNvWriteTooManyLinks);
            }
            std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
            const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
            if (n < 0) return stop(next, CannotLookAt(next, errno), errno);
            if (n == 0 || static_cast<std::size_t>(n) >= target.size())
                return stop(next, next + " is a link that cannot be read whole", ENOENT);
            const std::string to(target.data(), static_cast<std::size_t>(n));
            PushNames(to, rest, true);
            if (to[0] == '/') {
                current = "/";
                if (::lstat("/", &st) == 0 && !rest.empty()) pass("/", st);
            }
            if (rest.empty()) break;      // a link to "/" or to its own folder
            continue;
        }
        if (rest.empty()) {
            way.real = next;
            way.holder = current;
            way.there = true;
            way.st = st;
            return way;
        }
        if (!S_ISDIR(st.st_mode)) return stop(next, next + " is not a folder", ENOTDIR);
        pass(next, st);
        current = next;
    }
    if (!missing.empty()) {
        way.real = current;
        for (const std::string& name : missing) way.real = Join(way.real, name);
        way.holder = current;
        return way;
    }
    // The end is a folder passed already ("/", or one reached by "..").
    way.real = current;
    way.holder = ParentOf(current);
    way.there = ::lstat(current.c_str(), &way.st) == 0;
    if (!way.passed.empty() && way.passed.back().path == current) way.passed.pop_back();
    return way;
}

// A mode as chmod takes it: "0755".
std::string ModeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// What the folder a place ends at must be, besides a folder of this
// user's (root's is not) that this user can write.
enum class FinalRule {
    Shut,       // no one else may write it, unless its sticky bit keeps them to their own
    Keep,       // no one else may write it at all, sticky or not (files kept by fixed names)
    Private     // no one else may use it at all: mode 0700 (the lock, the socket, the working copies)
};

// A judgement of folders, fault by fault: each folder is judged once,
// however many ways lead through it.
class CJudgement {
public:
    void Add(NvFolderFault fault) { m_verdict.faults.push_back(std::move(fault)); }
    void Add(const std::string& folder, std::string why)
    {
        NvFolderFault fault;
        fault.folder = folder;
        fault.why = std::move(why);
        Add(std::move(fault));
    }
    bool Clear() const { return m_verdict.faults.empty(); }

    // The folder a place ends at, the one rule for it (st: its own
    // status): a folder of this user's (root's is not), kept from others
    // as rule says, that this user can write.
    void Final(const std::string& folder, const struct stat& st, FinalRule rule)
    {
        if (!m_judged.insert(folder).second) return;
        NvFolderFault fault;
        fault.folder = folder;
        fault.yours = st.st_uid == ::geteuid();
        if (!S_ISDIR(st.st_mode)) {
            fault.why = folder + " is not a folder";
            fault.yours = false;
        } else if (!fault.yours) {
            fault.why = "the folder " + folder + " belongs to another user";
            fault.shared = Shared(st);
        } else if (rule == FinalRule::Shut) {
            NvFolderFault open = OpenToOthers(folder, st);
            fault.why = std::move(open.why);
            fault.shut = std::move(open.shut);
        } else if (rule == FinalRule::Keep) {
            // Whoever may write the folder may put a file or a link of
            // theirs at a name the program has not made yet: the sticky
            // bit only keeps them from removing what is not theirs.
            NvOthersWrite open = NvOthersMayWrite("the folder " + folder, folder, -1, st);
            fault.why = std::move(open.why);
            fault.shut = std::move(open.shut);
            if (!fault.why.empty() && (st.st_mode & S_ISVTX) != 0)
                fault.why += " (its sticky bit only keeps them from removing yours)";
        } else if ((st.st_mode & 077) != 0) {
            fault.why = NvOthersMayWrite("the folder " + folder, folder, -1, st).why;
            if (fault.why.empty())
                fault.why = "the folder " + folder + " has mode " + ModeText(st.st_mode) + ", not 0700";
            fault.shut = "go=";
        }
        if (fault.why.empty() && ::access(folder.c_str(), W_OK | X_OK) != 0) {
            // Shut to others: only the user is kept out, by its mode or a
            // read-only disk. The mode is theirs to change.
            fault.why = "the folder " + folder + " cannot be written";
            if (errno != EROFS) fault.shut = (st.st_mode & S_IXUSR) != 0 ? "u+w" : "u+wx";
            fault.othersKeptOut = true;
        }
        if (!fault.why.empty()) Add(std::move(fault));
    }
    // The same for the folder at path, looked at now.
    void Final(const std::string& folder, FinalRule rule)
    {
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0) {
            if (m_judged.insert(folder).second) Add(folder, CannotLookAt(folder, errno));
            return;
        }
        Final(folder, st, rule);
    }

    // The way to a path: where it stopped first (the deepest point it
    // reached; not with withStop false), then each folder it passed,
    // upwards. Each must be this user's or root's, and shut to others or
    // sticky.
    void Way(const CWay& way, bool withStop = true)
    {
        if (withStop && !way.stopAt.empty() && m_judged.insert(way.stopAt).second) Add(way.stopAt, way.stopWhy);
        for (auto it = way.passed.rbegin(); it != way.passed.rend(); ++it) {
            if (!m_judged.insert(it->path).second) continue;
            if (!NvMineOrRoots(it->st)) {
                Add(it->path, "the folder " + it->path + " belongs to another user");
                continue;
            }
            if (NvFolderFault open = OpenToOthers(it->path, it->st); !open.why.empty()) Add(std::move(open));
        }
    }

    // The verdict: every fault, and one command for those the user's chmod
    // can mend (their folders grouped by the change it makes).
    NvFolderVerdict Done()
    {
        NvFolderVerdict verdict = std::move(m_verdict);
        std::vector<std::pair<std::string, std::string>> commands;    // the change chmod makes, the folders
        for (const NvFolderFault& fault : verdict.faults) {
            verdict.why += (verdict.why.empty() ? "" : "; ") + fault.why;
            if (!fault.yours || fault.shut.empty()) continue;
            auto it = std::find_if(commands.begin(), commands.end(), [&](const auto& c) { return c.first == fault.shut; });
            if (it == commands.end()) it = commands.insert(commands.end(), {fault.shut, std::string()});
            it->second += " " + NvShellQuoted(fault.folder);
        }
        for (const auto& [shut, folders] : commands)
            verdict.fix += (verdict.fix.empty() ? "chmod " : " && chmod ") + shut + folders;
        return verdict;
    }

private:
    NvFolderVerdict m_verdict;
    std::unordered_set<std::string> m_judged;
};

// The judgement of the folder at path as it is now, by rule: the folder
// itself first, then every folder on the way to it, as the path names them
// (no one else may swap a link among them) and where their links lead.
NvFolderVerdict JudgeFolder(const std::string& folder, FinalRule rule)
{
    CJudgement judgement;
    if (folder.empty()) {
        judgement.Add(folder, "no folder is named");
        return judgement.Done();
    }
    const CWay way = Walk(WithoutTrailingSlash(folder), false);
    if (way.stopAt.empty()) judgement.Final(way.real, way.st, rule);
    judgement.Way(way);
    return judgement.Done();
}

}  // namespace

std::string NvAbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/') return path;
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) return std::string();
    std::string absolute = std::string(cwd) + "/" + path;
    std::free(cwd);
    return absolute;
}

bool NvMineOrRoots(const struct stat& st) { return st.st_uid == ::geteuid() || st.st_uid == 0; }

bool NvOwnRegularFile(const struct stat& st) { return S_ISREG(st.st_mode) && NvMineOrRoots(st); }

NvOthersWrite NvOthersMayWrite(const std::string& what, const std::string& path, int fd, const struct stat& st)
{
    NvOthersWrite result;
    const bool others = (st.st_mode & S_IWOTH) != 0;
    std::string groupWhy;
    if ((st.st_mode & S_IWGRP) != 0) {
        // The group's bits are the owning group's, or with an access list,
        // its mask: then the list names who else the mask lets write.
        acl_t acl = fd >= 0 ? acl_get_fd(fd) : acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
        if (!acl && errno != ENOTSUP && errno != ENOSYS) {
            groupWhy = std::string("its access list cannot be read (") + std::strerror(errno) +
                       "), so no one can tell who else may write " + what;
        } else if (acl && acl_equiv_mode(acl, nullptr) != 0) {
            groupWhy = GroupClassWriteWhy(what, acl, st.st_gid);
        } else {
            groupWhy = GroupClassWriteWhy(what, nullptr, st.st_gid);
        }
        if (acl) acl_free(acl);
    }
    if (!others && groupWhy.empty()) return result;
    result.why = others ? "other users may write " + what : groupWhy;
    result.shut = others && !groupWhy.empty() ? "go-w" : others ? "o-w" : "g-w";
    return result;
}

void CNvSystemAccountLists::WalkUsers()
{
    // Once for each process: a child forked after the walk may see other
    // lists (a mount namespace of its own), and walks them again.
    const pid_t self = ::getpid();
    if (m_walkedBy == self) return;
    m_byGroup.clear();
    m_byName.clear();
    m_byUid.clear();
    // getpwent walks one list for the whole process: no other thread of
    // the program walks it (only this object does, under its lock).
    ::setpwent();
    while (const passwd* entry = ::getpwent()) {
        m_byGroup.emplace(entry->pw_gid, NvAccount {entry->pw_uid, entry->pw_name ? entry->pw_name : ""});
        if (entry->pw_name) {
            m_byName.emplace(entry->pw_name, entry->pw_uid);
            m_byUid.emplace(entry->pw_uid, entry->pw_name);
        }
    }
    ::endpwent();
    m_walkedBy = self;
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

std::string CNvSystemAccountLists::NameOf(uid_t uid)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        WalkUsers();
        if (const auto it = m_byUid.find(uid); it != m_byUid.end()) return it->second;
    }
    passwd entry {};
    std::vector<char> buffer;
    const auto call = [uid](passwd* e, char* b, std::size_t n, passwd** f) { return ::getpwuid_r(uid, e, b, n, f); };
    if (LookUp(_SC_GETPW_R_SIZE_MAX, entry, buffer, call) == NvGroupEntry::Read && entry.pw_name) return entry.pw_name;
    return std::string();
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
    // The user's own name is the user wherever it is listed: once another
    // member has shown, the names are no longer looked up, and the user's
    // own must not count among the others.
    const std::string ownName = names.empty() ? std::string() : lists.NameOf(user);
    for (std::string& name : names) {
        if (!ownName.empty() && name == ownName) {
            facts.listed.push_back(NvAccount {user, std::move(name)});
            continue;
        }
        if (otherShown) {
            facts.listed.push_back(NvAccount {static_cast<uid_t>(-1), std::move(name)});
            continue;
        }
        facts.listed.push_back(lists.UserNamed(name));
        otherShown = facts.listed.back().uid != user;
    }
    return facts;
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

bool NvFolderVerdict::OthersKeptOut() const
{
    return std::all_of(faults.begin(), faults.end(), [](const NvFolderFault& f) { return f.othersKeptOut; });
}

std::string NvShellQuoted(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

NvFolderVerdict NvJudgeOwnFile(const std::string& path, int fd, const struct stat& st)
{
    CJudgement judgement;
    NvOthersWrite open = NvOthersMayWrite("the file " + path, path, fd, st);
    if (!open.why.empty()) {
        NvFolderFault fault;
        fault.folder = path;
        fault.why = std::move(open.why);
        fault.shut = std::move(open.shut);
        fault.yours = st.st_uid == ::geteuid();
        judgement.Add(std::move(fault));
    }
    return judgement.Done();
}

NvFolderVerdict NvJudgeOwnFiles(const std::vector<std::string>& paths)
{
    CJudgement judgement;
    for (const std::string& path : paths) {
        const NvFileWay way = NvJudgeFileWay(path, false);
        struct stat st {};
        if (way.what != NvOwnFile::Own || ::lstat(way.file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        for (NvFolderFault& fault : NvJudgeOwnFile(way.file, -1, st).faults) judgement.Add(std::move(fault));
    }
    return judgement.Done();
}

NvEntryRemoval NvRemovalOf(const std::string& path)
{
    NvEntryRemoval removal;
    const std::string entry = WithoutTrailingSlash(NvAbsolutePath(path));
    if (entry.empty() || entry == "/") return removal;
    const std::string folder = ParentOf(entry);
    struct stat st {};
    struct stat holder {};
    if (::lstat(entry.c_str(), &st) != 0 || ::stat(folder.c_str(), &holder) != 0 || !S_ISDIR(holder.st_mode))
        return removal;
    // A folder the user cannot change (not theirs, a read-only disk), or
    // whose sticky bit keeps them from an entry of someone else's.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return removal;
    const uid_t me = ::geteuid();
    if ((holder.st_mode & S_ISVTX) != 0 && me != 0 && holder.st_uid != me && st.st_uid != me) return removal;
    if (!S_ISDIR(st.st_mode)) {
        removal.remedy = NvEntryRemedy::Remove;
        removal.command = "rm " + NvShellQuoted(entry);
        return removal;
    }
    // Beside itself, under its owner's name, so that the user knows whose
    // it is; a name taken already is passed over.
    std::string owner = NvSystemAccountLists().NameOf(st.st_uid);
    if (owner.empty()) owner = std::to_string(st.st_uid);
    std::string aside = entry + "." + owner;
    struct stat taken {};
    for (int n = 2; n < 1000 && ::lstat(aside.c_str(), &taken) == 0; ++n)
        aside = entry + "." + owner + "." + std::to_string(n);
    removal.remedy = NvEntryRemedy::MoveAside;
    removal.command = "mv " + NvShellQuoted(entry) + " " + NvShellQuoted(aside);
    return removal;
}

NvFolderVerdict NvJudgeWorkingParent(const std::string& folder) { return JudgeFolder(folder, FinalRule::Shut); }

std::string NvWorkingParentRefusal(const std::string& folder)
{
    return NvJudgeWorkingParent(folder).why;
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

NvFolderVerdict NvJudgeKeepingFolder(const std::string& folder) { return JudgeFolder(folder, FinalRule::Keep); }

NvFolderVerdict NvJudgePrivateFolder(const std::string& folder) { return JudgeFolder(folder, FinalRule::Private); }

NvWayToMake NvJudgeWayToMake(const std::string& path)
{
    NvWayToMake made;
    const CWay way = Walk(WithoutTrailingSlash(path), true);
    CJudgement above;
    above.Way(way);
    made.verdict = above.Done();
    made.real = way.real;
    made.there = way.there;
    return made;
}

std::string NvSavePath(const std::string& path, int& error)
{
    const CWay way = Walk(path, true);
    if (!way.stopAt.empty()) {
        error = way.stopError;
        return std::string();
    }
    return way.real;
}

NvFileWay NvJudgeFileWay(const std::string& path, bool makeFolder)
{
    NvFileWay way;
    CJudgement judgement;
    const std::string absolute = NvAbsolutePath(path);
    const std::size_t slash = absolute.find_last_of('/');
    const std::string base = slash == std::string::npos ? std::string() : absolute.substr(slash + 1);
    if (absolute.empty() || base.empty() || base == "." || base == "..") {
        judgement.Add(path, "no file is named");
        way.verdict = judgement.Done();
        return way;
    }
    const std::string named = slash == 0 ? std::string("/") : absolute.substr(0, slash);

    // The folder of the name: judged where it lies; when it is missing, the
    // folder that would hold it is judged in its place, and it is made
    // (mode 0700) only where that one will do.
    CWay folder = Walk(named, true);
    if (folder.stopAt.empty() && !folder.there) {
        judgement.Final(folder.holder, FinalRule::Shut);
        judgement.Way(folder);
        if (!judgement.Clear() || !makeFolder) {
            way.name = Join(folder.real, base);
            way.file = way.name;
            way.verdict = judgement.Done();
            return way;
        }
        const bool made = NvMakeFolders(folder.real, 0700);
        const int error = errno;
        judgement = CJudgement();
        // Judged again as it is now, along the same way (a name only
        // passed through by ".." is still not there).
        folder = Walk(named, true);
        if (folder.stopAt.empty() && !folder.there) {
            folder.stopAt = folder.real;
            folder.stopWhy = made ? CannotLookAt(folder.real, ENOENT)
                                  : "the folder " + folder.real + " cannot be made: " + std::strerror(error);
        }
    }
    if (!folder.stopAt.empty()) {
        judgement.Way(folder);
        way.verdict = judgement.Done();
        return way;
    }
    judgement.Final(folder.real, folder.st, FinalRule::Shut);
    judgement.Way(folder);
    way.name = Join(folder.real, base);
    way.file = way.name;

    // What lies at the name; where a link of the user's there leads, that
    // file's folder holds the user's settings as well, and every folder on
    // the way to it is judged.
    struct stat st {};
    if (::lstat(way.name.c_str(), &st) != 0) {
        way.what = NvOwnFile::Missing;
    } else if (S_ISDIR(st.st_mode)) {
        way.what = NvOwnFile::Folder;
    } else if (S_ISREG(st.st_mode)) {
        way.what = NvOwnRegularFile(st) ? NvOwnFile::Own : NvOwnFile::ForeignFile;
    } else if (!S_ISLNK(st.st_mode)) {
        way.what = NvOwnFile::NotAFile;
    } else if (!NvMineOrRoots(st)) {
        way.what = NvOwnFile::ForeignLink;
    } else {
        CWay link = Walk(way.name, true);
        // A link to a file still to be made, in a folder not there yet: the
        // folder is made, as the settings' folder is, only where the
        // folder that would hold it will do.
        if (makeFolder && link.stopAt.empty() && !link.there && ParentOf(link.real) != link.holder) {
            CJudgement above;
            above.Final(link.holder, FinalRule::Shut);
            above.Way(link);
            if (above.Clear()) {
                NvMakeFolders(ParentOf(link.real), 0700);
                link = Walk(way.name, true);
            }
        }
        if (link.stopAt.empty() && link.there && S_ISREG(link.st.st_mode)) {
            way.what = NvOwnRegularFile(link.st) ? NvOwnFile::Own : NvOwnFile::LinkToForeignFile;
            if (way.what == NvOwnFile::Own) {
                way.file = link.real;
                judgement.Final(link.holder, FinalRule::Shut);
            }
        } else if (link.stopAt.empty() && !link.there) {
            // Its file is not made yet: the folder it would lie in holds it
            // (or, not there yet either, the folder that would hold that).
            way.what = NvOwnFile::LinkToNewFile;
            way.file = link.real;
            judgement.Final(link.holder, FinalRule::Shut);
        } else {
            way.what = NvOwnFile::LinkToNoFile;
        }
        // Where the link leads nowhere is the file's fault, not its folders'.
        judgement.Way(link, false);
    }
    way.verdict = judgement.Done();
    return way;
}

NvDeviceWay NvJudgeDeviceWay(const std::string& path)
{
    NvDeviceWay device;
    const CWay way = Walk(path, false);
    CJudgement judgement;
    judgement.Way(way);
    device.verdict = judgement.Done();
    device.stopError = way.stopError;
    if (way.stopAt.empty()) {
        device.real = way.real;
        device.st = way.st;
    }
    for (const CWay::Entry& folder : way.passed) device.passed.push_back(folder.path);
    return device;
}
