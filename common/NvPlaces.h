// The judge of places: whether no one else can change a folder or a file
// of the user's where it lies, for every place the programs keep
// something of the user's (the working folders, the settings, the kept
// files, the single-copy lock) and for the saves, which follow a link by
// its rule. It reads the system's lists of users and groups, walks the
// way the system takes to a place, and judges who else may write each
// folder on it, the final folder by its rule and what lies at a file's
// name. The working folders (NvWorkingFolder.h) and the saves (NvFile.h)
// stand on it; it stands on neither.
//
// A folder its group may write is open to the other members of that group:
// it is shut to others only when that group is the user's own, one that the
// system's lists of users and groups show to hold the user alone (many
// desktops give each user a group of their own and umask 002, so the
// user's folders are group-writable). Where the lists cannot show it (an
// entry that cannot be read, a group without an entry, a directory of
// users that is not listed whole, so the user is missing from it) the
// group counts as open to others.
#pragma once

#include "NvWriteCauses.h"

#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

// A user as the lists name them.
struct NvAccount {
    uid_t uid = static_cast<uid_t>(-1);    // (uid_t)-1: no user has the name, or it was not looked up
    std::string name;
};

// How a group's entry was read.
enum class NvGroupEntry {
    Read,          // read whole
    Missing,       // no entry has that number
    Unreadable     // the look-up failed, or the entry is larger than any buffer allowed
};

// The system's lists of users and groups, as the group rule reads them.
class INvAccountLists {
public:
    virtual ~INvAccountLists() = default;
    // The users whose entry in the user list names gid as their group.
    virtual std::vector<NvAccount> UsersWithGroup(gid_t gid) = 0;
    // The group's entry: its name and the names it lists as members.
    virtual NvGroupEntry ReadGroup(gid_t gid, std::string& name, std::vector<std::string>& members) = 0;
    // The user of that name; uid (uid_t)-1 when no user has it.
    virtual NvAccount UserNamed(const std::string& name) = 0;
    // The name of user uid; "" when the lists have no such user.
    virtual std::string NameOf(uid_t uid) = 0;
};

// The lists as this system's name service gives them. The user list is
// walked once for the process, at the first question, and kept: a large
// directory is not walked again for every folder judged.
class CNvSystemAccountLists : public INvAccountLists {
public:
    std::vector<NvAccount> UsersWithGroup(gid_t gid) override;
    NvGroupEntry ReadGroup(gid_t gid, std::string& name, std::vector<std::string>& members) override;
    NvAccount UserNamed(const std::string& name) override;
    std::string NameOf(uid_t uid) override;

private:
    void WalkUsers();

    std::mutex m_mutex;
    pid_t m_walkedBy = 0;     // the process that walked the user list
    std::unordered_multimap<gid_t, NvAccount> m_byGroup;
    std::unordered_map<std::string, uid_t> m_byName;
    std::unordered_map<uid_t, std::string> m_byUid;     // the first name the list gives each user
};
// The lists the programs judge their folders by, one for the process.
INvAccountLists& NvSystemAccountLists();

// Who belongs to a group, as the lists say.
struct NvGroupFacts {
    bool userBelongs = false;            // it is this process's group or one of its other groups
    NvGroupEntry entry = NvGroupEntry::Missing;
    std::string name;                    // the group's name, else its number
    std::vector<NvAccount> primaryOf;    // the users whose entry names it as their group
    std::vector<NvAccount> listed;       // the users its entry lists as members
};
// The facts of group gid for this process, from lists. A listed name that
// is user's own name in the user list is user, without a look-up; other
// names are looked up only while no member other than user has shown: past
// that point the answer is known, and a group of thousands of names is not
// looked up name by name.
NvGroupFacts NvReadGroupFacts(gid_t gid, uid_t user, INvAccountLists& lists = NvSystemAccountLists());
// Why the group is not user's own, in words that follow "that group": ""
// when it is: user belongs to it, its entry was read whole, the lists show
// user in it (as their group or as a listed member) and show no one else
// in it.
std::string NvGroupNotOwnReason(const NvGroupFacts& facts, uid_t user);

