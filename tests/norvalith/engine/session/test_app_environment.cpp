#include "CAppEnvironment.h"
#include "CProfile.h"
#include "CRecentFileList.h"
#include "CParameterSet.h"
#include "NvBytes.h"
#include "NvMadeUpSystem.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"
#include "SaveFaults.h"
#include "SessionFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Touch(const std::string& path)
{
    WriteAll(path, {1, 2, 3});
}

void WriteBinaryInt(const char* name, std::int32_t v)
{
    std::uint8_t b[4];
    nv::PutI32(b, v);
    CProfile::WriteBinary("Settings", name, b, 4);
}

// Saves as the program does when its main window closes
// (CNVApp::SaveSettingsAtExit): the environment's settings and the changes
// given (the list of recent files) in one write, the window's state with
// them when there is a window.
bool SaveAtExit(CAppEnvironment& env, const CMainWindowState* window = nullptr,
                CProfile::CChanges changes = CProfile::CChanges())
{
    return env.SaveSettings(window, std::move(changes), CPrivateLock::kWait);
}

// A program folder with the shipped databases, a settings file and a user
// data folder of its own.
class Environment : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(m_program);
        fs::copy_file(kProgram + "nv.mch", m_program + "nv.mch");
        fs::copy_file(kProgram + "nv.mtl", m_program + "nv.mtl");
    }
    void Init(CAppEnvironment& env) { env.Init(m_program, CScreenInfo(), m_dir.File("user")); }

    CTempDir m_dir;
    std::string m_program = m_dir.File("program/");
    CProfile::CScopedFile m_settings{m_dir.File("Norvalith.ini")};
};

}  // namespace

TEST_F(Environment, FoldersPathsAndScreen)
{
    CAppEnvironment env;
    CScreenInfo screen;
    screen.nWidth = 1920;
    screen.nHeight = 1080;
    screen.nBitsPerPixel = 24;
    screen.nLogPixelsX = 120;
    screen.nLogPixelsY = 144;
    screen.rcTray = CNvRect{0, 1040, 1920, 1080};
    env.Init(m_program, screen, m_dir.File("user"));
    EXPECT_EQ(env.m_strProgramFolder, m_program);
    // This copy's own folder inside the program's Temp folder.
    EXPECT_EQ(env.m_strSharedTempFolder, m_program + "Temp");
    EXPECT_EQ(fs::path(env.m_strTempFolder).parent_path(), fs::path(m_program + "Temp"));
    EXPECT_EQ(fs::path(env.m_strTempFolder).filename().string().rfind("copy-", 0), 0u);
    EXPECT_TRUE(fs::is_directory(env.m_strTempFolder));
    EXPECT_EQ(fs::status(env.m_strTempFolder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(env.m_strMaterialFolder, m_program + "Material");
    EXPECT_EQ(env.m_strPatternPath, m_program + "Material/FR1000.bmp");
    EXPECT_EQ(env.m_machine.m_strPath, m_program + "nv.mch");
    EXPECT_EQ(env.m_material.m_strPath, m_program + "nv.mtl");
    EXPECT_EQ(env.m_nScreenWidth, 1920);
    EXPECT_EQ(env.m_nBitsPerPixel, 24);
    EXPECT_EQ(env.m_nLogPixelsY, 144);
    EXPECT_EQ(env.m_rcWorkArea, (CNvRect{0, 0, 1920, 1040}));
}

TEST(EnvironmentWorkArea, ThePanelIsSubtractedOnlyWhenItCoversASide)
{
    struct Case { CNvRect tray, area; };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 1000, 800}},
        {{0, 760, 1000, 800}, {0, 0, 1000, 760}},       // bottom
        {{0, 0, 1000, 30}, {0, 30, 1000, 800}},         // top
        {{0, 0, 60, 800}, {60, 0, 1000, 800}},          // left
        {{940, 0, 1000, 800}, {0, 0, 940, 800}},        // right
        {{-2, 770, 1002, 802}, {0, 0, 1000, 770}},      // reaching past the edges
        {{100, 760, 900, 800}, {0, 0, 1000, 800}},      // not the whole side
        {{0, 300, 1000, 400}, {0, 0, 1000, 800}},       // in the middle
        {{0, 0, 1000, 800}, {0, 0, 1000, 800}},         // everything
    };
    for (const Case& c : cases) {
        const CNvRect r = NvWorkArea(1000, 800, c.tray);
        EXPECT_EQ(r, c.area) << c.tray.left << "," << c.tray.top << "," << c.tray.right << "," << c.tray.bottom;
    }
}

TEST_F(Environment, TemporaryFileNames)
{
    CAppEnvironment env;
    Init(env);
    const std::string t = env.m_strTempFolder + "/";
    EXPECT_EQ(env.GetTempFilePath(3, 77, true), t + "__S.77.tmp");
    EXPECT_EQ(env.GetTempFilePath(2, 1234, false), "__G.1234.tmp");
    EXPECT_EQ(env.GetTempFilePath(TEMP_ENGRAVED8, 5, false), "__E8.5.tmp");
    EXPECT_EQ(env.GetTempFilePath(TEMP_UNUSED_7, -3, false), "__7.-3.tmp");
    EXPECT_EQ(env.GetTempFilePath(16, 77, true), "noimg1.dat");
    EXPECT_EQ(env.GetTempFilePath(17, 0, false), "noimg2.dat");
    // Kinds outside the table are refused, not read past it.
    EXPECT_EQ(env.GetTempFilePath(-1, 5, true), "");
    EXPECT_EQ(env.GetTempFilePath(18, 5, true), "");
    EXPECT_EQ(env.GetTempFilePath(1 << 30, 5, false), "");
}

TEST_F(Environment, SessionFilesAreCopiedAndDeletedBySession)
{
    CAppEnvironment env;
    Init(env);
    for (int kind = 0; kind < 16; ++kind) {
        Touch(env.GetTempFilePath(kind, 7, true));
        Touch(env.GetTempFilePath(kind, 17, true));
    }
    Touch(env.m_strTempFolder + "/notes.txt");

    env.CopyDocTempFiles(7, 8);
    for (int kind = 0; kind < 16; ++kind) EXPECT_TRUE(fs::exists(env.GetTempFilePath(kind, 8, true))) << kind;
    EXPECT_FALSE(fs::exists(env.GetTempFilePath(0, 78, true)));

    EXPECT_TRUE(env.DeleteDocWorkFiles(7));
    for (int kind = 0; kind < 16; ++kind) {
        const bool kept = kind == TEMP_GRAY || kind == TEMP_ORIGINAL || kind == TEMP_RESERVED_R;
        EXPECT_EQ(fs::exists(env.GetTempFilePath(kind, 7, true)), kept) << kind;
        EXPECT_TRUE(fs::exists(env.GetTempFilePath(kind, 17, true))) << kind;   // other sessions stay
    }
    EXPECT_TRUE(env.DeleteDocTempFiles(7));
    for (int kind = 0; kind < 16; ++kind) {
        EXPECT_FALSE(fs::exists(env.GetTempFilePath(kind, 7, true)));
        EXPECT_TRUE(fs::exists(env.GetTempFilePath(kind, 8, true)));
    }
    EXPECT_TRUE(fs::exists(env.m_strTempFolder + "/notes.txt"));
}

