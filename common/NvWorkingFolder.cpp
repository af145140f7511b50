#include "NvWorkingFolder.h"

#include "CCopyFolder.h"
#include "NvFile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string ParentOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// The way to path, as far as it is there (NvJudgeWayToMake), before a
// folder missing from it is made. No faults when path is there already.
NvFolderVerdict JudgeWayToMake(const std::string& path)
{
    NvWayToMake way = NvJudgeWayToMake(path);
    return way.there ? NvFolderVerdict() : std::move(way.verdict);
}

// Makes path (a real path, no link on it, whose folders there already are
// judged) a folder of this user's with mode 0700, the folders above it as
// they come (0755), or puts an existing one of the user's back to 0700;
// why it cannot be, or "". It is judged after.
std::string MakePrivateFolder(const std::string& path)
{
    if (path != "/") NvMakeFolders(ParentOf(path), 0755);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return "the folder " + path + " cannot be made: " + std::strerror(errno);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::string();            // the judgement says what lies there
    struct stat st {};
    std::string why;
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        why = "the folder " + path + " cannot be made private: " + std::strerror(errno);
    ::close(fd);
    return why;
}

// A verdict of one fault.
NvFolderVerdict OneFault(const std::string& folder, std::string why)
{
    NvFolderVerdict verdict;
    verdict.why = why;
    NvFolderFault fault;
    fault.folder = folder;
    fault.why = std::move(why);
    verdict.faults.push_back(std::move(fault));
    return verdict;
}

// NvMakePrivateWorkingFolder's verdict.
NvFolderVerdict MakePrivateWorkingFolder(const std::string& path)
{
    // The folders on the way that are there already, first: nothing is
    // made in a folder that others may reach.
    NvWayToMake way = NvJudgeWayToMake(path);
    if (!way.verdict.faults.empty()) return std::move(way.verdict);
    if (std::string why = MakePrivateFolder(way.real); !why.empty()) return OneFault(way.real, std::move(why));
    return NvJudgePrivateFolder(path);
}

// The temporary folder, as the programs' other private folders find it.
std::string TempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp == '/' ? tmp : "/tmp";
    return WithoutTrailingSlash(folder);
}

// The folder name in the folder parent (the temporary folder, the runtime
// folder), made with mode 0700 when missing, when every folder on the way
// to it (parent included) keeps others from renaming what is not theirs
// (see NvJudgeWayToMake) and name is a folder of this user's that only
// this user may use (mode 0700; one of another mode, and anything else
// at the name, is left as it is); else "", with the verdict.
std::string PrivateFolderIn(const std::string& parent, const std::string& name, NvFolderVerdict& verdict)
{
    const std::string own = parent + "/" + name;
    // Judged before anything is made in it.
    NvWayToMake way = NvJudgeWayToMake(own);
    if (!way.verdict.faults.empty()) {
        verdict = std::move(way.verdict);
        return std::string();
    }
    if (!way.there && ::mkdir(way.real.c_str(), 0700) != 0 && errno != EEXIST) {
        verdict = OneFault(way.real, "the folder " + way.real + " cannot be made: " + std::strerror(errno));
        return std::string();
    }
    // Looked at again as it is now: another user may have put something
    // of theirs at the name in a sticky folder before it was made.
    verdict = NvJudgePrivateFolder(own);
    return verdict.why.empty() ? own : std::string();
}

// The user's data folder: $XDG_DATA_HOME, else ~/.local/share; "" when
// neither is known.
std::string DataHome()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return WithoutTrailingSlash(xdg);
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return WithoutTrailingSlash(home) + "/.local/share";
    return std::string();
}

// Whether a chmod of the user's mends every fault of a verdict.
bool YoursToMend(const NvFolderVerdict& verdict)
{
    return !verdict.faults.empty() && std::all_of(verdict.faults.begin(), verdict.faults.end(), [](const NvFolderFault& f) {
        return f.yours && !f.shut.empty();
    });
}

