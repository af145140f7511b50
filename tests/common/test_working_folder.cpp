// Where a running copy keeps its working folder: in the folder the copies
// share only when no other user can rename, replace or reach into what it
// makes there; else in a private folder of the user's, else in one of the
// user's private folder for the run. A folder its group may write is
// private only when that group is the user's own (the group rule itself:
// test_places.cpp).
#include "CCopyFolder.h"
#include "NvPlaces.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"
#include "NvWorkingFolder.h"
#include "SaveFaults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

mode_t WorkingModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// A program's area (its shared folder "area/Temp"), the user's data
// folder ("user", its private folder "user/Temp"), and the user's private
// folder for the run ("runtime/norvalith", in "runtime" as
// $XDG_RUNTIME_DIR) with a temporary folder ("tmp", 1777, as $TMPDIR): the
// third place is "runtime/norvalith/work".
struct WorkingFolders {
    CTempDir dir;
    std::string area = dir.File("area");
    std::string shared = area + "/Temp";
    std::string user = dir.File("user");
    std::string own = user + "/Temp";
    std::string runtime = dir.File("runtime");
    std::string run = runtime + "/" + kNvRuntimeFolderName;
    std::string tmp = dir.File("tmp");
    nvtest::CScopedVariable runtimeVariable {"XDG_RUNTIME_DIR", runtime.c_str()};
    nvtest::CScopedVariable temp {"TMPDIR", tmp.c_str()};

    WorkingFolders()
    {
        ::chmod(dir.Path().c_str(), 0755);      // whatever the umask
        Make(area, 0755);
        Make(runtime, 0700);
        Make(tmp, 01777);
    }
    void Make(const std::string& folder, mode_t mode)
    {
        fs::create_directories(folder);
        ::chmod(folder.c_str(), mode);
    }
    // Another user's folder (only root can make one).
    void GiveAway(const std::string& folder) { ASSERT_EQ(::chown(folder.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0); }
    // A folder whose group is 65534, which other users have (only root,
    // who is not in that group, can give it).
    void GiveToNoGroup(const std::string& folder) { ASSERT_EQ(::chown(folder.c_str(), -1, nvtest::kNoGroup), 0); }
};

const char kRunName[] = "work";

bool HasCopyFolder(const std::string& folder)
{
    if (!fs::is_directory(folder)) return false;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(CCopyFolder::kPrefix, 0) == 0) return true;
    return false;
}

}  // namespace