TEST_F(Environment, DeletingAllTemporaryFilesTouchesOnlyTheProgramsTempFolder)
{
    // Files that must survive: beside the program, in the current folder,
    // and in a folder the Temp folder was replaced by a link to.
    const std::string elsewhere = m_dir.File("elsewhere");
    fs::create_directory(elsewhere);
    Touch(elsewhere + "/precious.tmp");
    Touch(m_program + "beside.tmp");
    const std::string cwdTemp = m_dir.File("cwd");
    fs::create_directories(cwdTemp + "/Temp");
    Touch(cwdTemp + "/Temp/mine.tmp");
    const fs::path oldCwd = fs::current_path();
    fs::current_path(cwdTemp);

    {
        // Never initialised: no Temp folder of its own, nothing is deleted.
        CAppEnvironment env;
        EXPECT_TRUE(env.DeleteAllTempFiles());
        EXPECT_EQ(env.GetTempFilePath(2, 1, true), "Temp/__G.1.tmp");
    }
    EXPECT_TRUE(fs::exists(cwdTemp + "/Temp/mine.tmp"));
    fs::current_path(oldCwd);

    CAppEnvironment env;
    Init(env);
    Touch(env.GetTempFilePath(2, 1, true));
    Touch(env.m_strTempFolder + "/other.tmp");
    Touch(env.m_strTempFolder + "/keep.txt");
    fs::create_directory(env.m_strTempFolder + "/sub.tmp");
    EXPECT_TRUE(env.DeleteAllTempFiles());
    EXPECT_FALSE(fs::exists(env.GetTempFilePath(2, 1, true)));
    EXPECT_FALSE(fs::exists(env.m_strTempFolder + "/other.tmp"));
    EXPECT_TRUE(fs::exists(env.m_strTempFolder + "/keep.txt"));
    EXPECT_TRUE(fs::is_directory(env.m_strTempFolder + "/sub.tmp"));
    EXPECT_TRUE(fs::exists(m_program + "beside.tmp"));

    // This copy's folder swapped for a link after start-up: nothing is
    // deleted, neither by the exit nor when the folder is released.
    fs::remove_all(env.m_strTempFolder);
    fs::create_directory_symlink(elsewhere, env.m_strTempFolder);
    env.DeleteAllTempFiles();
    env.ReleaseTempFolder();
    EXPECT_TRUE(fs::exists(elsewhere + "/precious.tmp"));

    // A Temp that is a link of the user's at start-up is followed, and
    // where it leads is judged: a folder of the user's, shut to others,
    // takes the copy's folder, and the exit removes nothing but the
    // copy's own.
    fs::remove_all(m_program + "Temp");
    fs::create_directory_symlink(elsewhere, m_program + "Temp");
    {
        CAppEnvironment linked;
        Init(linked);
        EXPECT_EQ(linked.m_strSharedTempFolder, m_program + "Temp");
        EXPECT_EQ(fs::canonical(fs::path(linked.m_strTempFolder).parent_path()), fs::canonical(elsewhere));
        Touch(linked.GetTempFilePath(4, 3, true));
        linked.DeleteAllTempFiles();
        EXPECT_FALSE(fs::exists(linked.GetTempFilePath(4, 3, true)));
        linked.ReleaseTempFolder();
    }
    EXPECT_TRUE(fs::exists(elsewhere + "/precious.tmp"));
    for (const auto& e : fs::directory_iterator(elsewhere))
        EXPECT_NE(e.path().filename().string().rfind("copy-", 0), 0u) << e.path();

    // A Temp link into a folder others may write is not taken.
    const std::string open = m_dir.File("open");
    fs::create_directories(open + "/elsewhere");
    ::chmod(open.c_str(), 0777);
    Touch(open + "/elsewhere/precious.tmp");
    fs::remove(m_program + "Temp");
    fs::create_directory_symlink(open + "/elsewhere", m_program + "Temp");
    CAppEnvironment again;
    Init(again);
    EXPECT_EQ(again.m_strSharedTempFolder, m_dir.File("user") + "/Temp");
    EXPECT_EQ(fs::path(again.m_strTempFolder).parent_path(), fs::path(m_dir.File("user") + "/Temp"));
    Touch(again.GetTempFilePath(4, 3, true));
    again.DeleteAllTempFiles();
    EXPECT_TRUE(fs::exists(open + "/elsewhere/precious.tmp"));
    EXPECT_FALSE(fs::exists(again.GetTempFilePath(4, 3, true)));
    again.ReleaseTempFolder();
    EXPECT_TRUE(fs::exists(open + "/elsewhere/precious.tmp"));
    EXPECT_EQ(std::distance(fs::directory_iterator(open + "/elsewhere"), fs::directory_iterator()), 1);
    ::chmod(open.c_str(), 0755);
}

