// Where a running copy keeps its working folder: in the folder the copies
// share only when no other user can rename, replace or reach into what it
// makes there; else in a private folder of the user's, else in one of the
// user's private folder for the run. A folder its group may write is
// private only when that group is the user's own.
#include "CCopyFolder.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"
#include "NvMadeUpSystem.h"
#include "NvWorkingFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <grp.h>
#include <map>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <tuple>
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
        const std::vector<std::string> tried = {f.shared, f.own, f.run, f.tmp + "/norvalith-" + std::to_string(::geteuid())};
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

// A group is the user's own only when the lists show it to hold the user
// alone: the user belongs to it, its entry was read whole, the lists show
// the user in it and no one else. Where they cannot show it, it is not.
TEST(WorkingFolder, AGroupIsTheUsersOwnOnlyWhenTheListsShowItHoldsThemAlone)
{
    const uid_t me = 1000;
    const NvAccount self {me, "me"};
    const NvAccount other {1001, "other"};
    const NvAccount unknown {static_cast<uid_t>(-1), "ghost"};
    const auto read = NvGroupEntry::Read;
    struct Case {
        const char* what;
        NvGroupFacts facts;
        const char* why;        // "" when the group is the user's own
    };
    const Case cases[] = {
        {"the user's group, listing no one", {true, read, "me", {self}, {}}, ""},
        {"the user's group, listing the user", {true, read, "me", {self}, {self}}, ""},
        {"a group that lists only the user", {true, read, "club", {}, {self}}, ""},
        {"a group that lists another member", {true, read, "me", {self}, {self, other}}, "has other members: other"},
        {"a group another user has as their group", {true, read, "me", {self, other}, {}}, "has other members: other"},
        {"a group that lists a name no user has", {true, read, "me", {self}, {unknown}}, "has other members: ghost"},
        {"a group the user does not belong to", {false, read, "me", {self}, {}}, "is not yours"},
        {"a user missing from the user list: the lists show no one",
         {true, read, "users", {}, {}},
         "does not show you among its members in the lists of users and groups, so they cannot show that no one "
         "else is in it"},
        {"a gid with no entry", {true, NvGroupEntry::Missing, "4300", {self}, {}},
         "has no entry in the list of groups, so no one can tell who else is in it"},
        {"an entry that cannot be read", {true, NvGroupEntry::Unreadable, "4400", {self}, {}},
         "has an entry in the list of groups that cannot be read, so no one can tell who else is in it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NvGroupNotOwnReason(c.facts, me), c.why);
    }

    // A long list of other members is named in part.
    NvGroupFacts crowd {true, read, "users", {self}, {}};
    for (int i = 0; i < 10000; ++i) crowd.listed.push_back({static_cast<uid_t>(20000 + i), "u" + std::to_string(i)});
    EXPECT_EQ(NvGroupNotOwnReason(crowd, me), "has other members: u0, u1, u2, u3, u4 and 9995 more");
}

namespace {

// The lists of a made-up system, for the facts a group's entry gives.
class CListedAccounts : public INvAccountLists {
public:
    std::vector<NvAccount> users;                      // the user list: uid, name; group in primary
    std::vector<gid_t> primary;
    std::map<gid_t, std::pair<NvGroupEntry, std::vector<std::string>>> groups;
    int namesLookedUp = 0;

    std::vector<NvAccount> UsersWithGroup(gid_t gid) override
    {
        std::vector<NvAccount> with;
        for (std::size_t i = 0; i < users.size(); ++i)
            if (primary[i] == gid) with.push_back(users[i]);
        return with;
    }
    NvGroupEntry ReadGroup(gid_t gid, std::string& name, std::vector<std::string>& members) override
    {
        const auto it = groups.find(gid);
        if (it == groups.end()) return NvGroupEntry::Missing;
        name = "g" + std::to_string(gid);
        members = it->second.second;
        return it->second.first;
    }
    NvAccount UserNamed(const std::string& name) override
    {
        ++namesLookedUp;
        for (const NvAccount& a : users)
            if (a.name == name) return a;
        return NvAccount {static_cast<uid_t>(-1), name};
    }
    std::string NameOf(uid_t uid) override
    {
        for (const NvAccount& a : users)
            if (a.uid == uid) return a.name;
        return std::string();
    }
};

}  // namespace

// The facts come from both lists: the users whose entry names the group,
// and the names its entry lists. Once a member other than the user shows,
// the rest of a long list is not looked up name by name.
TEST(WorkingFolder, AGroupsFactsComeFromTheUserListAndItsEntry)
{
    CListedAccounts lists;
    lists.users = {{4000, "alice"}, {4001, "bob"}};
    lists.primary = {4000, 4100};
    lists.groups[4000] = {NvGroupEntry::Read, {}};
    lists.groups[4100] = {NvGroupEntry::Read, {}};
    std::vector<std::string> many = {"alice", "bob"};
    for (int i = 0; i < 5000; ++i) many.push_back("n" + std::to_string(i));
    lists.groups[4200] = {NvGroupEntry::Read, many};
    lists.groups[4300] = {NvGroupEntry::Unreadable, {}};

    const NvGroupFacts own = NvReadGroupFacts(4000, 4000, lists);
    EXPECT_EQ(own.entry, NvGroupEntry::Read);
    EXPECT_EQ(own.name, "g4000");
    ASSERT_EQ(own.primaryOf.size(), 1u);
    EXPECT_EQ(own.primaryOf[0].uid, 4000u);

    const NvGroupFacts bobs = NvReadGroupFacts(4100, 4000, lists);
    ASSERT_EQ(bobs.primaryOf.size(), 1u);
    EXPECT_EQ(bobs.primaryOf[0].name, "bob");

    lists.namesLookedUp = 0;
    const NvGroupFacts crowd = NvReadGroupFacts(4200, 4000, lists);
    EXPECT_EQ(crowd.listed.size(), many.size());
    EXPECT_EQ(crowd.listed[0].uid, 4000u);     // the user's own name, without a look-up
    EXPECT_EQ(lists.namesLookedUp, 1);         // bob: the answer is known
    EXPECT_EQ(crowd.listed[1].uid, 4001u);

    EXPECT_EQ(NvReadGroupFacts(4300, 4000, lists).entry, NvGroupEntry::Unreadable);
    const NvGroupFacts none = NvReadGroupFacts(4400, 4000, lists);
    EXPECT_EQ(none.entry, NvGroupEntry::Missing);
    EXPECT_EQ(none.name, "4400");
}

// The user's own name, listed after another member has shown, is the user,
// not one of the others: in a group that another user has as their group,
// and in a long list where it comes after the first other name. Neither
// is found by looking up every name.
TEST(WorkingFolder, TheUsersOwnListedNameIsNeverAnotherMember)
{
    CListedAccounts lists;
    lists.users = {{4000, "alice"}, {4001, "bob"}};
    lists.primary = {4000, 4100};
    lists.groups[4100] = {NvGroupEntry::Read, {"alice"}};
    std::vector<std::string> crowd = {"n0", "alice"};
    for (int i = 1; i < 9999; ++i) crowd.push_back("n" + std::to_string(i));
    lists.groups[4200] = {NvGroupEntry::Read, crowd};
    struct Case {
        const char* what;
        gid_t gid;
        const char* why;
        int lookedUp;           // names looked up one by one
    };
    const Case cases[] = {
        {"bob's group, listing alice", 4100, "has other members: bob", 0},
        {"alice after the first of 9999 others", 4200, "has other members: n0, n1, n2, n3, n4 and 9994 more", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lists.namesLookedUp = 0;
        NvGroupFacts facts = NvReadGroupFacts(c.gid, 4000, lists);
        facts.userBelongs = true;     // the made-up user's group, which this process is not in
        EXPECT_EQ(NvGroupNotOwnReason(facts, 4000), c.why);
        EXPECT_EQ(lists.namesLookedUp, c.lookedUp);
    }
}


// The rule on the system's own lists, as the name service gives them, with
// a process of each user judging a folder of theirs (0775) in each group:
// a group of the user's own that lists no one (shown by the user list
// alone), one that lists the user alone, and the groups the lists cannot
// show to be the user's own.
TEST(WorkingFolder, TheSystemsListsShowAGroupToBeTheUsersOwnOrTheFolderIsOpen)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "a made-up user list takes root to mount";
    const std::string users = "root:x:0:0:root:/root:/bin/sh\n"
                              "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n"
                              "alice:x:4000:4000::/home/alice:/bin/sh\n"
                              "bob:x:4001:4100::/home/bob:/bin/sh\n"
                              "carol:x:4002:4100::/home/carol:/bin/sh\n"
                              "erin:x:4004:4700::/home/erin:/bin/sh\n";
    const std::string groups = "root:x:0:\n"
                               "nogroup:x:65534:\n"
                               "alice:x:4000:\n"
                               "staff:x:4100:\n"
                               "users:x:100:\n"
                               "club:x:4200:alice\n"
                               "pair:x:4300:alice,bob\n"
                               "ghosts:x:4400:alice,nosuchuser\n"
                               "erin:x:4700:alice\n";
    const nvtest::MadeUpSystem system(users, groups);
    // The same, with a group whose entry is larger than any buffer allowed
    // (more than 1 MiB of names).
    std::string big = "big:x:4500:alice";
    for (int i = 0; big.size() < (1u << 20) + 4096; ++i) big += ",member" + std::to_string(i);
    const nvtest::MadeUpSystem withBig(users, groups + big + "\n");

    struct Case {
        const char* what;
        const nvtest::MadeUpSystem& lists;
        uid_t uid;
        gid_t gid;                  // the user's group
        gid_t folderGroup;          // the folder's group, among the user's groups
        const char* groupName;
        const char* groupWhy;       // "" when the folder will do
    };
    const Case cases[] = {
        {"the user's own group, listing no one", system, 4000, 4000, 4000, "alice", ""},
        {"a group that lists only the user", system, 4000, 4000, 4200, "club", ""},
        {"a group another user has as their group", system, 4001, 4100, 4100, "staff", "has other members: carol"},
        {"a group that lists another member", system, 4000, 4000, 4300, "pair", "has other members: bob"},
        {"a group that lists a name no user has", system, 4000, 4000, 4400, "ghosts", "has other members: nosuchuser"},
        {"another user's own group, listing the user", system, 4000, 4000, 4700, "erin", "has other members: erin"},
        {"a user missing from the user list", system, 4242, 100, 100, "users",
         "does not show you among its members in the lists of users and groups, so they cannot show that no one "
         "else is in it"},
        {"a gid with no entry", system, 4000, 4000, 4600, "4600",
         "has no entry in the list of groups, so no one can tell who else is in it"},
        {"an entry that cannot be read", withBig, 4000, 4000, 4500, "4500",
         "has an entry in the list of groups that cannot be read, so no one can tell who else is in it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = c.lists.dir.File(std::to_string(c.uid) + "-" + std::to_string(c.folderGroup));
        ASSERT_EQ(::mkdir(folder.c_str(), 0775), 0);
        ASSERT_EQ(::chown(folder.c_str(), c.uid, c.folderGroup), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
        const std::string expected = *c.groupWhy ? "the group " + std::string(c.groupName) + " may write the folder " +
                                                       folder + ", and that group " + c.groupWhy
                                                 : std::string();
        EXPECT_EQ(c.lists.RunAs(c.uid, c.gid, {c.folderGroup}, [&] { return NvWorkingParentRefusal(folder); }),
                  expected);
    }

    // The user list is walked once for the process: a user added to it
    // later is not seen by the folders judged after.
    const std::string own = system.dir.File("walked");
    ASSERT_EQ(::mkdir(own.c_str(), 0775), 0);
    ASSERT_EQ(::chown(own.c_str(), 4000, 4000), 0);
    ASSERT_EQ(::chmod(own.c_str(), 0775), 0);
    ASSERT_EQ(::chmod(system.passwd.c_str(), 0666), 0);
    const std::string twice = system.RunAs(4000, 4000, {}, [&] {
        const std::string first = NvWorkingParentRefusal(own);
        std::ofstream(system.passwd, std::ios::app) << "dave:x:4003:4000::/:/bin/sh\n";
        return "[" + first + "][" + NvWorkingParentRefusal(own) + "]";
    });
    EXPECT_EQ(twice, "[][]");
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

// One judgement names every folder at fault, the folder itself first, and
// its command shuts at once those that are the user's (grouped by what
// chmod takes away). A folder of root's that the user's group may write
// is named too, but no command of the user's can shut it, so none is
// offered for it. Run as the user, the command leaves only that folder at
// fault.
TEST(WorkingFolder, OneJudgementNamesEveryFolderAtFaultAndShutsTheUsersOwnAtOnce)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "a made-up user list takes root to mount";
    // Two accounts share their group, users; so does root's folder of
    // their homes.
    const nvtest::MadeUpSystem system("root:x:0:0:root:/root:/bin/sh\n"
                              "alice:x:4000:100::/home/alice:/bin/sh\n"
                              "bob:x:4001:100::/home/bob:/bin/sh\n",
                              "root:x:0:\n"
                              "users:x:100:\n");
    const std::string homes = system.dir.File("it's homes");
    const std::string home = homes + "/alice";
    const std::string config = home + "/.config";
    const std::string settings = config + "/Corvanta, LLC";
    for (const auto& [folder, owner, mode] : {std::tuple {homes, 0u, 0775u}, std::tuple {home, 4000u, 0777u},
                                              std::tuple {config, 4000u, 0775u}, std::tuple {settings, 4000u, 0700u}}) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(folder.c_str(), owner, 100), 0);
        ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    }
    const auto quoted = [](const std::string& path) {
        std::string q = "'";
        for (char c : path) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    };
    const std::string groupWhy = ", and that group has other members: bob";
    const std::string said = system.RunAs(4000, 100, {100}, [&] {
        const NvFolderVerdict before = NvJudgeWorkingParent(settings);
        std::string text;
        for (const NvFolderFault& fault : before.faults)
            text += fault.folder + " [" + fault.shut + (fault.yours ? ", yours" : "") + "]\n";
        text += "why: " + before.why + "\nfix: " + before.fix + "\n";
        text += "run: " + std::to_string(std::system(before.fix.c_str())) + "\n";
        const NvFolderVerdict after = NvJudgeWorkingParent(settings);
        return text + "after: " + after.why + "\nfix: " + after.fix;
    });
    EXPECT_EQ(said, config + " [g-w, yours]\n" + home + " [go-w, yours]\n" + homes + " [g-w]\n" +
                        "why: the group users may write the folder " + config + groupWhy +
                        "; other users may write the folder " + home + "; the group users may write the folder " +
                        homes + groupWhy + "\nfix: chmod g-w " + quoted(config) + " && chmod go-w " + quoted(home) +
                        "\nrun: 0\nafter: the group users may write the folder " + homes + groupWhy + "\nfix: ");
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
        EXPECT_EQ(folder, c.takesRuntime ? p.run : tempTaken ? p.tmp + mine : std::string());
        EXPECT_EQ(refused, expected);
        // Nothing was made in a temporary folder that was refused.
        EXPECT_EQ(fs::exists(p.made + mine), tempTaken);
    }
}