// The absolute form of path: as it is when it starts with '/', else from
// the working folder; "" when the working folder cannot be told (errno
// says why). Names are taken as they stand: no link is followed and no
// "." or ".." is taken away (the walk does that, each where it lies).
std::string NvAbsolutePath(const std::string& path);

// Whose an entry is, by the one rule every judgement uses: an entry of
// this user's or of root's (a link either may follow, a folder either may
// keep on the way to the user's own).
bool NvMineOrRoots(const struct stat& st);
// The user's own file: a regular file of this user's or of root's.
bool NvOwnRegularFile(const struct stat& st);

// Who besides its owner may write a file or a folder, by the one rule for
// both: other users by its mode; its group, unless the lists show that
// group to hold the user alone (NvGroupNotOwnReason); and the users and
// groups its access list names with write permission within the list's
// mask (a named group judged as the owning group is; the user themself and
// root, whom no permission binds, do not count).
struct NvOthersWrite {
    std::string why;      // "" when no one else may write it
    std::string shut;     // what chmod takes away to stop them: "o-w", "g-w" (the group's bits are the access
                          // list's mask) or "go-w"
};
// what names it in why ("the folder /x", "it"); fd is an open descriptor
// of it whose access list is read, or -1 to read the list of path (a real
// path, no link at its end). The list is read only where the group's bits
// (its mask) let write; a list that cannot be read then (other than on a
// file system that keeps none) counts as letting others write, as no one
// can tell who may.
NvOthersWrite NvOthersMayWrite(const std::string& what, const std::string& path, int fd, const struct stat& st);

// One folder at fault in a judgement of a folder (see NvJudgeWorkingParent).
struct NvFolderFault {
    std::string folder;
    std::string why;       // in a few words that name the folder
    // The mode change of a chmod of the user's that mends it: what it takes
    // away to shut it to the others who may write it ("o-w", "g-w",
    // "go-w"), "go=" for a folder that must be the user's alone, "u+w" (or
    // "u+wx") for a folder of the user's that only they cannot write; ""
    // when no chmod of theirs mends it.
    std::string shut;
    bool yours = false;    // the folder belongs to this user, whose own chmod can change it
    // No one else can change the folder all the same: the fault only keeps
    // this user from writing in a folder of theirs that is shut to others
    // (its mode, a read-only disk). What it holds is still the user's own.
    bool othersKeptOut = false;
    // A folder that every user may write, each kept to their own by its
    // sticky bit (as /tmp): a shared folder, no one's own.
    bool shared = false;
};
// Every judgement of a place follows the way the system takes to it: from
// "/", name by name, each link followed where it lies, so that each folder
// passed and each link followed on the path as named and on the path it
// really leads to is judged, in one walk with one rule for links. A link of
// this user's or of root's is followed, and what it leads to is judged; a
// link of another user's is a fault (it may lead wherever they like). Each
// folder passed must belong to this user or to root and be shut to others
// (or sticky: its sticky bit keeps them from renaming or removing what is
// not theirs).
//
// Whether a folder may hold this user's working folders, and if not, every
// folder at fault: the folder the path leads to, which must be this
// user's, which this user can write and into which no one else may write
// unless its sticky bit keeps them to their own; and every folder on the
// way to it, judged as above. The judgement goes on past a folder at
// fault, so that one answer names them all; it stops only where it cannot
// see further (a folder that cannot be looked at, a name that is not a
// folder, another user's link, a loop of links or more links than the
// system follows). A name that is not there yet ends a way as named, its
// ".." taken as the folder that would hold it: nothing is made, and
// nothing is judged, along a way that only a folder still to be made
// would lead.
struct NvFolderVerdict {
    std::vector<NvFolderFault> faults;   // the folder itself first, then upwards; none when it will do
    std::string why;     // every fault's why, joined by "; "; "" when the folder will do
    // One command that mends every folder at fault that a chmod of the
    // user's mends (NvFolderFault::shut), taking away only the write
    // permission of the others who may write each ("chmod g-w '<folder>'",
    // "chmod g-w '<a>' '<b>' && chmod o-w '<c>'"), or giving the user
    // back the write permission of a folder of theirs ("chmod u+w
    // '<folder>'"), which keeps everything else of the user's as it is;
    // "" when no folder at fault is one a chmod of the user's mends.
    // Folders at fault that are not the user's are shut only by their
    // owner or the administrator.
    std::string fix;

