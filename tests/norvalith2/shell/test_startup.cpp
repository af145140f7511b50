// Start-up: the display check, the shipped files, the screen patterns, the
// splash model's line, and a second copy of the program (the splash
// window's reveal and the way on to the input selection window are the
// whole program's: tests/norvalith2/app/test_program_start.cpp).
#include "CFormLabel.h"
#include "CFrmSelect.h"
#include "CFrmResources.h"
#include "CImageBox.h"
#include "CMsgBoxScript.h"
#include "CPictureBox.h"
#include "CSSPanel.h"
#include "FormsServices.h"
#include "GrabWidget.h"
#include "NvEventWait.h"
#include "NvMadeUpSystem.h"
#include "NvPlaces.h"
#include "NvUnprivileged.h"
#include "Nv2Strings.h"
#include "ShellTestSupport.h"
#include "StartUp.h"

#include <QApplication>
#include <QFile>
#include <QFileSystemWatcher>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <vector>

using namespace shelltest;

namespace {

class StartUp : public CShellTest {};

CFrmSelect* Splash() { return qobject_cast<CFrmSelect*>(CShellTest::FindForm("frmSelect")); }

}  // namespace

TEST_F(StartUp, DisplaysOf8BitsOrFewerAreRefusedWithTheMessage)
{
    struct Case {
        int depth;
        bool starts;
    };
    for (const Case c : {Case{8, false}, Case{4, false}, Case{15, true}, Case{16, true}, Case{24, true}}) {
        SCOPED_TRACE(c.depth);
        UseProgramFolder(kProgramDir);
        CScreenFacts facts = FormsScreen();
        facts.colorDepth = c.depth;
        CScopedScreen restore(1024, 768);
        SetFormsScreen(facts);
        bool startVisible = false;
        std::string startTitle;
        std::vector<std::pair<std::string, unsigned>> boxes;
        CScopedMessageBoxHandler handler([&](const std::string& text, const std::string& caption, unsigned type) {
            boxes.emplace_back(caption + "|" + text, type);
            if (CForm* start = FindForm("frmStart")) {
                startVisible = start->isVisible();
                startTitle = start->Caption().toStdString();
            }
            return IDOK;
        });
        EXPECT_EQ(StartProgram(), c.starts);
        if (c.starts) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_NE(Splash(), nullptr);
            EXPECT_EQ(FindForm("frmStart"), nullptr);
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].first,
                      "Display Properties Need to be Changed|"
                      "Your display is currently set to support a palette of 256 or fewer colors.\r\n\r\n"
                      "Norvalith requires a High Color or True Color palette (15 or more bits/pixel)\r\n\r\n"
                      "Change your display's properties to High Color or True Color before executing Norvalith "
                      "(See the Norvalith User's guide, Section x.x.x).");
            EXPECT_EQ(boxes[0].second, NvMb::Ok | NvMb::IconError);
            EXPECT_TRUE(startVisible);
            // The start-up window has no controls: its title says what to do.
            EXPECT_EQ(startTitle, "Change the Display Palette to High Color or True Color");
            EXPECT_TRUE(CForm::Forms().empty());
            EXPECT_FALSE(std::filesystem::exists(DataFile("NORVALTH.INI")));
        }
        CForm::UnloadAllForms();
        RunDeferredDeletes();
    }
}

// The start-up window over the refusal on an 8-bit display, for a person to
// look at (scripts/shots.sh; not a CTest test).
class StartUpShots : public CShellTest {};

TEST_F(StartUpShots, TheStartWindowOnAnEightBitDisplay)
{
    UseProgramFolder(kProgramDir);
    CScreenFacts facts = FormsScreen();
    facts.colorDepth = 8;
    CScopedScreen restore(1024, 768);
    SetFormsScreen(facts);
    bool grabbed = false;
    CScopedMessageBoxHandler handler([&](const std::string&, const std::string&, unsigned) {
        if (CForm* start = FindForm("frmStart")) grabbed = GrabWidget(start, "v2_start_display_depth");
        return IDOK;
    });
    EXPECT_FALSE(StartProgram());
    EXPECT_TRUE(grabbed);
    CForm::UnloadAllForms();
    RunDeferredDeletes();
}

TEST_F(StartUp, AMissingOrWrongShippedFileIsNamedAndNothingStarts)
{
    struct Case {
        const char* file;
        std::function<void(const std::filesystem::path&)> spoil;
    };
    const auto remove = [](const std::filesystem::path& p) { std::filesystem::remove(p); };
    const auto empty = [](const std::filesystem::path& p) { WriteAll(p.string(), {}); };
    const auto smallPattern = [](const std::filesystem::path& p) {
        QImage img(128, 128, QImage::Format_Grayscale8);
        img.fill(100);
        ASSERT_TRUE(img.convertToFormat(QImage::Format_Indexed8).save(QString::fromStdString(p.string()), "BMP"));
    };
    const auto colourPattern = [](const std::filesystem::path& p) {
        QImage img(256, 256, QImage::Format_RGB888);
        img.fill(Qt::gray);
        ASSERT_TRUE(img.save(QString::fromStdString(p.string()), "BMP"));
    };
    const Case cases[] = {
        {"lion8.bmp", remove},
        {"Norvalth.bmp", empty},
        {"MATERIAL/CHERRY.BMP", remove},
        {"MATERIAL/MATERIAL.LST", remove},
        {"MATERIAL/CHERRY.DAT", empty},
        {"NVdefult.mch", remove},
        {"SCREENS/SQUIGGL2.BMP", remove},
        {"SCREENS/SQUIGGL2.BMP", smallPattern},
        {"SCREENS/SQUIGGL2.BMP", colourPattern},
        {"SCREENS/FR1000.BMP", smallPattern},
        {"SCREENS/FR1000.BMP", colourPattern},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove_all(DataFile(""));
        CTempDir app;
        CopyProgramFolder(app.Path());
        c.spoil(app.Path() / c.file);
        CProgram& p = UseProgramFolder(app.Path().string());
        CMsgBoxScript boxes{IDOK};
        EXPECT_FALSE(StartProgram());
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].caption, "Norvalith Cannot Start");
        const std::string named = p.Folders.AppPath(c.file);
        EXPECT_NE(boxes.Calls()[0].text.find("The file " + named + " is missing or damaged."), std::string::npos)
            << boxes.Calls()[0].text;
        EXPECT_TRUE(CForm::Forms().empty());
        for (std::int16_t i = 1; i <= nv2::kImageSlotCount; ++i) EXPECT_EQ(p.Slots.Slot(i).FileNumber, 0);
        EXPECT_FALSE(std::filesystem::exists(DataFile("NORVALTH.INI")));
        const bool patternFile = std::string(c.file).rfind("SCREENS/", 0) == 0;
        EXPECT_EQ(std::filesystem::exists(DataFile("TEMP")), patternFile);   // made only once the files are there
        RunDeferredDeletes();
    }
}

