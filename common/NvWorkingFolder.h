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
// Whether a folder will do is judged by the one walk of NvPlaces.h: the
// folders on the way to it, who else may write each, and the final
// folder's rule.
#pragma once

#include "NvPlaces.h"

#include <string>
#include <sys/types.h>
#include <vector>

class CCopyFolder;

// The programs' own folder in the runtime folder. Every program of the
// user shares $XDG_RUNTIME_DIR, so everything the programs make there
// (the single-copy locks and sockets, the settings' working copies, the
// working folders' last place) lies in this one folder, and what they
// sweep, they sweep only there: never a name beside it, whatever it is
// called.
inline constexpr char kNvRuntimeFolderName[] = "norvalith";

// A folder of this user's alone for the run of the programs (mode 0700;
// see NvChooseRunFolder for the whole chain):
// kNvRuntimeFolderName in $XDG_RUNTIME_DIR when the runtime folder is a
// folder of this user's with mode 0700 (one others may read or enter is
// not private, whoever made it so), else "norvalith-<uid>" in the
// temporary folder ($TMPDIR, else /tmp). Either is made with mode 0700
// when missing, and taken when it is a folder of this user's that only
// this user may use (mode 0700 or less; one of another mode, and
// anything else at the name, such as another program's file, is left as
// it is and refused). Either is taken only when each folder on the way to
// it belongs to this user or to root and is shut to others or sticky (as
// NvJudgeWorkingParent judges the way);
// nothing is made in a folder that fails that. Where someone else holds
// the name in the temporary folder, the folder of a random name beside it
// (see NvChooseRunFolder) in its place. "" when none will do; each folder
// refused is then added to refused as "<folder>: <why>" (the runtime
// folder itself when it is at fault, else the programs' folder in it).
std::string NvPrivateRunFolder(std::vector<std::string>* refused = nullptr);

// The user's private folder for the run, one chain for every use of it
// (the single-copy lock and its socket, the settings' working copy, the
// last place of the working folders): NvPrivateRunFolder's known places,
// else, when neither of them will do (someone else holds the name in the
// temporary folder, say), "Corvanta, LLC/instances" in the user's data
// folder ($XDG_DATA_HOME, else ~/.local/share), made and judged as
// NvMakePrivateWorkingFolder makes and judges a folder; else, where
// someone else holds the known name in the temporary folder, a folder of
// a random name beside it ("norvalith-<uid>-XXXXXX", mkdtemp, mode 0700,
// judged as the known one is), made once for the process and removed with
// what it holds when the process ends (one that a killed run left goes at
// a later start: NvRemoveEndedRunFolders). No later start can find that
// one: the lock does not go there (handOver), and each start runs on its
// own.
struct NvRunFolderChoice {
    std::string folder;                 // "" when none will do
    std::vector<std::string> refused;   // each folder refused, in order: "<folder>: <why>"
    // Some folder refused is at fault only in ways a chmod of the user's
    // mends (NvFolderVerdict::fix): making it do is theirs to do. False
    // when each is at fault by a folder or a link of another user's or of
    // root's (a name someone else holds, root's folder open to others):
    // only its owner or the administrator can make it do.
    bool yoursToMend = false;
    // A later start finds this folder, by its known name, to hand its
    // files over. False for a folder of a random name (see below): refused
    // then holds the known places refused, and yoursToMend is judged on
    // them.
    bool handOver = true;
};
NvRunFolderChoice NvChooseRunFolder();
// Removes the folders of a random name ("norvalith-<uid>-XXXXXX" in the
// temporary folder, see NvChooseRunFolder) of the user's runs that have
// ended without removing theirs (killed), with what they hold: only a real
// folder of the user's own (never through a link), marked as made by this
// code, whose run no longer holds it. Anything else stays: another user's
// folder, a folder alike in name only, the folder of a run still going
// (this one's too). The number removed.
int NvRemoveEndedRunFolders();
// Removes this process's working folders at once, as the program's own end
// does: every copy's folder it holds (CCopyFolder::ReleaseEvery), with the
// working files in it, and the folder of a random name made for its run.
// For an end that skips the program's own (the end by a signal,
// NvEndBySignals).
void NvReleaseWorkingFolders();
// Makes path a private folder of this user's (mode 0700; the missing
// folders above it 0755; an existing one of this user's is put back to
// 0700) and judges it as NvJudgeWorkingParent does, the folders on the way
// included: why it will not do, or "" when it will. The folders on the way
// that are there already are judged first, and nothing is made below one
// at fault.
std::string NvMakePrivateWorkingFolder(const std::string& path);

// Makes the missing folders of path (mode at most mode, as NvMakeFolders
// makes them) only where the walk allows it: the deepest folder of path
// that is there must be the user's and shut to others, with the way to
// it; otherwise nothing is made and its verdict comes back. Then path
// itself is judged as NvJudgeKeepingFolder judges it: no faults, and the
// user's files may be kept there.
NvFolderVerdict NvMakeKeepingFolders(const std::string& path, mode_t mode);

// Where NvClaimWorkingFolder made the copy's folder.
struct NvWorkingFolderClaim {
    std::string folder;                 // "" when no folder would do (nothing is then held)
    std::vector<std::string> refused;   // each folder tried in vain, in order: "<folder>: <why>"
};
// Claims copy's folder (CCopyFolder::Claim) in shared, made when missing
// (mode 0755) where the folders on the way to it will do, when that folder
// is safe; else in privateFolder, made when
// missing with mode 0700 (an existing one of this user's is put back to
// 0700), when that one is safe; else in runName, made the same way in
// NvPrivateRunFolder(). A folder refused holds nothing of the copy's.
// The programs claim it as they start, so the folders that killed runs of
// the user's left in the temporary folder go first
// (NvRemoveEndedRunFolders).
NvWorkingFolderClaim NvClaimWorkingFolder(CCopyFolder& copy, const std::string& shared,
                                          const std::string& privateFolder, const std::string& runName);