// The exit deletes working files only in this copy's folder as the walk
// judges it: a folder of the user's alone, reached through no link of
// another user's. A program folder opened to others while the copy runs
// lets another user put his link at Temp: to a folder of the user's
// holding one of this copy's name (its files stay), or to the Temp he
// moved aside (nothing is deleted through his link either). Root plays
// him: the link is his by its owner. Nor does the exit delete through a
// link put at the copy's folder's own name.
TEST_F(Environment, TheExitDeletesNothingThroughAnotherUsersLinkOnTheWayToThisCopysFolder)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can play another user";
    CAppEnvironment env;
    Init(env);
    const std::string temp = m_program + "Temp";
    const std::string name = fs::path(env.m_strTempFolder).filename().string();
    ASSERT_EQ(env.m_strTempFolder, temp + "/" + name);
    Touch(env.GetTempFilePath(TEMP_ORIGINAL, 1, true));
    const std::string elsewhere = m_dir.File("elsewhere");
    fs::create_directories(elsewhere + "/" + name);
    ::chmod((elsewhere + "/" + name).c_str(), 0700);
    Touch(elsewhere + "/" + name + "/precious.tmp");
    ::chmod(m_program.c_str(), 0777);

    for (const std::string& target : {elsewhere, temp + "-moved"}) {
        SCOPED_TRACE(target);
        fs::rename(temp, temp + "-moved");
        fs::create_directory_symlink(target, temp);
        ASSERT_EQ(::lchown(temp.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
        env.DeleteAllTempFiles();
        EXPECT_TRUE(fs::exists(elsewhere + "/" + name + "/precious.tmp"));
        EXPECT_TRUE(fs::exists(temp + "-moved/" + name + "/__O.1.tmp"));
        fs::remove(temp);
        fs::rename(temp + "-moved", temp);
    }
    // Shut again, the folder is the copy's own once more; but not the
    // user's own link put at its name, even to a private folder of theirs.
    ::chmod(m_program.c_str(), 0755);
    fs::rename(env.m_strTempFolder, env.m_strTempFolder + "-moved");
    fs::create_directory_symlink(elsewhere + "/" + name, env.m_strTempFolder);
    env.DeleteAllTempFiles();
    EXPECT_TRUE(fs::exists(elsewhere + "/" + name + "/precious.tmp"));
    fs::remove(env.m_strTempFolder);
    fs::rename(env.m_strTempFolder + "-moved", env.m_strTempFolder);
    env.DeleteAllTempFiles();
    EXPECT_FALSE(fs::exists(env.GetTempFilePath(TEMP_ORIGINAL, 1, true)));
    env.ReleaseTempFolder();
    EXPECT_TRUE(fs::exists(elsewhere + "/" + name + "/precious.tmp"));
}

// Two copies of the program at once in one program folder, as separate
// processes (each running on its own: the single-copy check could not
// tell them of each other): each keeps its photo's temporary files to its
// end, one's exit leaves the other's alone, and the next start removes
// what a killed copy left but nothing of a running one.
TEST_F(Environment, TwoCopiesAtOnceKeepTheirOwnTemporaryFiles)
{
    // A copy: starts, writes its session 1's original and grey images, says
    // where they are, and on the word ends as the program does (or is
    // killed before).
    struct Copy {
        nvtest::CChildProcess process;
        int go[2] = {-1, -1};
        std::string original, gray;
    };
    auto start = [&](Copy& copy, const std::string& name) {
        ASSERT_EQ(::pipe(copy.go), 0);
        const std::string report = m_dir.File(name + ".paths");
        ASSERT_TRUE(copy.process.Start([&, name, report](int ready) {
            ::close(copy.go[1]);
            CAppEnvironment env;
            Init(env);
            const std::string original = env.GetTempFilePath(TEMP_ORIGINAL, 1, true);
            const std::string gray = env.GetTempFilePath(TEMP_GRAY, 1, true);
            WriteText(original, "photo of " + name);
            WriteText(gray, "grey of " + name);
            WriteText(report, original + "\n" + gray);
            nvtest::CChildProcess::Ready(ready);
            char c = 0;
            while (::read(copy.go[0], &c, 1) < 0 && errno == EINTR) {
            }
            env.DeleteAllTempFiles();
            env.ReleaseTempFolder();
            return 0;
        }));
        ::close(copy.go[0]);
        ASSERT_TRUE(copy.process.WaitReady()) << "exit " << copy.process.Wait();
        const std::string paths = ReadText(report);
        copy.original = paths.substr(0, paths.find('\n'));
        copy.gray = paths.substr(paths.find('\n') + 1);
    };
    auto end = [](Copy& copy) {
        const char c = 'x';
        EXPECT_EQ(::write(copy.go[1], &c, 1), 1);
        return copy.process.Wait();
    };

    Copy a, b;
    start(a, "A");
    start(b, "B");
    EXPECT_NE(a.original, b.original);
    EXPECT_EQ(ReadText(a.original), "photo of A");
    EXPECT_EQ(ReadText(a.gray), "grey of A");
    EXPECT_EQ(ReadText(b.original), "photo of B");

    // B's exit deletes B's files only.
    EXPECT_EQ(end(b), 0);
    EXPECT_FALSE(fs::exists(b.original));
    EXPECT_EQ(ReadText(a.original), "photo of A");
    EXPECT_EQ(ReadText(a.gray), "grey of A");

    // A third copy starts while A runs: A's files stay.
    Copy c;
    start(c, "C");
    EXPECT_EQ(ReadText(a.original), "photo of A");
    EXPECT_EQ(ReadText(c.original), "photo of C");

    // A is killed; the next start removes what it left, and not C's.
    a.process.Kill();
    EXPECT_TRUE(fs::exists(a.original));
    CAppEnvironment next;
    Init(next);
    EXPECT_FALSE(fs::exists(fs::path(a.original).parent_path()));
    EXPECT_EQ(ReadText(c.original), "photo of C");
    EXPECT_EQ(end(c), 0);
    EXPECT_FALSE(fs::exists(fs::path(c.original).parent_path()));
    for (Copy* copy : {&a, &b, &c}) ::close(copy->go[1]);
}

TEST_F(Environment, FirstStartTakesTheFactoryMachineAndCherry)
{
    // Make the user entry of the first machine differ from its factory entry.
    {
        CMachine user(m_program + "nv.mch");
        ASSERT_TRUE(user.LoadDefaultMachine(0));
        user.m_fPower = 33.0f;
        ASSERT_TRUE(user.Save(0));
    }
    CAppEnvironment env;
    Init(env);
    ASSERT_TRUE(env.LoadSettings());
    EXPECT_EQ(env.m_bSplitWindow, 0);
    EXPECT_EQ(env.m_bAutoPreview, 0);
    EXPECT_EQ(env.m_bShowMirror, 0);
    EXPECT_EQ(env.m_bMaximizePower, 1);
    EXPECT_EQ(env.m_bShowProgress, 1);
    EXPECT_EQ(env.m_bHideLowerPanel, 1);
    EXPECT_EQ(env.m_bAlertDpiMismatch, 1);
    EXPECT_EQ(env.m_bAlertSaveImage, 1);
    EXPECT_EQ(env.m_bAlertSelectMachine, 1);
    EXPECT_EQ(env.m_bShowPrimaryToolbar, 1);
    EXPECT_EQ(env.m_bShowSmallToolbar, 1);
    EXPECT_EQ(env.m_machine.m_strMake, "Arcwright");
    EXPECT_EQ(env.m_machine.m_strModel, "AW-2440");
    EXPECT_EQ(env.m_machine.m_fPower, 40.0f);          // the factory entry
    EXPECT_EQ(env.m_material.m_strName, "Cherry");
    EXPECT_EQ(env.m_strMaterialLast, "");
    CParameterSet cherry;
    ASSERT_TRUE(cherry.FromBase64(env.m_material.m_strData));
    EXPECT_EQ(env.m_defaultParameters, cherry);
    EXPECT_EQ(env.m_defaultParameters.m_nBlack, -1);
    EXPECT_FALSE(env.LoadViewSettings());
    EXPECT_EQ(env.m_nViewMode, 0);
    EXPECT_EQ(env.m_pWindowPlacement, nullptr);
}

TEST_F(Environment, RemembersMachineMaterialAndSwitches)
{
    CProfile::WriteString("Settings", "Machine", "Kestrel Photonics");
    CProfile::WriteString("Settings", "MachineModel", "KP-30");
    CProfile::WriteString("Settings", "MaterialLast", "Walnut");
    // Bits 0, 4, 8, 12, 16 and 24: everything on but Hide Lower Panel.
    WriteBinaryInt("SessionSettings", 0x01011111);
    WriteBinaryInt("MsgAlerts", 0x00100101);
    CAppEnvironment env;
    Init(env);
    ASSERT_TRUE(env.LoadSettings());
    EXPECT_EQ(env.m_machine.m_strMake, "Kestrel Photonics");
    EXPECT_EQ(env.m_machine.m_strModel, "KP-30");
    EXPECT_EQ(env.m_machine.m_fPower, 30.0f);
    EXPECT_EQ(env.m_material.m_strName, "Walnut");
    EXPECT_EQ(env.m_strMaterialLast, "Walnut");
    EXPECT_EQ(env.m_bSplitWindow, 1);
    EXPECT_EQ(env.m_bAutoPreview, 1);
    EXPECT_EQ(env.m_bShowMirror, 1);
    EXPECT_EQ(env.m_bMaximizePower, 1);
    EXPECT_EQ(env.m_bShowProgress, 1);
    EXPECT_EQ(env.m_bHideLowerPanel, 0);
    EXPECT_EQ(env.m_bAlwaysSaveImage, 1);
    EXPECT_EQ(env.m_bAlertDpiMismatch, 1);
    EXPECT_EQ(env.m_bAlertSaveImage, 0);
    EXPECT_EQ(env.m_bAlertReserved, 1);
    EXPECT_EQ(env.m_bAlertSelectMachine, 0);
    EXPECT_EQ(env.m_bShowPrimaryToolbar, 0);
    EXPECT_EQ(env.m_bShowSmallToolbar, 1);

    // Names that are gone from the databases fall back to the first start's.
    CProfile::WriteString("Settings", "Machine", "Vanished");
    CProfile::WriteString("Settings", "MaterialLast", "Unobtainium");
    // A switch value of the wrong size is no switch value.
    CProfile::WriteBinary("Settings", "SessionSettings", "\x01", 1);
    CAppEnvironment other;
    Init(other);
    ASSERT_TRUE(other.LoadSettings());
    EXPECT_EQ(other.m_machine.m_strMake, "Arcwright");
    EXPECT_EQ(other.m_material.m_strName, "Cherry");
    EXPECT_EQ(other.m_bHideLowerPanel, 1);
}

// Settings that name the machine and the material with control characters
// (as the program saved the names of a hand-edited database before): the
// names are read as a name keeps them (a tab as a space, ESC and DEL left
// out), find their entries, and the message about a user entry that cannot
// be used names the machine so, says its factory entry is taken and how to
// mend the entry.
TEST_F(Environment, SettingsNamesWithControlCharactersAreReadAsANameKeepsThem)
{
    CProfile::WriteString("Settings", "Machine", "Kestrel\tPhotonics");
    CProfile::WriteString("Settings", "MachineModel", "KP-30\x1b");
    CProfile::WriteString("Settings", "MaterialLast", "Wal\x7fnut");
    CAppEnvironment env;
    Init(env);
    ASSERT_TRUE(env.LoadSettings());
    EXPECT_EQ(env.DatabaseMessage(), "");
    EXPECT_EQ(env.m_machine.m_strMake, "Kestrel Photonics");
    EXPECT_EQ(env.m_machine.m_strModel, "KP-30");
    EXPECT_EQ(env.m_machine.m_fPower, 30.0f);
    EXPECT_EQ(env.m_material.m_strName, "Walnut");
    EXPECT_EQ(env.m_strMaterialLast, "Walnut");

    {
        CMachine user(m_program + "nv.mch");
        ASSERT_TRUE(user.LoadByName("Kestrel Photonics", "KP-30", 0));
        user.m_fMaxSpeed = 0.0f;
        ASSERT_TRUE(user.Save(0));
    }
    CAppEnvironment refused;
    Init(refused);
    ASSERT_TRUE(refused.LoadSettings());
    EXPECT_EQ(refused.m_machine.m_strMake, "Kestrel Photonics");
    EXPECT_EQ(refused.m_machine.m_strModel, "KP-30");
    EXPECT_EQ(refused.DatabaseMessage(),
              "The machine Kestrel Photonics: KP-30 in the machines database " + m_program +
                  "nv.mch cannot be used.\n\nIts maximum speed is 0 inches/sec: the power, the maximum speed and the "
                  "resolution must be numbers above zero.\n\nNorvalith starts with the factory values of that "
                  "machine instead.\n\nTo mend the entry, choose File › System Defaults › Select Machine..., select "
                  "Kestrel Photonics: KP-30 and save usable values; or edit " + m_program + "nv.mch.");
}

TEST_F(Environment, SavedSettingsLoadBackIntoAFreshEnvironment)
{
    CAppEnvironment env;
    Init(env);
    ASSERT_TRUE(env.LoadSettings());
    env.m_bSplitWindow = 5;          // any non-zero value is saved as the bit set
    env.m_bAutoPreview = 1;
    env.m_bMaximizePower = 0;
    env.m_bHideLowerPanel = 0;
    env.m_bAlwaysSaveImage = 1;
    env.m_bAlertDpiMismatch = 0;
    env.m_bAlertReserved = 1;
    env.m_bShowSmallToolbar = 0;
    env.m_nViewMode = 2;
    env.m_nSplitterHeight[1] = 250;
    ASSERT_TRUE(env.m_material.LoadByName("Maple", 0));
    env.m_strMaterialLast = env.m_material.m_strName;
    ASSERT_TRUE(env.m_machine.LoadByName("Tessaline Industrial", "TL-75", 0));
    CMainWindowState window;
    window.barState = {1, 2, 3, 4, 5};
    window.placement.nShowCmd = 3;
    window.placement.nLeft = 10;
    window.placement.nBottom = 700;
    // The recent files go in the same write, as at exit.
    CRecentFileList recent;
    for (const char* path : {"/photos/walnut.nvs", "/photos/maple.png"}) recent.Add(path);
    CProfile::CChanges changes;
    recent.AddWriteTo(changes);
    ASSERT_TRUE(SaveAtExit(env, &window, std::move(changes)));
    CRecentFileList recentBack;
    recentBack.ReadList();
    EXPECT_EQ(recentBack.GetPaths(), recent.GetPaths());

    std::vector<std::uint8_t> power;
    ASSERT_TRUE(CProfile::GetBinary("Settings", "MachinePower", power));
    ASSERT_EQ(power.size(), 4u);
    EXPECT_EQ(nv::GetF32(power.data()), 75.0f);
    std::vector<std::uint8_t> bits;
    ASSERT_TRUE(CProfile::GetBinary("Settings", "SessionSettings", bits));
    EXPECT_EQ(nv::GetU32(bits.data()), 0x01010011u);

    CAppEnvironment back;
    Init(back);
    ASSERT_TRUE(back.LoadSettings());
    EXPECT_EQ(back.m_bSplitWindow, 1);
    EXPECT_EQ(back.m_bAutoPreview, 1);
    EXPECT_EQ(back.m_bShowMirror, 0);
    EXPECT_EQ(back.m_bMaximizePower, 0);
    EXPECT_EQ(back.m_bShowProgress, 1);
    EXPECT_EQ(back.m_bHideLowerPanel, 0);
    EXPECT_EQ(back.m_bAlwaysSaveImage, 1);
    EXPECT_EQ(back.m_bAlertDpiMismatch, 0);
    EXPECT_EQ(back.m_bAlertSaveImage, 1);
    EXPECT_EQ(back.m_bAlertReserved, 1);
    EXPECT_EQ(back.m_bShowSmallToolbar, 0);
    EXPECT_EQ(back.m_machine.m_strModel, "TL-75");
    EXPECT_EQ(back.m_material.m_strName, "Maple");
    ASSERT_TRUE(back.LoadViewSettings());
    EXPECT_EQ(back.m_nViewMode, 2);
    EXPECT_EQ(back.m_nSplitterHeight[1], 250);
    EXPECT_EQ(back.m_barState, window.barState);
    ASSERT_TRUE(back.m_pWindowPlacement);
    EXPECT_EQ(back.m_pWindowPlacement->nShowCmd, 3);
    EXPECT_EQ(back.m_pWindowPlacement->nBottom, 700);
    back.FreeWindowPlacement();
    EXPECT_EQ(back.m_pWindowPlacement, nullptr);

    // Without a main window neither the bars nor the placement are written;
    // a placement of the wrong size is not read.
    CProfile::WriteBinary("Settings", "Window", "\x2C\0\0\0", 4);
    ASSERT_TRUE(SaveAtExit(back));
    std::vector<std::uint8_t> placement;
    ASSERT_TRUE(CProfile::GetBinary("Settings", "Window", placement));
    EXPECT_EQ(placement.size(), 4u);
    CAppEnvironment third;
    EXPECT_FALSE(third.LoadViewSettings());
    EXPECT_EQ(third.m_pWindowPlacement, nullptr);
}

// Two copies of the program on one settings file: each saves at its exit
// only what it changed, so neither puts back over the other's choice the
// value it read at its start.
TEST_F(Environment, ASaveKeepsWhatAnotherCopyChangedMeanwhile)
{
    {
        // What an earlier run left.
        CAppEnvironment earlier;
        Init(earlier);
        ASSERT_TRUE(earlier.LoadSettings());
        CMainWindowState window;
        ASSERT_TRUE(SaveAtExit(earlier, &window));
    }
    CAppEnvironment first, second;
    Init(first);
    Init(second);
    ASSERT_TRUE(first.LoadSettings());
    ASSERT_TRUE(second.LoadSettings());
    first.LoadViewSettings();
    second.LoadViewSettings();
    ASSERT_EQ(second.m_material.m_strName, "Cherry");

    ASSERT_TRUE(first.m_material.LoadByName("Walnut", 0));
    first.m_strMaterialLast = first.m_material.m_strName;
    ASSERT_TRUE(first.m_machine.LoadByName("Tessaline Industrial", "TL-75", 0));
    first.m_nSplitterHeight[0] = 180;
    ASSERT_TRUE(SaveAtExit(first));

    second.m_nViewMode = 2;
    second.m_bAutoPreview = 1;
    ASSERT_TRUE(SaveAtExit(second));

    CAppEnvironment next;
    Init(next);
    ASSERT_TRUE(next.LoadSettings());
    next.LoadViewSettings();
    EXPECT_EQ(next.m_strMaterialLast, "Walnut");
    EXPECT_EQ(next.m_material.m_strName, "Walnut");
    EXPECT_EQ(next.m_machine.m_strModel, "TL-75");
    EXPECT_EQ(next.m_nSplitterHeight[0], 180);
    EXPECT_EQ(next.m_nViewMode, 2);
    EXPECT_EQ(next.m_bAutoPreview, 1);

    // A value the copy changes is written even when it changes it back to
    // what it read, and a copy that changed nothing writes nothing.
    second.m_strMaterialLast = "Cherry";
    ASSERT_TRUE(SaveAtExit(second));
    EXPECT_EQ(CProfile::GetString("Settings", "MaterialLast"), "Cherry");
    const std::vector<std::uint8_t> before = ReadAll(CProfile::GetFilePath());
    ASSERT_TRUE(SaveAtExit(second));
    EXPECT_EQ(ReadAll(CProfile::GetFilePath()), before);
}

// A copy that starts while another saves its machine reads the machine
// whole: its make and model from one version of the settings, never the
// make of one machine with the model of another (which would send it to
// the database's default machine).
TEST_F(Environment, ACopyStartingWhileAnotherSavesReadsItsMachineWhole)
{
    CProfile::WriteString("Settings", "Machine", "Kestrel Photonics");
    CProfile::WriteString("Settings", "MachineModel", "KP-30");
    nvtest::CChildProcess writer, reader;
    ASSERT_TRUE(writer.Start([&](int) {
        CAppEnvironment env;
        Init(env);
        if (!env.LoadSettings()) return 101;
        for (int i = 0; i < 100; ++i) {
            const bool odd = i % 2 == 0;
            if (!env.m_machine.LoadByName(odd ? "Tessaline Industrial" : "Kestrel Photonics", odd ? "TL-75" : "KP-30",
                                          0))
                return 102;
            if (!SaveAtExit(env)) return 103;
        }
        return 0;
    }));
    ASSERT_TRUE(reader.Start([&](int) {
        CAppEnvironment env;
        Init(env);
        int mixed = 0;
        for (int i = 0; i < 200; ++i) {
            env.LoadMachineSetting();
            const std::string& model = env.m_machine.m_strModel;
            if (model != "TL-75" && model != "KP-30") ++mixed;
        }
        return mixed > 100 ? 100 : mixed;
    }));
    EXPECT_EQ(writer.Wait(), 0);
    EXPECT_EQ(reader.Wait(), 0) << "reads of the machine that mixed two versions of the settings";
}

// The remembered material's DATA decides: a user entry whose DATA gives no
// whole set starts on the material's factory entry, a factory entry that
// cannot either on the default material; a DATA text with line breaks and
// a stray character is read as it is.
TEST_F(Environment, AnUnreadableRememberedMaterialStartsOnItsFactoryEntryThenTheDefault)
{
    CMaterial db(m_program + "nv.mtl");
    ASSERT_TRUE(db.LoadByName("Walnut", 1));
    CParameterSet walnut;
    ASSERT_TRUE(walnut.FromBase64(db.m_strData));
    CParameterSet userSet = walnut;
    userSet.m_nThreshold = 77;
    std::string lines;
    const std::string text = userSet.ToBase64();
    for (std::size_t at = 0; at < text.size(); at += 64) lines += "\n            " + text.substr(at, 64);
    CProfile::WriteString("Settings", "MaterialLast", "Walnut");

    struct Step {
        const char* what;
        std::string userData;
        std::string factoryData;       // empty: as shipped
        const char* name;
        int threshold;
    } steps[] = {
        {"wrapped user DATA with a stray character", lines + "\n*", "", "Walnut", 77},
        {"user DATA too short", "T2Fr", "", "Walnut", walnut.m_nThreshold},
        {"both entries too short", "T2Fr", "AAAA", "Cherry", -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        CMaterial edit(m_program + "nv.mtl");
        ASSERT_TRUE(edit.LoadByName("Walnut", 0));
        ASSERT_TRUE(edit.SaveData("Walnut", step.userData, "", 0));
        if (!step.factoryData.empty()) {
            ASSERT_TRUE(edit.SaveData("Walnut", step.factoryData, "", 1));
        }
        CAppEnvironment env;
        Init(env);
        ASSERT_TRUE(env.LoadSettings());
        EXPECT_EQ(env.m_material.m_strName, step.name);
        CParameterSet expected;
        ASSERT_TRUE(expected.FromBase64(env.m_material.m_strData));
        EXPECT_EQ(env.m_defaultParameters, expected);
        if (step.threshold >= 0) {
            EXPECT_EQ(env.m_defaultParameters.m_nThreshold, step.threshold);
        }
    }
}

// Start-up removes what saves killed midway left in the Temp folder and
// beside the databases; other files stay.
TEST_F(Environment, StartUpRemovesLeftoverTemporaries)
{
    fs::create_directories(m_program + "Temp");
    for (const char* name : {"nv.mtl.~k1l2m3", "nv.mch.~Abc123", "Temp/__I.3.tmp.~q9w8e7", "keep.me", "Temp/__G.3.tmp"})
        Touch(m_program + name);
    CAppEnvironment env;
    Init(env);
    EXPECT_FALSE(fs::exists(m_program + "nv.mtl.~k1l2m3"));
    EXPECT_FALSE(fs::exists(m_program + "nv.mch.~Abc123"));
    EXPECT_FALSE(fs::exists(m_program + "Temp/__I.3.tmp.~q9w8e7"));
    EXPECT_TRUE(fs::exists(m_program + "keep.me"));
    EXPECT_TRUE(fs::exists(m_program + "Temp/__G.3.tmp"));
    EXPECT_TRUE(fs::exists(m_program + "nv.mtl"));
}

TEST_F(Environment, NoMaterialsDatabaseMeansNoStart)
{
    fs::remove(m_program + "nv.mtl");
    CAppEnvironment env;
    Init(env);
    EXPECT_FALSE(env.LoadSettings());
    // Machines still load.
    EXPECT_EQ(env.m_machine.m_strMake, "Arcwright");
}

TEST_F(Environment, AReadOnlyProgramFolderKeepsWritablePartsInTheUsersFolder)
{
    NV_RUN_UNPRIVILEGED();
    fs::permissions(m_program, fs::perms::owner_write, fs::perm_options::remove);
    CAppEnvironment env;
    Init(env);
    fs::permissions(m_program, fs::perms::owner_write, fs::perm_options::add);
    const std::string user = m_dir.File("user");
    EXPECT_EQ(env.m_strSharedTempFolder, user + "/Temp");
    EXPECT_EQ(fs::path(env.m_strTempFolder).parent_path(), fs::path(user + "/Temp"));
    EXPECT_TRUE(fs::is_directory(env.m_strTempFolder));
    EXPECT_EQ(env.m_machine.m_strPath, user + "/nv.mch");
    EXPECT_EQ(env.m_material.m_strPath, user + "/nv.mtl");
    EXPECT_EQ(ReadAll(user + "/nv.mch"), ReadAll(m_program + "nv.mch"));
    EXPECT_EQ(env.m_strMaterialFolder, m_program + "Material");
}

// This copy's folder goes into the program's Temp only where no other user
// can rename, replace or reach into it; else into the user's own Temp, made
// with mode 0700.
TEST_F(Environment, ATempFolderOthersCouldReachHoldsNoCopysFolder)
{
    enum Owner { User, AnotherUser, GroupOthersHave };
    struct Case {
        const char* what;
        mode_t mode;
        Owner owner;           // all but the user's own made only by root
        bool inProgram;        // the copy's folder stays in the program's Temp
    };
    const Case cases[] = {
        {"the user's, 0755", 0755, User, true},
        {"the user's, 1777 (sticky)", 01777, User, true},
        {"the user's, 0777", 0777, User, false},
        {"the user's, 0775, a group other users have", 0775, GroupOthersHave, false},
        {"another user's, 0755", 0755, AnotherUser, false},
        {"another user's, 1777", 01777, AnotherUser, false},
    };
    const std::string user = m_dir.File("user");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.owner != User && !nvtest::CanRunAsAnotherUser()) continue;
        fs::remove_all(m_program + "Temp");
        fs::remove_all(user + "/Temp");
        fs::create_directory(m_program + "Temp");
        ::chmod((m_program + "Temp").c_str(), c.mode);
        if (c.owner != User) {
            const uid_t uid = c.owner == AnotherUser ? nvtest::kNobody : static_cast<uid_t>(-1);
            ASSERT_EQ(::chown((m_program + "Temp").c_str(), uid, nvtest::kNoGroup), 0);
        }
        CAppEnvironment env;
        Init(env);
        const std::string expected = c.inProgram ? m_program + "Temp" : user + "/Temp";
        EXPECT_EQ(env.m_strSharedTempFolder, expected);
        EXPECT_EQ(fs::path(env.m_strTempFolder).parent_path(), fs::path(expected));
        EXPECT_TRUE(fs::is_directory(env.m_strTempFolder));
        if (!c.inProgram) {
            EXPECT_EQ(fs::status(user + "/Temp").permissions() & fs::perms::all, fs::perms::owner_all);
        }
        // The names inside stay as they are.
        EXPECT_EQ(env.GetTempFilePath(TEMP_GRAY, 7, true), env.m_strTempFolder + "/__G.7.tmp");
        env.ReleaseTempFolder();
    }
}

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A user's home with a ~/.local/share that another tool made (0777 less
// the umask), as the user's standard data folder; the program folder
// cannot be written.
struct CDesktopHome {
    std::string home;
    std::string share = home + "/.local/share";
    std::string data = share + "/Corvanta, LLC/Norvalith";
    nvtest::CScopedVariable homeVariable {"HOME", home.c_str()};
    nvtest::CScopedVariable dataHome {"XDG_DATA_HOME", nullptr};