// A desktop's user (umask 002, a group of their own, a ~/.local/share that
// another tool made 0775) starts an installed copy: the data folder and
// its TEMP are made with the program's own modes, and the start goes on
// with this run's working folder in TEMP.
TEST_F(StartUp, UnderUmask002AnInstalledCopyStartsWithItsWorkingFolderInTheDataFolder)
{
    NV_RUN_UNPRIVILEGED_AS((nvtest::CUnprivilegedSetup {true, 002}));
    const nvtest::CScopedUmask mask(002);
    CTempDir home;
    std::filesystem::create_directories(home.Path() / ".local/share");
    const nvtest::CScopedVariable homeVariable("HOME", home.Path().c_str());
    const nvtest::CScopedVariable dataHome("XDG_DATA_HOME", nullptr);
    CTempDir app;
    CopyProgramFolder(app.Path());
    ::chmod(app.Path().c_str(), 0555);
    CProgram& p = InstallProgram(
        std::make_unique<CProgram>(nv2::CProgramFolders::Resolve(app.Path().string()), mainWindows));
    const std::string dataFolder = home.File(".local/share/Corvanta, LLC/Norvalith2/");
    ASSERT_EQ(p.Folders.DataFolder(), dataFolder);
    CMsgBoxScript boxes{IDOK};
    EXPECT_TRUE(StartProgram());
    EXPECT_TRUE(boxes.Calls().empty()) << boxes.Calls()[0].text;
    EXPECT_EQ(std::filesystem::path(p.Folders.TempFolder()).parent_path().parent_path(),
              std::filesystem::path(dataFolder + "TEMP"));
    EXPECT_NE(Splash(), nullptr);
    CForm::UnloadAllForms();
    RunDeferredDeletes();
    RemoveProgram();
    ::chmod(app.Path().c_str(), 0755);
}

// A copy of the program folder that the user may write but others may
// too (0777): the state is kept in the user's data folder instead, and the
// start says so once, with why and the chmod that shuts the folder. Shut,
// the folder holds the state again, and the start says nothing.
TEST_F(StartUp, AProgramFolderOthersMayWriteHoldsNoStateAndTheStartSaysWhereItGoes)
{
    CTempDir app;
    CopyProgramFolder(app.Path());
    ::chmod(app.Path().c_str(), 0777);
    CTempDir user;
    const std::string keptFolder = user.File("keptFolder");
    CProgram& p = InstallProgram(
        std::make_unique<CProgram>(nv2::CProgramFolders::Resolve(app.Path().string(), keptFolder), mainWindows));
    CMsgBoxScript boxes{IDOK};
    EXPECT_TRUE(StartProgram());
    const std::string folder = app.Path().string();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, "Norvalith Keeps Its Files in Your Data Folder");
    EXPECT_EQ(boxes.Calls()[0].text,
              "Norvalith does not keep its session, its machines and its parameter sets in its program folder " +
                  folder + ": other users may write the folder " + folder + ".\r\n\r\nThey are kept in " + keptFolder +
                  " instead.\r\n\r\nTo have them kept in the program folder, shut it to other users and start "
                  "Norvalith again:\r\n\r\nchmod o-w '" + folder + "'");
    EXPECT_EQ(p.Folders.DataFolder(), keptFolder + "/");
    EXPECT_TRUE(std::filesystem::is_directory(keptFolder + "/PARAMS"));
    EXPECT_FALSE(std::filesystem::exists(app.Path() / "PARAMS"));
    CForm::UnloadAllForms();
    RunDeferredDeletes();

    ::chmod(app.Path().c_str(), 0755);
    CProgram& shut = InstallProgram(
        std::make_unique<CProgram>(nv2::CProgramFolders::Resolve(app.Path().string(), keptFolder), mainWindows));
    CMsgBoxScript none{IDOK};
    EXPECT_TRUE(StartProgram());
    EXPECT_TRUE(none.Calls().empty()) << none.Calls()[0].text;
    EXPECT_TRUE(shut.Folders.WritesBesideProgram());
    CForm::UnloadAllForms();
    RunDeferredDeletes();
}

// A data folder that others may change holds nothing, and does not keep
// the program from running: the state is kept for this run alone, and the
// start says so once, with why, what shuts the folder and, when the
// program folder would not do either, why not; nothing is made there.
TEST_F(StartUp, ADataFolderOthersMayWriteLeavesTheStateToTheRunAndTheStartSaysWhatShutsIt)
{
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string open = dir.File("open");
    std::filesystem::create_directories(open);
    ::chmod(open.c_str(), 0777);
    const std::string keptFolder = open + "/keptFolder";
    CTempDir home;
    const nvtest::CScopedVariable homeVariable("HOME", home.Path().c_str());
    CTempDir app;
    CopyProgramFolder(app.Path());
    const std::string folder = app.Path().string();
    const std::string runs = "\r\n\r\nNorvalith runs, and keeps them for this run alone: the session and the machines "
                             "set up in it are gone when it ends.  Save parameter sets in a folder of your own; their "
                             "dialogs open in " + home.Path().string() + ".";
    const std::string fix = "\r\n\r\nTo have them kept, run this and start Norvalith again:\r\n\r\nchmod o-w '" + open + "'";
    const std::string refused = "Norvalith cannot keep its session, its machines and its parameter sets in its folder " +
                                keptFolder + ": other users may write the folder " + open + ".";
    struct Case {
        const char* what;
        mode_t programMode;
        std::string text;
    };
    const Case cases[] = {
        {"a program folder that cannot hold it", 0755, refused + runs + fix},
        {"a program folder others may write", 0777,
         refused + "\r\n\r\nNor will its program folder " + folder + ": other users may write the folder " + folder + "." +
             runs + fix},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::chmod(app.Path().c_str(), c.programMode);
        CProgram& p = InstallProgram(std::make_unique<CProgram>(
            c.programMode == 0777 ? nv2::CProgramFolders::Resolve(folder, keptFolder) : nv2::CProgramFolders(folder, keptFolder),
            mainWindows));
        CMsgBoxScript boxes{IDOK};
        EXPECT_TRUE(StartProgram());
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].caption, "Norvalith Keeps Its Files for This Run Only");
        EXPECT_EQ(boxes.Calls()[0].text, c.text);
        EXPECT_EQ(p.Folders.DataFolder(), p.Folders.TempFolder());
        EXPECT_EQ(p.Session.ParamFolder, home.Path().string() + "/");
        EXPECT_NE(Splash(), nullptr);
        ExitApplication();
        EXPECT_EQ(boxes.Calls().size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(p.Folders.DataFolder()));
        EXPECT_TRUE(std::filesystem::is_empty(open));
        RunDeferredDeletes();
    }
    ::chmod(app.Path().c_str(), 0755);
}