// Every place the programs keep something of the user's is judged by one
// walk along the way the system takes to it: through each link of the
// user's, to where it really leads, and on past a folder at fault so that
// every one is named. The same ways, judged as a working folder, as the
// lock's runtime folder, as the folder the lock's private folder is made
// in and as the settings' folder, give the same faults: the user's own
// link to their own folder (a ~/.config kept among dotfiles) will do, a
// link into a folder others may write and a link of another user's will
// not, and another user's folder below an open one is named with it.
TEST(WorkingFolder, EveryPlaceIsJudgedAlongTheWayItsLinksLead)
{
    struct Places {
        CTempDir dir;
        std::string shut = dir.File("shut");     // the user's, 0755
        std::string open = dir.File("open");     // the user's, 0777
        std::string place;                       // the place judged: a folder of the user's at 0700 at the end of its way
    };
    struct Case {
        const char* what;
        bool needsRoot;
        std::function<void(Places&)> set;
        // The faults named, in any order; none when the place will do.
        std::function<std::vector<std::string>(const Places&)> faults;
    };
    const auto makeAt = [](const std::string& folder) {
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
    };
    const Case cases[] = {
        {"a link of the user's to a folder of theirs, as into a folder of dotfiles", false,
         [&](Places& p) {
             makeAt(p.shut + "/dotfiles/config");
             ::chmod((p.shut + "/dotfiles").c_str(), 0755);
             fs::create_directory_symlink("dotfiles/config", p.shut + "/.config");
             p.place = p.shut + "/.config";
         },
         [](const Places&) { return std::vector<std::string> {}; }},
        {"a link of the user's into a folder others may write", false,
         [&](Places& p) {
             makeAt(p.open + "/real");
             fs::create_directory_symlink(p.open + "/real", p.shut + "/link");
             p.place = p.shut + "/link";
         },
         [](const Places& p) { return std::vector<std::string> {"other users may write the folder " + p.open}; }},
        {"a folder named through a link of the user's that leads through a folder others may write", false,
         [&](Places& p) {
             makeAt(p.open + "/real/inner");
             ::chmod((p.open + "/real").c_str(), 0755);
             fs::create_directory_symlink(p.open + "/real", p.shut + "/link");
             p.place = p.shut + "/link/inner";
         },
         [](const Places& p) { return std::vector<std::string> {"other users may write the folder " + p.open}; }},
        {"a link of another user's to a folder of the user's", true,
         [&](Places& p) {
             makeAt(p.shut + "/real");
             fs::create_directory_symlink(p.shut + "/real", p.shut + "/link");
             ASSERT_EQ(::lchown((p.shut + "/link").c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
             p.place = p.shut + "/link";
         },
         [](const Places& p) {
             return std::vector<std::string> {"the link " + p.shut + "/link belongs to another user"};
         }},
        {"below another user's folder, below a folder others may write", true,
         [&](Places& p) {
             makeAt(p.open + "/other/mine");
             ::chmod((p.open + "/other").c_str(), 0755);
             ASSERT_EQ(::chown((p.open + "/other").c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
             p.place = p.open + "/other/mine";
         },
         [](const Places& p) {
             return std::vector<std::string> {"the folder " + p.open + "/other belongs to another user",
                                              "other users may write the folder " + p.open};
         }},
    };
    // Each judgement, giving the faults it names.
    struct Judge {
        const char* what;
        std::function<std::string(const std::string& place)> why;
    };
    const Judge judges[] = {
        {"a working folder", [](const std::string& place) { return NvWorkingParentRefusal(place); }},
        {"a private working folder", [](const std::string& place) { return NvMakePrivateWorkingFolder(place); }},
        {"the runtime folder",
         [](const std::string& place) {
             const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", place.c_str());
             const nvtest::CScopedVariable temp("TMPDIR", "/nonexistent");
             std::vector<std::string> refused;
             const std::string folder = NvPrivateRunFolder(&refused);
             return refused.empty() ? std::string() : refused[0].substr(place.size() + 2);
         }},
        {"the temporary folder of the lock's private folder",
         [](const std::string& place) {
             const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
             const nvtest::CScopedVariable temp("TMPDIR", place.c_str());
             std::vector<std::string> refused;
             const std::string folder = NvPrivateRunFolder(&refused);
             const std::string name = place + "/norvalith-" + std::to_string(::geteuid());
             return refused.empty() ? std::string() : refused[0].substr(name.size() + 2);
         }},
        {"the settings' folder",
         [](const std::string& place) { return NvJudgeFileWay(place + "/Norvalith.ini", true).verdict.why; }},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && !nvtest::CanRunAsAnotherUser()) continue;   // no other user's link or folder can be made
        for (const Judge& judge : judges) {
            SCOPED_TRACE(std::string(c.what) + ", judged as " + judge.what);
            Places p;
            ::chmod(p.dir.Path().c_str(), 0755);
            makeAt(p.shut);
            ::chmod(p.shut.c_str(), 0755);
            makeAt(p.open);
            ::chmod(p.open.c_str(), 0777);
            c.set(p);
            const std::string why = judge.why(p.place);
            const std::vector<std::string> faults = c.faults(p);
            if (faults.empty()) {
                EXPECT_EQ(why, "");
            }
            for (const std::string& fault : faults) EXPECT_NE(why.find(fault), std::string::npos) << why;
        }
    }
}

// The command offered shuts the user's own folders at fault with one
// chmod for each kind of write it takes away, the folders of each kind
// together, in the order the faults are named.
TEST(WorkingFolder, TheCommandGroupsTheFoldersByWhatItTakesAway)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can give a folder a group others have";
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string c = dir.File("it's c");
    const std::string b = c + "/b";
    const std::string a = b + "/a";
    for (const auto& [folder, mode, group] :
         {std::tuple {c, 0757u, false}, std::tuple {b, 0775u, true}, std::tuple {a, 0775u, true}}) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        if (group) {
            ASSERT_EQ(::chown(folder.c_str(), static_cast<uid_t>(-1), nvtest::kNoGroup), 0);
        }
        ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    }
    const NvFolderVerdict verdict = NvJudgeWorkingParent(a);
    EXPECT_EQ(verdict.fix,
              "chmod g-w " + NvShellQuoted(a) + " " + NvShellQuoted(b) + " && chmod o-w " + NvShellQuoted(c));
    ASSERT_EQ(std::system(verdict.fix.c_str()), 0) << verdict.fix;
    EXPECT_EQ(NvWorkingParentRefusal(a), "");
}
