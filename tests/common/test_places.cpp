// The one judge of places: a group is the user's own only when the
// system's lists of users and groups show it to hold the user alone; who
// else may write a folder or a file, access lists counted; and one walk
// along the way the system takes to a place, which names every folder at
// fault and the command that shuts those the user's chmod can.
#include "NvAccessLists.h"
#include "NvMadeUpSystem.h"
#include "NvPlaces.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"
#include "NvWorkingFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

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

// An access list lets write only the users and groups its entries give
// write permission within its mask: another user's or a group's entry that
// may only read does not count, also where the mask lets write through
// (for the user's own entry beside it); nor do entries that may write but
// that the mask cuts. Another user's entry that may write does. Each list
// on a file, judged through its open handle (as the settings are), and on
// a folder, judged by the walk (as every folder on a way is).
TEST(Places, OnlyAccessListEntriesThatMayWriteWithinTheMaskCount)
{
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    if (const std::string why = nvtest::AccessListsKeptIn(dir.Path().string()); !why.empty()) GTEST_SKIP() << why;
    const std::string me = std::to_string(::geteuid());
    const std::string shared = std::to_string(nvtest::kNoGroup);     // a group other users have
    struct Row {
        const char* what;
        std::string entries;    // besides the owner's (rwx) and everyone else's (none)
        bool counted;           // the user 4242 may write it
    };
    const Row rows[] = {
        {"another user's entry that may only read, beside the user's own that may write",
         "u:" + me + ":rwx,u:4242:r-x,g::---", false},
        {"a group's entry that may only read, beside the user's own that may write",
         "u:" + me + ":rwx,g::---,g:" + shared + ":r-x", false},
        {"another user's and a group's entries that may write, cut by the mask",
         "u:4242:rwx,g::---,g:" + shared + ":rwx,m::r-x", false},
        {"another user's entry that may write", "u:4242:rwx,g::---", true},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string list = "u::rwx," + row.entries + ",o::---";
        const std::string file = dir.File("file " + std::to_string(n));
        const std::string folder = dir.File("folder " + std::to_string(n++));
        WriteText(file, "");
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(nvtest::SetAccessList(file, list), "");
        ASSERT_EQ(nvtest::SetAccessList(folder, list), "");

        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        const NvOthersWrite others = NvOthersMayWrite("it", file, fd, st);
        ::close(fd);
        EXPECT_EQ(others.why, row.counted ? "the user 4242 may write it through its access list" : "");
        EXPECT_EQ(others.shut, row.counted ? "g-w" : "");

        const NvFolderVerdict verdict = NvJudgeWorkingParent(folder);
        EXPECT_EQ(verdict.why, row.counted ? "the user 4242 may write the folder " + folder + " through its access list"
                                           : std::string());
        EXPECT_EQ(verdict.fix, row.counted ? "chmod g-w " + NvShellQuoted(folder) : std::string());
    }
}

// An access list that cannot be read is not taken for none: no one can
// tell who else may write, so the file or the folder counts as open to
// others (a safe file is refused rather than an unsafe one read). Files of
// the user's, one whose list lets the user alone write and one whose list
// lets another user write, each judged through a handle that reads its
// list and through one that cannot (opened for its path alone); and a
// folder whose list is gone by the time it is read.
TEST(Places, AnAccessListThatCannotBeReadIsNotTakenForNone)
{
    CTempDir dir;
    if (const std::string why = nvtest::AccessListsKeptIn(dir.Path().string()); !why.empty()) GTEST_SKIP() << why;
    const std::string safe = dir.File("safe");
    const std::string open = dir.File("open");
    WriteText(safe, "");
    WriteText(open, "");
    ASSERT_EQ(nvtest::SetAccessList(safe, "u::rw-,u:" + std::to_string(::geteuid()) + ":rw-,g::---,o::---"), "");
    ASSERT_EQ(nvtest::SetAccessList(open, "u::rw-,u:4242:rw-,g::---,o::---"), "");
    const auto unreadable = [](int error, const std::string& what) {
        return "its access list cannot be read (" + std::string(std::strerror(error)) +
               "), so no one can tell who else may write " + what;
    };
    struct Row {
        const char* what;
        std::string file;
        int flags;
        std::string why;
    };
    const Row rows[] = {
        {"the user's alone, through a handle that reads its list", safe, O_RDONLY, ""},
        {"the user's alone, through a handle for its path alone", safe, O_PATH, unreadable(EBADF, "it")},
        {"open to another user, through a handle that reads its list", open, O_RDONLY,
         "the user 4242 may write it through its access list"},
        {"open to another user, through a handle for its path alone", open, O_PATH, unreadable(EBADF, "it")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int fd = ::open(row.file.c_str(), row.flags | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        ASSERT_NE(st.st_mode & S_IWGRP, 0u);      // the mask lets the list's entries write: it must be read
        const NvOthersWrite others = NvOthersMayWrite("it", row.file, fd, st);
        ::close(fd);
        EXPECT_EQ(others.why, row.why);
        EXPECT_EQ(others.shut, row.why.empty() ? "" : "g-w");
    }

    const std::string folder = dir.File("gone");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0770), 0);
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    ASSERT_EQ(::rmdir(folder.c_str()), 0);
    EXPECT_EQ(NvOthersMayWrite("the folder " + folder, folder, -1, st).why,
              unreadable(ENOENT, "the folder " + folder));
}