// The private folder of a random name that this process made in the
// temporary folder, where someone else holds the known name there: made
// once for the process (every use of the run's folder shares it), judged
// again at each use, and removed with what it holds when the process ends.
//
// A run killed before its end cannot remove it, so the folder tells a later
// start whether its run is gone, as a settings write's scratch folder does
// (CProfile.cpp): its maker holds the folder itself locked (flock) for as
// long as it runs, and marks it, with the file kRunMark, only once it holds
// that lock. A start that gets the lock of a marked folder knows its run
// has ended, however it ended, and removes it (NvRemoveEndedRunFolders);
// a folder without the mark was not made by this code, or is still being
// made, and stays.
struct CRandomRunFolder {
    std::mutex mutex;
    std::string path;
    pid_t madeBy = 0;
    dev_t device = 0;
    ino_t inode = 0;
    int lock = -1;          // the folder, held locked while the run lasts
    bool sweepSet = false;
};

constexpr char kRunMark[] = "owner";
constexpr std::size_t kRunRandom = 6;      // mkdtemp's XXXXXX

// The folder of a random name for the user's runs: "norvalith-<uid>-".
std::string RunFolderHead()
{
    return "norvalith-" + std::to_string(::geteuid()) + "-";
}

bool IsTemplateLetter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "norvalith-<uid>-" and six of mkdtemp's letters.
bool IsRunFolderName(const std::string& name, const std::string& head)
{
    return name.size() == head.size() + kRunRandom && name.compare(0, head.size(), head) == 0 &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(head.size()), name.end(), IsTemplateLetter);
}

// Removes everything in the folder of descriptor dirFd, through that
// descriptor and the descriptors of the folders in it: no link is
// followed, and nothing outside the folder is reached. keepLast is removed
// after everything else. False when something could not be removed.
bool EmptyFolder(int dirFd, const char* keepLast)
{
    std::vector<std::string> names;
    if (!NvNamesInFolder(dirFd, names)) return false;
    if (keepLast)
        std::stable_partition(names.begin(), names.end(), [keepLast](const std::string& n) { return n != keepLast; });
    bool all = true;
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            const int inner = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0) {
                all = false;
                continue;
            }
            all = EmptyFolder(inner, nullptr) && all;
            ::close(inner);
            if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) all = false;
        } else if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) {
            all = false;
        }
    }
    return all;
}

CRandomRunFolder& RandomRunFolderState()
{
    static CRandomRunFolder* state = new CRandomRunFolder;     // outlives the exit's sweep
    return *state;
}

// At the end of the process that made it: the folder goes, and what is in
// it (working folders of this run that were not released). Only the folder
// this process made, still its own where it was made: nothing through a
// link, nothing of another's.
void RemoveRandomRunFolder()
{
    CRandomRunFolder& state = RandomRunFolderState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.path.empty() || state.madeBy != ::getpid()) return;
    struct stat st {};
    if (::lstat(state.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        st.st_dev == state.device && st.st_ino == state.inode) {
        std::error_code ignored;
        std::filesystem::remove_all(state.path, ignored);
    }
    if (state.lock >= 0) ::close(state.lock);
    state.lock = -1;
    state.path.clear();
}

// Holds the new folder of a random name at path locked for the run, then
// marks it as the run's (see CRandomRunFolder); the descriptor that holds
// the lock, or -1 when the folder cannot be held (it is used all the same,
// unmarked: no start ever takes it for an ended run's).
int HoldRunFolder(const std::string& path, const struct stat& made)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat held {};
    // A sweep holds the lock only while it looks at the folder.
    if (::fstat(fd, &held) != 0 || held.st_dev != made.st_dev || held.st_ino != made.st_ino || !NvFlock(fd, LOCK_EX)) {
        ::close(fd);
        return -1;
    }
    const int mark = ::openat(fd, kRunMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mark >= 0) ::close(mark);
    return fd;
}

