// Where a running copy of a program keeps its working folder.
//
// Each copy makes its folder ("copy-XXXXXX", mode 0700, see CCopyFolder)
// inside a folder the copies share: the program's Temp (version 2: TEMP).
// The photographs and stage images of the user's sessions go there, so no
// other user may be able to rename that folder, put a link of theirs in its
// place or look inside. The 0700 mode keeps others from reading it; only
// the folder that holds it keeps them from renaming or replacing it, and
// only when they cannot change that folder (or any folder above it)
// either. A shared folder that others may write without the sticky bit,
// or one that is not the user's, therefore holds no copy's folder: the
// copy goes to a private folder of the user's (mode 0700) instead, and when
// that will not do either, to a private folder of the user's for the run
// (NvPrivateRunFolder).
//
// A folder its group may write is open to the other members of that group:
// it is shut to others only when that group is the user's own, one that no
// other user belongs to (many desktops give each user a group of their own
// and umask 002, so the user's folders are group-writable).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class CCopyFolder;

// Who belongs to a group, as the system's lists of users and groups say.
struct NvGroupFacts {
    bool userBelongs = false;        // it is this process's group or one of its other groups
    std::vector<uid_t> primaryOf;    // the users whose entry names it as their group
    std::vector<uid_t> listed;       // the users its entry lists as members ((uid_t)-1: a name no user has)
};
// The facts of group gid for this process.
NvGroupFacts NvReadGroupFacts(gid_t gid);
// Whether the group is user's own: user belongs to it and no other user
// does, neither as their group nor as a listed member.
bool NvIsOwnGroup(const NvGroupFacts& facts, uid_t user);

// Why folder may not hold this user's working folders, in a few words that
// name the folder at fault (to follow a colon); "" when it may: a folder
// itself (never followed when it is a link), this user's, which this user
// can write and into which no one else may write unless its sticky bit
// keeps them from renaming or removing what is not theirs; and each folder
// above it on its real path belongs to this user or to root and is shut to
// others (or sticky) the same way.
std::string NvWorkingParentRefusal(const std::string& folder);
bool NvIsSafeWorkingParent(const std::string& folder);

// Makes the folders of path that are missing, each with mode at most (the
// umask or a folder's default permissions may take bits away; none are
// ever added). True when path is a folder at the end; else false, with
// errno telling why.
bool NvMakeFolders(const std::string& path, mode_t mode);

// Whether path is a folder (not a link to one) of this user's that no one
// else may write.
bool NvIsFolderShutToOthers(const std::string& path);
// The folder name in parent, made with mode 0700 when missing, when parent
// keeps others from renaming what is not theirs (shut to others, or
// sticky) and name is a folder of this user's that only this user may use
// (mode 0700 or less; one of another mode is left as it is); else "".
std::string NvPrivateFolderIn(const std::string& parent, const std::string& name);
// A folder of this user's alone for the run of the programs:
// $XDG_RUNTIME_DIR when it is shut to others, else "norvalith-<uid>" (see
// NvPrivateFolderIn) in the temporary folder ($TMPDIR, else /tmp). "" when
// neither will do; each folder refused is then added to refused as
// "<folder>: <why>".
std::string NvPrivateRunFolder(std::vector<std::string>* refused = nullptr);

// Where NvClaimWorkingFolder made the copy's folder.
struct NvWorkingFolderClaim {
    std::string folder;                 // "" when no folder would do (nothing is then held)
    std::vector<std::string> refused;   // each folder tried in vain, in order: "<folder>: <why>"
};
// Claims copy's folder (CCopyFolder::Claim) in shared, made when missing
// (mode 0755), when that folder is safe; else in privateFolder, made when
// missing with mode 0700 (an existing one of this user's is put back to
// 0700), when that one is safe; else in runName, made the same way in
// NvPrivateRunFolder(). A folder refused holds nothing of the copy's.
NvWorkingFolderClaim NvClaimWorkingFolder(CCopyFolder& copy, const std::string& shared,
                                          const std::string& privateFolder, const std::string& runName);