    explicit CDesktopHome(std::string folder) : home(std::move(folder)) { fs::create_directories(share); }
};

void InitReadOnly(CAppEnvironment& env, const std::string& program)
{
    fs::permissions(program, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    env.Init(program, CScreenInfo());
    fs::permissions(program, fs::perms::owner_write, fs::perm_options::add);
}

// One of this process's groups that the user and group lists show to hold
// another user too (as that user's group, or as a member), read straight
// from the lists; (gid_t)-1 when there is none.
gid_t GroupSharedWithAnotherUser()
{
    std::vector<gid_t> mine(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    mine.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(mine.size()), mine.data()), 0)));
    mine.push_back(::getegid());
    const uid_t me = ::geteuid();
    const passwd* self = ::getpwuid(me);
    const std::string myName = self ? self->pw_name : std::string();
    std::vector<gid_t> shared;
    ::setpwent();
    while (const passwd* entry = ::getpwent())
        if (entry->pw_uid != me) shared.push_back(entry->pw_gid);
    ::endpwent();
    ::setgrent();
    while (const group* entry = ::getgrent())
        for (char** member = entry->gr_mem; member && *member; ++member)
            if (*member != myName) shared.push_back(entry->gr_gid);
    ::endgrent();
    for (gid_t gid : mine)
        if (std::find(shared.begin(), shared.end(), gid) != shared.end()) return gid;
    return static_cast<gid_t>(-1);
}

}  // namespace