// Another user's entry where the programs keep something of the user's
// must go, and one judge says who can take it away: the user, by rm for a
// file or a link and by mv for a folder (what it holds is not theirs to
// remove), where they may change the folder that holds it; the
// administrator where they may not (a folder not theirs, or a shared
// folder whose sticky bit keeps them from entries of someone else's). The
// command offered, run as the user, takes the entry away; where the
// administrator must, neither an rm nor an mv of the user's does.
TEST(Places, WhoMayTakeAwayAnotherUsersEntryIsJudgedByTheFolderThatHoldsIt)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can give entries to other users";
    constexpr uid_t kAlice = 4000, kBob = 4001;
    const nvtest::MadeUpSystem system("root:x:0:0:root:/root:/bin/sh\n"
                                      "alice:x:4000:4000::/home/alice:/bin/sh\n"
                                      "bob:x:4001:4001::/home/bob:/bin/sh\n",
                                      "root:x:0:\nalice:x:4000:\nbob:x:4001:\n");
    enum Kind { Link, File, Folder };
    struct Case {
        const char* what;
        uid_t folderOwner;
        mode_t folderMode;
        Kind kind;
        const char* said;       // %p: the entry's path
        bool asideTaken = false;    // "<entry>.bob" lies there already
    };
    const Case cases[] = {
        {"bob's link in her folder", kAlice, 0755, Link, "rm '%p'"},
        {"bob's file in her folder", kAlice, 0755, File, "rm '%p'"},
        {"bob's folder in her folder", kAlice, 0755, Folder, "mv '%p' '%p.bob'"},
        {"bob's folder in her folder, its name with .bob taken", kAlice, 0755, Folder, "mv '%p' '%p.bob.2'", true},
        {"bob's link in her own sticky folder", kAlice, 01777, Link, "rm '%p'"},
        {"bob's folder in her own sticky folder", kAlice, 01777, Folder, "mv '%p' '%p.bob'"},
        {"bob's link in a shared sticky folder", 0, 01777, Link, "administrator"},
        {"bob's folder in a shared sticky folder", 0, 01777, Folder, "administrator"},
        {"bob's link in root's folder", 0, 0755, Link, "administrator"},
        {"bob's folder in root's folder", 0, 0755, Folder, "administrator"},
        {"bob's link in his own folder", kBob, 0755, Link, "administrator"},
        {"bob's link in root's folder that all may write", 0, 0777, Link, "rm '%p'"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = system.dir.File("folder" + std::to_string(++n));
        const std::string entry = folder + "/Corvanta, LLC";
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        if (c.kind == Link) {
            ASSERT_EQ(::symlink("/etc", entry.c_str()), 0);
        } else if (c.kind == File) {
            WriteText(entry, "his");
        } else {
            ASSERT_EQ(::mkdir(entry.c_str(), 0755), 0);
            WriteText(entry + "/his.txt", "his");
            ASSERT_EQ(::chown((entry + "/his.txt").c_str(), kBob, kBob), 0);
        }
        ASSERT_EQ(::lchown(entry.c_str(), kBob, kBob), 0);
        if (c.asideTaken) {
            ASSERT_EQ(::mkdir((entry + ".bob").c_str(), 0755), 0);
        }
        ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);

        // What the judge says, then what the user's own rm or mv does.
        const std::string said = system.RunAs(kAlice, kAlice, {}, [&] {
            const NvEntryRemoval removal = NvRemovalOf(entry);
            std::string answer = removal.remedy == NvEntryRemedy::Administrator ? "administrator" : removal.command;
            if ((removal.remedy == NvEntryRemedy::Administrator) != removal.command.empty()) answer += " (command?)";
            if ((removal.remedy == NvEntryRemedy::Remove) != (removal.command.rfind("rm ", 0) == 0))
                answer += " (remedy?)";
            const std::string tries = removal.command.empty() ? "rm -f " + NvShellQuoted(entry) + " 2>/dev/null; mv " +
                                                                    NvShellQuoted(entry) + " " +
                                                                    NvShellQuoted(entry + ".x") + " 2>/dev/null"
                                                              : removal.command;
            const int status = std::system((tries + " </dev/null").c_str());
            struct stat st {};
            const bool there = ::lstat(entry.c_str(), &st) == 0;
            if (!removal.command.empty() && (status != 0 || there)) answer += " (did not take it away)";
            if (removal.command.empty() && !there) answer += " (the user took it away)";
            return answer;
        });
        std::string expected = c.said;
        for (std::size_t at; (at = expected.find("%p")) != std::string::npos;) expected.replace(at, 2, entry);
        EXPECT_EQ(said, expected);
    }
}