TEST(WorkingFolder, TheSharedFolderHoldsCopiesOnlyWhereNoOtherUserReachesThem)
{
    enum Where { Shared, Private, Run, None };
    struct Case {
        const char* what;
        bool needsRoot;                   // makes another user's folder
        std::function<void(WorkingFolders&)> set;
        Where where;
    };
    const Case cases[] = {
        {"missing: made", false, [](WorkingFolders&) {}, Shared},
        {"missing, in a folder others may write: not made there", false,
         [](WorkingFolders& f) { ::chmod(f.area.c_str(), 0777); }, Private},
        {"the user's, 0755", false, [](WorkingFolders& f) { f.Make(f.shared, 0755); }, Shared},
        {"the user's, 1777 (sticky)", false, [](WorkingFolders& f) { f.Make(f.shared, 01777); }, Shared},
        {"the user's, 0777", false, [](WorkingFolders& f) { f.Make(f.shared, 0777); }, Private},
        {"0770, a group other users have", true,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0770);
             f.GiveToNoGroup(f.shared);
         },
         Private},
        {"in a folder a group other users have may write, 0775", true,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0755);
             ::chmod(f.area.c_str(), 0775);
             f.GiveToNoGroup(f.area);
         },
         Private},
        {"another user's, 0755", true,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0755);
             f.GiveAway(f.shared);
         },
         Private},
        {"another user's, 1777", true,
         [](WorkingFolders& f) {
             f.Make(f.shared, 01777);
             f.GiveAway(f.shared);
         },
         Private},
        // A link of the user's is followed, and where it leads is judged.
        {"a link of the user's to a folder of the user's", false,
         [](WorkingFolders& f) {
             f.Make(f.dir.File("elsewhere"), 0755);
             fs::create_directory_symlink(f.dir.File("elsewhere"), f.shared);
         },
         Shared},
        {"a link of the user's to a folder in a folder others may write", false,
         [](WorkingFolders& f) {
             f.Make(f.dir.File("open/elsewhere"), 0755);
             ::chmod(f.dir.File("open").c_str(), 0777);
             fs::create_directory_symlink(f.dir.File("open/elsewhere"), f.shared);
         },
         Private},
        {"a link of another user's to a folder of the user's", true,
         [](WorkingFolders& f) {
             f.Make(f.dir.File("elsewhere"), 0755);
             fs::create_directory_symlink(f.dir.File("elsewhere"), f.shared);
             ASSERT_EQ(::lchown(f.shared.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
         },
         Private},
        {"in a folder others may write, 0777", false,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0755);
             ::chmod(f.area.c_str(), 0777);
         },
         Private},
        {"in a folder of another user's", true,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0755);
             f.GiveAway(f.area);
         },
         Private},
        {"in a sticky folder, 1777", false,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0755);
             ::chmod(f.area.c_str(), 01777);
         },
         Shared},
        {"named through a link of the user's", false,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0755);
             fs::create_directory_symlink(f.area, f.dir.File("via"));
             f.shared = f.dir.File("via/Temp");
         },
         Shared},
        {"named through a link of another user's", true,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0755);
             fs::create_directory_symlink(f.area, f.dir.File("via"));
             ASSERT_EQ(::lchown(f.dir.File("via").c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
             f.shared = f.dir.File("via/Temp");
         },
         Private},
        {"0777, the private folder already there at 0755", false,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0777);
             f.Make(f.own, 0755);
         },
         Private},
        {"0777, the private folder a link of the user's to a folder of theirs", false,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0777);
             f.Make(f.dir.File("elsewhere"), 0700);
             fs::create_directories(f.user);
             fs::create_directory_symlink(f.dir.File("elsewhere"), f.own);
         },
         Private},
        {"0777, the private folder a link of the user's into a folder others may write", false,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0777);
             f.Make(f.dir.File("open/elsewhere"), 0700);
             ::chmod(f.dir.File("open").c_str(), 0777);
             fs::create_directories(f.user);
             fs::create_directory_symlink(f.dir.File("open/elsewhere"), f.own);
         },
         Run},
        {"0777, the private folder another user's", true,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0777);
             f.Make(f.own, 0700);
             f.GiveAway(f.own);
         },
         Run},
        {"0777, the user's data folder open to others", false,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0777);
             f.Make(f.user, 0777);
         },
         Run},
        {"0777, the data folder open to others, no runtime folder", false,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0777);
             f.Make(f.user, 0777);
             ::unsetenv("XDG_RUNTIME_DIR");
             f.run = f.tmp + "/norvalith-" + std::to_string(::geteuid());
         },
         Run},
        {"nothing will do: the runtime and temporary folders open to others too", false,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0777);
             f.Make(f.user, 0777);
             f.Make(f.runtime, 0777);
             f.Make(f.tmp, 0777);
         },
         None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !nvtest::CanRunAsAnotherUser()) continue;   // no other user's folder can be made
        WorkingFolders f;
        c.set(f);
        CCopyFolder copy;
        std::error_code ec;
        const bool sharedThere = fs::exists(fs::symlink_status(f.shared, ec));
        const NvWorkingFolderClaim claim = NvClaimWorkingFolder(copy, f.shared, f.own, kRunName);
        const std::string third = f.run + "/" + kRunName;
        // A shared folder refused was not made, even for a moment.
        if (c.where != Shared) {
            EXPECT_EQ(fs::exists(fs::symlink_status(f.shared, ec)), sharedThere);
        }
        const std::string expected = c.where == Shared    ? f.shared
                                     : c.where == Private ? f.own
                                     : c.where == Run     ? third
                                                          : std::string();
        EXPECT_EQ(claim.folder, expected);
        EXPECT_EQ(copy.IsClaimed(), c.where != None);
        if (copy.IsClaimed()) {
            EXPECT_EQ(fs::path(copy.Path()).parent_path(), fs::path(expected));
            EXPECT_EQ(WorkingModeOf(copy.Path()) & 07777, 0700u);
        }
        if (c.where == Private || c.where == Run) {
            struct stat st {};
            ASSERT_EQ(::stat(expected.c_str(), &st), 0);     // where a link of the user's leads
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
        // Each folder tried in vain is named, in order, with why.
        const std::vector<std::string> tried = {f.shared, f.own, f.runtime,
                                                f.tmp + "/norvalith-" + std::to_string(::geteuid())};
        const std::size_t refusedCount = c.where == Shared ? 0 : c.where == Private ? 1 : c.where == Run ? 2 : 4;
        ASSERT_EQ(claim.refused.size(), refusedCount) << ::testing::PrintToString(claim.refused);
        for (std::size_t i = 0; i < refusedCount; ++i)
            EXPECT_EQ(claim.refused[i].rfind(tried[i] + ": ", 0), 0u) << claim.refused[i];
        // Nothing was made in a folder that was refused, nor where a
        // refused link pointed.
        EXPECT_EQ(HasCopyFolder(f.shared), c.where == Shared);
        EXPECT_EQ(HasCopyFolder(f.own), c.where == Private);
        EXPECT_EQ(HasCopyFolder(third), c.where == Run);
        for (const std::string& elsewhere : {f.dir.File("elsewhere"), f.dir.File("open/elsewhere")}) {
            const bool taken = copy.IsClaimed() && fs::exists(elsewhere) && fs::equivalent(expected, elsewhere);
            EXPECT_EQ(HasCopyFolder(elsewhere), taken) << elsewhere;
        }
    }
}

