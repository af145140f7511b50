#include "CAppEnvironment.h"

#include "CDocumentUi.h"
#include "CProfile.h"
#include "NvBytes.h"
#include "NvCp1252.h"
#include "NvFile.h"
#include "NvFormat.h"
#include "NvKeptFiles.h"
#include "NvModuleFolder.h"
#include "NvNameText.h"
#include "NvPlaces.h"
#include "NvWorkingFolder.h"
#include "NvXml.h"

#include <QStandardPaths>

#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kSection[] = "Settings";

const char kNoStartWithoutMachine[] = "Norvalith cannot start without a machine: mend or replace the file.";
const char kNoStartWithoutMaterial[] = "Norvalith cannot start without a material: mend or replace the file.";
const char kMachineRefused[] = "The machine %s: %s in the machines database %s cannot be used.\n\n%s";
const char kFactoryEntryInstead[] = "Norvalith starts with the factory values of that machine instead.";
const char kOtherMachineInstead[] = "Norvalith starts with the machine %s: %s instead.";
// The way out of a refused entry, so that the start need not say it again:
// the main window's machine dialog saves over the entry, or the file is
// mended by hand; a copy in the user's data folder may also go, to be
// made again from the database beside the program at the next start.
const char kMachineFix[] = "To mend the entry, choose File › System Defaults › Select Machine..., select %s: %s "
                           "and save usable values; or edit %s.";
const char kMachineFixOrRemove[] =
    "To mend the entry, choose File › System Defaults › Select Machine..., select %s: %s and save usable "
    "values; or edit %s, or remove it to start again from the machines database that came with Norvalith, without "
    "your changes.";
const char kNoUsableMachine[] = "The machines database %s holds no machine that can be used.\n\n%s";
const char kNoUsableMaterial[] = "The materials database %s holds no material with a readable parameter set.";
const char kDatabasesElsewhere[] =
    "Norvalith keeps your machines and materials databases in %s, not beside the program in %s: %s.";
const char kDatabasesNowhere[] =
    "Norvalith cannot keep your machines and materials databases beside the program in %s: %s.\n\n"
    "Nor in your data folder %s: %s.";
const char kShippedNotRead[] = "Norvalith does not read the database %s: %s.";
// A database of the user's that others may write: not read, and left for
// the user's chmod.
const char kCopyOpen[] = "Norvalith does not read your database %s: %s.";
const char kOpenFix[] = "To have it read, shut it to other users:\n\n%s";
const char kOpenAdministrator[] = "Your administrator can shut it to other users.";
// An entry of another user's in the way of the user's data folder.
const char kOthersEntry[] = "The %s %s is another user's, owned by %s.";
const char kDatabasesShipped[] =
    "Norvalith cannot keep your machines and materials databases in your data folder %s: %s.";
const char kRunsOnShipped[] =
    "Until then Norvalith runs on the databases that came with it in %s, and keeps none of the changes you make "
    "to machines and materials.";
// Why no copy of a database was made in the user's data folder.
const char kNothingToCopy[] = "There is no database at %s to copy into your data folder.";
const char kCopyNotRead[] = "Norvalith cannot read the database %s to copy it into your data folder: %s.";
const char kFolderAtCopy[] = "A folder lies at %s, where the copy of a database goes: move it out of the way.";
const char kCopyNotSaved[] = "Norvalith cannot copy the database %s to %s: %s.";
const char kPutShippedBack[] = "Once it is gone, put the %s database that came with Norvalith at %s.";
const char kNoStartWithoutDatabases[] = "Norvalith cannot start without its %s.";
const char kProgramFolderFix[] = "To keep them beside the program, shut its folder to other users:\n\n%s";
const char kDataFolderFix[] = "To let your data folder hold them, shut it to other users:\n\n%s";
const char kNoWorkingFolder[] =
    "Norvalith cannot start: none of these folders is safe from other users for its working files.\n\n%s\n\n"
    "Make one of them yours alone, so that no other user may write it or a folder above it, and start "
    "Norvalith again.";
// The folder of this copy's working files in the user's private folder for
// the run, when neither Temp will do.
const char kRunTemp[] = "norvalith-temp";
const char kBarSection[] = "Control Bar";
const char kBarValue[] = "State";

const char* const kTempPrefixes[16] = {"__M", "__E", "__G", "__S", "__O", "__R", "__I", "__E8",
                                       "__D", "__1", "__2", "__3", "__4", "__5", "__6", "__7"};

// The folder of the running program, with a trailing '/'.
std::string ProgramFolderWithSlash()
{
    std::string dir = NvProgramFolder();
    if (dir.back() != '/') dir += '/';
    return dir;
}

