// Where version 2 reads and writes: the program and data folders, shipped
// names matched without regard to case, names from files reduced to plain
// file names.
#include "CProgramFolders.h"
#include "CSessionState.h"
#include "NvMadeUpSystem.h"
#include "NvWorkingFolder.h"
#include "NvUnprivileged.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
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
    std::filesystem::create_directories(dir.File("prog"));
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

namespace {

// alice and bob, each with a group of their own, and staff, a group they
// share.
nvtest::MadeUpSystem Users()
{
    return nvtest::MadeUpSystem("root:x:0:0:root:/root:/bin/sh\n"
                                "alice:x:4000:4000::/home/alice:/bin/sh\n"
                                "bob:x:4001:4001::/home/bob:/bin/sh\n",
                                "root:x:0:\n"
                                "alice:x:4000:\n"
                                "bob:x:4001:\n"
                                "staff:x:4100:alice,bob\n");
}
constexpr uid_t kAlice = 4000;
constexpr uid_t kBob = 4001;
constexpr gid_t kStaff = 4100;

// A folder made by root for its owner, with that mode.
void MakeFolderOf(const std::string& folder, uid_t owner, gid_t group, mode_t mode)
{
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), owner, group), 0) << folder;
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0) << folder;
}

// Who judges the folders: as root, alice of the made-up lists, in a child
// over them; as anyone else, the user running the test, here, with
// folders of their own in alice's place.
struct CJudge {
    const nvtest::MadeUpSystem& system;
    bool root = nvtest::CanRunAsAnotherUser();
    uid_t user = root ? kAlice : ::geteuid();
    gid_t group = root ? kAlice : ::getegid();

    std::string Run(const std::vector<gid_t>& others, const std::function<std::string()>& fn) const
    {
        return root ? system.RunAs(kAlice, kAlice, others, fn) : fn();
    }
};

}  // namespace

// The program folder holds the state only where the user may write it and
// no one else may change it: a copy of the user's, shut to others, does; a
// copy that others may write (or a group with other members, or a sticky
// 1777 in which they could put a NORVALTH.INI of theirs first), or one in
// a folder they may write, or another user's, sends the state to the
// user's data folder, and the refusal says why and how to shut what is
// the user's. An installed folder the user cannot write sends it there
// without a word. Each is judged by alice herself.
// As anyone but root, the cases of the user's own folders run as that
// user; those of another user's, root's or a group's folder need root.
TEST(V2ProgramFolders, TheStateLiesBesideTheProgramOnlyWhereNoOneElseMayChangeIt)
{
    const nvtest::MadeUpSystem system = Users();
    const CJudge judge {system};
    const uid_t kMine = judge.user;
    struct Case {
        const char* what;
        uid_t owner;             // kMine: the user's (alice's, as root)
        gid_t group;             // kMine: the user's group
        mode_t mode;
        mode_t aboveMode;        // of the folder that holds the program folder (root's)
        bool beside;
        std::string why;         // "%p" stands for the program folder, "%a" for the folder above it
        std::string fix;
        const char* rootOnly;    // why only root can make the case, or null
    };
    const Case cases[] = {
        {"alice's copy, 0755", kMine, kMine, 0755, 0755, true, "", "", nullptr},
        {"alice's copy, 0777", kMine, kMine, 0777, 0755, false, "other users may write the folder %p",
         "chmod o-w '%p'", nullptr},
        {"alice's copy, 0775 in a group bob is in", kMine, kStaff, 0775, 0755, false,
         "the group staff may write the folder %p, and that group has other members: bob", "chmod g-w '%p'",
         "made-up group lists take root to mount"},
        {"alice's copy, 1777", kMine, kMine, 01777, 0755, false,
         "other users may write the folder %p (its sticky bit only keeps them from removing yours)",
         "chmod o-w '%p'", nullptr},
        {"alice's copy in a folder others may write", kMine, kMine, 0755, 0777, false,
         "other users may write the folder %a", "", nullptr},
        {"bob's copy, 0777", kBob, kBob, 0777, 0755, false, "the folder %p belongs to another user", "",
         "only root can give a folder to another user"},
        {"root's installed copy, 0755", 0, 0, 0755, 0755, false, "", "", "only root can make a folder of root's"},
    };
    const std::string home = system.dir.File("alice");
    MakeFolderOf(home, judge.user, judge.group, 0700);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        if (!judge.root && c.rootOnly) {
            std::printf("[program folders] %-45s not run: %s\n", c.what, c.rootOnly);
            continue;
        }
        const std::string above = system.dir.File("case" + std::to_string(n));
        const std::string program = above + "/program";
        // The folder above is root's, or as anyone else the user's own.
        MakeFolderOf(above, judge.root ? 0 : judge.user, judge.root ? 0 : judge.group, 0755);
        MakeFolderOf(program, c.owner == kMine ? judge.user : c.owner, c.group == kMine ? judge.group : c.group,
                     c.mode);
        ::chmod(above.c_str(), c.aboveMode);
        const std::string data = home + "/data" + std::to_string(n);
        const auto fill = [&](std::string text) {
            for (const auto& [mark, folder] : {std::pair {"%p", program}, std::pair {"%a", above}})
                for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 2, folder);
            return text;
        };
        const std::string said = judge.Run({kStaff}, [&] {
            const CProgramFolders f = CProgramFolders::Resolve(program, data);
            const NvFolderVerdict& refusal = f.ProgramFolderRefusal();
            return f.DataFolder() + "\n" + refusal.why + "\n" + refusal.fix;
        });
        // Where the folder above is the user's own, its fix is offered too.
        const std::string fix = !judge.root && c.aboveMode == 0777 ? "chmod o-w '%a'" : c.fix;
        EXPECT_EQ(said, (c.beside ? program : data) + "/\n" + fill(c.why) + "\n" + fill(fix));
        ::chmod(above.c_str(), 0755);
    }
}