// Every program of the user shares the runtime folder: what another
// program keeps there, whatever its name (a folder "settings-daemon" that
// holds a file "owner", an empty folder "settings-x", a file
// "settings-y"), outlives a start and an exit. The lock and the socket lie
// in the programs' own folder there, and go with the exit.
TEST_F(StartUp, AnotherProgramsFilesInTheRuntimeFolderOutliveAStartAndAnExit)
{
    namespace fs = std::filesystem;
    CTempDir dir;
    const std::string run = dir.File("run");
    const std::string own = run + "/norvalith";
    ASSERT_TRUE(fs::create_directory(run));
    ASSERT_EQ(::chmod(run.c_str(), 0700), 0);
    ASSERT_TRUE(fs::create_directory(run + "/settings-daemon"));
    WriteText(run + "/settings-daemon/owner", "4242\n");
    WriteText(run + "/settings-daemon/data.txt", "the daemon's data\n");
    ASSERT_TRUE(fs::create_directory(run + "/settings-x"));
    WriteText(run + "/settings-y", "another program's\n");
    const auto names = [](const std::string& folder) {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(folder)) found.push_back(e.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    const auto expectOthersKept = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(names(run), (std::vector<std::string> {"norvalith", "settings-daemon", "settings-x", "settings-y"}));
        EXPECT_EQ(ReadText(run + "/settings-daemon/owner"), "4242\n");
        EXPECT_EQ(ReadText(run + "/settings-daemon/data.txt"), "the daemon's data\n");
        EXPECT_TRUE(fs::is_empty(run + "/settings-x"));
        EXPECT_EQ(ReadText(run + "/settings-y"), "another program's\n");
    };
    const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", run.c_str());
    SaveStateWithMachine();
    ASSERT_FALSE(PrevInstance(kInstanceTitle));
    EXPECT_TRUE(fs::exists(own + "/norvalith2.lock"));
    EXPECT_TRUE(fs::exists(own + "/norvalith2.sock"));
    CMsgBoxScript boxes{IDOK};
    EXPECT_TRUE(StartProgram());
    expectOthersKept("a start");
    ExitApplication();
    EXPECT_EQ(ends, 1);
    expectOthersKept("the exit");
    EXPECT_EQ(names(own), std::vector<std::string> {});
    EXPECT_EQ(boxes.Calls().size(), 0u);
}

namespace {

// The commands a box offers, each on a line of its own.
std::vector<std::string> OfferedCommands(const std::string& text)
{
    std::vector<std::string> commands;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.rfind("chmod ", 0) == 0 || line.rfind("rm ", 0) == 0 || line.rfind("mv ", 0) == 0)
            commands.push_back(line);
        at = end + 2;
    }
    return commands;
}

// Runs a command as the user types it.
int RunInShell(const std::string& command)
{
    return QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromStdString(command)});
}

std::set<std::string> EntriesOf(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// What one start said and where it kept the state; the run is ended by
// its exit, which must say nothing.
struct CStartSaid {
    bool started = false;
    std::vector<CMsgBoxScript::Call> boxes;
    bool keptForRunAlone = false;    // the state lay in this run's own folder
    std::string dataFolder;
    std::string paramFolder;         // where the parameter sets' dialogs open
    bool stateAfterExit = false;     // the state file is there once the run has ended
};

// The test's start of a program over folders, and its exit.
CStartSaid StartAndExit(shelltest::CTestWindows& windows, nv2::CProgramFolders folders)
{
    CProgram& p = InstallProgram(std::make_unique<CProgram>(std::move(folders), windows));
    CStartSaid said;
    CMsgBoxScript boxes{IDOK};
    said.started = StartProgram();
    said.boxes = boxes.Calls();
    said.dataFolder = p.Folders.DataFolder();
    said.paramFolder = p.Session.ParamFolder;
    said.keptForRunAlone = p.Folders.KeepsStateForRunAlone() && p.Folders.DataFolder() == p.Folders.TempFolder();
    if (said.started) {
        ExitApplication();
        EXPECT_EQ(boxes.Calls().size(), said.boxes.size()) << "the exit said more: " << boxes.Calls().back().text;
        said.stateAfterExit = std::filesystem::exists(said.dataFolder + "NORVALTH.INI");
    }
    CForm::UnloadAllForms();
    RunDeferredDeletes();
    RemoveProgram();
    return said;
}

}  // namespace