// A desktop's user: umask 002 and a group of their own, so ~/.local/share
// is 0775. Their data folder's Temp, made by the start with its own mode,
// holds this copy's folder.
TEST_F(Environment, UnderUmask002TheUsersDataFolderHoldsTheCopysFolder)
{
    NV_RUN_UNPRIVILEGED_AS((nvtest::CUnprivilegedSetup {true, 002}));
    const nvtest::CScopedUmask mask(002);
    CDesktopHome desktop(m_dir.File("home"));
    ASSERT_EQ(ModeOf(desktop.share), 0775u);
    CAppEnvironment env;
    InitReadOnly(env, m_program);
    EXPECT_EQ(env.m_strSharedTempFolder, desktop.data + "/Temp");
    EXPECT_EQ(fs::path(env.m_strTempFolder).parent_path(), fs::path(desktop.data + "/Temp"));
    EXPECT_EQ(ModeOf(env.m_strTempFolder), 0700u);
    EXPECT_EQ(ModeOf(desktop.data + "/Temp"), 0700u);
    EXPECT_EQ(ModeOf(desktop.data), 0755u);
    EXPECT_EQ(env.m_machine.m_strPath, desktop.data + "/nv.mch");
    env.ReleaseTempFolder();
}

// The same where ~/.local/share is open to a group other users have too
// (user 65534's own group, which other users on Debian have as theirs; for
// an ordinary user, a group of theirs that holds someone else): the data
// folder is open to them, and the copy's folder goes to the user's private
// folder for the run instead.
TEST_F(Environment, UnderUmask002AFolderAGroupOthersHaveMayWriteHoldsNoCopysFolder)
{
    NV_RUN_UNPRIVILEGED_AS((nvtest::CUnprivilegedSetup {false, 002}));
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime) GTEST_SKIP() << "no runtime folder";
    const gid_t shared = GroupSharedWithAnotherUser();
    if (shared == static_cast<gid_t>(-1))
        GTEST_SKIP() << "none of this user's groups holds another user in the lists of users and groups "
                        "(/etc/passwd, /etc/group), and only root may give a folder another group";
    const std::string run = runtime;
    const nvtest::CScopedUmask mask(002);
    ::chmod(m_dir.Path().c_str(), 0755);      // only ~/.local/share is open to the group
    CDesktopHome desktop(m_dir.File("home"));
    ASSERT_EQ(::chown(desktop.share.c_str(), static_cast<uid_t>(-1), shared), 0) << std::strerror(errno);
    ASSERT_EQ(::chmod(desktop.share.c_str(), 0775), 0);
    CAppEnvironment env;
    InitReadOnly(env, m_program);
    EXPECT_EQ(env.m_strSharedTempFolder, run + "/norvalith/norvalith-temp");
    EXPECT_EQ(fs::path(env.m_strTempFolder).parent_path(), fs::path(run + "/norvalith/norvalith-temp"));
    EXPECT_EQ(ModeOf(run + "/norvalith/norvalith-temp"), 0700u);
    EXPECT_FALSE(fs::exists(desktop.data + "/Temp") && !fs::is_empty(desktop.data + "/Temp"));
    env.ReleaseTempFolder();
}

