#include "StartUp.h"

#include "CFrmResources.h"
#include "CFrmSelect.h"
#include "CFrmStart.h"
#include "CHelpService.h"
#include "CProgram.h"
#include "ExitApplication.h"
#include "FileBytes.h"
#include "FileReportBox.h"
#include "FormsBusy.h"
#include "FormsClock.h"
#include "FormsScreen.h"
#include "FormsServices.h"
#include "FormsStatus.h"
#include "MachineLibrary.h"
#include "NvEndBySignal.h"
#include "Nv2Strings.h"
#include "NvMessageBox.h"
#include "NvPlaces.h"
#include "NvWidgetMessageBox.h"
#include "NvWorkingFolder.h"

#include <QApplication>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>
#include <sys/stat.h>

namespace {

constexpr int kPatternSize = 256;

// The program cannot run without the file: said by name, then the end.
void RefuseFile(const std::string& path)
{
    NvMessageBox(Nv2Text(Nv2Ids::AssetText1) + path + Nv2Text(Nv2Ids::AssetText2), Nv2Text(Nv2Ids::AssetTitle),
                 NvMb::Ok | NvMb::IconError);
}

// No folder for the working files will do: each folder tried is named
// with why it was refused, then the end.
void RefuseWorkingFolders(const std::vector<std::string>& refused)
{
    std::string text = Nv2Text(Nv2Ids::WorkFolderText1) + "\r\n";
    for (const std::string& line : refused) text += "\r\n" + line;
    text += "\r\n\r\n" + Nv2Text(Nv2Ids::WorkFolderText2);
    NvMessageBox(text, Nv2Text(Nv2Ids::AssetTitle), NvMb::Ok | NvMb::IconError);
}

// No folder would hold the lock that a second start finds the program by:
// each folder tried, with why, and who can make one of them do (the user,
// when a chmod of theirs mends one; else the administrator); the program
// runs on.
void TellNoInstanceFolder(const std::vector<std::string>& refused)
{
    if (refused.empty()) return;
    // Judged again for who can mend it: the same chain the lock took.
    const NvRunFolderChoice run = NvChooseRunFolder();
    const bool yours = run.folder.empty() || !run.handOver ? run.yoursToMend : true;
    std::string text = Nv2Text(Nv2Ids::InstanceFolderText1) + "\r\n";
    for (const std::string& line : refused) text += "\r\n" + line;
    text += "\r\n\r\n" + Nv2Text(yours ? Nv2Ids::InstanceFolderText2 : Nv2Ids::InstanceFolderText3);
    NvMessageBox(text, Nv2Text(Nv2Ids::InstanceFolderTitle), NvMb::Ok | NvMb::IconWarning);
}

// The lock is held, but a second start cannot reach this copy through
// it: said once, now that the program runs.
void TellInstanceUnreachable(const std::string& why)
{
    if (why.empty()) return;
    NvMessageBox(Nv2Text(Nv2Ids::InstanceSocketText1) + why + ".\r\n\r\n" + Nv2Text(Nv2Ids::InstanceSocketText2),
                 Nv2Text(Nv2Ids::InstanceFolderTitle), NvMb::Ok | NvMb::IconWarning);
}

// A folder as the messages name it, without its trailing '/'.
std::string Named(std::string folder)
{
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// An entry of another user's (not root's) that a fault of the data
// folder's verdict names: a folder or a link on the way to it, which must
// go before the state can be kept there.
struct CForeignEntry {
    std::string path;
    bool link = false;
    std::string owner;        // the owner's name, else "user number <number>"
    NvEntryRemoval removal;   // who can take it away, and how (NvRemovalOf)
};

std::vector<CForeignEntry> ForeignEntries(const NvFolderVerdict& verdict)
{
    std::vector<CForeignEntry> found;
    // The faults come deepest first: the entries are named from the top,
    // and one inside another user's folder goes with it.
    for (auto fault = verdict.faults.rbegin(); fault != verdict.faults.rend(); ++fault) {
        struct stat st {};
        if (fault->folder.empty() || ::lstat(fault->folder.c_str(), &st) != 0 || NvMineOrRoots(st)) continue;
        if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
        const bool inside = std::any_of(found.begin(), found.end(), [&](const CForeignEntry& e) {
            return fault->folder.rfind(e.path + "/", 0) == 0;
        });
        if (inside) continue;
        CForeignEntry entry;
        entry.path = fault->folder;
        entry.link = S_ISLNK(st.st_mode);
        entry.owner = NvSystemAccountLists().NameOf(st.st_uid);
        if (entry.owner.empty()) entry.owner = "user number " + std::to_string(st.st_uid);
        entry.removal = NvRemovalOf(entry.path);
        found.push_back(std::move(entry));
    }
    return found;
}

}  // namespace

std::string RunAloneRemedies(const NvFolderVerdict& data)
{
    std::string text;
    const std::vector<CForeignEntry> foreign = ForeignEntries(data);
    const bool othersToMend = std::any_of(data.faults.begin(), data.faults.end(), [&](const NvFolderFault& f) {
        if (f.yours && !f.shut.empty()) return false;
        return std::none_of(foreign.begin(), foreign.end(), [&](const CForeignEntry& e) {
            return f.folder == e.path || f.folder.rfind(e.path + "/", 0) == 0;
        });
    });
    const bool more = !foreign.empty() || othersToMend;
    if (!data.fix.empty())
        text += "\r\n\r\n" + Nv2Text(more ? Nv2Ids::RunAloneFixFirst : Nv2Ids::RunAloneFix) + "\r\n\r\n" + data.fix;
    for (const CForeignEntry& e : foreign) {
        text += "\r\n\r\n" + Nv2Text(e.link ? Nv2Ids::RunAloneForeignLink : Nv2Ids::RunAloneForeignFolder) + e.path +
                Nv2Text(Nv2Ids::RunAloneForeignOwner) + e.owner;
        switch (e.removal.remedy) {
        case NvEntryRemedy::Remove:
            text += Nv2Text(Nv2Ids::RunAloneRemoveLink) + "\r\n\r\n" + e.removal.command;
            break;
        case NvEntryRemedy::MoveAside:
            text += Nv2Text(Nv2Ids::RunAloneMoveFolder) + "\r\n\r\n" + e.removal.command;
            break;
        case NvEntryRemedy::Administrator: text += Nv2Text(Nv2Ids::RunAloneMustGo); break;
        }
    }
    if (othersToMend) text += "\r\n\r\n" + Nv2Text(Nv2Ids::RunAloneAdministrator);
    if (more) text += "\r\n\r\n" + Nv2Text(Nv2Ids::RunAloneAgain);
    return text;
}

namespace {

// The data folder will not hold the state, which this run keeps for
// itself alone: said once, with where and why, the program folder's
// refusal too, and what will let the state be kept: the chmod that mends
// the user's folders, each folder or link of another user's that must go,
// and the administrator for the rest.
void TellStateForRunAlone(const nv2::CProgramFolders& folders)
{
    const NvFolderVerdict& data = folders.DataFolderRefusal();
    std::string text = Nv2Text(Nv2Ids::RunAloneText1) + Named(folders.RefusedDataFolder()) + ": " + data.why + ".";
    const NvFolderVerdict& program = folders.ProgramFolderRefusal();
    if (!program.faults.empty())
        text += "\r\n\r\n" + Nv2Text(Nv2Ids::DataFolderProgram) + Named(folders.AppFolder()) + ": " + program.why + ".";
    text += "\r\n\r\n" + Nv2Text(Nv2Ids::RunAloneText2) + Named(folders.DefaultParamFolder()) + ".";

    text += RunAloneRemedies(data);
    NvMessageBox(text, Nv2Text(Nv2Ids::RunAloneTitle), NvMb::Ok | NvMb::IconWarning);
}

// The user may write the program folder, but others may change it: the
// state is kept in the user's data folder, and the start says so once,
// with the chmod that lets the program folder hold it again.
void TellStateElsewhere(const nv2::CProgramFolders& folders)
{
    const NvFolderVerdict& program = folders.ProgramFolderRefusal();
    if (program.faults.empty()) return;
    std::string text = Nv2Text(Nv2Ids::StateFolderText1) + Named(folders.AppFolder()) + ": " + program.why + ".\r\n\r\n" +
                       Nv2Text(Nv2Ids::StateFolderText2) + Named(folders.DataFolder()) + Nv2Text(Nv2Ids::StateFolderText3);
    if (!program.fix.empty()) text += "\r\n\r\n" + Nv2Text(Nv2Ids::StateFolderFix) + "\r\n\r\n" + program.fix;
    NvMessageBox(text, Nv2Text(Nv2Ids::StateFolderTitle), NvMb::Ok | NvMb::IconWarning);
}

long long FileSize(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

bool PictureUsable(const std::string& path)
{
    if (FileSize(path) <= 0) return false;
    QImageReader reader(QString::fromStdString(path));
    const QSize size = reader.size();
    return reader.canRead() && size.width() > 0 && size.height() > 0;
}

// One pattern file into its array: an 8-bit image of 256 x 256 pixels,
// rows from the bottom up. The slot stays open.
bool LoadPattern(const char* relative, nv2::ByteImage& pattern, std::int16_t& slot)
{
    CProgram& p = Program();
    const std::string path = p.Folders.AppPath(relative);
    std::int16_t status = 0;
    p.Slots.OpenImage(slot, path, nv2::kOpenExisting, status);
    const bool opened = slot != 0 && status == nv2::kImageDone;
    if (!opened || p.Slots.Slot(slot).BitCount != 8 || p.Slots.Slot(slot).Width != kPatternSize ||
        p.Slots.Slot(slot).Height != kPatternSize) {
        p.Slots.CloseImage(slot);
        RefuseFile(path);
        return false;
    }
    const nv2::ImageSlot& s = p.Slots.Slot(slot);
    pattern.Resize(kPatternSize, kPatternSize);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(s.RowStride));
    for (std::int16_t r = 1; r <= kPatternSize; ++r) {
        p.Slots.GetImageRowShort(s.FileNumber, r, std::span<std::uint8_t>(row), status);
        if (status != nv2::kImageDone) {
            p.Slots.CloseImage(slot);
            RefuseFile(path);
            return false;
        }
        std::copy_n(row.begin(), kPatternSize, pattern.Row(r));
    }
    return true;
}

// Ends a start-up that cannot go on: every window goes, every file closes,
// nothing is written.
void AbandonStart()
{
    CForm::UnloadAllForms();
    if (!HasProgram()) return;
    CProgram& p = Program();
    for (std::int16_t i = 1; i <= nv2::kImageSlotCount; ++i) {
        std::int16_t slot = i;
        p.Slots.CloseImage(slot);
    }
    p.SquiggleSlot = p.NoiseSlot = 0;
}

nv2::CProgramFolders FoldersForRun()
{
    // NV2_DATA_DIR gives a run a data folder of its own (a second set of
    // state and machine files beside the same program).
    if (const char* data = std::getenv("NV2_DATA_DIR"); data && *data)
        return nv2::CProgramFolders(nv2::CProgramFolders::RunningProgramFolder(), data);
    return nv2::CProgramFolders::ForRunningProgram();
}

}  // namespace

std::string MissingShippedFile()
{
    const nv2::CProgramFolders& f = Program().Folders;
    for (const char* picture : {"lion8.bmp", "Norvalth.bmp", "MATERIAL/CHERRY.BMP"}) {
        const std::string path = f.AppPath(picture);
        if (!PictureUsable(path)) return path;
    }
    if (FileSize(f.CatalogueFile()) <= 0) return f.CatalogueFile();
    if (FileSize(f.DefaultMaterialFile()) != static_cast<long long>(nv2::kMaterialFileSize))
        return f.DefaultMaterialFile();
    if (FileSize(f.DefaultMachineFile()) < static_cast<long long>(nv2::kMachineFileHeaderSize + nv2::MachineRecord::kSize))
        return f.DefaultMachineFile();
    return {};
}

bool LoadScreenPatterns()
{
    CProgram& p = Program();
    if (!LoadPattern("SCREENS/SQUIGGL2.BMP", p.SquigglePattern, p.SquiggleSlot)) return false;
    p.ScreenPatternWidth = kPatternSize;
    return LoadPattern("SCREENS/FR1000.BMP", p.NoisePattern, p.NoiseSlot);
}

bool InitializeProgram(CForm& startForm)
{
    CProgram& p = Program();
    // 1. The start of the session.
    p.SessionStart = static_cast<float>(SecondsSinceMidnight());

    // 2-3. The screen: 256 colours or fewer cannot show the simulations.
    if (FormsScreen().colorDepth <= 8) {
        startForm.Show();
        NvMessageBox(Nv2Text(Nv2Ids::DisplayText1) + "\r\n\r\n" + Nv2Text(Nv2Ids::DisplayText2) + "\r\n\r\n" +
                         Nv2Text(Nv2Ids::DisplayText3),
                     Nv2Text(Nv2Ids::DisplayTitle), NvMb::Ok | NvMb::IconError);
        return false;
    }

    // 5-6. The folders and the texts of the version.
    p.VersionText = Nv2Text(Nv2Ids::VersionText);
    p.VersionDate = Nv2Text(Nv2Ids::VersionDate);
    p.DevelopersText = Nv2Text(Nv2Ids::DevelopersText);
    p.RightsLine = Nv2Text(Nv2Ids::RightsBefore) + "\u00A9" + Nv2Text(Nv2Ids::RightsAfter);

    // 7. Help: the pop-up texts (the topic pages once this run's working
    // folder is made, below).
    CHelpService::Instance().LoadPopups(p.PopupHelpFile);

    // 8. The free-space figure watches the disk of the work files.
    FreeSpaceMonitor = -1;
    SetFreeSpaceFolder(p.Folders.DataFolder());
    p.CalibrationMode = 0;

    // 9. The shipped files (before anything is made in the data folder),
    // the data folder with its PARAMS and TEMP folders and this run's own
    // folder in TEMP, the screen patterns and the material catalogue.
    if (const std::string missing = MissingShippedFile(); !missing.empty()) {
        RefuseFile(missing);
        return false;
    }
    // A data folder that will not hold the state leaves it to this run
    // alone, in the run's own folder, rather than keep the program from
    // running: nothing is made in the folder refused.
    NvFolderVerdict data = p.Folders.PrepareDataFolders();
    if (data.faults.empty()) TellStateElsewhere(p.Folders);
    if (!p.Folders.ClaimTempFolder()) {
        RefuseWorkingFolders(p.Folders.TempFolderRefusals());
        return false;
    }
    if (!data.faults.empty() && p.Folders.KeepStateForRunAlone(std::move(data))) {
        SetFreeSpaceFolder(p.Folders.DataFolder());
        TellStateForRunAlone(p.Folders);
    }
    // The topic pages, whose help window keeps its working copy in this
    // run's own folder in TEMP.
    CHelpService::Instance().SetTopicHelp(p.TopicHelpFile, p.Folders.TempFolder() + "HELP/",
                                          QStringLiteral("Norvalith 2.11 Help"));
    if (!LoadScreenPatterns()) return false;
    const nv2::CFileReport catalogue = nv2::LoadMaterialCatalogue(p.Folders.CatalogueFile(), p.MaterialList);
    if (p.MaterialList.empty()) {
        RefuseFile(p.Folders.CatalogueFile());
        return false;
    }
    ShowFileReport(catalogue);
    // Without a folder for the lock, a second start cannot find this copy:
    // said once, now that the program runs.
    TellNoInstanceFolder(PrevInstanceRefusals(kInstanceTitle));
    TellInstanceUnreachable(PrevInstanceUnreachable(kInstanceTitle));

    // 10. The session state of the last run.
    for (const nv2::CFileReport& r : p.Session.LoadSession(p.Folders, false)) ShowFileReport(r);

    // 11-13. The working flags and the free-space timer.
    p.Session.ParamSetPath.clear();
    p.ToolbarVisible = {1, 1, 1, 1, 1};
    auto* resources = new CFrmResources;
    resources->Load();
    p.PolarityByte = 0;
    p.FontsLoaded = 0;
    p.ReminderPending = -1;
    return true;
}

bool StartProgram()
{
    Nv2AddProgramStrings();
    CForm::SetDefaultExitRoutine(ExitApplication);
    QPointer<CFrmStart> start = new CFrmStart;
    if (!InitializeProgram(*start)) {
        AbandonStart();
        return false;
    }
    start->Unload();
    DoEvents();
    auto* splash = new CFrmSelect;
    splash->Load();
    return true;
}

int RunNorvalith2(QApplication& app, IMainWindowMaker& windows)
{
    // A second copy ends at once, without a word.
    if (PrevInstance(kInstanceTitle)) return 0;
    // A signal that ends the program leaves no working folder behind.
    NvEndBySignals();
    app.setQuitOnLastWindowClosed(false);
    NvUseWidgetMessageBox();
    ReadScreenFacts();
    InstallProgram(std::make_unique<CProgram>(FoldersForRun(), windows));
    if (!StartProgram()) return 1;
    const int code = app.exec();
    RemoveProgram();
    return code;
}
