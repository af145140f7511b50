// Where a running copy keeps its working folder: in the folder the copies
// share only when no other user can rename, replace or reach into what it
// makes there; else in a private folder of the user's, else in one of the
// user's private folder for the run. A folder its group may write is
// private only when that group is the user's own.
#include "CCopyFolder.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"
#include "NvWorkingFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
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
// folder for the run ("run", as $XDG_RUNTIME_DIR) with a temporary folder
// ("tmp", 1777, as $TMPDIR): the third place is "run/work".
struct WorkingFolders {
    CTempDir dir;
    std::string area = dir.File("area");
    std::string shared = area + "/Temp";
    std::string user = dir.File("user");
    std::string own = user + "/Temp";
    std::string run = dir.File("run");
    std::string tmp = dir.File("tmp");
    nvtest::CScopedVariable runtime {"XDG_RUNTIME_DIR", run.c_str()};
    nvtest::CScopedVariable temp {"TMPDIR", tmp.c_str()};

    WorkingFolders()
    {
        ::chmod(dir.Path().c_str(), 0755);      // whatever the umask
        Make(area, 0755);
        Make(run, 0700);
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
        {"a link to a folder of the user's", false,
         [](WorkingFolders& f) {
             f.Make(f.dir.File("elsewhere"), 0755);
             fs::create_directory_symlink(f.dir.File("elsewhere"), f.shared);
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
        {"0777, the private folder a link", false,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0777);
             f.Make(f.dir.File("elsewhere"), 0700);
             fs::create_directories(f.user);
             fs::create_directory_symlink(f.dir.File("elsewhere"), f.own);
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
             f.Make(f.run, 0777);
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
        const NvWorkingFolderClaim claim = NvClaimWorkingFolder(copy, f.shared, f.own, kRunName);
        const std::string third = f.run + "/" + kRunName;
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
            EXPECT_EQ(WorkingModeOf(expected) & 07777, 0700u);
        }
        // Each folder tried in vain is named, in order, with why.
        const std::vector<std::string> tried = {f.shared, f.own, f.run, f.tmp + "/norvalith-" + std::to_string(::geteuid())};
        const std::size_t refusedCount = c.where == Shared ? 0 : c.where == Private ? 1 : c.where == Run ? 2 : 4;
        ASSERT_EQ(claim.refused.size(), refusedCount) << ::testing::PrintToString(claim.refused);
        for (std::size_t i = 0; i < refusedCount; ++i)
            EXPECT_EQ(claim.refused[i].rfind(tried[i] + ": ", 0), 0u) << claim.refused[i];
        // Nothing was made in a folder that was refused, nor where a link
        // pointed.
        EXPECT_EQ(HasCopyFolder(f.shared), c.where == Shared);
        EXPECT_EQ(HasCopyFolder(f.own), c.where == Private);
        EXPECT_EQ(HasCopyFolder(third), c.where == Run);
        if (fs::exists(f.dir.File("elsewhere"))) {
            EXPECT_TRUE(fs::is_empty(f.dir.File("elsewhere")));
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
    EXPECT_TRUE(NvIsSafeWorkingParent(f.own + "/"));
    EXPECT_FALSE(NvIsSafeWorkingParent(""));
    EXPECT_FALSE(NvIsSafeWorkingParent(f.dir.File("missing")));
}

// A group is the user's own when the user belongs to it and no other user
// does: no one else has it as their group, and its entry lists no one
// else.
TEST(WorkingFolder, AGroupIsTheUsersOwnOnlyWhenNoOtherUserBelongsToIt)
{
    const uid_t me = 1000;
    const uid_t other = 1001;
    const uid_t unknown = static_cast<uid_t>(-1);
    struct Case {
        const char* what;
        NvGroupFacts facts;
        bool own;
    };
    const Case cases[] = {
        {"the user's own group: the user's group, no one listed", {true, {me}, {}}, true},
        {"the user's own group, listing the user", {true, {me}, {me}}, true},
        {"a group of the process's that no entry names", {true, {}, {}}, true},
        {"a group that lists another member", {true, {me}, {me, other}}, false},
        {"a group another user has as their group", {true, {me, other}, {}}, false},
        {"a group another user has, listing no one", {true, {other}, {}}, false},
        {"a group that lists a name no user has", {true, {me}, {unknown}}, false},
        {"a group the user does not belong to", {false, {me}, {}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NvIsOwnGroup(c.facts, me), c.own);
    }

    // The system's own entries: group 65534 is the group of user 65534 and
    // of other users (Debian's _apt and sync), so it is not user 65534's
    // own; a group whose entry lists a member is no one else's own.
    const NvGroupFacts nogroup = NvReadGroupFacts(nvtest::kNoGroup);
    if (std::count_if(nogroup.primaryOf.begin(), nogroup.primaryOf.end(),
                      [](uid_t uid) { return uid != nvtest::kNobody; }) > 0) {
        NvGroupFacts asTheirs = nogroup;
        asTheirs.userBelongs = true;
        EXPECT_FALSE(NvIsOwnGroup(asTheirs, nvtest::kNobody));
    }
    ::setgrent();
    while (const group* entry = ::getgrent()) {
        if (!entry->gr_mem || !entry->gr_mem[0]) continue;
        const gid_t gid = entry->gr_gid;
        ::endgrent();
        NvGroupFacts listing = NvReadGroupFacts(gid);
        ASSERT_FALSE(listing.listed.empty()) << gid;
        listing.userBelongs = true;
        const uid_t someoneElse = listing.listed[0] == 4242 ? 4243 : 4242;
        EXPECT_FALSE(NvIsOwnGroup(listing, someoneElse)) << gid;
        break;
    }
    ::endgrent();
}

// A desktop's user: umask 002, a group of their own, and a
// ~/.local/share that another tool made 0775. Their folders hold the copy,
// and the folders made here come out with the program's own modes.
TEST(WorkingFolder, AFolderOfTheUsersOwnGroupIsTheirsUnderUmask002)
{
    NV_RUN_UNPRIVILEGED_AS((nvtest::CUnprivilegedSetup {true, 002}));
    if (!NvIsOwnGroup(NvReadGroupFacts(::getegid()), ::geteuid()))
        GTEST_SKIP() << "this user's group has other members";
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
    if (NvIsOwnGroup(NvReadGroupFacts(::getegid()), ::geteuid()))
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
    EXPECT_EQ(why, "the group " + groupName + " may write the folder " + share + ", and that group is not yours alone");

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