// No folder will do: not the program's Temp, not the user's, not the
// user's private folder for the run. No working file goes anywhere, and
// the start learns each folder tried and why it was refused.
TEST_F(Environment, WithNoSafeFolderNoWorkingFileIsWritten)
{
    const std::string user = m_dir.File("user");
    const std::string run = m_dir.File("run");
    const std::string tmp = m_dir.File("tmp");
    for (const std::string& folder : {m_program + "Temp", user, run, tmp}) {
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0777);
    }
    nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", run.c_str());
    nvtest::CScopedVariable temp("TMPDIR", tmp.c_str());
    CAppEnvironment env;
    EXPECT_FALSE(env.Init(m_program, CScreenInfo(), user));
    EXPECT_EQ(env.m_strTempFolder, "");
    EXPECT_EQ(env.GetTempFilePath(TEMP_ORIGINAL, 1, true), "");
    EXPECT_EQ(env.GetTempFilePath(TEMP_ORIGINAL, 1, false), "__O.1.tmp");
    const std::string& message = env.WorkingFolderMessage();
    const std::string mine = tmp + "/norvalith-" + std::to_string(::geteuid());
    EXPECT_EQ(message,
              "Norvalith cannot start: none of these folders is safe from other users for its working files.\n\n" +
                  m_program + "Temp: other users may write the folder " + m_program + "Temp\n" + user +
                  "/Temp: other users may write the folder " + user + "\n" + run +
                  ": other users may write the folder " + run + "\n" + mine + ": other users may write the folder " +
                  tmp +
                  "\n\nMake one of them yours alone, so that no other user may write it or a folder above it, and "
                  "start Norvalith again.");
    // Nothing of this copy's in any of them.
    for (const std::string& folder : {m_program + "Temp", user + "/Temp", run, tmp}) {
        if (fs::is_directory(folder)) {
            EXPECT_TRUE(fs::is_empty(folder)) << folder;
        }
    }
    EXPECT_TRUE(env.DeleteAllTempFiles());
}

// With no runtime folder, the program's Temp and the user's data folder
// open to others, and another user's folder made first at the known name
// in the temporary folder: the copy starts all the same, its working folder
// in a private folder of a random name beside the name taken, the user's
// alone; the known name and what it holds stay as they were.
TEST_F(Environment, WhereAnotherUserHoldsTheKnownNameTheCopyStartsInAFolderOfARandomName)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can make a folder another user's";
    const std::string user = m_dir.File("user");
    const std::string tmp = m_dir.File("tmp");
    const std::string mine = tmp + "/norvalith-" + std::to_string(::geteuid());
    for (const std::string& folder : {m_program + "Temp", user}) {
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0777);
    }
    fs::create_directories(mine);
    ::chmod(tmp.c_str(), 01777);
    ASSERT_EQ(::chown(mine.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
    nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
    nvtest::CScopedVariable temp("TMPDIR", tmp.c_str());
    CAppEnvironment env;
    ASSERT_TRUE(env.Init(m_program, CScreenInfo(), user)) << env.WorkingFolderMessage();
    EXPECT_EQ(env.WorkingFolderMessage(), "");
    const fs::path random = fs::path(env.m_strTempFolder).parent_path().parent_path();
    EXPECT_EQ(random.parent_path().string(), tmp);
    EXPECT_EQ(random.filename().string().rfind(fs::path(mine).filename().string() + "-", 0), 0u) << random;
    EXPECT_EQ(NvJudgePrivateFolder(random.string()).why, "");
    Touch(env.GetTempFilePath(TEMP_ORIGINAL, 1, true));
    EXPECT_TRUE(fs::exists(random / "norvalith-temp"));
    EXPECT_TRUE(fs::is_empty(mine));
    EXPECT_TRUE(env.DeleteAllTempFiles());
    env.ReleaseTempFolder();
}

// Another user who may write the program's Temp (0777, no sticky bit)
// renames this copy's folder while it runs and puts a link to a folder of
// theirs in its place: the photograph written next never goes there.
TEST_F(Environment, AnotherUserCannotPutAFolderOfTheirsInPlaceOfThisCopys)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can play another user";
    fs::create_directory(m_program + "Temp");
    ::chmod((m_program + "Temp").c_str(), 0777);
    const std::string theirs = m_dir.File("theirs");
    fs::create_directory(theirs);
    ::chmod(theirs.c_str(), 0777);
    ASSERT_EQ(::chown(theirs.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);

    CAppEnvironment env;
    Init(env);
    const std::string mine = env.m_strTempFolder;
    nvtest::CChildProcess intruder;
    ASSERT_TRUE(intruder.Start(
        [&](int) {
            if (::rename(mine.c_str(), (mine + "-moved").c_str()) != 0) return 1;
            return ::symlink(theirs.c_str(), mine.c_str()) == 0 ? 0 : 2;
        },
        true));
    EXPECT_NE(intruder.Wait(), 0) << "another user replaced " << mine;
    Touch(env.GetTempFilePath(TEMP_ORIGINAL, 1, true));
    EXPECT_TRUE(fs::is_empty(theirs));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(mine + "/__O.1.tmp")));
    env.DeleteAllTempFiles();
    env.ReleaseTempFolder();
}

