#include "NvWorkingFolder.h"

#include "CCopyFolder.h"
#include "NvFile.h"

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
// what chmod takes away to stop them; why is "" when none may: neither
// others nor its group may write it, unless that group is the user's own.
NvFolderFault WritableByOthers(const std::string& path, const struct stat& st)
{
    NvFolderFault fault;
    fault.folder = path;
    fault.yours = st.st_uid == ::geteuid();
    const bool others = (st.st_mode & S_IWOTH) != 0;
    std::string groupWhy;
    std::string groupName;
    if ((st.st_mode & S_IWGRP) != 0) {
        const NvGroupFacts facts = NvReadGroupFacts(st.st_gid, ::geteuid());
        groupWhy = NvGroupNotOwnReason(facts, ::geteuid());
        groupName = facts.name;
    }
    if (!others && groupWhy.empty()) return fault;
    if (others) fault.why = "other users may write the folder " + path;
    else fault.why = "the group " + groupName + " may write the folder " + path + ", and that group " + groupWhy;
    fault.shut = others && !groupWhy.empty() ? "go-w" : others ? "o-w" : "g-w";
    return fault;
}

// Why users other than the owner may add, rename or remove entries of the
// folder that are not theirs ("" when none may: no one else may write it,
// or its sticky bit keeps them to their own).
NvFolderFault OpenToOthers(const std::string& path, const struct stat& st)
{
    if ((st.st_mode & S_ISVTX) == 0) return WritableByOthers(path, st);
    NvFolderFault none;
    none.folder = path;
    return none;
}

std::string CannotLookAt(const std::string& path, int error)
{
    if (error == ENOENT) return "the folder " + path + " does not exist";
    return "the folder " + path + " cannot be looked at: " + std::strerror(error);
}

// The absolute form of path (from the working folder when relative); ""
// when the working folder cannot be told (errno says why).
std::string Absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/') return path;
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) return std::string();
    std::string absolute = std::string(cwd) + "/" + path;
    std::free(cwd);
    return absolute;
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

// Whether an entry (its own status) belongs to this user or to root, as
// the folders above the user's own may.
bool MineOrRoots(const struct stat& st) { return st.st_uid == ::geteuid() || st.st_uid == 0; }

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
    // end, names not there aside).
    std::string stopAt;
    std::string stopWhy;
    // The end: the path reached with every link followed; after a name
    // that is not there, the rest as named.
    std::string real;
    std::string holder;           // the deepest folder there on the way (its parent, when the end is there)
    bool there = false;           // something is at real; st is its own status
    struct stat st {};
};