// The repro: alice's copy of the program folder at 0777, where bob put
// his link NORVALTH.INI -> alice's thesis. Her start reads nothing through
// it, her exit writes nothing through it, and her state is kept in her own
// data folder, as a file of hers alone.
TEST(V2ProgramFolders, AnotherUsersLinkInAProgramFolderOthersMayWriteIsNeitherReadNorWrittenThrough)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "made-up users take root to mount";
    const nvtest::MadeUpSystem system = Users();
    const std::string home = system.dir.File("alice-repro");
    const std::string program = home + "/norvalith2";
    const std::string data = home + "/.local/share/Corvanta, LLC/Norvalith2";
    MakeFolderOf(home, kAlice, kAlice, 0755);
    MakeFolderOf(program + "/MATERIAL", kAlice, kAlice, 0755);
    MakeFolderOf(program, kAlice, kAlice, 0777);
    const std::string cherry = program + "/MATERIAL/CHERRY.DAT";
    std::filesystem::copy_file(std::string(NV2_PROGRAM_DIR) + "/MATERIAL/CHERRY.DAT", cherry);
    ASSERT_EQ(::chown(cherry.c_str(), kAlice, kAlice), 0);
    const std::string thesis = home + "/thesis.txt";
    WriteText(thesis, "Chapter 1. What the engraver saw.\n");
    ASSERT_EQ(::chown(thesis.c_str(), kAlice, kAlice), 0);
    ::chmod(thesis.c_str(), 0600);
    const std::string link = program + "/NORVALTH.INI";
    std::filesystem::create_symlink(thesis, link);
    ASSERT_EQ(::lchown(link.c_str(), kBob, kBob), 0);

    const std::string said = system.RunAs(kAlice, kAlice, {}, [&] {
        const nvtest::CScopedVariable dataHome("XDG_DATA_HOME", (home + "/.local/share").c_str());
        const CProgramFolders f = CProgramFolders::Resolve(program);
        std::string text = f.DataFolder() + "\n";
        if (!f.MakeDataFolders()) return text + "no data folder";
        CSessionState s;
        for (const CFileReport& r : s.LoadSession(f, false)) text += r.title + ": " + r.text + "\n";
        return text + s.SaveSession(f).text;
    });
    EXPECT_EQ(said, data + "/\n");
    EXPECT_EQ(ReadText(thesis), "Chapter 1. What the engraver saw.\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    struct stat st {};
    ASSERT_EQ(::lstat((data + "/NORVALTH.INI").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, kAlice);
    EXPECT_EQ(st.st_mode & 07777, nvtest::NewFileMode());
}

// The user's data folder is judged by the walk before the state is kept
// there, and made only where the walk allows: a ~/.local/share that others
// may write holds nothing (and the verdict says why and what shuts it);
// one that is the user's link into a folder of dotfiles holds it there.
// As anyone but root, the user's own folders are judged by that user, and
// the installed folder the user cannot write is one of theirs, 0555.
TEST(V2ProgramFolders, TheUsersDataFolderIsMadeOnlyWhereTheWalkAllows)
{
    const nvtest::MadeUpSystem system = Users();
    const CJudge judge {system};
    const uid_t alice = judge.user;
    const gid_t alicesGroup = judge.group;
    const std::string installed = system.dir.File("usr-lib-norvalith2");
    if (judge.root) MakeFolderOf(installed, 0, 0, 0755);
    else MakeFolderOf(installed, alice, alicesGroup, 0555);
    const std::string home = system.dir.File("alice-data");
    MakeFolderOf(home, alice, alicesGroup, 0755);
    MakeFolderOf(home + "/.local", alice, alicesGroup, 0755);
    const std::string share = home + "/.local/share";
    MakeFolderOf(share, alice, alicesGroup, 0777);
    const auto prepare = [&] {
        return judge.Run({}, [&] {
            const nvtest::CScopedVariable dataHome("XDG_DATA_HOME", nullptr);
            const nvtest::CScopedVariable homeVariable("HOME", home.c_str());
            const CProgramFolders f = CProgramFolders::Resolve(installed);
            const NvFolderVerdict verdict = f.PrepareDataFolders();
            return f.DataFolder() + "\n" + verdict.why + "\n" + verdict.fix;
        });
    };
    const std::string data = share + "/Corvanta, LLC/Norvalith2/";
    EXPECT_EQ(prepare(), data + "\nother users may write the folder " + share + "\nchmod o-w '" + share + "'");
    EXPECT_FALSE(std::filesystem::exists(share + "/Corvanta, LLC"));

    // ~/.local/share linked into alice's dotfiles.
    std::filesystem::remove(share);
    const std::string dotfiles = home + "/dotfiles";
    MakeFolderOf(dotfiles + "/share", alice, alicesGroup, 0700);
    ASSERT_EQ(::chown(dotfiles.c_str(), alice, alicesGroup), 0);
    std::filesystem::create_directory_symlink(dotfiles + "/share", share);
    ASSERT_EQ(::lchown(share.c_str(), alice, alicesGroup), 0);
    EXPECT_EQ(prepare(), data + "\n\n");
    EXPECT_TRUE(std::filesystem::is_directory(dotfiles + "/share/Corvanta, LLC/Norvalith2/PARAMS"));
}

// A user whose group holds other users too (as Debian's nogroup holds
// nobody, sync and _apt), with umask 002: her ~/.local/share is that
// group's to write, and the installed program folder is root's, so no
// place holds the state. It is kept in this run's own folder, private to her: read and
// saved there within the run, and gone with the folder as the run ends.
// The parameter sets' dialogs open in her home folder, whose files are not
// swept as a save's leftovers; nothing is made in the share. A user whose
// own group the lists show to hold her alone keeps the state in the data
// folder, from run to run.
TEST(V2ProgramFolders, WhereNoPlaceHoldsTheStateItIsKeptForTheRunAlone)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "made-up users take root to mount";
    const nvtest::MadeUpSystem system("root:x:0:0:root:/root:/bin/sh\n"
                                      "sync:x:4:65534:sync:/bin:/bin/sync\n"
                                      "carol:x:4002:65534::/home/carol:/bin/sh\n"
                                      "alice:x:4000:4000::/home/alice:/bin/sh\n",
                                      "root:x:0:\n"
                                      "nogroup:x:65534:\n"
                                      "alice:x:4000:\n");
    struct Case {
        const char* what;
        uid_t uid;
        gid_t gid;
        bool runAlone;
        std::string said;      // %h: the home folder, %s: the share, %d: the data folder
    };
    const std::string keptForRun = "the state in this run's folder\n"
                                   "the group nogroup may write the folder %s, and that group has other members: sync\n"
                                   "chmod g-w '%s'\n"
                                   "the parameter sets in %h/\n"
                                   "the run's folder holds NORVALTH.INI owner.lock\n"
                                   "read back within the run: Made-Up Laser\n"
                                   "after the run: no state\n"
                                   "%h/set.prm.~Ab12Cd stays\n";
    const Case cases[] = {
        {"carol, whose group nogroup holds sync too", 4002, 65534, true, keptForRun},
        {"alice, whose own group holds her alone", 4000, 4000, false,
         "the state in %d/\n\n\nthe parameter sets in %d/PARAMS/\nread back within the run: Made-Up Laser\n"
         "after the run: the state kept\n%h/set.prm.~Ab12Cd stays\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string home = system.dir.File(std::string(c.what).substr(0, 5));
        const std::string share = home + "/.local/share";
        const std::string program = system.dir.File("usr-lib-norvalith2-" + std::to_string(c.uid));
        const std::string run = home + "/run";
        MakeFolderOf(home, c.uid, c.gid, 0755);
        MakeFolderOf(home + "/.local", c.uid, c.gid, 0755);
        MakeFolderOf(share, c.uid, c.gid, 0775);
        MakeFolderOf(program + "/MATERIAL", 0, 0, 0755);
        MakeFolderOf(program, 0, 0, 0755);
        std::filesystem::copy_file(std::string(NV2_PROGRAM_DIR) + "/MATERIAL/CHERRY.DAT", program + "/MATERIAL/CHERRY.DAT");
        MakeFolderOf(run, c.uid, c.gid, 0700);
        const std::string stale = home + "/set.prm.~Ab12Cd";
        WriteText(stale, "a parameter set of hers");
        ASSERT_EQ(::chown(stale.c_str(), c.uid, c.gid), 0);
        const std::string said = system.RunAs(c.uid, c.gid, {}, [&] {
            ::umask(002);
            const nvtest::CScopedVariable homeVariable("HOME", home.c_str());
            const nvtest::CScopedVariable dataHome("XDG_DATA_HOME", nullptr);
            const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", run.c_str());
            CProgramFolders f = CProgramFolders::Resolve(program);
            NvFolderVerdict verdict = f.PrepareDataFolders();
            if (!f.ClaimTempFolder()) return std::string("no working folder");
            const std::string why = verdict.why + "\n" + verdict.fix + "\n";
            if (!verdict.faults.empty() && !f.KeepStateForRunAlone(std::move(verdict))) return std::string("not kept");
            std::string text = f.DataFolder() == f.TempFolder() && f.DataFolder().rfind(run + "/", 0) == 0
                                   ? "the state in this run's folder\n"
                                   : "the state in " + f.DataFolder() + "\n";
            text += why + "the parameter sets in " + f.DefaultParamFolder() + "\n";
            CSessionState s;
            s.LoadSession(f, false);
            s.CurrentMachine.MachineName = "Made-Up Laser";
            if (!s.SaveSession(f).Ok()) return text + "not saved";
            // The save made no folder again in the run's folder.
            if (f.KeepsStateForRunAlone()) {
                std::vector<std::string> names;
                for (const auto& e : std::filesystem::directory_iterator(f.DataFolder()))
                    names.push_back(e.path().filename().string());
                std::sort(names.begin(), names.end());
                text += "the run's folder holds";
                for (const std::string& name : names) text += " " + name;
                text += "\n";
            }
            CSessionState again;
            for (const CFileReport& r : again.LoadSession(f, false)) text += r.text + "\n";
            text += "read back within the run: " + again.CurrentMachine.MachineName.Trimmed() + "\n";
            const std::string state = f.StateFile();
            f.ReleaseTempFolder();
            text += std::string("after the run: ") + (::access(state.c_str(), F_OK) == 0 ? "the state kept" : "no state") +
                    "\n";
            return text + stale + (::access(stale.c_str(), F_OK) == 0 ? " stays\n" : " was removed\n");
        });
        std::string expected = c.said;
        for (const auto& [mark, folder] : {std::pair {"%h", home}, std::pair {"%s", share}, std::pair {"%d", share + "/Corvanta, LLC/Norvalith2"}})
            for (std::size_t at; (at = expected.find(mark)) != std::string::npos;) expected.replace(at, 2, folder);
        EXPECT_EQ(said, expected);
        if (c.runAlone) {
            EXPECT_TRUE(std::filesystem::is_empty(share));
            // The run's folder is gone, and the lock its claim took with it
            // (in the programs' own folder in the runtime folder).
            EXPECT_TRUE(std::filesystem::is_empty(run + "/" + kNvRuntimeFolderName + "/norvalith2-temp"));
        }
    }
}