TEST(WorkingFolder, TrailingSlashesAndTheSameFolderTwice)
{
    // A private folder of the user's that is also the shared one (an
    // installed program keeps its data in the user's folder): one folder,
    // put back to 0700 when it was open to others.
    WorkingFolders f;
    f.Make(f.own, 0777);
    CCopyFolder copy;
    const NvWorkingFolderClaim claim = NvClaimWorkingFolder(copy, f.own + "/", f.own + "//", kRunName);
    EXPECT_EQ(claim.folder, f.own);
    EXPECT_TRUE(claim.refused.empty());
    EXPECT_EQ(WorkingModeOf(f.own) & 07777, 0700u);
    EXPECT_EQ(NvWorkingParentRefusal(f.own + "/"), "");
    EXPECT_EQ(NvWorkingParentRefusal(""), "no folder is named");
    EXPECT_EQ(NvWorkingParentRefusal(f.dir.File("missing")), "the folder " + f.dir.File("missing") + " does not exist");
}

// A desktop's user: umask 002, a group of their own, and a
// ~/.local/share that another tool made 0775. Their folders hold the copy,
// and the folders made here come out with the program's own modes.
TEST(WorkingFolder, AFolderOfTheUsersOwnGroupIsTheirsUnderUmask002)
{
    NV_RUN_UNPRIVILEGED_AS((nvtest::CUnprivilegedSetup {true, 002}));
    if (!NvGroupNotOwnReason(NvReadGroupFacts(::getegid(), ::geteuid()), ::geteuid()).empty()) {
        // The child of a run as root has a group of its own, with an entry
        // that lists it alone; anyone else's group may have other members.
        ASSERT_NE(::geteuid(), nvtest::kNobody) << NvGroupNotOwnReason(NvReadGroupFacts(::getegid(), ::geteuid()), ::geteuid());
        GTEST_SKIP() << "this user's group has other members";
    }
    const nvtest::CScopedUmask mask(002);
    WorkingFolders f;
    const std::string share = f.dir.File("home/.local/share");
    fs::create_directories(share);            // as another tool does: 0775
    ASSERT_EQ(WorkingModeOf(share) & 07777, 0775u);
    f.user = share + "/Corvanta, LLC/Norvalith";
    f.own = f.user + "/Temp";
    EXPECT_EQ(NvWorkingParentRefusal(share), "");

    // The area is not the user's to write: the data folder takes the copy.
    ::chmod(f.area.c_str(), 0555);
    CCopyFolder copy;
    const NvWorkingFolderClaim claim = NvClaimWorkingFolder(copy, f.shared, f.own, kRunName);
    ::chmod(f.area.c_str(), 0755);
    EXPECT_EQ(claim.folder, f.own);
    EXPECT_EQ(fs::path(copy.Path()).parent_path(), fs::path(f.own));
    EXPECT_EQ(WorkingModeOf(f.own) & 07777, 0700u);
    EXPECT_EQ(WorkingModeOf(f.user) & 07777, 0755u);           // made here: never 0775
    EXPECT_EQ(WorkingModeOf(share + "/Corvanta, LLC") & 07777, 0755u);
    copy.Release();

    // A shared folder made here, under the same umask, takes it at once.
    const NvWorkingFolderClaim again = NvClaimWorkingFolder(copy, f.shared, f.own, kRunName);
    EXPECT_EQ(again.folder, f.shared);
    EXPECT_EQ(WorkingModeOf(f.shared) & 07777, 0755u);
    EXPECT_TRUE(NvMakeFolders(f.dir.File("made/here"), 0700));
    EXPECT_EQ(WorkingModeOf(f.dir.File("made")) & 07777, 0700u);
    EXPECT_EQ(WorkingModeOf(f.dir.File("made/here")) & 07777, 0700u);
}