std::string DefaultUserDataFolder()
{
    std::string base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    if (base.empty()) base = std::filesystem::temp_directory_path().string();
    return base + "/Corvanta, LLC/Norvalith";
}

// This copy's own temporary folder, as Init made it (the folder of that
// device and inode): judged by the walk as a private folder of the user's,
// along every folder and link on the way to it, so that nothing is deleted
// where another user could have put something in its place.
bool IsOwnFolder(const std::string& path, dev_t device, ino_t inode)
{
    if (path.empty() || !NvJudgePrivateFolder(path).faults.empty()) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == device && st.st_ino == inode;
}

// A save writes a new file beside the old one and renames it: the folder
// must be writable, and the file itself when it exists.
bool CanWrite(const std::string& file, const std::string& folder)
{
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return false;
    return ::access(file.c_str(), F_OK) != 0 || ::access(file.c_str(), W_OK) == 0;
}

// The largest database the start copies.
constexpr std::uint64_t kDatabaseLimit = 64ull << 20;

// The name of the user uid as the lists give it, else "user <uid>".
std::string UserName(uid_t uid)
{
    const std::string name = NvSystemAccountLists().NameOf(uid);
    return name.empty() ? "user " + std::to_string(uid) : name;
}

// What will do about another user's entry at path (a file, link or folder
// lying where the program keeps the user's databases): it must go, by the
// user's own rm or mv where they may change its folder, else by the
// administrator (NvRemovalOf).
std::string MustGo(const std::string& path)
{
    const NvEntryRemoval removal = NvRemovalOf(path);
    switch (removal.remedy) {
    case NvEntryRemedy::Remove: return "It must go: you can remove it with\n\n" + removal.command;
    case NvEntryRemedy::MoveAside: return "It must go: you can move it out of the way with\n\n" + removal.command;
    case NvEntryRemedy::Administrator: break;
    }
    return "It must go: your administrator can remove it.";
}

// Each folder or link of another user's at fault in a judgement of the
// user's data folder, said with its owner and what will do.
std::string OthersInTheWay(const NvFolderVerdict& verdict)
{
    std::string said;
    for (const NvFolderFault& fault : verdict.faults) {
        struct stat st {};
        if (fault.folder.empty() || ::lstat(fault.folder.c_str(), &st) != 0 || NvMineOrRoots(st)) continue;
        const char* kind = S_ISLNK(st.st_mode) ? "link" : S_ISDIR(st.st_mode) ? "folder" : "file";
        said += (said.empty() ? "" : "\n\n") +
                NvFormat(kOthersEntry, kind, fault.folder.c_str(), UserName(st.st_uid).c_str()) + " " +
                MustGo(fault.folder);
    }
    return said;
}

// Where a database the user edits lies, and why not where it might.
struct CDatabasePlace {
    std::string path;
    // A database lies at path, or the program reads it where it is shipped
    // (a start that finds it missing there says so as a file that cannot
    // be opened). False when path is a copy that could not be made: no
    // database can be read at all.
    bool found = true;
    bool besideRefused = false;   // the user may write it beside the program, but others may change that folder
    NvFolderVerdict user;         // why the user's data folder holds no copy (no faults when it does, or none
                                  // was needed)
    std::string shippedWhy;       // why the file beside the program was not read, with its owner and what will do
                                  // ("" when it was, or not needed)
    std::string copyWhy;          // why no copy was made from the file beside the program ("" when one was, or it
                                  // was not read)
    bool besideOpen = false;      // the file beside the program is the user's or root's, but others may write it
    std::string copyOpenWhy;      // why the user's copy was not read: others may write it, with the chmod that
                                  // shuts it ("" when it was read, or there is none)
};

// Why a database others may write is not read, and what shuts it: the
// user's chmod for their own file, else the administrator.
std::string OpenDatabaseText(const char* format, const std::string& path, const NvFolderVerdict& open)
{
    // The judge names the file ("other users may write the file <file>"),
    // which the sentence names already: "it".
    std::string why = open.faults.front().why;
    const std::string named = "the file " + open.faults.front().folder;
    if (const std::size_t at = why.find(named); at != std::string::npos) why.replace(at, named.size(), "it");
    std::string text = NvFormat(format, path.c_str(), why.c_str());
    if (!open.fix.empty()) text += "\n\n" + NvFormat(kOpenFix, open.fix.c_str());
    else text += " " + std::string(kOpenAdministrator);
    return text;
}