// With missingAllowed a name that is not there (a folder still to be made)
// ends the walk without a stop: real then holds the rest as named.
CWay Walk(const std::string& path, bool missingAllowed)
{
    CWay way;
    const std::string absolute = Absolute(path);
    if (absolute.empty()) {
        way.stopAt = path;
        way.stopWhy = CannotLookAt(path, errno);
        return way;
    }
    std::deque<std::string> rest;
    PushNames(absolute, rest, false);
    std::string current = "/";
    struct stat st {};
    if (::lstat("/", &st) != 0) {
        way.stopAt = "/";
        way.stopWhy = CannotLookAt("/", errno);
        return way;
    }
    const auto pass = [&way](const std::string& folder, const struct stat& folderSt) {
        if (way.passed.empty() || way.passed.back().path != folder) way.passed.push_back({folder, folderSt});
    };
    if (!rest.empty()) pass("/", st);
    int links = 0;
    while (!rest.empty()) {
        const std::string name = rest.front();
        rest.pop_front();
        if (name == "..") {
            // The folder above a real path is one passed already.
            current = ParentOf(current);
            if (::lstat(current.c_str(), &st) != 0) {
                way.stopAt = current;
                way.stopWhy = CannotLookAt(current, errno);
                return way;
            }
            if (!rest.empty()) pass(current, st);
            continue;
        }
        const std::string next = Join(current, name);
        if (::lstat(next.c_str(), &st) != 0) {
            const int error = errno;
            if (error == ENOENT && missingAllowed) {
                way.real = next;
                for (const std::string& missing : rest) way.real += "/" + missing;
                way.holder = current;
                return way;
            }
            way.stopAt = next;
            way.stopWhy = CannotLookAt(next, error);
            return way;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!MineOrRoots(st)) {
                way.stopAt = next;
                way.stopWhy = "the link " + next + " belongs to another user";
                return way;
            }
            std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
            const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
            if (++links > kMaxLinks || n <= 0 || static_cast<std::size_t>(n) >= target.size()) {
                way.stopAt = next;
                way.stopWhy = n < 0 ? CannotLookAt(next, errno) : next + " leads round a loop of links";
                return way;
            }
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
        if (!S_ISDIR(st.st_mode)) {
            way.stopAt = next;
            way.stopWhy = next + " is not a folder";
            return way;
        }
        pass(next, st);
        current = next;
    }
    // The end is a folder passed already ("/", or one reached by "..").
    way.real = current;
    way.holder = ParentOf(current);
    way.there = ::lstat(current.c_str(), &way.st) == 0;
    if (!way.passed.empty() && way.passed.back().path == current) way.passed.pop_back();
    return way;
}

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

    // A folder the user's own files go in (st: its own status): a folder
    // of this user's (root's is not), shut to others or sticky, that this
    // user can write.
    void Own(const std::string& folder, const struct stat& st)
    {
        if (!m_judged.insert(folder).second) return;
        if (!S_ISDIR(st.st_mode)) {
            Add(folder, folder + " is not a folder");
        } else if (st.st_uid != ::geteuid()) {
            Add(folder, "the folder " + folder + " belongs to another user");
        } else if (NvFolderFault open = OpenToOthers(folder, st); !open.why.empty()) {
            Add(std::move(open));
        } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            NvFolderFault unwritable;
            unwritable.folder = folder;
            unwritable.why = "the folder " + folder + " cannot be written";
            unwritable.yours = true;
            unwritable.othersKeptOut = true;
            Add(std::move(unwritable));
        }
    }
    // The same for the folder at path, looked at now.
    void Own(const std::string& folder)
    {
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0) {
            if (m_judged.insert(folder).second) Add(folder, CannotLookAt(folder, errno));
            return;
        }
        Own(folder, st);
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
            if (!MineOrRoots(it->st)) {
                Add(it->path, "the folder " + it->path + " belongs to another user");
                continue;
            }
            if (NvFolderFault open = OpenToOthers(it->path, it->st); !open.why.empty()) Add(std::move(open));
        }
    }

    // The verdict: every fault, and one command for those the user's chmod
    // can shut (their folders grouped by what it takes away).
    NvFolderVerdict Done()
    {
        NvFolderVerdict verdict = std::move(m_verdict);
        std::vector<std::pair<std::string, std::string>> commands;    // what chmod takes away, the folders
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

// Makes path (a real path, no link on it) a folder of this user's with
// mode 0700 (the folders above it as they come, 0755); why it cannot be,
// or "" when it is.
std::string MakePrivateFolder(const std::string& path)
{
    if (path != "/") NvMakeFolders(ParentOf(path), 0755);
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

// Why the runtime folder path will not hold the lock and the socket, or
// "": only at 0700 (a runtime folder that others may read or enter shows
// them the lock and the socket, and it is not theirs to see), a folder of
// this user's, with every folder on the way to it judged as the working
// folders' are.
std::string RuntimeFolderRefusal(const std::string& path)
{
    CJudgement judgement;
    const CWay way = Walk(path, false);
    if (way.stopAt.empty()) {
        if (!S_ISDIR(way.st.st_mode)) {
            judgement.Add(way.real, way.real + " is not a folder");
        } else if (way.st.st_uid != ::geteuid()) {
            judgement.Add(way.real, "the folder " + way.real + " belongs to another user");
        } else if ((way.st.st_mode & 07777) != 0700) {
            NvFolderFault open = WritableByOthers(way.real, way.st);
            if (open.why.empty()) open.why = "the folder " + way.real + " has mode " + ModeText(way.st.st_mode) + ", not 0700";
            judgement.Add(std::move(open));
        }
    }
    judgement.Way(way);
    return judgement.Done().why;
}

// The folder name in the temporary folder temp, made with mode 0700 when
// missing, when every folder on the way to it (temp included) keeps others
// from renaming what is not theirs (see CJudgement::Way) and name is a
// folder of this user's that only this user may use (mode 0700 or less;
// one of another mode is left as it is); else "", with why.
std::string PrivateFolderIn(const std::string& temp, const std::string& name, std::string& why)
{
    const std::string own = temp + "/" + name;
    // Judged before anything is made in it.
    CWay way = Walk(own, true);
    CJudgement above;
    above.Way(way);
    if (!above.Clear()) {
        why = above.Done().why;
        return std::string();
    }
    if (!way.there && ::mkdir(way.real.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "the folder " + way.real + " cannot be made: " + std::strerror(errno);
        return std::string();
    }
    // Looked at again as it is now: another user may have put something
    // of theirs at the name in a sticky folder before it was made.
    way = Walk(own, false);
    CJudgement again;
    again.Way(way);
    if (!again.Clear()) why = again.Done().why;
    else if (!S_ISDIR(way.st.st_mode)) why = way.real + " is not a folder";
    else if (way.st.st_uid != ::geteuid()) why = "the folder " + way.real + " belongs to another user";
    else if ((way.st.st_mode & 077) != 0) {
        why = WritableByOthers(way.real, way.st).why;
        if (why.empty()) why = "the folder " + way.real + " may be used by others";
    }
    return why.empty() ? own : std::string();
}

}  // namespace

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

NvFolderVerdict NvJudgeWorkingParent(const std::string& folder)
{
    CJudgement judgement;
    if (folder.empty()) {
        judgement.Add(folder, "no folder is named");
        return judgement.Done();
    }
    // The folder itself first, then every folder on the way to it, as the
    // path names them (no one else may swap a link among them) and where
    // their links lead.
    const CWay way = Walk(WithoutTrailingSlash(folder), false);
    if (way.stopAt.empty()) judgement.Own(way.real, way.st);
    judgement.Way(way);
    return judgement.Done();
}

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

std::string NvPrivateRunFolder(std::vector<std::string>* refused)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') {
        const std::string path = WithoutTrailingSlash(runtime);
        const std::string why = RuntimeFolderRefusal(path);
        if (why.empty()) return path;
        if (refused) refused->push_back(path + ": " + why);
    }
    const std::string temp = TempFolder();
    const std::string name = "norvalith-" + std::to_string(::geteuid());
    std::string why;
    const std::string own = PrivateFolderIn(temp, name, why);
    if (!own.empty()) return own;
    if (refused) refused->push_back(temp + "/" + name + ": " + why);
    return std::string();
}