    // True when no fault lets anyone else change the folder (none at all,
    // or each only keeps this user from writing): what the folder holds is
    // as the user left it.
    bool OthersKeptOut() const;
};
NvFolderVerdict NvJudgeWorkingParent(const std::string& folder);
// A word for the shell, as the commands offered quote a folder: in single
// quotes, each quote of its own outside them.
std::string NvShellQuoted(const std::string& word);
// The same judgement's why alone.
std::string NvWorkingParentRefusal(const std::string& folder);

// A file the programs read as the user's own (the settings, a database,
// a kept file) is judged as a folder is: no one else may write it
// (NvOthersMayWrite: its mode, a group that is not the user's alone, its
// access list). A file others may write may hold what they put there, so
// it is not read. The verdict names the file in one fault, with the chmod
// that shuts it (fix: "chmod o-w '<file>'") where the file is the user's;
// root's file only the administrator can shut. No faults when no one else
// may write it. fd: an open descriptor of the file, whose access list is
// read, or -1 to read that of path (a real path, no link at its end).
NvFolderVerdict NvJudgeOwnFile(const std::string& path, int fd, const struct stat& st);
// The same for the files at paths, each found as NvJudgeFileWay finds it
// (the user's own file at the name, or behind the user's link): a fault
// for each that others may write, one chmod for those that are the
// user's. What else lies at a name (nothing, another user's file or link,
// a folder) is not judged here.
NvFolderVerdict NvJudgeOwnFiles(const std::vector<std::string>& paths);

// What the user can do about an entry at path (a file, a link or a
// folder) that is not theirs, lying where the programs keep something of
// the user's: it must go, and this is the one judge of who can take it
// away. Renaming or removing an entry changes the folder that holds it:
// the user must be able to write and enter that folder, and where its
// sticky bit is set (a shared folder such as /tmp) it keeps them to
// their own entries unless the folder is theirs. Where the user may, a
// file or a link is removed; a folder holds what is not the user's to
// remove, so it is moved out of the way, beside itself, under a name not
// taken. Elsewhere (a folder not the user's, a sticky folder of someone
// else's, a read-only disk) only the administrator can.
enum class NvEntryRemedy {
    Remove,          // the user's rm
    MoveAside,       // the user's mv
    Administrator    // neither: the administrator must
};
struct NvEntryRemoval {
    NvEntryRemedy remedy = NvEntryRemedy::Administrator;
    std::string command;    // "rm '<path>'", "mv '<path>' '<path>.<owner>'"; "" for the administrator
};
NvEntryRemoval NvRemovalOf(const std::string& path);

// Makes the folders of path that are missing, each with mode at most (the
// umask or a folder's default permissions may take bits away; none are
// ever added). True when path is a folder at the end; else false, with
// errno telling why.
bool NvMakeFolders(const std::string& path, mode_t mode);

// What lies at the name of a file that must be the user's own (the
// settings), as NvJudgeFileWay (below) finds it, following the
// user's links where they lead. The user's own file is a regular file of
// this user's or of root's. Anything else is not the user's own.
enum class NvOwnFile {
    Missing,             // nothing at the name (or it cannot be looked at)
    Own,                 // the user's own regular file, at the name or behind the user's link
    ForeignFile,         // a regular file of another user's at the name
    Folder,              // a folder at the name
    NotAFile,            // a pipe, device or socket at the name
    ForeignLink,         // a link at the name that belongs to another user
    LinkToForeignFile,   // the user's link, leading to a regular file of another user's
    LinkToNewFile,       // the user's link, leading to no file yet, in a folder that is judged to take the
                         // user's own file (a link into a folder of dotfiles, made before its file)
    LinkToNoFile         // the user's link, leading round a loop, through another user's link, to what
                         // is not a regular file, or to nothing in a folder that is not there
};