// The state's files are judged as their folder is: the session file of
// the user's, in a data folder that will do, that others may write (0666:
// copied from a disk or a backup that kept every mode) is neither read
// nor written over; the run keeps the state for itself alone and the
// start says so once with the chmod that shuts the file. Run, that chmod
// lets the next start read the session file again, as it was.
TEST_F(StartUp, ASessionFileOthersMayWriteIsNeitherReadNorWrittenUntilTheChmodShutsIt)
{
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string keptFolder = dir.File("kept");
    CTempDir home;
    const nvtest::CScopedVariable homeVariable("HOME", home.Path().c_str());
    const auto folders = [&] { return nv2::CProgramFolders(kProgramDir, keptFolder); };
    const CStartSaid first = StartAndExit(mainWindows, folders());
    ASSERT_TRUE(first.started);
    ASSERT_TRUE(first.boxes.empty()) << first.boxes[0].text;
    const std::string state = keptFolder + "/NORVALTH.INI";
    ASSERT_TRUE(first.stateAfterExit);
    const std::string kept = ReadText(state);
    ASSERT_EQ(::chmod(state.c_str(), 0666), 0);

    const CStartSaid open = StartAndExit(mainWindows, folders());
    EXPECT_TRUE(open.started);
    ASSERT_EQ(open.boxes.size(), 1u);
    EXPECT_EQ(open.boxes[0].caption, "Norvalith Keeps Its Files for This Run Only");
    EXPECT_EQ(open.boxes[0].text,
              "Norvalith cannot keep its session, its machines and its parameter sets in its folder " + keptFolder +
                  ": other users may write the file " + state +
                  ".\r\n\r\nNorvalith runs, and keeps them for this run alone: the session and the machines set up "
                  "in it are gone when it ends.  Save parameter sets in a folder of your own; their dialogs open in " +
                  home.Path().string() + ".\r\n\r\nTo have them kept, run this and start Norvalith again:\r\n\r\n"
                  "chmod o-w '" + state + "'");
    EXPECT_TRUE(open.keptForRunAlone);
    EXPECT_EQ(ReadText(state), kept);
    struct stat st {};
    ASSERT_EQ(::stat(state.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u);

    const std::vector<std::string> commands = OfferedCommands(open.boxes[0].text);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(RunInShell(commands[0]), 0);
    const CStartSaid shut = StartAndExit(mainWindows, folders());
    EXPECT_TRUE(shut.started);
    EXPECT_TRUE(shut.boxes.empty()) << shut.boxes[0].text;
    EXPECT_FALSE(shut.keptForRunAlone);
    EXPECT_EQ(shut.dataFolder, keptFolder + "/");
}

// A desktop's user with umask 002 whose group holds other users too (as
// Debian's nogroup holds nobody, sync and _apt): the ~/.local/share they
// made, and their copy of the program folder, are that group's to write.
// The program runs all the same, its working folder private, its state
// kept for the run alone; the start says so once with the chmod that lets
// the state be kept. Run, that chmod does: the next start keeps the state
// in the data folder, and says only why not in the program folder.
TEST_F(StartUp, UnderUmask002AShareAGroupWithOthersMayWriteLeavesTheStateToTheRunWithTheChmodThatKeepsIt)
{
    NV_RUN_UNPRIVILEGED_AS((nvtest::CUnprivilegedSetup {false, 002}));
    const nvtest::CScopedUmask mask(002);
    const NvGroupFacts facts = NvReadGroupFacts(::getegid(), ::geteuid());
    const std::string notOwn = NvGroupNotOwnReason(facts, ::geteuid());
    if (notOwn.empty())
        GTEST_SKIP() << "the lists show this user's group " << facts.name
                     << " to hold the user alone, so a folder it may write is theirs (as user 65534 in group 65534, "
                        "which root runs this as, it is not on Debian)";
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string home = dir.File("home");
    const std::string share = home + "/.local/share";
    std::filesystem::create_directories(share);
    ::chmod(home.c_str(), 0755);
    ::chmod((home + "/.local").c_str(), 0755);
    ASSERT_EQ(::chmod(share.c_str(), 0775), 0);
    const nvtest::CScopedVariable homeVariable("HOME", home.c_str());
    const nvtest::CScopedVariable dataHome("XDG_DATA_HOME", nullptr);
    CTempDir app;
    CopyProgramFolder(app.Path());
    ::chmod(app.Path().c_str(), 0775);
    const std::string program = app.Path().string();
    const auto groupMayWrite = [&](const std::string& folder) {
        return "the group " + facts.name + " may write the folder " + folder + ", and that group " + notOwn;
    };
    const std::string dataFolder = share + "/Corvanta, LLC/Norvalith2";

    const CStartSaid first = StartAndExit(mainWindows, nv2::CProgramFolders::Resolve(program));
    EXPECT_TRUE(first.started);
    ASSERT_EQ(first.boxes.size(), 1u);
    EXPECT_EQ(first.boxes[0].caption, "Norvalith Keeps Its Files for This Run Only");
    EXPECT_EQ(first.boxes[0].text,
              "Norvalith cannot keep its session, its machines and its parameter sets in its folder " + dataFolder + ": " +
                  groupMayWrite(share) + ".\r\n\r\nNor will its program folder " + program + ": " +
                  groupMayWrite(program) +
                  ".\r\n\r\nNorvalith runs, and keeps them for this run alone: the session and the machines set up in "
                  "it are gone when it ends.  Save parameter sets in a folder of your own; their dialogs open in " +
                  home + ".\r\n\r\nTo have them kept, run this and start Norvalith again:\r\n\r\nchmod g-w '" + share + "'");
    EXPECT_EQ(first.boxes[0].type, NvMb::Ok | NvMb::IconWarning);
    EXPECT_TRUE(first.keptForRunAlone);
    EXPECT_EQ(first.paramFolder, home + "/");
    EXPECT_FALSE(first.stateAfterExit);
    EXPECT_FALSE(std::filesystem::exists(first.dataFolder));
    EXPECT_TRUE(std::filesystem::is_empty(share));
    EXPECT_FALSE(std::filesystem::exists(app.Path() / "NORVALTH.INI"));

    // What the box offers, run as the user runs it.
    const std::vector<std::string> commands = OfferedCommands(first.boxes[0].text);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(RunInShell(commands[0]), 0);
    const CStartSaid next = StartAndExit(mainWindows, nv2::CProgramFolders::Resolve(program));
    EXPECT_TRUE(next.started);
    ASSERT_EQ(next.boxes.size(), 1u);
    EXPECT_EQ(next.boxes[0].caption, "Norvalith Keeps Its Files in Your Data Folder");
    EXPECT_FALSE(next.keptForRunAlone);
    EXPECT_EQ(next.dataFolder, dataFolder + "/");
    EXPECT_TRUE(next.stateAfterExit);
    ::chmod(app.Path().c_str(), 0755);
}

// Another user's folder or link at the data folder's name, or at its
// Norvalith2 (put there while ~/.local/share was open to others): the
// program runs as it does when the folder is open, and the start says
// once what will do: the chmod that shuts what is the user's, and that
// the other user's folder or link must go: in a folder of the user's, the
// user moves the folder out of the way and removes the link. Once that is
// done, the next start keeps the state there and says nothing; nothing
// was ever written into the other user's folder or through their link.
TEST_F(StartUp, AnotherUsersFolderOrLinkAtTheDataFoldersNameMustGoAndTheProgramRunsMeanwhile)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can give a folder or a link to another user";
    enum class Theirs { Folder, Link, Inner };
    // A user number the lists name no one by.
    uid_t unnamed = 4343;
    while (!NvSystemAccountLists().NameOf(unnamed).empty()) ++unnamed;
    struct Case {
        const char* what;
        mode_t shareMode;
        Theirs theirs;
        std::string why;       // %s: the share, %c: its "Corvanta, LLC", %d: the data folder
        std::string remedy;    // %o: the other user's name
        uid_t owner = nvtest::kNobody;
    };
    const std::string shut = "\r\n\r\nTo have them kept, run this:\r\n\r\nchmod o-w '%s'";
    const std::string folderGoes = "\r\n\r\nThe folder %c belongs to another user, %o, and must go.  You can move it "
                                   "out of the way yourself:\r\n\r\nmv '%c' '%c.%o'\r\n\r\nThen start Norvalith again.";
    const std::string linkGoes = "\r\n\r\nThe link %c belongs to another user, %o, and must go.  You can remove it "
                                 "yourself:\r\n\r\nrm '%c'\r\n\r\nThen start Norvalith again.";
    const Case cases[] = {
        {"their folder in an open share", 0777, Theirs::Folder,
         "the folder %c belongs to another user; other users may write the folder %s", shut + folderGoes},
        {"their link in an open share", 0777, Theirs::Link,
         "the link %c belongs to another user; other users may write the folder %s", shut + linkGoes},
        {"their Norvalith2 in the user's folder in an open share", 0777, Theirs::Inner,
         "the folder %d belongs to another user; other users may write the folder %s",
         shut + "\r\n\r\nThe folder %d belongs to another user, %o, and must go.  You can move it out of the way "
                "yourself:\r\n\r\nmv '%d' '%d.%o'\r\n\r\nThen start Norvalith again."},
        {"their folder, the share shut since", 0755, Theirs::Folder, "the folder %c belongs to another user", folderGoes},
        {"their link, the share shut since", 0755, Theirs::Link, "the link %c belongs to another user", linkGoes},
        {"the folder of a user the lists do not name", 0755, Theirs::Folder, "the folder %c belongs to another user",
         folderGoes, unnamed},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir dir;
        ::chmod(dir.Path().c_str(), 0755);
        const std::string home = dir.File("home" + std::to_string(++n));
        const std::string share = home + "/.local/share";
        const std::string corvanta = share + "/Corvanta, LLC";
        const std::string dataFolder = corvanta + "/Norvalith2";
        std::filesystem::create_directories(share);
        ::chmod(home.c_str(), 0755);
        ::chmod((home + "/.local").c_str(), 0755);
        ::chmod(share.c_str(), c.shareMode);
        // Where their link leads: a folder of theirs that anyone may write.
        const std::string elsewhere = dir.File("theirs");
        std::filesystem::create_directories(elsewhere);
        ::chmod(elsewhere.c_str(), 0777);
        ASSERT_EQ(::chown(elsewhere.c_str(), c.owner, nvtest::kNoGroup), 0);
        std::string theirs = corvanta;
        if (c.theirs == Theirs::Link) {
            std::filesystem::create_directory_symlink(elsewhere, corvanta);
            ASSERT_EQ(::lchown(corvanta.c_str(), c.owner, nvtest::kNoGroup), 0);
        } else {
            if (c.theirs == Theirs::Inner) theirs = dataFolder;
            std::filesystem::create_directories(theirs);
            ::chmod(theirs.c_str(), 0777);
            ASSERT_EQ(::chown(theirs.c_str(), c.owner, nvtest::kNoGroup), 0);
        }
        const std::string owner =
            c.owner == unnamed ? "user number " + std::to_string(unnamed) : NvSystemAccountLists().NameOf(c.owner);
        // The name a folder moved aside takes: its owner's, else the number.
        const std::string aside = c.owner == unnamed ? std::to_string(unnamed) : owner;
        const auto fill = [&](std::string text) {
            for (const auto& [mark, with] : {std::pair {".%o'", "." + aside + "'"}, std::pair {"%s", share},
                                             std::pair {"%c", corvanta}, std::pair {"%d", dataFolder},
                                             std::pair {"%o", owner}})
                for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
                    text.replace(at, std::string(mark).size(), with);
            return text;
        };
        const nvtest::CScopedVariable homeVariable("HOME", home.c_str());
        const nvtest::CScopedVariable dataHome("XDG_DATA_HOME", nullptr);
        // An installed copy: a folder the user cannot write.
        const auto folders = [] {
            return nv2::CProgramFolders::Resolve(kProgramDir, {}, [](const std::string&) { return false; });
        };

        const CStartSaid first = StartAndExit(mainWindows, folders());
        EXPECT_TRUE(first.started);
        ASSERT_EQ(first.boxes.size(), 1u);
        EXPECT_EQ(first.boxes[0].caption, "Norvalith Keeps Its Files for This Run Only");
        EXPECT_EQ(first.boxes[0].text,
                  "Norvalith cannot keep its session, its machines and its parameter sets in its folder " + dataFolder +
                      ": " + fill(c.why) +
                      ".\r\n\r\nNorvalith runs, and keeps them for this run alone: the session and the machines set "
                      "up in it are gone when it ends.  Save parameter sets in a folder of your own; their dialogs "
                      "open in " + home + "." + fill(c.remedy));
        EXPECT_TRUE(first.keptForRunAlone);
        EXPECT_FALSE(std::filesystem::exists(first.dataFolder));
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
        EXPECT_EQ(EntriesOf(share), std::set<std::string> {"Corvanta, LLC"});
        if (c.theirs == Theirs::Folder) {
            EXPECT_TRUE(std::filesystem::is_empty(corvanta));
        }
        if (c.theirs == Theirs::Inner) {
            EXPECT_TRUE(std::filesystem::is_empty(dataFolder));
        }

        // What the box says will do, done: its commands run as the user
        // types them.
        for (const std::string& command : OfferedCommands(first.boxes[0].text)) EXPECT_EQ(RunInShell(command), 0) << command;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(theirs)));
        const CStartSaid next = StartAndExit(mainWindows, folders());
        EXPECT_TRUE(next.started);
        EXPECT_TRUE(next.boxes.empty()) << next.boxes[0].text;
        EXPECT_EQ(next.dataFolder, dataFolder + "/");
        EXPECT_TRUE(next.stateAfterExit);
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    }
}