// A private folder of a random name ("norvalith-<uid>-XXXXXX", mode 0700)
// in temp, for a run whose known name there is someone else's: made only
// where the way to it will do, and taken only while it is this user's
// alone. "" with the verdict when none will do.
std::string RandomRunFolder(const std::string& temp, const std::string& name, NvFolderVerdict& verdict)
{
    CRandomRunFolder& state = RandomRunFolderState();
    std::lock_guard<std::mutex> lock(state.mutex);
    struct stat st {};
    if (!state.path.empty() && state.madeBy == ::getpid() && ParentOf(state.path) == temp &&
        ::lstat(state.path.c_str(), &st) == 0 && st.st_dev == state.device && st.st_ino == state.inode &&
        NvJudgePrivateFolder(state.path).faults.empty())
        return state.path;
    std::string path = temp + "/" + name + "-XXXXXX";
    NvWayToMake way = NvJudgeWayToMake(path);
    if (!way.verdict.faults.empty()) {
        verdict = std::move(way.verdict);
        return std::string();
    }
    if (!::mkdtemp(path.data())) {
        verdict = OneFault(temp, "no folder can be made in the folder " + temp + ": " + std::strerror(errno));
        return std::string();
    }
    verdict = NvJudgePrivateFolder(path);
    if (!verdict.faults.empty() || ::lstat(path.c_str(), &st) != 0) {
        ::rmdir(path.c_str());
        return std::string();
    }
    if (state.lock >= 0) ::close(state.lock);    // a folder made before that is gone
    state.lock = HoldRunFolder(path, st);
    state.path = path;
    state.madeBy = ::getpid();
    state.device = st.st_dev;
    state.inode = st.st_ino;
    if (!state.sweepSet) state.sweepSet = std::atexit(RemoveRandomRunFolder) == 0;
    return path;
}

// Someone else holds the name in the temporary folder: something lies
// there that is not this user's (a folder, file or link of another user's
// or of root's).
bool TakenBySomeoneElse(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && st.st_uid != ::geteuid();
}

// NvPrivateRunFolder's known places, with the verdict of each place
// refused.
std::string PrivateRunFolder(std::vector<std::string>* refused, std::vector<NvFolderVerdict>* verdicts)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') {
        // Every program of the user shares the runtime folder: the
        // programs keep what they make there in a folder of their own,
        // made and judged as the one in the temporary folder, and never
        // touch a name beside it.
        const std::string path = WithoutTrailingSlash(runtime);
        NvFolderVerdict verdict = NvJudgePrivateFolder(path);
        std::string place = path;
        if (verdict.why.empty()) {
            // Another program's file or folder at the name, or a folder
            // that will not do: the next place.
            const std::string own = PrivateFolderIn(path, kNvRuntimeFolderName, verdict);
            if (!own.empty()) return own;
            place = path + "/" + kNvRuntimeFolderName;
        }
        if (refused) refused->push_back(place + ": " + verdict.why);
        if (verdicts) verdicts->push_back(std::move(verdict));
    }
    const std::string temp = TempFolder();
    const std::string name = "norvalith-" + std::to_string(::geteuid());
    NvFolderVerdict verdict;
    const std::string own = PrivateFolderIn(temp, name, verdict);
    if (!own.empty()) return own;
    if (refused) refused->push_back(temp + "/" + name + ": " + verdict.why);
    if (verdicts) verdicts->push_back(std::move(verdict));
    return std::string();
}

// Where another user (or root) holds the known name in the temporary
// folder: the run goes on in a folder of a random name beside it, which no
// one else can hold first, though a later start cannot find it there.
// "" when the name is not someone else's, or no such folder will do
// (added to refused and verdicts).
std::string RandomIfTaken(std::vector<std::string>* refused, std::vector<NvFolderVerdict>* verdicts)
{
    const std::string temp = TempFolder();
    const std::string name = "norvalith-" + std::to_string(::geteuid());
    if (!TakenBySomeoneElse(temp + "/" + name)) return std::string();
    NvFolderVerdict verdict;
    const std::string made = RandomRunFolder(temp, name, verdict);
    if (!made.empty()) return made;
    if (refused) refused->push_back(temp + "/" + name + "-XXXXXX: " + verdict.why);
    if (verdicts) verdicts->push_back(std::move(verdict));
    return std::string();
}

}  // namespace

