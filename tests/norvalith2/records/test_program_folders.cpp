// Where version 2 reads and writes: the program and data folders, shipped
// names matched without regard to case, names from files reduced to plain
// file names.
#include "CProgramFolders.h"
#include "NvUnprivileged.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace nv2;

namespace {

bool Writable(const std::string&) { return true; }
bool ReadOnly(const std::string&) { return false; }

}  // namespace

TEST(V2ProgramFolders, AWritableProgramFolderKeepsEverythingTogether)
{
    CTempDir dir;
    const CProgramFolders f = CProgramFolders::Resolve(dir.File("prog"), dir.File("user"), Writable);
    EXPECT_EQ(f.AppFolder(), dir.File("prog") + "/");
    EXPECT_TRUE(f.WritesBesideProgram());
    EXPECT_EQ(f.StateFile(), dir.File("prog/NORVALTH.INI"));
    EXPECT_EQ(f.CurrentMachineFile(), dir.File("prog/NVcurrnt.mch"));
    EXPECT_EQ(f.DefaultParamFolder(), dir.File("prog/PARAMS/"));
}

TEST(V2ProgramFolders, AReadOnlyProgramFolderWritesUnderTheUsersFolder)
{
    CTempDir dir;
    const CProgramFolders f = CProgramFolders::Resolve(dir.File("prog"), dir.File("user"), ReadOnly);
    EXPECT_FALSE(f.WritesBesideProgram());
    EXPECT_EQ(f.StateFile(), dir.File("user/NORVALTH.INI"));
    EXPECT_EQ(f.CurrentMachineFile(), dir.File("user/NVcurrnt.mch"));
    EXPECT_EQ(f.DefaultParamFolder(), dir.File("user/PARAMS/"));
    EXPECT_EQ(f.TempFolder(), dir.File("user/TEMP/"));
    EXPECT_EQ(f.DefaultMachineFile(), dir.File("prog/NVdefult.mch"));   // shipped files stay in the program folder
    EXPECT_TRUE(f.MakeDataFolders());
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("user/PARAMS")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("user/TEMP")));

    // Without a folder given, the user's standard data folder.
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", dir.File("xdg").c_str(), 1);
    const CProgramFolders g = CProgramFolders::Resolve(dir.File("prog"), "", ReadOnly);
    EXPECT_EQ(g.DataFolder(), dir.File("xdg") + "/Corvanta, LLC/Norvalith2/");
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

TEST(V2ProgramFolders, ShippedNamesAreFoundWithoutRegardToCase)
{
    CTempDir dir;
    std::filesystem::create_directories(dir.Path() / "MATERIAL");
    WriteAll(dir.File("MATERIAL/CHERRY.DAT"), {1});
    WriteAll(dir.File("MATERIAL/MATERIAL.LST"), {1});
    WriteAll(dir.File("NVdefult.mch"), {1});
    const CProgramFolders f(dir.File(""), dir.File("data"));
    EXPECT_EQ(f.DefaultMaterialFile(), dir.File("MATERIAL/CHERRY.DAT"));
    EXPECT_EQ(f.MaterialDataFile("cherry"), dir.File("MATERIAL/CHERRY.DAT"));
    EXPECT_EQ(f.AppPath("material\\Cherry.Dat"), dir.File("MATERIAL/CHERRY.DAT"));
    EXPECT_EQ(f.CatalogueFile(), dir.File("MATERIAL/MATERIAL.LST"));
    EXPECT_EQ(f.DefaultMachineFile(), dir.File("NVdefult.mch"));
    // Nothing to match: the name as spelt.
    EXPECT_EQ(f.MaterialDataFile("oak"), dir.File("MATERIAL/oak.DAT"));
    EXPECT_EQ(f.AppPath("Screens/FR1000.BMP"), dir.File("Screens/FR1000.BMP"));
}

TEST(V2ProgramFolders, NamesFromFilesBecomePlainFileNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"cherry", "cherry"},     {"  cherry  ", "cherry"}, {"../../etc/passwd", "passwd"},
        {"..\\..\\x", "x"},       {"..", ""},               {".", ""},
        {"", ""},                 {"a/", ""},               {"/abs", "abs"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(PlainFileName(in), out) << in;
    EXPECT_EQ(PlainFileName(std::string("ab\0cd", 5)), "");
    const CProgramFolders f("/prog", "/data");
    EXPECT_EQ(f.MaterialDataFile(".."), "");
    EXPECT_EQ(f.MaterialDataFile("../../../tmp/x"), "/prog/MATERIAL/x.DAT");
}