// Where a file that must be the user's own lies (the settings), and
// whether no one else can change it there. Its folder is judged as
// NvJudgeWorkingParent judges a folder, the way to it included; when that
// folder is missing, the folder that would hold it is judged in its place,
// and with makeFolder the missing folders are made (mode 0700) only where
// that one will do. When a link of the user's (or root's) at the file's
// name leads to a regular file of theirs (a link into a folder of
// dotfiles), the folder of that file is judged the same way, with every
// folder on the way to it: a read or a write there is one of the user's
// settings as well.
// A link of the user's at the name that leads to no file yet (a link into
// a folder of dotfiles, made before its file) is judged the same way: the
// folder it leads into, made (mode 0700) with makeFolder where the folder
// that would hold it will do, holds the file a write makes, and the link
// stays.
struct NvFileWay {
    NvFolderVerdict verdict;     // the folders at fault; none when no one else can change the file's place
    std::string name;            // the name in its folder, that folder's links followed ("" when it cannot be
                                 // reached): what a new file of the user's replaces
    NvOwnFile what = NvOwnFile::Missing;   // what lies at the name (see NvOwnFile)
    std::string file;            // Own: the regular file the name leads to; LinkToNewFile: the file the link
                                 // names, still to be made; else name
};
NvFileWay NvJudgeFileWay(const std::string& path, bool makeFolder);

// Whether folder may hold the files a program keeps from run to run by
// fixed names (version 2's state, version 3's databases): as
// NvJudgeWorkingParent judges it, and no one else may write it even where
// its sticky bit keeps them from removing what is not theirs (they could
// put a file or a link of theirs at a name not made yet).
NvFolderVerdict NvJudgeKeepingFolder(const std::string& folder);

// The judgement of a folder that must be the user's alone (the single-copy
// lock's, the settings' working copies', a private working folder's): as
// NvJudgeWorkingParent judges it, the way to it included, and no one else
// may use it at all (mode 0700).
NvFolderVerdict NvJudgePrivateFolder(const std::string& folder);

// The way to a folder still to be made, as far as it is there: every
// folder on it must be the user's or root's and shut to others (or
// sticky) before a folder missing from it is made.
struct NvWayToMake {
    NvFolderVerdict verdict;   // the folders on the way at fault (and where the walk stopped); the folder
                               // itself is not judged
    std::string real;          // the path with each link on it followed; past a name not there, as named
                               // ("" when the walk stopped)
    bool there = false;        // something lies at real already
};
NvWayToMake NvJudgeWayToMake(const std::string& path);

// Where a save of path writes, by the walk's rule for links: the path with
// each link on it followed where it lies, through the user's links and
// root's only (a relative one from the folder that holds it), to the file
// a write reaches, which need not exist yet (a link to a file still to be
// made leads to it). "" with error set when the way holds another user's
// link (kNvWriteForeignLink: it may lead wherever they like), a loop of
// links (ELOOP) or more links than the system follows
// (kNvWriteTooManyLinks), a name on it that is not a folder (ENOTDIR), or
// a name that cannot be looked at (the system's error). The folders on the
// way are not judged: where the user saves is the user's choice.
std::string NvSavePath(const std::string& path, int& error);

// Where the name of a device leads (a laser's serial port, which the
// program writes to): the way the system takes to it, each link on it
// followed by the walk's rule (a link of this user's or of root's is
// followed, another user's is a fault: it may lead wherever they like),
// and each folder passed judged as on the way to a working folder: this
// user's or root's, and shut to others or sticky. The device itself is
// not judged: what a device must be is the caller's rule.
struct NvDeviceWay {
    NvFolderVerdict verdict;           // the folders at fault, and where the walk stopped; none when it will do
    int stopError = 0;                 // why the walk stopped (ENOENT: a name is not there; kNvWriteForeignLink)
    std::string real;                  // the path with every link followed ("" when the walk stopped)
    struct stat st {};                 // what lies at real (lstat), when the walk came to it
    std::vector<std::string> passed;   // the folders passed on the way, by their real paths, in order
};
NvDeviceWay NvJudgeDeviceWay(const std::string& path);