// The database the user edits: beside the program when this user may write
// it there, no one else may change the program folder (programVerdict
// without a fault) and the file at its name is the user's own (or root's);
// else a copy in the user's data folder, made (with its folders) only where
// the walk allows it. A copy is the user's own file: anything else at its
// name (another user's file or link, left from a time the folder was open
// to them) gives way to a fresh copy. A copy is made only of the user's
// own file beside the program, or root's: another user's file or link
// there (or the user's link to another user's file) is never read, as it
// may hold what they like (machines of theirs, or any file of the user's
// that their link leads to). Without a copy, the file beside the program
// is read as it is shipped (the user cannot write it), unless the user
// could save through that folder although others may change it, or
// something not the user's lies at its name: then no database can be read
// at all (found is false; the start says why).
CDatabasePlace PlaceDatabase(const std::string& programFolder, const NvFolderVerdict& programVerdict,
                             const std::string& userFolder, const std::string& name)
{
    CDatabasePlace place;
    const std::string shipped = programFolder + name;
    const bool writable = CanWrite(shipped, programFolder);
    const bool shut = programVerdict.faults.empty();
    const NvFileWay beside = NvJudgeFileWay(shipped, false);
    // The user's own file there (or root's), judged as its folder is: one
    // that others may write may hold their machines.
    const NvFolderVerdict besideOpen = NvJudgeOwnFiles({shipped});
    place.besideOpen = !besideOpen.faults.empty();
    const bool own = (beside.what == NvOwnFile::Own && !place.besideOpen) || beside.what == NvOwnFile::Missing;
    if (writable && shut && own) {
        place.path = shipped;
        return place;
    }
    place.besideRefused = writable && !shut;
    const std::string copy = userFolder + "/" + name;
    place.user = NvMakeKeepingFolders(userFolder, 0755);
    if (place.user.faults.empty()) {
        const NvOwnFile what = NvJudgeFileWay(copy, false).what;
        // The user's own copy, unless others may write it: then it is
        // neither read nor replaced (it may hold the user's changes), and
        // the user's chmod lets it be read again.
        const NvFolderVerdict copyOpen = what == NvOwnFile::Own ? NvJudgeOwnFiles({copy}) : NvFolderVerdict();
        if (!copyOpen.faults.empty()) place.copyOpenWhy = OpenDatabaseText(kCopyOpen, copy, copyOpen);
        if (what == NvOwnFile::Own && copyOpen.faults.empty()) {
            place.path = copy;
            return place;
        }
        // The copy takes its name only once it is whole: a start cut off
        // while it copied never leaves half a database to be read the next
        // time.
        if (own && what != NvOwnFile::Own) {
            std::vector<std::uint8_t> bytes;
            const NvKeptFileRead read = NvReadKeptFile(shipped, kDatabaseLimit, bytes, NvKeptOwner::UserOrRoot);
            int error = 0;
            if (read.status == NvKeptRead::Ok && what != NvOwnFile::Folder &&
                NvSaveKeptFile(copy, bytes.data(), bytes.size(), error)) {
                place.path = copy;
                return place;
            }
            if (read.status == NvKeptRead::Missing) place.copyWhy = NvFormat(kNothingToCopy, shipped.c_str());
            else if (read.status != NvKeptRead::Ok) place.copyWhy = NvFormat(kCopyNotRead, shipped.c_str(), read.why.c_str());
            else if (what == NvOwnFile::Folder) place.copyWhy = NvFormat(kFolderAtCopy, copy.c_str());
            else place.copyWhy = NvFormat(kCopyNotSaved, shipped.c_str(), copy.c_str(), NvWriteFailureText(error).c_str());
        }
    }
    if (!own) {
        // Whose it is: the link's owner for another user's link, else the
        // owner of the file the name leads to.
        struct stat st {};
        const std::string at = beside.name.empty() ? shipped : beside.name;
        const bool looked = beside.what == NvOwnFile::ForeignLink || beside.what == NvOwnFile::ForeignFile
                                ? ::lstat(at.c_str(), &st) == 0
                                : ::stat(at.c_str(), &st) == 0;
        std::string why = NvKeptFileRefusal(beside.what);
        if (why.empty()) why = beside.verdict.why;
        const bool others = looked && !NvMineOrRoots(st);
        if (others) why += ", owned by " + UserName(st.st_uid);
        place.shippedWhy = place.besideOpen ? OpenDatabaseText(kShippedNotRead, beside.file, besideOpen)
                                            : NvFormat(kShippedNotRead, shipped.c_str(), why.c_str());
        if (others) place.shippedWhy += " " + MustGo(at);
    }
    place.path = place.besideRefused || !own ? copy : shipped;
    place.found = place.path == shipped;
    return place;
}

std::string IntBytes(std::int32_t value)
{
    std::uint8_t b[4];
    nv::PutI32(b, value);
    return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

std::string FloatBytes(float value)
{
    std::uint8_t b[4];
    nv::PutF32(b, value);
    return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

// A value's key in the record of what the settings held.
std::string SettingKey(const char* section, const char* entry)
{
    return std::string(section) + '/' + entry;
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Names of the plain files (or links) directly in the folder.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::lstat((folder + "/" + name).c_str(), &st) != 0) continue;
        if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) names.push_back(name);
    }
    ::closedir(d);
    return names;
}