std::string NvPrivateRunFolder(std::vector<std::string>* refused)
{
    const std::string folder = PrivateRunFolder(refused, nullptr);
    return folder.empty() ? RandomIfTaken(refused, nullptr) : folder;
}

NvRunFolderChoice NvChooseRunFolder()
{
    NvRunFolderChoice choice;
    std::vector<NvFolderVerdict> verdicts;
    choice.folder = PrivateRunFolder(&choice.refused, &verdicts);
    if (choice.folder.empty()) {
        // Someone else holds that name in the shared folder: a folder of
        // the user's data folder, made only in folders that no one else
        // may reach.
        if (const std::string data = DataHome(); !data.empty()) {
            const std::string instances = data + "/Corvanta, LLC/instances";
            NvFolderVerdict verdict = MakePrivateWorkingFolder(instances);
            if (verdict.why.empty()) {
                choice.folder = instances;
            } else {
                choice.refused.push_back(instances + ": " + verdict.why);
                verdicts.push_back(std::move(verdict));
            }
        }
    }
    // Last, where someone else holds the known name in the temporary
    // folder: a folder of a random name there, for this run alone.
    if (choice.folder.empty()) {
        choice.folder = RandomIfTaken(&choice.refused, &verdicts);
        choice.handOver = choice.folder.empty();
    }
    if (choice.folder.empty() || !choice.handOver)
        choice.yoursToMend = std::any_of(verdicts.begin(), verdicts.end(), YoursToMend);
    if (!choice.folder.empty() && choice.handOver) choice.refused.clear();
    return choice;
}

int NvRemoveEndedRunFolders()
{
    const std::string temp = TempFolder();
    const std::string head = RunFolderHead();
    const int tempFd = ::open(temp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tempFd < 0) return 0;
    std::vector<std::string> names;
    NvNamesInFolder(tempFd, names);
    int removed = 0;
    for (const std::string& name : names) {
        if (!IsRunFolderName(name, head)) continue;
        // Not through a link: only a real folder of the user's own.
        const int fd = ::openat(tempFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        struct stat mark {};
        // Its run is gone when its lock can be had; the mark says this code
        // made it. The lock is held until the folder is gone.
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(fd, kRunMark, &mark, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(mark.st_mode) && mark.st_uid == ::geteuid() && EmptyFolder(fd, kRunMark) &&
            ::unlinkat(tempFd, name.c_str(), AT_REMOVEDIR) == 0)
            ++removed;
        ::close(fd);
    }
    ::close(tempFd);
    return removed;
}

void NvReleaseWorkingFolders()
{
    CCopyFolder::ReleaseEvery();
    RemoveRandomRunFolder();
}

std::string NvMakePrivateWorkingFolder(const std::string& path)
{
    return MakePrivateWorkingFolder(path).why;
}

NvFolderVerdict NvMakeKeepingFolders(const std::string& path, mode_t mode)
{
    // The folders on the way that are there already, first: nothing is
    // made in a folder that others may reach.
    if (NvFolderVerdict above = JudgeWayToMake(path); !above.faults.empty()) return above;
    NvMakeFolders(WithoutTrailingSlash(NvAbsolutePath(path)), mode);      // what it could not make, the judgement says
    return NvJudgeKeepingFolder(path);
}

NvWorkingFolderClaim NvClaimWorkingFolder(CCopyFolder& copy, const std::string& shared,
                                          const std::string& privateFolder, const std::string& runName)
{
    NvWorkingFolderClaim claim;
    // A start: what killed runs left in the temporary folder goes first.
    NvRemoveEndedRunFolders();
    // The folder made (or put right) first, where the folders on the way
    // to it will do; then judged, and the copy's folder made in it only
    // when it will do.
    const auto tryIn = [&](const std::string& folder, bool makePrivate) {
        std::string why;
        if (makePrivate) {
            why = NvMakePrivateWorkingFolder(folder);
        } else {
            why = JudgeWayToMake(folder).why;
            if (why.empty() && !NvMakeFolders(folder, 0755))
                why = "the folder " + folder + " cannot be made: " + std::strerror(errno);
            if (why.empty()) why = NvWorkingParentRefusal(folder);
        }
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
