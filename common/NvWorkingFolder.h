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
// copy goes to a private folder of the user's (mode 0700) instead.
#pragma once

#include <string>

class CCopyFolder;

// Whether folder may hold this user's working folders: a folder itself
// (never followed when it is a link), this user's, which this user can
// write and into which no one else may write unless its sticky bit keeps
// them from renaming or removing what is not theirs; and each folder above
// it on its real path belongs to this user or to root and is shut to
// others (or sticky) the same way.
bool NvIsSafeWorkingParent(const std::string& folder);

// Claims copy's folder (CCopyFolder::Claim) in shared, made when missing,
// when that folder is safe; else in privateFolder, made when missing with
// mode 0700 (an existing one of this user's is put back to 0700), when
// that one is safe. The folder the copy's folder was made in, or "" when
// neither would do (nothing is then held).
std::string NvClaimWorkingFolder(CCopyFolder& copy, const std::string& shared, const std::string& privateFolder);