bool Unlink(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

CAppEnvironment::CAppEnvironment() = default;
CAppEnvironment::~CAppEnvironment() = default;

bool CAppEnvironment::Init(const CScreenInfo& screen)
{
    return Init(ProgramFolderWithSlash(), screen);
}

bool CAppEnvironment::Init(const std::string& programFolder, const CScreenInfo& screen,
                           const std::string& userDataFolder)
{
    std::string f = programFolder.empty() ? std::string("./") : programFolder;
    if (f.back() != '/') f += '/';
    const std::string user = userDataFolder.empty() ? DefaultUserDataFolder() : userDataFolder;

    m_strProgramFolder = f;
    m_strMaterialFolder = f + "Material";
    m_strPatternPath = f + "Material/FR1000.bmp";
    // The program's Temp folder, else (when it cannot be made, or others
    // could reach into it) the user's own, else one in the user's private
    // folder for the run, and in it this copy's own folder; what ended
    // copies left there goes first. Without any, no working file is
    // written anywhere.
    const NvWorkingFolderClaim claim = NvClaimWorkingFolder(m_copyFolder, f + "Temp", user + "/Temp", kRunTemp);
    m_bTempReady = !claim.folder.empty();
    m_strSharedTempFolder = claim.folder;
    m_strTempFolder = m_bTempReady ? m_copyFolder.Path() : std::string();
    // Which folder it is, so that the exit deletes only in this one.
    struct stat made {};
    if (m_bTempReady && ::stat(m_strTempFolder.c_str(), &made) == 0) {
        m_tempDevice = made.st_dev;
        m_tempInode = made.st_ino;
    } else {
        m_tempDevice = 0;
        m_tempInode = 0;
    }
    m_strWorkingFolderMessage.clear();
    if (!m_bTempReady) {
        std::string tried;
        for (const std::string& line : claim.refused) tried += (tried.empty() ? "" : "\n") + line;
        m_strWorkingFolderMessage = NvFormat(kNoWorkingFolder, tried.c_str());
    }
    // The databases the user edits: beside the program only where no one
    // else may change its folder (another user could put a link there in
    // place of nv.mch, and have the machines read from and saved over any
    // file of the user's), else in the user's data folder; said once.
    const NvFolderVerdict program = NvJudgeKeepingFolder(f);
    const CDatabasePlace material = PlaceDatabase(f, program, user, "nv.mtl");
    const CDatabasePlace machine = PlaceDatabase(f, program, user, "nv.mch");
    m_material.m_strPath = material.path;
    m_machine.m_strPath = machine.path;
    m_strDatabaseFolderMessage.clear();
    m_bDatabasesFound = material.found && machine.found;
    const auto say = [this](const std::string& text) {
        if (!text.empty()) m_strDatabaseFolderMessage += (m_strDatabaseFolderMessage.empty() ? "" : "\n\n") + text;
    };
    std::string folder = f;
    if (folder.size() > 1) folder.pop_back();
    // The data folder's verdict, when it was needed and would not do.
    const CDatabasePlace& failed = !material.user.faults.empty() ? material : machine;
    const auto sayDataFolderFix = [&] {
        say(OthersInTheWay(failed.user));
        if (!failed.user.fix.empty()) say(NvFormat(kDataFolderFix, failed.user.fix.c_str()));
    };
    if (material.besideRefused || machine.besideRefused) {
        if (failed.user.faults.empty()) {
            say(NvFormat(kDatabasesElsewhere, user.c_str(), folder.c_str(), program.why.c_str()));
        } else {
            say(NvFormat(kDatabasesNowhere, folder.c_str(), program.why.c_str(), user.c_str(),
                         failed.user.why.c_str()));
            sayDataFolderFix();
        }
        if (!program.fix.empty()) say(NvFormat(kProgramFolderFix, program.fix.c_str()));
    } else if (!failed.user.faults.empty()) {
        // An installed copy (or one whose databases beside it are not the
        // user's) whose data folder will not do: what is in the way, and
        // what will do; meanwhile the databases as shipped.
        say(NvFormat(kDatabasesShipped, user.c_str(), failed.user.why.c_str()));
        sayDataFolderFix();
        if (m_bDatabasesFound) say(NvFormat(kRunsOnShipped, folder.c_str()));
    }
    // What lies beside the program in place of a database, and why no copy
    // was made; without either database the program cannot start.
    const std::pair<const CDatabasePlace*, const char*> databases[] = {{&material, "materials"}, {&machine, "machines"}};
    bool copyOpen = false;
    for (const auto& [place, kind] : databases) {
        say(place->copyOpenWhy);
        copyOpen = copyOpen || !place->copyOpenWhy.empty();
        say(place->shippedWhy);
        if (!place->found) say(place->copyWhy);
        if (!place->found && !place->shippedWhy.empty() && !place->besideOpen)
            say(NvFormat(kPutShippedBack, kind, (f + (place == &material ? "nv.mtl" : "nv.mch")).c_str()));
    }
    // A copy of the user's not read: the start runs on what came with
    // Norvalith, where it can.
    if (copyOpen && material.found && machine.found && failed.user.faults.empty())
        say(NvFormat(kRunsOnShipped, folder.c_str()));
    if (!m_bDatabasesFound) {
        const std::string missing = !material.found && !machine.found ? "machines and materials databases"
                                    : !machine.found                  ? "machines database"
                                                                      : "materials database";
        say(NvFormat(kNoStartWithoutDatabases, missing.c_str()));
    }
    // What saves killed midway left behind in the files the program writes.
    if (m_bTempReady) NvRemoveStaleTemporariesIn(m_strSharedTempFolder);
    NvRemoveStaleTemporaries(m_material.m_strPath);
    NvRemoveStaleTemporaries(m_machine.m_strPath);

    m_nScreenWidth = screen.nWidth;
    m_nScreenHeight = screen.nHeight;
    m_rcWorkArea = NvWorkArea(screen.nWidth, screen.nHeight, screen.rcTray);
    m_nBitsPerPixel = screen.nBitsPerPixel;
    m_nLogPixelsX = screen.nLogPixelsX;
    m_nLogPixelsY = screen.nLogPixelsY;
    return m_bTempReady;
}

std::uint32_t CAppEnvironment::GetSessionBits() const
{
    std::uint32_t b = 0;
    if (m_bSplitWindow) b |= 1u << 0;
    if (m_bAutoPreview) b |= 1u << 4;
    if (m_bShowMirror) b |= 1u << 8;
    if (m_bMaximizePower) b |= 1u << 12;
    if (m_bShowProgress) b |= 1u << 16;
    if (m_bHideLowerPanel) b |= 1u << 20;
    if (m_bAlwaysSaveImage) b |= 1u << 24;
    return b;
}

void CAppEnvironment::SetSessionBits(std::uint32_t b)
{
    m_bSplitWindow = (b >> 0) & 1;
    m_bAutoPreview = (b >> 4) & 1;
    m_bShowMirror = (b >> 8) & 1;
    m_bMaximizePower = (b >> 12) & 1;
    m_bShowProgress = (b >> 16) & 1;
    m_bHideLowerPanel = (b >> 20) & 1;
    m_bAlwaysSaveImage = (b >> 24) & 1;
}

std::uint32_t CAppEnvironment::GetAlertBits() const
{
    std::uint32_t b = 0;
    if (m_bAlertDpiMismatch) b |= 1u << 0;
    if (m_bAlertSaveImage) b |= 1u << 4;
    if (m_bAlertReserved) b |= 1u << 8;
    if (m_bAlertSelectMachine) b |= 1u << 12;
    if (m_bShowPrimaryToolbar) b |= 1u << 16;
    if (m_bShowSmallToolbar) b |= 1u << 20;
    if (!m_bAlertSessionWithoutPhoto) b |= 1u << 24;
    return b;
}

void CAppEnvironment::SetAlertBits(std::uint32_t b)
{
    m_bAlertDpiMismatch = (b >> 0) & 1;
    m_bAlertSaveImage = (b >> 4) & 1;
    m_bAlertReserved = (b >> 8) & 1;
    m_bAlertSelectMachine = (b >> 12) & 1;
    m_bShowPrimaryToolbar = (b >> 16) & 1;
    m_bShowSmallToolbar = (b >> 20) & 1;
    m_bAlertSessionWithoutPhoto = ((b >> 24) & 1) ? 0 : 1;
}

bool CAppEnvironment::IsFirstRun()
{
    return CProfile::GetInt(std::string(), "firstrun", 0) == 1 || CProfile::IsEmpty();
}

bool CAppEnvironment::LoadMachineSetting()
{
    return LoadMachineSetting(CProfile::CSnapshot());
}

bool CAppEnvironment::LoadMachineSetting(const CProfile::CSnapshot& settings)
{
    m_strMachineMessage.clear();
    m_bFactoryMachineStandsIn = false;
    // The names as a name keeps them, as the database's are read.
    const std::string make = NvNameText(Utf8ToCp1252(ReadString(settings, kSection, "Machine")));
    const std::string model = NvNameText(Utf8ToCp1252(ReadString(settings, kSection, "MachineModel")));
    std::vector<std::uint8_t> power;
    ReadBinary(settings, kSection, "MachinePower", power);
    m_machine.m_strMake = make;
    m_machine.m_strModel = model;
    const std::string& database = m_machine.m_strPath;
    // The machine the settings name, its user entry, else its factory
    // entry; an entry with values the machine dialog refuses (a power of 0)
    // is not taken, and the user is told.
    std::string userWhy, factoryWhy;
    bool machineOk = m_machine.LoadByName(make, model, 0, userWhy) || m_machine.LoadByName(make, model, 1, factoryWhy);
    if (!machineOk) {
        // A database that cannot be read gives no machine at all.
        const std::string unreadable = NvXmlLoadFailure(database);
        if (!unreadable.empty()) {
            m_strMachineMessage = NvOpenFailureText(database, unreadable) + "\n\n" + kNoStartWithoutMachine;
            return false;
        }
    }
    const std::string refused = !userWhy.empty() ? userWhy : factoryWhy;
    std::string defaultWhy;
    if (!machineOk || m_machine.m_strModel.empty()) machineOk = m_machine.LoadDefaultMachine(1, defaultWhy);

    if (!refused.empty()) {
        m_strMachineMessage = NvFormat(kMachineRefused, Cp1252ToUtf8(make).c_str(), Cp1252ToUtf8(model).c_str(),
                                       database.c_str(), refused.c_str());
        const bool sameMachine = m_machine.m_strMake == make && m_machine.m_strModel == model;
        if (!machineOk) m_strMachineMessage += "\n\n" + std::string(kNoStartWithoutMachine);
        else if (sameMachine)
            m_strMachineMessage += "\n\n" + std::string(kFactoryEntryInstead);
        else
            m_strMachineMessage += "\n\n" + NvFormat(kOtherMachineInstead, Cp1252ToUtf8(m_machine.m_strMake).c_str(),
                                                       Cp1252ToUtf8(m_machine.m_strModel).c_str());
        if (machineOk) {
            const bool copy = database != m_strProgramFolder + "nv.mch";
            m_strMachineMessage += "\n\n" + NvFormat(copy ? kMachineFixOrRemove : kMachineFix,
                                                     Cp1252ToUtf8(make).c_str(), Cp1252ToUtf8(model).c_str(),
                                                     database.c_str());
        }
        m_bFactoryMachineStandsIn = machineOk && sameMachine && !userWhy.empty();
    } else if (!machineOk) {
        m_strMachineMessage = NvFormat(kNoUsableMachine, database.c_str(), defaultWhy.c_str()) + "\n\n" +
                              kNoStartWithoutMachine;
    }
    return machineOk;
}

std::string CAppEnvironment::DatabaseMessage() const
{
    if (m_strMachineMessage.empty()) return m_strMaterialMessage;
    if (m_strMaterialMessage.empty()) return m_strMachineMessage;
    return m_strMachineMessage + "\n\n" + m_strMaterialMessage;
}

bool CAppEnvironment::LoadSettings()
{
    m_strMaterialMessage.clear();
    try {
        // One version of the settings for all of them.
        const CProfile::CSnapshot settings;
        m_strMaterialLast = NvNameText(Utf8ToCp1252(ReadString(settings, kSection, "MaterialLast")));
        int bits = 0;
        if (ReadBinaryInt(settings, "SessionSettings", bits)) SetSessionBits(static_cast<std::uint32_t>(bits));
        if (ReadBinaryInt(settings, "MsgAlerts", bits)) SetAlertBits(static_cast<std::uint32_t>(bits));
        const bool machineOk = LoadMachineSetting(settings);

        // The remembered material's user entry, its factory entry, then the
        // default material: the first whose DATA gives a whole parameter set.
        // Each try starts from an empty record, so no DATA of an earlier try
        // stays behind under another name.
        const std::string database = m_material.m_strPath;
        auto take = [&](const auto& load) {
            CMaterial candidate(database);
            CParameterSet set;
            if (!load(candidate) || !set.FromBase64(candidate.m_strData)) return false;
            m_material = candidate;
            m_defaultParameters = set;
            return true;
        };
        const std::string& last = m_strMaterialLast;
        if (take([&](CMaterial& m) { return m.LoadByName(last, 0); }) ||
            take([&](CMaterial& m) { return m.LoadByName(last, 1); }) ||
            take([](CMaterial& m) { return m.LoadDefaultMaterial(1); }))
            return machineOk;
        // No material with a parameter set: nothing new sessions could start
        // from. The user is told which file and why.
        const std::string unreadable = NvXmlLoadFailure(database);
        m_strMaterialMessage =
            (unreadable.empty() ? NvFormat(kNoUsableMaterial, database.c_str()) : NvOpenFailureText(database, unreadable)) +
            "\n\n" + kNoStartWithoutMaterial;
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

bool CAppEnvironment::LoadViewSettings()
{
    const CProfile::CSnapshot settings;
    ReadBinaryInt(settings, "ViewMode", m_nViewMode);
    ReadBinaryInt(settings, "Splitter0", m_nSplitterHeight[0]);
    ReadBinaryInt(settings, "Splitter1", m_nSplitterHeight[1]);
    ReadBinaryInt(settings, "Splitter2", m_nSplitterHeight[2]);
    std::vector<std::uint8_t> bar;
    if (ReadBinary(settings, kBarSection, kBarValue, bar)) m_barState = std::move(bar);

    std::vector<std::uint8_t> window;
    if (!ReadBinary(settings, kSection, "Window", window)) return false;
    auto placement = std::make_unique<CWindowPlacement>();
    if (!placement->FromBytes(window.data(), window.size())) return false;
    m_pWindowPlacement = std::move(placement);
    return true;
}

void CAppEnvironment::FreeWindowPlacement()
{
    m_pWindowPlacement.reset();
}

bool CAppEnvironment::SaveSettings(const CMainWindowState* mainWindow, CProfile::CChanges changes,
                                   std::chrono::milliseconds turnWait)
{
    // Each group of values that belong together, in the form the settings
    // keep it. A group this program left as it read it is not written, so
    // a value that another copy of the program changed meanwhile stays
    // as that copy left it; the rest go in one write, which other copies
    // read whole or not at all.
    struct Value {
        const char* section;
        const char* entry;
        bool text;
        std::string bytes;
    };
    std::vector<std::vector<Value>> groups = {
        {{kSection, "ViewMode", false, IntBytes(m_nViewMode)}},
        {{kSection, "Splitter0", false, IntBytes(m_nSplitterHeight[0])}},
        {{kSection, "Splitter1", false, IntBytes(m_nSplitterHeight[1])}},
        {{kSection, "Splitter2", false, IntBytes(m_nSplitterHeight[2])}},
        {{kSection, "SessionSettings", false, IntBytes(static_cast<std::int32_t>(GetSessionBits()))}},
        {{kSection, "MsgAlerts", false, IntBytes(static_cast<std::int32_t>(GetAlertBits()))}},
        {{kSection, "MaterialLast", true, Cp1252ToUtf8(m_strMaterialLast)}},
        {{kSection, "Machine", true, Cp1252ToUtf8(m_machine.m_strMake)},
         {kSection, "MachineModel", true, Cp1252ToUtf8(m_machine.m_strModel)},
         {kSection, "MachinePower", false, FloatBytes(m_machine.m_fPower)}},
    };
    if (mainWindow) {
        std::uint8_t placement[CWindowPlacement::kSize];
        mainWindow->placement.ToBytes(placement);
        groups.push_back({{kBarSection, kBarValue, false,
                           std::string(mainWindow->barState.begin(), mainWindow->barState.end())}});
        groups.push_back({{kSection, "Window", false,
                           std::string(reinterpret_cast<const char*>(placement), sizeof placement)}});
    }

    std::vector<const Value*> written;
    for (const std::vector<Value>& group : groups) {
        bool changed = false;
        for (const Value& v : group) {
            const auto known = m_settingsRead.find(SettingKey(v.section, v.entry));
            changed = changed || known == m_settingsRead.end() || known->second != v.bytes;
        }
        if (!changed) continue;
        for (const Value& v : group) {
            if (v.text) changes.WriteString(v.section, v.entry, v.bytes);
            else changes.WriteBinary(v.section, v.entry, v.bytes.data(), v.bytes.size());
            written.push_back(&v);
        }
    }
    if (!CProfile::Write(changes, turnWait)) return false;
    for (const Value* v : written) m_settingsRead[SettingKey(v->section, v->entry)] = v->bytes;
    return true;
}

std::string CAppEnvironment::ReadString(const CProfile::CSnapshot& settings, const char* section, const char* entry)
{
    std::string value = settings.GetString(section, entry);
    m_settingsRead[SettingKey(section, entry)] = value;
    return value;
}

bool CAppEnvironment::ReadBinary(const CProfile::CSnapshot& settings, const char* section, const char* entry,
                                 std::vector<std::uint8_t>& bytes)
{
    if (!settings.GetBinary(section, entry, bytes)) return false;
    m_settingsRead[SettingKey(section, entry)] = std::string(bytes.begin(), bytes.end());
    return true;
}

bool CAppEnvironment::ReadBinaryInt(const CProfile::CSnapshot& settings, const char* entry, int& value)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadBinary(settings, kSection, entry, bytes) || bytes.size() != 4) return false;
    value = nv::GetI32(bytes.data());
    return true;
}

std::string CAppEnvironment::GetTempFilePath(int kind, int sessionId, bool withFolder) const
{
    if (kind < 0 || kind >= TEMP_KIND_COUNT) return std::string();
    if (kind == TEMP_NOIMG1) return "noimg1.dat";
    if (kind == TEMP_NOIMG2) return "noimg2.dat";
    std::string name = NvFormat("%s.%d.tmp", kTempPrefixes[kind], sessionId);
    if (!withFolder) return name;
    // No working folder, no working file.
    return m_strTempFolder.empty() ? std::string() : m_strTempFolder + "/" + name;
}

void CAppEnvironment::CopyDocTempFiles(int sourceId, int targetId) const
{
    if (!m_bTempReady || sourceId == targetId) return;
    const std::string from = NvFormat(".%d.tmp", sourceId);
    const std::string to = NvFormat(".%d.tmp", targetId);
    for (const std::string& name : FilesIn(m_strTempFolder)) {
        if (!EndsWith(name, from)) continue;
        const std::string target = name.substr(0, name.size() - from.size()) + to;
        std::error_code ec;
        std::filesystem::copy_file(m_strTempFolder + "/" + name, m_strTempFolder + "/" + target,
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
}

bool CAppEnvironment::DeleteDocTempFiles(int sessionId) const
{
    if (!m_bTempReady) return true;
    const std::string tail = NvFormat(".%d.tmp", sessionId);
    bool ok = true;
    for (const std::string& name : FilesIn(m_strTempFolder))
        if (EndsWith(name, tail)) ok = Unlink(m_strTempFolder + "/" + name) && ok;
    return ok;
}

bool CAppEnvironment::DeleteDocWorkFiles(int sessionId) const
{
    if (!m_bTempReady) return true;
    const std::string tail = NvFormat(".%d.tmp", sessionId);
    const std::string keep[3] = {GetTempFilePath(TEMP_ORIGINAL, sessionId, false),
                                 GetTempFilePath(TEMP_GRAY, sessionId, false),
                                 GetTempFilePath(TEMP_RESERVED_R, sessionId, false)};
    bool ok = true;
    for (const std::string& name : FilesIn(m_strTempFolder)) {
        if (!EndsWith(name, tail) || name == keep[0] || name == keep[1] || name == keep[2]) continue;
        ok = Unlink(m_strTempFolder + "/" + name) && ok;
    }
    return ok;
}

bool CAppEnvironment::DeleteAllTempFiles() const
{
    // Only a Temp folder that Init checked, and that is still a real folder
    // of ours: never a link to somewhere else, never the current folder.
    if (!m_bTempReady || !IsOwnFolder(m_strTempFolder, m_tempDevice, m_tempInode)) return true;
    bool ok = true;
    for (const std::string& name : FilesIn(m_strTempFolder))
        if (EndsWith(name, ".tmp")) ok = Unlink(m_strTempFolder + "/" + name) && ok;
    return ok;
}

void CAppEnvironment::ReleaseTempFolder()
{
    m_copyFolder.Release();
    m_bTempReady = false;
}

std::string FormatFileSize(std::uint64_t size)
{
    int digits = 1;
    for (std::uint64_t n = size; n >= 10; n /= 10) ++digits;
    if (digits >= 11) return NvFormat("%2.2f GB", static_cast<double>(size) / 1073741824.0);
    if (digits >= 8) return NvFormat("%2.2f MB", static_cast<double>(size) / 1048576.0);
    if (digits >= 5) return NvFormat("%2.2f KB", static_cast<double>(size) / 1024.0);
    return NvFormat("%d B", static_cast<int>(size));
}

CNvRect NvWorkArea(int width, int height, const CNvRect& tray)
{
    CNvRect screen{0, 0, width, height};
    if (tray.IsZero()) return screen;
    CNvRect r = screen;
    const bool spansWidth = tray.left <= screen.left && tray.right >= screen.right;
    const bool spansHeight = tray.top <= screen.top && tray.bottom >= screen.bottom;
    if (spansWidth && spansHeight) return screen;    // covers everything: keep the screen
    if (spansWidth) {
        if (tray.top <= screen.top && tray.bottom > screen.top) r.top = tray.bottom;
        else if (tray.bottom >= screen.bottom && tray.top < screen.bottom) r.bottom = tray.top;
    } else if (spansHeight) {
        if (tray.left <= screen.left && tray.right > screen.left) r.left = tray.right;
        else if (tray.right >= screen.right && tray.left < screen.right) r.right = tray.left;
    }
    return r;
}