// The same umask for user 65534, whose group 65534 other users have as
// theirs: a folder that group may write is open to them, and the copy goes
// to the user's private folder for the run, never into the refused ones.
TEST(WorkingFolder, AFolderOfAGroupOthersHaveIsOpenToThem)
{
    NV_RUN_UNPRIVILEGED_AS((nvtest::CUnprivilegedSetup {false, 002}));
    if (NvGroupNotOwnReason(NvReadGroupFacts(::getegid(), ::geteuid()), ::geteuid()).empty())
        GTEST_SKIP() << "this user's group is their own";
    const nvtest::CScopedUmask mask(002);
    WorkingFolders f;
    const std::string share = f.dir.File("home/.local/share");
    fs::create_directories(share);
    ASSERT_EQ(WorkingModeOf(share) & 07777, 0775u);
    f.user = share + "/Corvanta, LLC/Norvalith";
    f.own = f.user + "/Temp";
    const std::string why = NvWorkingParentRefusal(share);
    struct stat st {};
    ASSERT_EQ(::stat(share.c_str(), &st), 0);
    const group* g = ::getgrgid(st.st_gid);
    const std::string groupName = g ? g->gr_name : std::to_string(st.st_gid);
    // Group 65534 is the group of other users too (Debian's _apt and sync).
    const std::string start = "the group " + groupName + " may write the folder " + share + ", and that group has other members: ";
    EXPECT_EQ(why.rfind(start, 0), 0u) << why;

    ::chmod(f.area.c_str(), 0555);
    CCopyFolder copy;
    const NvWorkingFolderClaim claim = NvClaimWorkingFolder(copy, f.shared, f.own, kRunName);
    ::chmod(f.area.c_str(), 0755);
    EXPECT_EQ(claim.folder, f.run + "/" + kRunName);
    ASSERT_EQ(claim.refused.size(), 2u);
    EXPECT_EQ(claim.refused[0], f.shared + ": the folder " + f.shared + " cannot be made: " + std::strerror(EACCES));
    EXPECT_EQ(claim.refused[1], f.own + ": " + why);
    EXPECT_FALSE(HasCopyFolder(f.own));
}