// The user takes away another user's folder or link in the way only where
// they may change the folder that holds it: in a share that is every
// user's, whose sticky bit keeps them to their own (as /tmp), or a share
// that is not theirs, the box says the administrator must, and offers no
// rm or mv that would fail. Judged as a user: root may change any folder.
TEST(StartUpRemedies, AnotherUsersEntryInAShareTheUserCannotChangeIsTheAdministratorsToRemove)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can give folders and links to other users";
    constexpr uid_t kAlice = 4000, kBob = 4001;
    const nvtest::MadeUpSystem system("root:x:0:0:root:/root:/bin/sh\n"
                                      "alice:x:4000:4000::/home/alice:/bin/sh\n"
                                      "bob:x:4001:4001::/home/bob:/bin/sh\n",
                                      "root:x:0:\nalice:x:4000:\nbob:x:4001:\n");
    struct Case {
        const char* what;
        uid_t shareOwner;
        mode_t shareMode;
        bool link;
        const char* remedy;    // %c: bob's entry
    };
    const std::string mustGo = ", and must go: your administrator can remove it.\r\n\r\nThen start Norvalith again.";
    const Case cases[] = {
        {"bob's link in a share every user may write, sticky", 0, 01777, true, "The link %c belongs to another user, bob"},
        {"bob's folder in a share every user may write, sticky", 0, 01777, false,
         "The folder %c belongs to another user, bob"},
        {"bob's link in root's share", 0, 0755, true, "The link %c belongs to another user, bob"},
        {"bob's folder in root's share", 0, 0755, false, "The folder %c belongs to another user, bob"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string share = system.dir.File("share" + std::to_string(++n));
        const std::string corvanta = share + "/Corvanta, LLC";
        ASSERT_EQ(::mkdir(share.c_str(), 0755), 0);
        if (c.link) {
            ASSERT_EQ(::symlink(system.dir.Path().c_str(), corvanta.c_str()), 0);
        } else {
            ASSERT_EQ(::mkdir(corvanta.c_str(), 0755), 0);
        }
        ASSERT_EQ(::lchown(corvanta.c_str(), kBob, kBob), 0);
        ASSERT_EQ(::chown(share.c_str(), c.shareOwner, c.shareOwner), 0);
        ASSERT_EQ(::chmod(share.c_str(), c.shareMode), 0);
        const std::string said = system.RunAs(kAlice, kAlice, {}, [&] {
            Nv2AddProgramStrings();
            return RunAloneRemedies(NvJudgeKeepingFolder(corvanta + "/Norvalith2"));
        });
        std::string remedy = std::string("\r\n\r\n") + c.remedy + mustGo;
        for (std::size_t at; (at = remedy.find("%c")) != std::string::npos;) remedy.replace(at, 2, corvanta);
        EXPECT_EQ(said, remedy);
        EXPECT_TRUE(OfferedCommands(said).empty());
    }
}