std::string NvMakePrivateWorkingFolder(const std::string& path)
{
    // The folders on the way that are there already, first: nothing is
    // made in a folder that others may reach.
    const CWay way = Walk(WithoutTrailingSlash(path), true);
    CJudgement above;
    above.Way(way);
    if (!above.Clear()) return above.Done().why;
    if (std::string why = MakePrivateFolder(way.real); !why.empty()) return why;
    return NvWorkingParentRefusal(path);
}

NvFileWay NvJudgeFileWay(const std::string& path, bool makeFolder)
{
    NvFileWay way;
    CJudgement judgement;
    const std::string absolute = Absolute(path);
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
        judgement.Own(folder.holder);
        judgement.Way(folder);
        if (!judgement.Clear() || !makeFolder) {
            way.name = Join(folder.real, base);
            way.file = way.name;
            way.verdict = judgement.Done();
            return way;
        }
        NvMakeFolders(folder.real, 0700);
        judgement = CJudgement();
        folder = Walk(named, false);
    }
    if (!folder.stopAt.empty()) {
        judgement.Way(folder);
        way.verdict = judgement.Done();
        return way;
    }
    judgement.Own(folder.real, folder.st);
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
        way.what = MineOrRoots(st) ? NvOwnFile::Own : NvOwnFile::ForeignFile;
    } else if (!S_ISLNK(st.st_mode)) {
        way.what = NvOwnFile::NotAFile;
    } else if (!MineOrRoots(st)) {
        way.what = NvOwnFile::ForeignLink;
    } else {
        const CWay link = Walk(way.name, true);
        if (link.stopAt.empty() && link.there && S_ISREG(link.st.st_mode)) {
            way.what = MineOrRoots(link.st) ? NvOwnFile::Own : NvOwnFile::LinkToForeignFile;
            if (way.what == NvOwnFile::Own) {
                way.file = link.real;
                judgement.Own(link.holder);
            }
        } else {
            way.what = NvOwnFile::LinkToNoFile;
        }
        // Where the link leads nowhere is the file's fault, not its folders'.
        judgement.Way(link, false);
    }
    way.verdict = judgement.Done();
    return way;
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