// The private folder for the run is judged with every folder above it, on
// the path as named and on its real path: a runtime folder at 0700, or a
// sticky temporary folder, that lies in a folder others may write, or in
// another user's, is refused with why, and nothing is made in such a
// temporary folder.
TEST(WorkingFolder, ThePrivateFolderForTheRunIsJudgedWithTheFoldersAboveIt)
{
    struct Places {
        CTempDir dir;
        std::string open = dir.File("open");       // 0777
        std::string shut = dir.File("shut");       // 0755
        std::string other = dir.File("other");     // another user's, 0755 (made by root only)
        std::string run;                           // "" for no runtime folder
        std::string tmp;                           // as named
        std::string made;                          // where the temporary folder really is
        bool madeByAnother = false;                // the temporary folder is another user's
        // What lies at the programs' name in the runtime folder before:
        // nothing, another program's file, a folder of the user's at 0755,
        // another user's folder at 0700.
        enum { Nothing, File, OpenFolder, ForeignFolder } held = Nothing;
        std::string Own() const { return run + "/" + kNvRuntimeFolderName; }
    };
    struct Case {
        const char* what;
        bool needsRoot;
        std::function<void(Places&)> set;
        bool takesRuntime;                         // else the temporary folder's, or none
        std::function<std::vector<std::string>(const Places&)> refused;
    };
    const std::string mine = "/norvalith-" + std::to_string(::geteuid());
    const Case cases[] = {
        {"a runtime folder at 0700 in a folder others may write", false,
         [](Places& p) {
             p.run = p.open + "/run";
             p.tmp = p.made = p.shut + "/tmp";
         },
         false,
         [](const Places& p) { return std::vector<std::string> {p.run + ": other users may write the folder " + p.open}; }},
        {"a runtime folder at 0700 in another user's folder", true,
         [](Places& p) {
             p.run = p.other + "/run";
             p.tmp = p.made = p.shut + "/tmp";
         },
         false,
         [](const Places& p) {
             return std::vector<std::string> {p.run + ": the folder " + p.other + " belongs to another user"};
         }},
        {"a temporary folder, 1777, in a folder others may write", false,
         [](Places& p) { p.tmp = p.made = p.open + "/tmp"; }, false,
         [&mine](const Places& p) {
             return std::vector<std::string> {p.tmp + mine + ": other users may write the folder " + p.open};
         }},
        {"a temporary folder named through a link into a folder others may write", false,
         [](Places& p) {
             p.made = p.open + "/tmp";
             p.tmp = p.shut + "/tmp-link";
         },
         false,
         [&mine](const Places& p) {
             return std::vector<std::string> {p.tmp + mine + ": other users may write the folder " + p.open};
         }},
        {"a temporary folder, 1777, of another user's", true,
         [](Places& p) {
             p.tmp = p.made = p.shut + "/tmp";
             p.madeByAnother = true;
             p.run = p.open + "/run";
         },
         false,
         [&mine](const Places& p) {
             return std::vector<std::string> {p.run + ": other users may write the folder " + p.open,
                                              p.tmp + mine + ": the folder " + p.tmp + " belongs to another user"};
         }},
        {"a runtime folder at 0700 in a folder of the user's", false,
         [](Places& p) {
             p.run = p.shut + "/run";
             p.tmp = p.made = p.open + "/tmp";
         },
         true, [](const Places&) { return std::vector<std::string> {}; }},
        {"a temporary folder, 1777, in a folder of the user's", false,
         [](Places& p) { p.tmp = p.made = p.shut + "/tmp"; }, false,
         [](const Places&) { return std::vector<std::string> {}; }},
        // Something else holds the programs' name in a runtime folder that
        // will do: it is left as it is, and the temporary folder is used.
        {"another program's file at the programs' name in the runtime folder", false,
         [](Places& p) {
             p.run = p.shut + "/run";
             p.tmp = p.made = p.shut + "/tmp";
             p.held = Places::File;
         },
         false, [](const Places& p) { return std::vector<std::string> {p.Own() + ": " + p.Own() + " is not a folder"}; }},
        {"a folder at the programs' name in the runtime folder that others may enter", false,
         [](Places& p) {
             p.run = p.shut + "/run";
             p.tmp = p.made = p.shut + "/tmp";
             p.held = Places::OpenFolder;
         },
         false,
         [](const Places& p) {
             return std::vector<std::string> {p.Own() + ": the folder " + p.Own() + " has mode 0755, not 0700"};
         }},
        {"another user's folder at the programs' name in the runtime folder", true,
         [](Places& p) {
             p.run = p.shut + "/run";
             p.tmp = p.made = p.shut + "/tmp";
             p.held = Places::ForeignFolder;
         },
         false,
         [](const Places& p) {
             return std::vector<std::string> {p.Own() + ": the folder " + p.Own() + " belongs to another user"};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !nvtest::CanRunAsAnotherUser()) continue;   // no other user's folder can be made
        Places p;
        ::chmod(p.dir.Path().c_str(), 0755);
        for (const auto& [folder, mode] : {std::pair {p.open, 0777u}, std::pair {p.shut, 0755u}, std::pair {p.other, 0755u}}) {
            fs::create_directories(folder);
            ::chmod(folder.c_str(), mode);
        }
        if (nvtest::CanRunAsAnotherUser()) {
            ASSERT_EQ(::chown(p.other.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
        }
        c.set(p);
        if (!p.run.empty()) {
            fs::create_directories(p.run);
            ::chmod(p.run.c_str(), 0700);
            WriteText(p.run + "/settings-y", "beside");
        }
        if (p.held == Places::File) WriteText(p.Own(), "another program's");
        if (p.held == Places::OpenFolder || p.held == Places::ForeignFolder) {
            fs::create_directory(p.Own());
            WriteText(p.Own() + "/data.txt", "another program's");
            ::chmod(p.Own().c_str(), p.held == Places::OpenFolder ? 0755 : 0700);
        }
        if (p.held == Places::ForeignFolder) {
            ASSERT_EQ(::chown(p.Own().c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
        }
        fs::create_directories(p.made);
        ::chmod(p.made.c_str(), 01777);
        if (p.tmp != p.made) fs::create_directory_symlink(p.made, p.tmp);
        if (p.madeByAnother) {
            ASSERT_EQ(::chown(p.made.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
        }
        const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", p.run.empty() ? nullptr : p.run.c_str());
        const nvtest::CScopedVariable temp("TMPDIR", p.tmp.c_str());
        std::vector<std::string> refused;
        const std::string folder = NvPrivateRunFolder(&refused);
        const std::vector<std::string> expected = c.refused(p);
        const bool tempTaken = !c.takesRuntime && expected.size() == (p.run.empty() ? 0u : 1u);
        EXPECT_EQ(folder, c.takesRuntime ? p.Own() : tempTaken ? p.tmp + mine : std::string());
        EXPECT_EQ(refused, expected);
        // Nothing was made in a temporary folder that was refused.
        EXPECT_EQ(fs::exists(p.made + mine), tempTaken);
        // The runtime folder holds the programs' own folder, mode 0700,
        // where it was taken, and what else lies there stays as it was.
        if (c.takesRuntime) {
            EXPECT_EQ(WorkingModeOf(p.Own()) & 07777, 0700u);
        }
        if (!p.run.empty()) {
            EXPECT_EQ(ReadText(p.run + "/settings-y"), "beside");
        }
        if (p.held == Places::File) {
            EXPECT_EQ(ReadText(p.Own()), "another program's");
        }
        if (p.held == Places::OpenFolder || p.held == Places::ForeignFolder) {
            EXPECT_EQ(WorkingModeOf(p.Own()) & 07777, p.held == Places::OpenFolder ? 0755u : 0700u);
            EXPECT_EQ(ReadText(p.Own() + "/data.txt"), "another program's");
        }
    }
}

// A runtime folder of the user's at 0700 on a disk that takes no new
// folder (mounted read-only): it is passed over as one that cannot be
// written, with nothing tried in it, and the temporary folder's is used.
TEST(WorkingFolder, ARuntimeFolderThatTakesNoNewFolderPassesToTheTemporaryFolder)
{
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string run = dir.File("run");
    nvtest::CFaultFolder disk(run, true);
    if (!disk.Mounted()) GTEST_SKIP() << "only root can mount a read-only disk";
    ASSERT_EQ(::chmod(run.c_str(), 0700), 0);
    ASSERT_TRUE(disk.MakeReadOnly());
    const std::string tmp = dir.File("tmp");
    ASSERT_TRUE(fs::create_directory(tmp));
    ASSERT_EQ(::chmod(tmp.c_str(), 01777), 0);
    const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", run.c_str());
    const nvtest::CScopedVariable temp("TMPDIR", tmp.c_str());
    std::vector<std::string> refused;
    EXPECT_EQ(NvPrivateRunFolder(&refused), tmp + "/norvalith-" + std::to_string(::geteuid()));
    EXPECT_EQ(refused, (std::vector<std::string> {run + ": the folder " + run + " cannot be written"}));
    const NvRunFolderChoice choice = NvChooseRunFolder();
    EXPECT_EQ(choice.folder, tmp + "/norvalith-" + std::to_string(::geteuid()));
    EXPECT_TRUE(fs::is_empty(run));
}