// A folder for the lock, but none of the socket through which a second
// start reaches this copy (something else lies at its name): the copy
// keeps no lock, so a second start runs on its own rather than wait for an
// answer, and the start says so once.
TEST_F(StartUp, WithoutASocketForASecondStartTheStartSaysSoAndRuns)
{
    CTempDir dir;
    const std::string run = dir.File("run");
    const std::string own = run + "/norvalith";      // the programs' own folder in the runtime folder
    std::filesystem::create_directories(own + "/norvalith2.sock");
    ::chmod(run.c_str(), 0700);
    ::chmod(own.c_str(), 0700);
    const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", run.c_str());
    SaveStateWithMachine();
    ASSERT_FALSE(PrevInstance(kInstanceTitle));
    EXPECT_FALSE(std::filesystem::exists(own + "/norvalith2.lock"));
    CMsgBoxScript boxes{IDOK};
    EXPECT_TRUE(StartProgram());
    EndInstance(kInstanceTitle);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, "Norvalith Cannot Tell Whether It Is Running");
    EXPECT_EQ(boxes.Calls()[0].text, "Norvalith cannot tell a second start that it is running: the socket " + own +
                                         "/norvalith2.sock cannot be made: Address already in use.\r\n\r\nNorvalith "
                                         "runs, but a second start runs a second copy of it, and a file opened from the "
                                         "desktop opens in that copy.");
    EXPECT_NE(Splash(), nullptr);
}

// The tests' copy of a program folder that version 2 has run in is the
// program's files only: the TEMP its copies used (their lock and working
// folders, private to the user who ran them) is left out, so another user
// copies the folder as well.
TEST(ProgramFolderCopy, LeavesOutTheWorkingFilesOfTheCopiesThatRanThere)
{
    namespace fs = std::filesystem;
    CTempDir used;
    fs::create_directories(used.Path() / "SCREENS");
    fs::create_directories(used.Path() / "TEMP/copy-Ab12Cd");
    WriteText(used.File("NVdefult.mch"), "machine");
    WriteText(used.File("SCREENS/FR1000.BMP"), "pattern");
    WriteText(used.File("TEMP/copies.lock"), "");
    WriteText(used.File("TEMP/copy-Ab12Cd/input.bmp"), "work");
    ::chmod(used.File("TEMP/copies.lock").c_str(), 0600);
    ::chmod(used.File("TEMP/copy-Ab12Cd").c_str(), 0700);
    CTempDir copy;
    // As root the copy is made by user 65534, whom those modes keep out.
    const bool asNobody = nvtest::CanRunAsAnotherUser();
    if (asNobody) {
        ASSERT_EQ(::chown(copy.Path().c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
    }
    nvtest::CChildProcess child;
    ASSERT_TRUE(child.Start(
        [&](int report) {
            try {
                CopyProgramFolder(copy.Path(), used.Path());
            } catch (const std::exception& e) {
                const ssize_t written = ::write(report, e.what(), std::strlen(e.what()));
                return written >= 0 ? 1 : 2;
            }
            return 0;
        },
        asNobody));
    EXPECT_EQ(child.ReadAll(), "");
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(ReadText(copy.File("NVdefult.mch")), "machine");
    EXPECT_EQ(ReadText(copy.File("SCREENS/FR1000.BMP")), "pattern");
    EXPECT_FALSE(fs::exists(copy.Path() / "TEMP"));
}

// No folder will do for the working files: the start names each folder it
// tried, with why, and ends; no folder that is there is called missing.
TEST_F(StartUp, WithNoSafeWorkingFolderTheStartNamesEachFolderTriedAndEnds)
{
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string run = dir.File("run");
    const std::string tmp = dir.File("tmp");
    for (const std::string& folder : {dir.File("data/TEMP"), dir.File("user"), run, tmp}) {
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), 0777);
    }
    const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", run.c_str());
    const nvtest::CScopedVariable temp("TMPDIR", tmp.c_str());
    InstallProgram(std::make_unique<CProgram>(nv2::CProgramFolders(kProgramDir, dir.File("data"), dir.File("user")),
                                              mainWindows));
    CMsgBoxScript boxes{IDOK};
    EXPECT_FALSE(StartProgram());
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, "Norvalith Cannot Start");
    const std::string mine = tmp + "/norvalith-" + std::to_string(::geteuid());
    EXPECT_EQ(boxes.Calls()[0].text,
              "Norvalith cannot start: none of these folders is safe from other users for its working files.\r\n\r\n" +
                  dir.File("data/TEMP") + ": other users may write the folder " + dir.File("data/TEMP") + "\r\n" +
                  dir.File("user/TEMP") + ": other users may write the folder " + dir.File("user") + "\r\n" + run +
                  ": other users may write the folder " + run + "\r\n" + mine +
                  ": other users may write the folder " + tmp +
                  "\r\n\r\nMake one of them yours alone, so that no other user may write it or a folder above it, "
                  "and start Norvalith again.");
    EXPECT_TRUE(CForm::Forms().empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("data/TEMP")));
}