// A program folder others may write keeps no database of the user's: the
// user's own file there is copied into the user's data folder. Another
// user may change that folder meanwhile, and put a file of theirs in
// place of the user's between the judgement of the name and its read:
// the copy is made only of the user's file (or root's), never of theirs.
// Another user's process swaps the two files without pause while starts
// copy the database, each into a data folder of its own.
TEST_F(Environment, AFileAnotherUserSwapsInWhileTheDatabaseIsCopiedIsNeverCopied)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can play another user";
    const std::string mch = m_program + "nv.mch";
    const std::string theirs = m_program + "theirs.mch";
    const std::vector<std::uint8_t> users = ReadAll(mch);
    const std::vector<std::uint8_t> others = {'b', 'o', 'b', '\'', 's'};
    WriteAll(theirs, others);
    ASSERT_EQ(::chown(theirs.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
    ASSERT_EQ(::chmod(m_program.c_str(), 0777), 0);
    const pid_t parent = ::getpid();
    nvtest::CChildProcess swapper;
    ASSERT_TRUE(swapper.Start(
        [&](int report) {
            // Never outlives the test, however it ends.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) return 2;
            nvtest::CChildProcess::Ready(report);
            for (;;)
                if (::renameat2(AT_FDCWD, mch.c_str(), AT_FDCWD, theirs.c_str(), RENAME_EXCHANGE) != 0) return 3;
        },
        true));
    ASSERT_TRUE(swapper.WaitReady()) << "the other user cannot swap the files: exit " << swapper.Wait();
    int copied = 0;
    constexpr int kStarts = 200;
    for (int i = 0; i < kStarts; ++i) {
        const std::string user = m_dir.File("user" + std::to_string(i));
        CAppEnvironment env;
        env.Init(m_program, CScreenInfo(), user);
        env.ReleaseTempFolder();
        if (!fs::exists(user + "/nv.mch")) continue;
        ++copied;
        EXPECT_EQ(ReadAll(user + "/nv.mch"), users) << "start " << i << " copied another user's file";
    }
    swapper.Kill();
    std::printf("[swapped database] %d of %d starts copied the user's database, the rest refused the file\n", copied,
                kStarts);
    EXPECT_GT(copied, 0);
}

TEST_F(Environment, AStartCutOffWhileItCopiesADatabaseLeavesNoHalfCopy)
{
    // A program folder that cannot be written (a read-only disk for root,
    // whom permissions do not bind): the databases are copied into the
    // user's folder. A start killed in the middle of a copy leaves no half
    // database under its name, and the next start copies it whole.
    nvtest::CFaultFolder program(m_dir.File("read-only program"), RunningAsRoot());
    if (RunningAsRoot() && !program.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
    const std::string folder = m_dir.File("read-only program/");
    fs::copy_file(kProgram + "nv.mch", folder + "nv.mch");
    fs::copy_file(kProgram + "nv.mtl", folder + "nv.mtl");
    ASSERT_TRUE(program.MakeReadOnly());
    const std::string user = m_dir.File("user");

    nvtest::CChildProcess start;
    ASSERT_TRUE(start.Start([&](int) {
        nvtest::KillWhenAFileGrowsPast(fs::file_size(folder + "nv.mtl") / 2);
        CAppEnvironment env;
        env.Init(folder, CScreenInfo(), user);
        return 0;
    }));
    ASSERT_EQ(start.Wait(), -nvtest::kCutOffSignal);
    EXPECT_FALSE(fs::exists(user + "/nv.mtl"));

    CAppEnvironment env;
    env.Init(folder, CScreenInfo(), user);
    EXPECT_EQ(env.m_material.m_strPath, user + "/nv.mtl");
    EXPECT_EQ(ReadAll(user + "/nv.mtl"), ReadAll(folder + "nv.mtl"));
    EXPECT_EQ(ReadAll(user + "/nv.mch"), ReadAll(folder + "nv.mch"));
    for (const auto& e : fs::directory_iterator(user))
        EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
}

TEST(FileSizeText, DigitsChooseTheUnit)
{
    struct Case { std::uint64_t n; const char* text; };
    const Case cases[] = {
        {0, "0 B"},
        {1234, "1234 B"},
        {9999, "9999 B"},
        {12345, "12.06 KB"},
        {9999999, "9765.62 KB"},
        {10000000, "9.54 MB"},
        {1ull << 30, "1024.00 MB"},
        {1ull << 32, "4096.00 MB"},
        {10000000000ull, "9.31 GB"},
        {UINT64_MAX, "17179869184.00 GB"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFileSize(c.n), c.text) << c.n;
}

namespace {

// alice and bob, each with a group of their own.
nvtest::MadeUpSystem DatabaseUsers()
{
    return nvtest::MadeUpSystem("root:x:0:0:root:/root:/bin/sh\n"
                                "alice:x:4000:4000::/home/alice:/bin/sh\n"
                                "bob:x:4001:4001::/home/bob:/bin/sh\n",
                                "root:x:0:\nalice:x:4000:\nbob:x:4001:\n");
}

// A folder (and what it holds) given by root to its owner, with that mode.
void GiveFolder(const std::string& folder, uid_t owner, mode_t mode)
{
    fs::create_directories(folder);
    for (const auto& e : fs::recursive_directory_iterator(folder))
        ASSERT_EQ(::lchown(e.path().c_str(), owner, owner), 0) << e.path();
    ASSERT_EQ(::chown(folder.c_str(), owner, owner), 0) << folder;
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0) << folder;
}

}  // namespace

// The databases the user edits lie beside the program only where the user
// may write them and no one else may change the program folder; else in
// the user's data folder, made and used only where the walk allows it
// (the user's link into a folder of dotfiles will do, a folder others may
// write will not). A copy is made only of the user's own database or
// root's: another user's link at nv.mch in an open program folder (to the
// user's thesis) or file there (his machine EVILCORP) is neither copied nor
// read, and with no other machines database the start cannot go on. A copy
// already in the data folder is read only when it is the user's own file:
// another user's file or link at its name gives way to a fresh copy. An
// installed copy whose data folder will not do runs on the databases as
// shipped. Each start is alice's own, and it says once what is in the way,
// whose it is and what will do.
TEST(EnvironmentDatabases, TheDatabasesLieBesideTheProgramOnlyWhereNoOneElseMayChangeThem)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "made-up users take root to mount";
    const nvtest::MadeUpSystem system = DatabaseUsers();
    constexpr uid_t kAlice = 4000, kBob = 4001;
    // A temporary folder of root's alone (a private TMPDIR) keeps her out
    // of the scratch folder.
    const std::string reach = system.RunAs(kAlice, kAlice, {}, [&] {
        return std::string(::access(system.dir.Path().c_str(), X_OK) == 0 ? "reached" : "not reached");
    });
    if (reach != "reached") GTEST_SKIP() << "a made-up user cannot reach the scratch folder " << system.dir.Path();
    // At nv.mch beside the program; bob's link leads to her thesis; an open
    // one is the shipped file, which others may write (0666).
    enum Mch { Shipped, BobsLink, BobsFile, NoMch, OpenMch };
    enum Data {
        Alices,              // her data folder in a folder of hers
        Dotfiles,            // her link into her dotfiles
        InOpen,              // in a folder of hers that others may write
        BobsFolderInOpen,    // bob's folder at "Corvanta, LLC" in her share, which others may write
        BobsLinkInOpen,      // bob's link there, to a folder of his
    };
    // At nv.mch in her data folder; her open copy is one others may write
    // (0666), with a machine of her own in it.
    enum Copy { NoCopy, BobsFileCopy, BobsLinkCopy, AlicesCopy, FolderCopy, AlicesOpenCopy };
    struct Case {
        const char* what;
        uid_t programOwner;
        mode_t programMode;
        Mch mch;
        Data data;
        Copy copy;
        const char* mchAt;      // where the machines lie: "program" or "data"
        const char* mtlAt;
        bool starts;
        // %p: the program folder, %d: the data folder, %o: the open folder,
        // %s: her share
        std::string message;
    };
    const std::string elsewhere = "Norvalith keeps your machines and materials databases in %d, not beside the "
                                  "program in %p: other users may write the folder %p.\n\nTo keep them beside the "
                                  "program, shut its folder to other users:\n\nchmod o-w '%p'";
    const std::string noMachines = "\n\nOnce it is gone, put the machines database that came with Norvalith at "
                                   "%p/nv.mch.\n\nNorvalith cannot start without its machines database.";
    const std::string shipped = "\n\nUntil then Norvalith runs on the databases that came with it in %p, and keeps "
                                "none of the changes you make to machines and materials.";
    const Case cases[] = {
        {"alice's program folder, 0755", kAlice, 0755, Shipped, Alices, NoCopy, "program", "program", true, ""},
        {"alice's program folder, 0777, with bob's link at nv.mch", kAlice, 0777, BobsLink, Alices, NoCopy, "data",
         "data", false,
         elsewhere + "\n\nNorvalith does not read the database %p/nv.mch: it is another user's link, owned by bob. It "
                     "must go: you can remove it with\n\nrm '%p/nv.mch'" + noMachines},
        {"alice's program folder, 0777, with bob's file at nv.mch", kAlice, 0777, BobsFile, Alices, NoCopy, "data",
         "data", false,
         elsewhere + "\n\nNorvalith does not read the database %p/nv.mch: it is another user's file, owned by bob. It "
                     "must go: you can remove it with\n\nrm '%p/nv.mch'" + noMachines},
        {"bob's program folder, 0755, with his databases", kBob, 0755, Shipped, Alices, NoCopy, "data", "data", false,
         "Norvalith does not read the database %p/nv.mtl: it is another user's file, owned by bob. It must go: your "
         "administrator can remove it.\n\nOnce it is gone, put the materials database that came with Norvalith at "
         "%p/nv.mtl.\n\nNorvalith does not read the database %p/nv.mch: it is another user's file, owned by bob. It "
         "must go: your administrator can remove it.\n\nOnce it is gone, put the machines database that came with "
         "Norvalith at %p/nv.mch.\n\nNorvalith cannot start without its machines and materials databases."},
        {"alice's program folder, 0777, with bob's link at nv.mch, and her own copy", kAlice, 0777, BobsLink, Alices,
         AlicesCopy, "data", "data", true, elsewhere},
        {"alice's program folder, 0777, and bob's file at her copy's name", kAlice, 0777, Shipped, Alices,
         BobsFileCopy, "data", "data", true, elsewhere},
        {"alice's program folder, 0777, and bob's link at her copy's name", kAlice, 0777, Shipped, Alices,
         BobsLinkCopy, "data", "data", true, elsewhere},
        {"alice's program folder, 0777, without nv.mch", kAlice, 0777, NoMch, Alices, NoCopy, "data", "data", false,
         elsewhere + "\n\nThere is no database at %p/nv.mch to copy into your data folder.\n\nNorvalith cannot start "
                     "without its machines database."},
        {"alice's program folder, 0777, and a folder at her copy's name", kAlice, 0777, Shipped, Alices, FolderCopy,
         "data", "data", false,
         elsewhere + "\n\nA folder lies at %d/nv.mch, where the copy of a database goes: move it out of the way.\n\n"
                     "Norvalith cannot start without its machines database."},
        {"root's installed folder, alice's data folder her link into her dotfiles", 0, 0755, Shipped, Dotfiles, NoCopy,
         "data", "data", true, ""},
        {"root's installed folder, alice's data folder in a folder others may write", 0, 0755, Shipped, InOpen, NoCopy,
         "program", "program", true,
         "Norvalith cannot keep your machines and materials databases in your data folder %d: other users may write "
         "the folder %o.\n\nTo let your data folder hold them, shut it to other users:\n\nchmod o-w '%o'" + shipped},
        {"root's installed folder, bob's folder at the data folder's name in her open share", 0, 0755, Shipped,
         BobsFolderInOpen, NoCopy, "program", "program", true,
         "Norvalith cannot keep your machines and materials databases in your data folder %d: the folder "
         "%s/Corvanta, LLC belongs to another user; other users may write the folder %s.\n\nThe folder "
         "%s/Corvanta, LLC is another user's, owned by bob. It must go: you can move it out of the way with\n\n"
         "mv '%s/Corvanta, LLC' '%s/Corvanta, LLC.bob'\n\n"
         "To let your data folder hold them, shut it to other users:\n\nchmod o-w '%s'" + shipped},
        {"root's installed folder, bob's link at the data folder's name in her open share", 0, 0755, Shipped,
         BobsLinkInOpen, NoCopy, "program", "program", true,
         "Norvalith cannot keep your machines and materials databases in your data folder %d: the link "
         "%s/Corvanta, LLC belongs to another user; other users may write the folder %s.\n\nThe link "
         "%s/Corvanta, LLC is another user's, owned by bob. It must go: you can remove it with\n\n"
         "rm '%s/Corvanta, LLC'\n\nTo let your data folder hold them, shut it to other users:\n\nchmod o-w '%s'" +
             shipped},
        // A database of hers (or root's) that others may write is not read,
        // nor copied, nor written over: the chmod that shuts it is said.
        {"alice's program folder, 0755, her nv.mch 0666", kAlice, 0755, OpenMch, Alices, NoCopy, "data", "program",
         false,
         "Norvalith does not read the database %p/nv.mch: other users may write it.\n\nTo have it read, shut it to "
         "other users:\n\nchmod o-w '%p/nv.mch'\n\nNorvalith cannot start without its machines database."},
        {"alice's program folder, 0777, her nv.mch 0666, and her own copy", kAlice, 0777, OpenMch, Alices, AlicesCopy,
         "data", "data", true, elsewhere},
        {"root's installed folder, root's nv.mch 0666", 0, 0755, OpenMch, Alices, NoCopy, "data", "data", false,
         "Norvalith does not read the database %p/nv.mch: other users may write it. Your administrator can shut it "
         "to other users.\n\nNorvalith cannot start without its machines database."},
        {"root's installed folder, her copy 0666", 0, 0755, Shipped, Alices, AlicesOpenCopy, "program", "data", true,
         "Norvalith does not read your database %d/nv.mch: other users may write it.\n\nTo have it read, shut it to "
         "other users:\n\nchmod o-w '%d/nv.mch'" + shipped},
        {"root's installed folder, her copy 0666 behind her link into her dotfiles", 0, 0755, Shipped, Dotfiles,
         AlicesOpenCopy, "program", "data", true,
         "Norvalith does not read your database %d/nv.mch: other users may write it.\n\nTo have it read, shut it to "
         "other users:\n\nchmod o-w '%f/nv.mch'" + shipped},
        {"alice's program folder, 0777, and her data folder in a folder others may write", kAlice, 0777, Shipped,
         InOpen, NoCopy, "data", "data", false,
         "Norvalith cannot keep your machines and materials databases beside the program in %p: other users may "
         "write the folder %p.\n\nNor in your data folder %d: other users may write the folder %o.\n\nTo let your "
         "data folder hold them, shut it to other users:\n\nchmod o-w '%o'\n\nTo keep them beside the program, "
         "shut its folder to other users:\n\nchmod o-w '%p'\n\nNorvalith cannot start without its machines and "
         "materials databases."},
    };
    const std::string evil = "<?xml version=\"1.0\"?>\n<NORVALITH-MACHINES VERSION=\"1\"><MAKE NAME=\"EVILCORP\"/>"
                             "</NORVALITH-MACHINES>\n";
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = system.dir.File("case" + std::to_string(++n));
        const std::string home = root + "/alice";
        const std::string program = root + "/program";
        const std::string thesis = home + "/thesis.txt";
        const auto bobs = [&](const std::string& path) { ASSERT_EQ(::lchown(path.c_str(), kBob, kBob), 0) << path; };
        fs::create_directories(program);
        fs::copy_file(kProgram + "nv.mch", program + "/nv.mch");
        fs::copy_file(kProgram + "nv.mtl", program + "/nv.mtl");
        if (c.mch == BobsFile) WriteText(program + "/nv.mch", evil);
        GiveFolder(program, c.programOwner, c.programMode);
        GiveFolder(home, kAlice, 0755);
        WriteText(thesis, "Chapter 1.\n");
        ASSERT_EQ(::chown(thesis.c_str(), kAlice, kAlice), 0);
        if (c.mch == BobsLink) {
            fs::remove(program + "/nv.mch");
            fs::create_symlink(thesis, program + "/nv.mch");
            bobs(program + "/nv.mch");
        }
        if (c.mch == BobsFile) bobs(program + "/nv.mch");
        if (c.mch == NoMch) fs::remove(program + "/nv.mch");
        if (c.mch == OpenMch) {
            ASSERT_EQ(::chmod((program + "/nv.mch").c_str(), 0666), 0);
        }
        std::string share = home + "/share";
        const std::string dotfiles = home + "/dotfiles/norvalith";
        const std::string open = home + "/open";
        if (c.data == InOpen) {
            GiveFolder(open, kAlice, 0777);
            share = open + "/share";
        }
        const std::string data = share + "/Corvanta, LLC/Norvalith";
        if (c.data == Dotfiles) {
            GiveFolder(dotfiles, kAlice, 0700);
            GiveFolder(share + "/Corvanta, LLC", kAlice, 0755);
            ASSERT_EQ(::chown(share.c_str(), kAlice, kAlice), 0);
            fs::create_directory_symlink(dotfiles, data);
            ASSERT_EQ(::lchown(data.c_str(), kAlice, kAlice), 0);
        }
        if (c.data == BobsFolderInOpen || c.data == BobsLinkInOpen) {
            GiveFolder(share, kAlice, 0777);
            if (c.data == BobsFolderInOpen) {
                GiveFolder(share + "/Corvanta, LLC", kBob, 0755);
            } else {
                GiveFolder(root + "/bob", kBob, 0755);
                fs::create_directory_symlink(root + "/bob", share + "/Corvanta, LLC");
                bobs(share + "/Corvanta, LLC");
            }
        }
        const std::string herMachines = ReadText(kProgram + "nv.mch") + "<!-- her own machine -->\n";
        if (c.copy != NoCopy) {
            if (c.data != Dotfiles) GiveFolder(data, kAlice, 0755);
            if (c.copy == AlicesCopy) fs::copy_file(kProgram + "nv.mch", data + "/nv.mch");
            if (c.copy == AlicesOpenCopy) {
                WriteText(data + "/nv.mch", herMachines);
                ASSERT_EQ(::chmod((data + "/nv.mch").c_str(), 0666), 0);
            }
            if (c.copy == BobsFileCopy) WriteText(data + "/nv.mch", evil);
            if (c.copy == BobsLinkCopy) fs::create_symlink(thesis, data + "/nv.mch");
            if (c.copy == FolderCopy) fs::create_directory(data + "/nv.mch");
            if (c.copy == AlicesCopy || c.copy == FolderCopy || c.copy == AlicesOpenCopy) {
                ASSERT_EQ(::chown((data + "/nv.mch").c_str(), kAlice, kAlice), 0);
            } else {
                bobs(data + "/nv.mch");
            }
        }
        const std::string said = system.RunAs(kAlice, kAlice, {}, [&] {
            // Her working folder, wherever it goes, lies in her home.
            const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
            const nvtest::CScopedVariable temp("TMPDIR", home.c_str());
            CAppEnvironment env;
            env.Init(program + "/", CScreenInfo(), data);
            env.ReleaseTempFolder();
            return env.m_machine.m_strPath + "\n" + env.m_material.m_strPath + "\n" +
                   (env.HasDatabases() ? "starts" : "does not start") + "\n" + env.DatabaseFolderMessage();
        });
        const auto where = [&](const std::string& kind, const char* name) {
            return (kind == "program" ? program : data) + "/" + name;
        };
        std::string message = c.message;
        for (const auto& [mark, text] : {std::pair {"%p", program}, std::pair {"%d", data}, std::pair {"%o", open},
                                         std::pair {"%s", share}, std::pair {"%f", dotfiles}})
            for (std::size_t at; (at = message.find(mark)) != std::string::npos;) message.replace(at, 2, text);
        EXPECT_EQ(said, where(c.mchAt, "nv.mch") + "\n" + where(c.mtlAt, "nv.mtl") + "\n" +
                            (c.starts ? "starts" : "does not start") + "\n" + message);
        EXPECT_EQ(ReadText(thesis), "Chapter 1.\n");
        // A copy made is the database shipped, the user's own; none is made
        // of another user's file or link.
        const std::string copies = c.data == Dotfiles ? dotfiles : data;
        // Her copy that others may write stays as it was, for her chmod.
        if (c.copy == AlicesOpenCopy) {
            EXPECT_EQ(ReadText(copies + "/nv.mch"), herMachines);
            EXPECT_EQ(nvtest::PermissionsOf(copies + "/nv.mch"), 0666u);
        }
        if (c.mch == OpenMch) {
            EXPECT_EQ(nvtest::PermissionsOf(program + "/nv.mch"), 0666u);
        }
        for (const char* name : {"nv.mch", "nv.mtl"}) {
            SCOPED_TRACE(name);
            if (c.copy == AlicesOpenCopy && std::string(name) == "nv.mch") continue;
            const bool none = std::string(name) == "nv.mch" && (c.mch != Shipped || c.copy == FolderCopy);
            const bool copied = std::string(std::string(name) == "nv.mch" ? c.mchAt : c.mtlAt) == "data" &&
                                c.programOwner != kBob && (!none || c.copy == AlicesCopy) &&
                                (c.data == Alices || c.data == Dotfiles);
            struct stat st {};
            EXPECT_EQ(::lstat((copies + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == kAlice,
                      copied);
            if (copied) {
                EXPECT_EQ(ReadAll(copies + "/" + name), ReadAll(kProgram + name));
            }
        }
        if (c.data == Dotfiles) {
            EXPECT_TRUE(fs::is_symlink(data));
        }
        if (c.data == InOpen) {
            EXPECT_TRUE(fs::is_empty(open)) << "made in a folder others may write";
        }
        if (c.data == BobsFolderInOpen || c.data == BobsLinkInOpen) {
            EXPECT_TRUE(fs::is_empty(c.data == BobsFolderInOpen ? share + "/Corvanta, LLC" : root + "/bob"))
                << "made in bob's folder";
        }
    }
}