// This run's working folder goes into TEMP of the data folder only where no
// other user can rename, replace or reach into it; else into TEMP of the
// user's data folder, made with mode 0700. The names inside stay.
TEST(V2ProgramFolders, ATempFolderOthersCouldReachHoldsNoRunsFolder)
{
    struct Case {
        const char* what;
        mode_t mode;
        bool anotherUsers;     // made by another user (only root can)
        bool inData;           // the run's folder stays in the data folder's TEMP
    };
    const Case cases[] = {
        {"the user's, 0755", 0755, false, true},
        {"the user's, 1777 (sticky)", 01777, false, true},
        {"the user's, 0777", 0777, false, false},
        {"another user's, 0755", 0755, true, false},
        {"another user's, 1777", 01777, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.anotherUsers && !nvtest::CanRunAsAnotherUser()) continue;
        CTempDir dir;
        ::chmod(dir.Path().c_str(), 0755);
        CProgramFolders f(dir.File("prog"), dir.File("prog"), dir.File("user"));
        std::filesystem::create_directories(dir.File("prog/TEMP"));
        ::chmod(dir.File("prog/TEMP").c_str(), c.mode);
        if (c.anotherUsers) {
            ASSERT_EQ(::chown(dir.File("prog/TEMP").c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
        }
        EXPECT_TRUE(f.MakeDataFolders());
        ASSERT_TRUE(f.ClaimTempFolder());
        const std::string expected = c.inData ? dir.File("prog/TEMP") : dir.File("user/TEMP");
        const std::string run = f.TempFolder();
        EXPECT_EQ(std::filesystem::path(run).parent_path().parent_path(), std::filesystem::path(expected));
        EXPECT_EQ(std::filesystem::path(run).parent_path().filename().string().rfind("copy-", 0), 0u);
        EXPECT_EQ(f.TempPath("TMP___01.TMP"), run + "TMP___01.TMP");
        if (!c.inData) {
            struct stat st {};
            ASSERT_EQ(::lstat(dir.File("user/TEMP").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
            EXPECT_EQ(st.st_uid, ::geteuid());
        }
        f.ReleaseTempFolder();
    }
}

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

// A desktop's user: umask 002, a group of their own, a ~/.local/share that
// another tool made 0775, and an installed program folder they cannot
// write. The data folder and its TEMP are made with the program's own
// modes, and TEMP holds this run's folder.
TEST(V2ProgramFolders, UnderUmask002TheUsersDataFolderHoldsTheRunsFolder)
{
    NV_RUN_UNPRIVILEGED_AS((nvtest::CUnprivilegedSetup {true, 002}));
    const nvtest::CScopedUmask mask(002);
    CTempDir dir;
    const std::string home = dir.File("home");
    std::filesystem::create_directories(home + "/.local/share");
    ASSERT_EQ(ModeOf(home + "/.local/share"), 0775u);
    const nvtest::CScopedVariable homeVariable("HOME", home.c_str());
    const nvtest::CScopedVariable dataHome("XDG_DATA_HOME", nullptr);
    std::filesystem::create_directories(dir.File("prog"));
    ::chmod(dir.File("prog").c_str(), 0555);

    CProgramFolders f = CProgramFolders::Resolve(dir.File("prog"));
    const std::string data = home + "/.local/share/Corvanta, LLC/Norvalith2/";
    ASSERT_EQ(f.DataFolder(), data);
    EXPECT_TRUE(f.MakeDataFolders());
    EXPECT_EQ(ModeOf(data), 0755u);
    EXPECT_EQ(ModeOf(data + "PARAMS"), 0755u);
    ASSERT_TRUE(f.ClaimTempFolder());
    EXPECT_EQ(std::filesystem::path(f.TempFolder()).parent_path().parent_path(), std::filesystem::path(data + "TEMP"));
    EXPECT_EQ(ModeOf(data + "TEMP"), 0700u);
    f.ReleaseTempFolder();
}

// No folder will do for this run's folder: TEMP of the data folder, TEMP of
// the user's data folder and the user's private folder for the run are all
// open to others. Each is named with why, and none holds anything (nor is
// TEMP made in the user's data folder that others may write).
TEST(V2ProgramFolders, WithNoSafeFolderEachFolderTriedIsNamedWithWhy)
{
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string run = dir.File("run");
    const std::string tmp = dir.File("tmp");
    for (const std::string& folder : {dir.File("prog/TEMP"), dir.File("user"), run, tmp}) {
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), 0777);
    }
    const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", run.c_str());
    const nvtest::CScopedVariable temp("TMPDIR", tmp.c_str());
    CProgramFolders f(dir.File("prog"), dir.File("prog"), dir.File("user"));
    EXPECT_TRUE(f.MakeDataFolders());
    EXPECT_FALSE(f.ClaimTempFolder());
    const std::string mine = tmp + "/norvalith-" + std::to_string(::geteuid());
    EXPECT_EQ(f.TempFolderRefusals(),
              (std::vector<std::string> {
                  dir.File("prog/TEMP") + ": other users may write the folder " + dir.File("prog/TEMP"),
                  dir.File("user/TEMP") + ": other users may write the folder " + dir.File("user"),
                  run + ": other users may write the folder " + run,
                  mine + ": other users may write the folder " + tmp,
              }));
    for (const std::string& folder : {dir.File("prog/TEMP"), run, tmp})
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << folder;
    // Nothing is made in a folder that others may write.
    EXPECT_FALSE(std::filesystem::exists(dir.File("user/TEMP")));
}