// Where another user made the known name in the temporary folder first
// (no runtime folder, the program's TEMP and the user's data folder open
// to others), the program starts all the same: its working folder lies in
// a private folder of a random name beside the name taken, the user's
// alone, and what the other user made stays as it was.
TEST_F(StartUp, WhereAnotherUserHoldsTheKnownNameTheStartTakesAFolderOfARandomName)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can make a folder another user's";
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string tmp = dir.File("tmp");
    const std::string mine = tmp + "/norvalith-" + std::to_string(::geteuid());
    for (const std::string& folder : {dir.File("data/TEMP"), dir.File("user")}) {
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), 0777);
    }
    std::filesystem::create_directories(mine);
    ::chmod(tmp.c_str(), 01777);
    ASSERT_EQ(::chown(mine.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
    const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
    const nvtest::CScopedVariable temp("TMPDIR", tmp.c_str());
    CProgram& p = InstallProgram(
        std::make_unique<CProgram>(nv2::CProgramFolders(kProgramDir, dir.File("data"), dir.File("user")), mainWindows));
    CMsgBoxScript boxes{IDOK};
    ASSERT_TRUE(StartProgram()) << (boxes.Calls().empty() ? std::string() : boxes.Calls()[0].text);
    // TEMP's "<random>/norvalith2-temp/copy-XXXXXX/".
    const std::filesystem::path random =
        std::filesystem::path(p.Folders.TempFolder()).parent_path().parent_path().parent_path();
    EXPECT_EQ(random.parent_path().string(), tmp);
    EXPECT_EQ(random.filename().string().rfind(std::filesystem::path(mine).filename().string() + "-", 0), 0u) << random;
    EXPECT_EQ(NvJudgePrivateFolder(random.string()).why, "");
    EXPECT_TRUE(std::filesystem::is_empty(mine));
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("data/TEMP")));
    for (const auto& box : boxes.Calls()) EXPECT_NE(box.caption, "Norvalith Cannot Start") << box.text;
    ExitApplication();
    RunDeferredDeletes();
}

// With no folder for the lock that tells a second start that the program
// runs (the runtime, temporary and data folders all in a folder others may
// write), the start says so once, naming each folder tried and why, and
// the program runs on.
TEST_F(StartUp, WithNoFolderForTheLockTheStartSaysSoAndRuns)
{
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string open = dir.File("open");
    const std::string run = open + "/run";
    const std::string tmp = open + "/tmp";
    const std::string dataHome = open + "/data";
    for (const auto& [folder, mode] : {std::pair {run, 0700u}, std::pair {tmp, 01777u}, std::pair {dataHome, 0700u}}) {
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), mode);
    }
    ::chmod(open.c_str(), 0777);
    const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", run.c_str());
    const nvtest::CScopedVariable temp("TMPDIR", tmp.c_str());
    const nvtest::CScopedVariable dataVariable("XDG_DATA_HOME", dataHome.c_str());
    SaveStateWithMachine();
    ASSERT_FALSE(PrevInstance(kInstanceTitle));
    CMsgBoxScript boxes{IDOK};
    EXPECT_TRUE(StartProgram());
    EndInstance(kInstanceTitle);
    ::chmod(open.c_str(), 0755);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, "Norvalith Cannot Tell Whether It Is Running");
    const std::string why = ": other users may write the folder " + open;
    EXPECT_EQ(boxes.Calls()[0].text,
              "Norvalith cannot tell whether it is already running: none of these folders is safe from other users "
              "for the lock that tells it.\r\n\r\n" +
                  run + why + "\r\n" + tmp + "/norvalith-" + std::to_string(::geteuid()) + why + "\r\n" + dataHome +
                  "/Corvanta, LLC/instances" + why +
                  "\r\n\r\nNorvalith runs, but a second start runs a second copy of it.  To have a second start end "
                  "at once, make one of these folders yours alone, so that no other user may write it or a folder "
                  "above it, and start Norvalith again.");
    EXPECT_NE(Splash(), nullptr);
}

// When each folder tried for the lock is held by another user (the
// runtime folder, the private folder's name in the temporary folder, the
// folder above the data folder's place), none is the user's to mend: the
// start sends the user to the administrator rather than asking them to
// make one of these folders theirs.
TEST_F(StartUp, WithEveryFolderForTheLockAnotherUsersTheStartSaysWhoCanMendOne)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can give a folder to another user";
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string run = dir.File("run");
    const std::string tmp = dir.File("tmp");
    const std::string theirs = dir.File("theirs");
    const std::string dataHome = theirs + "/data";
    const std::string taken = tmp + "/norvalith-" + std::to_string(::geteuid());
    for (const auto& [folder, mode, owner] :
         {std::tuple {run, 0700u, nvtest::kNobody}, std::tuple {tmp, 01777u, 0u}, std::tuple {taken, 0700u, nvtest::kNobody},
          std::tuple {theirs, 0755u, nvtest::kNobody}, std::tuple {dataHome, 0755u, nvtest::kNobody}}) {
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), mode);
        ASSERT_EQ(::chown(folder.c_str(), owner, owner == 0 ? 0 : nvtest::kNoGroup), 0);
    }
    const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", run.c_str());
    const nvtest::CScopedVariable temp("TMPDIR", tmp.c_str());
    const nvtest::CScopedVariable dataVariable("XDG_DATA_HOME", dataHome.c_str());
    SaveStateWithMachine();
    ASSERT_FALSE(PrevInstance(kInstanceTitle));
    CMsgBoxScript boxes{IDOK};
    EXPECT_TRUE(StartProgram());
    EndInstance(kInstanceTitle);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text,
              "Norvalith cannot tell whether it is already running: none of these folders is safe from other users "
              "for the lock that tells it.\r\n\r\n" +
                  run + ": the folder " + run + " belongs to another user\r\n" + taken + ": the folder " + taken +
                  " belongs to another user\r\n" + dataHome + "/Corvanta, LLC/instances: the folder " + dataHome +
                  " belongs to another user; the folder " + theirs + " belongs to another user" +
                  "\r\n\r\nNorvalith runs, but a second start runs a second copy of it.  None of these folders is "
                  "yours to mend: another user or the administrator holds each of them, or a folder on its way.  To "
                  "have a second start end at once, ask your administrator to make one of them safe from other users, "
                  "and start Norvalith again.");
    EXPECT_FALSE(std::filesystem::exists(dataHome + "/Corvanta, LLC"));
}

TEST_F(StartUp, TheSetUpReadsBothPatternsBottomRowFirstAndTheSession)
{
    SaveStateWithMachine();
    CMsgBoxScript boxes;
    ASSERT_TRUE(StartProgram());
    EXPECT_EQ(boxes.Calls().size(), 0u);
    CProgram& p = Program();
    for (const auto& [file, pattern] : {std::pair{"SCREENS/SQUIGGL2.BMP", &p.SquigglePattern},
                                        std::pair{"SCREENS/FR1000.BMP", &p.NoisePattern}}) {
        SCOPED_TRACE(file);
        const QImage img(QString::fromStdString(p.Folders.AppPath(file)));
        ASSERT_EQ(img.size(), QSize(256, 256));
        ASSERT_EQ(pattern->Width(), 256);
        for (const auto& [x, y] : {std::pair{1, 1}, std::pair{256, 1}, std::pair{1, 256}, std::pair{97, 203}})
            EXPECT_EQ(pattern->At(x, y), qGray(img.pixel(x - 1, 256 - y))) << x << "," << y;
    }
    // Both pattern files stay open for the whole run.
    EXPECT_NE(p.SquiggleSlot, 0);
    EXPECT_NE(p.NoiseSlot, 0);
    EXPECT_NE(p.Slots.Slot(p.NoiseSlot).FileNumber, 0);
    EXPECT_EQ(p.Session.MachineDefined, -1);
    EXPECT_EQ(p.MaterialList.size(), 7u);
    EXPECT_EQ(p.VersionText, "Norvalith Version 2.11");
    EXPECT_EQ(p.RightsLine, "Copyright \u00A9 2000 Corvanta, LLC.  All rights reserved.");
    EXPECT_EQ(p.ReminderPending, -1);
    EXPECT_EQ(p.ToolbarVisible, (std::array<std::int16_t, 5>{1, 1, 1, 1, 1}));
    EXPECT_NE(CFrmResources::Instance(), nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(DataFile("TEMP")));
}

TEST(SplashModel, TheLineShiftsOneCharacterPerTickAndWraps)
{
    CSplashModel m;
    m.Start();
    for (int i = 0; i < 5; ++i) m.Timer1Tick();
    ASSERT_TRUE(m.Timer2On());
    const std::string t = "abc";
    EXPECT_EQ(m.Timer2Tick(t), "abcabcabc");
    EXPECT_EQ(m.Timer2Tick(t), "bcabcabc");
    EXPECT_EQ(m.Timer2Tick(t), "cabcabc");
    EXPECT_EQ(m.Timer2Tick(t), "abcabcabc");
    m.Stop();
    EXPECT_FALSE(m.Timer1On() || m.Timer2On());
}

TEST(SecondCopy, EndsAtOnceWithoutShowingOrWritingAnything)
{
    const QString program = QString::fromStdString(kProgramDir + "norvalith2");
    ASSERT_TRUE(QFile::exists(program));
    CTempDir run;
    // A runtime folder as a desktop makes it: the user's, at 0700, with
    // the programs' own folder in it (as an earlier run left it).
    ASSERT_EQ(::chmod(run.Path().c_str(), 0700), 0);
    const std::string own = run.File("norvalith");
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(run.File("")));
    env.insert(QStringLiteral("NV2_DATA_DIR"), QString::fromStdString(run.File("first")));
    // The first copy holds its claim, a lock file in the programs' folder,
    // once it is past its start: the test waits for the folder to change.
    const std::string lock = own + "/norvalith2.lock";
    QFileSystemWatcher folder({QString::fromStdString(own)});
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(nvtest::WaitForSignal(&folder, &QFileSystemWatcher::directoryChanged,
                                      [&] { return std::filesystem::exists(lock); }))
        << first.readAllStandardError().toStdString();
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().toStdString();

    env.insert(QStringLiteral("NV2_DATA_DIR"), QString::fromStdString(run.File("second")));
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    EXPECT_FALSE(std::filesystem::exists(run.File("second")));
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished(10000);
}

// The program ended by a signal that asks it to end (SIGTERM: the session
// ends, or `kill`): its working folder in TEMP goes, with the lock of the
// folder and the lock the copies share, before the same signal ends it.
TEST(SecondCopy, ASignalThatEndsTheProgramLeavesNoWorkingFolderBehind)
{
    const QString program = QString::fromStdString(kProgramDir + "norvalith2");
    ASSERT_TRUE(QFile::exists(program));
    CTempDir run;
    ASSERT_EQ(::chmod(run.Path().c_str(), 0700), 0);
    const std::string data = run.File("data");
    const std::string temp = data + "/TEMP";
    std::filesystem::create_directories(temp);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(run.File("")));
    env.insert(QStringLiteral("NV2_DATA_DIR"), QString::fromStdString(data));
    // Its working folder is there once the start has claimed it.
    const auto copyFolder = [&] {
        for (const auto& e : std::filesystem::directory_iterator(temp))
            if (e.path().filename().string().rfind("copy-", 0) == 0) return e.path().string();
        return std::string();
    };
    QFileSystemWatcher folder({QString::fromStdString(temp)});
    QProcess started;
    started.setProcessEnvironment(env);
    started.start(program, {});
    ASSERT_TRUE(started.waitForStarted(10000));
    ASSERT_TRUE(nvtest::WaitForSignal(&folder, &QFileSystemWatcher::directoryChanged,
                                      [&] { return !copyFolder().empty(); }))
        << started.readAllStandardError().toStdString();
    const std::string working = copyFolder();
    ASSERT_EQ(::kill(static_cast<pid_t>(started.processId()), SIGTERM), 0);
    ASSERT_TRUE(nvtest::WaitForSignal(&started, &QProcess::finished,
                                      [&] { return started.state() == QProcess::NotRunning; }));
    EXPECT_EQ(started.exitStatus(), QProcess::CrashExit) << "the program did not end by the signal";
    EXPECT_EQ(started.exitCode(), SIGTERM);
    EXPECT_FALSE(std::filesystem::exists(working));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(temp)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string> {});
}
