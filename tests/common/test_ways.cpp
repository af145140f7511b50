// The one walk that judges a place, seen from its edges: what lies at a
// file's name, each to its kind; a folder of root's, as a user who is not
// root sees it; more links than the system follows, told from a loop; the
// private folder for the run and who can mend it when none will do; and
// the lists of users and groups a child reads after its parent walked the
// system's own.
#include "CCopyFolder.h"
#include "NvFile.h"
#include "NvMadeUpSystem.h"
#include "NvPlaces.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"
#include "NvWorkingFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using nvtest::CChildProcess;
using nvtest::kNobody;
using nvtest::kNoGroup;

namespace {

const char* KindName(NvOwnFile what)
{
    switch (what) {
    case NvOwnFile::Missing: return "missing";
    case NvOwnFile::Own: return "own";
    case NvOwnFile::ForeignFile: return "another user's file";
    case NvOwnFile::Folder: return "folder";
    case NvOwnFile::NotAFile: return "not a file";
    case NvOwnFile::ForeignLink: return "another user's link";
    case NvOwnFile::LinkToForeignFile: return "link to another user's file";
    case NvOwnFile::LinkToNewFile: return "link to a new file";
    case NvOwnFile::LinkToNoFile: return "link to no file";
    }
    return "?";
}

}  // namespace

// What lies at the name of a file that must be the user's own, each to its
// kind, with the file a read takes and a write makes or replaces: the
// user's regular file, there or where the user's link leads; a file or a
// link of another user's; the user's link to another user's file; a pipe;
// a folder; the user's link to a file not made yet (made where it leads),
// round a loop, or to a folder. The folder they lie in is the user's and
// shut, so none of them is the folder's fault.
TEST(FileWay, WhatLiesAtTheNameIsToldByItsKind)
{
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string conf = dir.File("conf");
    const std::string dotfiles = dir.File("dotfiles");
    for (const std::string& folder : {conf, dotfiles}) {
        ASSERT_TRUE(fs::create_directory(folder));
        ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    }
    const std::string name = conf + "/Norvalith.ini";
    const std::string mine = dotfiles + "/mine.ini";
    const std::string theirs = dotfiles + "/theirs.ini";
    WriteText(mine, "");
    WriteText(theirs, "");
    const bool root = nvtest::CanRunAsAnotherUser();
    if (root) {
        ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNoGroup), 0);
    }
    const auto linkOf = [](const std::string& to, const std::string& at, bool another) {
        ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0);
        if (another) {
            ASSERT_EQ(::lchown(at.c_str(), kNobody, kNoGroup), 0);
        }
    };
    struct Case {
        const char* what;
        bool needsRoot;
        std::function<void()> make;
        NvOwnFile kind;
        std::string file;       // the file a read takes and a write makes or replaces
    };
    const Case cases[] = {
        {"nothing", false, [] {}, NvOwnFile::Missing, name},
        {"the user's file", false, [&] { WriteText(name, ""); }, NvOwnFile::Own, name},
        {"the user's link to a file of theirs", false, [&] { linkOf("../dotfiles/mine.ini", name, false); },
         NvOwnFile::Own, mine},
        {"another user's file", true,
         [&] {
             WriteText(name, "");
             ASSERT_EQ(::chown(name.c_str(), kNobody, kNoGroup), 0);
         },
         NvOwnFile::ForeignFile, name},
        {"another user's link to a file of the user's", true, [&] { linkOf(mine, name, true); }, NvOwnFile::ForeignLink,
         name},
        {"the user's link to another user's file", true, [&] { linkOf(theirs, name, false); },
         NvOwnFile::LinkToForeignFile, name},
        {"a pipe", false, [&] { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); }, NvOwnFile::NotAFile, name},
        {"a folder", false, [&] { ASSERT_TRUE(fs::create_directory(name)); }, NvOwnFile::Folder, name},
        {"the user's link to a file not made yet", false, [&] { linkOf(dotfiles + "/new.ini", name, false); },
         NvOwnFile::LinkToNewFile, dotfiles + "/new.ini"},
        {"the user's link round a loop", false, [&] { linkOf(name, name, false); }, NvOwnFile::LinkToNoFile, name},
        {"the user's link to a folder", false, [&] { linkOf(dotfiles, name, false); }, NvOwnFile::LinkToNoFile, name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) continue;      // no other user's file or link can be made
        std::error_code ec;
        fs::remove_all(name, ec);
        c.make();
        const NvFileWay way = NvJudgeFileWay(name, false);
        EXPECT_STREQ(KindName(way.what), KindName(c.kind));
        EXPECT_EQ(way.name, name);
        EXPECT_EQ(way.file, c.file);
        EXPECT_EQ(way.verdict.why, "");
    }
}

// A folder of root's is never the user's own place, though root's folders
// may lie on the way to it: as root judges them, root's folders are root's
// own, so this shows only as a user who is not root (a made-up one here).
// The working folder, the private one and the settings' folder are each
// refused there, naming the folder; the user's own folder below it will do.
TEST(FileWay, AFolderOfRootsIsNotTheUsersOwnPlace)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "a made-up user list takes root to mount";
    const nvtest::MadeUpSystem system("root:x:0:0:root:/root:/bin/sh\nalice:x:4000:4000::/home/alice:/bin/sh\n",
                                      "root:x:0:\nalice:x:4000:\n");
    const std::string roots = system.dir.File("roots");
    const std::string mine = roots + "/alice";
    ASSERT_EQ(::mkdir(roots.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(mine.c_str(), 0700), 0);
    ASSERT_EQ(::chown(mine.c_str(), 4000, 4000), 0);
    const std::string said = system.RunAs(4000, 4000, {}, [&] {
        return NvWorkingParentRefusal(roots) + "\n" + NvMakePrivateWorkingFolder(roots) + "\n" +
               NvJudgeFileWay(roots + "/Norvalith.ini", true).verdict.why + "\n" + NvWorkingParentRefusal(mine) + "\n" +
               NvJudgeFileWay(mine + "/Norvalith.ini", true).verdict.why;
    });
    const std::string why = "the folder " + roots + " belongs to another user";
    EXPECT_EQ(said, why + "\n" + why + "\n" + why + "\n\n");
}

// The system follows at most 40 links on one path; a way with more is
// refused, and told as one with too many links, not as a loop; a way round
// a loop is told as a loop. A save tells the two apart the same way.
TEST(FileWay, TooManyLinksAreToldFromALoop)
{
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string real = dir.File("real");
    ASSERT_TRUE(fs::create_directory(real));
    ASSERT_EQ(::chmod(real.c_str(), 0700), 0);
    // Folder links l0 -> l1 -> ... -> l40 -> real: 41 links.
    for (int i = 0; i <= 40; ++i) {
        const std::string to = i == 40 ? real : dir.File("l" + std::to_string(i + 1));
        ASSERT_EQ(::symlink(to.c_str(), dir.File("l" + std::to_string(i)).c_str()), 0);
    }
    ASSERT_EQ(::symlink(dir.File("loop2").c_str(), dir.File("loop1").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("loop1").c_str(), dir.File("loop2").c_str()), 0);

    const std::string chain = dir.File("l0");
    const std::string tooMany = chain + " leads through more than 40 links";
    EXPECT_NE(NvWorkingParentRefusal(chain).find(tooMany), std::string::npos) << NvWorkingParentRefusal(chain);
    EXPECT_NE(NvJudgeFileWay(chain + "/Norvalith.ini", true).verdict.why.find(tooMany), std::string::npos);
    EXPECT_EQ(NvWorkingParentRefusal(chain).find("loop"), std::string::npos);
    EXPECT_EQ(NvWorkingParentRefusal(dir.File("l1")), "");          // 40 links
    EXPECT_NE(NvWorkingParentRefusal(dir.File("loop1")).find(" leads round a loop of links"), std::string::npos);

    int error = 0;
    EXPECT_EQ(NvSavePath(chain + "/session.nvs", error), "");
    EXPECT_EQ(NvWriteFailureText(error), "the name leads through more links than the system follows");
    EXPECT_EQ(NvSavePath(dir.File("l1") + "/session.nvs", error), real + "/session.nvs");
    EXPECT_EQ(NvSavePath(dir.File("loop1"), error), "");
    EXPECT_EQ(NvWriteFailureText(error), "the name leads round a loop of links");
}

// The private folder for the run, one chain for the lock and the settings'
// working copy: the runtime folder at 0700, else "norvalith-<uid>" in the
// temporary folder, else "Corvanta, LLC/instances" in the data folder.
// When none will do, each is named with why, and the choice says whether
// a chmod of the user's mends one of them (a folder of theirs open to
// others, or a runtime folder of theirs at 0755) or only another user or
// the administrator can (the name taken by another user in a shared
// folder, a data folder below another user's). Where another user holds
// the name in the temporary folder, the run takes a private folder of a
// random name beside it, which no later start finds (no hand-over);
// elsewhere nothing is made.
TEST(RunFolder, WhenNoneWillDoTheChoiceSaysWhoCanMendOne)
{
    struct Places {
        CTempDir dir;
        std::string run = dir.File("run");
        std::string tmp = dir.File("tmp");
        std::string data = dir.File("data");
        std::string mine = tmp + "/norvalith-" + std::to_string(::geteuid());
        std::string instances = data + "/Corvanta, LLC/instances";
        std::string own = run + "/" + kNvRuntimeFolderName;     // the programs' own folder in the runtime folder
    };
    struct Case {
        const char* what;
        bool needsRoot;
        std::function<void(Places&)> set;
        bool taken;              // a folder will do: the programs' own in the runtime folder
        bool yoursToMend;
        bool runtimeRefused = true;    // the runtime folder refused, else the programs' own folder in it
        bool random = false;           // a folder of a random name beside the name taken
    };
    const Case cases[] = {
        {"the runtime folder at 0700", false, [](Places&) {}, true, false},
        {"the user's own folders open to others", false,
         [](Places& p) {
             ::chmod(p.run.c_str(), 0755);
             ::chmod(p.tmp.c_str(), 0777);
             ::chmod(p.data.c_str(), 0777);
         },
         false, true},
        {"the name taken by another user, the data folder another user's", true,
         [](Places& p) {
             ::chmod(p.run.c_str(), 0700);
             ASSERT_EQ(::chown(p.run.c_str(), kNobody, kNoGroup), 0);
             ASSERT_EQ(::mkdir(p.mine.c_str(), 0700), 0);
             ASSERT_EQ(::chown(p.mine.c_str(), kNobody, kNoGroup), 0);
             ::chmod(p.data.c_str(), 0755);
             ASSERT_EQ(::chown(p.data.c_str(), kNobody, kNoGroup), 0);
         },
         false, false, true, true},
        {"those, and the runtime folder the user's at 0755", true,
         [](Places& p) {
             ::chmod(p.run.c_str(), 0755);
             ASSERT_EQ(::mkdir(p.mine.c_str(), 0700), 0);
             ASSERT_EQ(::chown(p.mine.c_str(), kNobody, kNoGroup), 0);
             ::chmod(p.data.c_str(), 0755);
             ASSERT_EQ(::chown(p.data.c_str(), kNobody, kNoGroup), 0);
         },
         false, true, true, true},
        {"another program's file at the programs' name in the runtime folder, and those", true,
         [](Places& p) {
             WriteText(p.own, "another program's");
             ASSERT_EQ(::mkdir(p.mine.c_str(), 0700), 0);
             ASSERT_EQ(::chown(p.mine.c_str(), kNobody, kNoGroup), 0);
             ::chmod(p.data.c_str(), 0755);
             ASSERT_EQ(::chown(p.data.c_str(), kNobody, kNoGroup), 0);
         },
         false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !nvtest::CanRunAsAnotherUser()) continue;     // no other user's folder can be made
        Places p;
        ::chmod(p.dir.Path().c_str(), 0755);
        for (const auto& [folder, mode] : {std::pair {p.run, 0700u}, std::pair {p.tmp, 01777u}, std::pair {p.data, 0700u}}) {
            ASSERT_TRUE(fs::create_directory(folder));
            ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
        }
        c.set(p);
        const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", p.run.c_str());
        const nvtest::CScopedVariable temp("TMPDIR", p.tmp.c_str());
        const nvtest::CScopedVariable data("XDG_DATA_HOME", p.data.c_str());
        const std::vector<std::string> tmpBefore = nvtest::NamesIn(p.tmp);
        const NvRunFolderChoice choice = NvChooseRunFolder();
        EXPECT_EQ(choice.yoursToMend, c.yoursToMend);
        EXPECT_EQ(choice.handOver, !c.random);
        if (c.taken) {
            EXPECT_EQ(choice.folder, p.own);
            EXPECT_TRUE(choice.refused.empty());
            continue;
        }
        ASSERT_EQ(choice.refused.size(), 3u) << ::testing::PrintToString(choice.refused);
        EXPECT_EQ(choice.refused[0].rfind((c.runtimeRefused ? p.run : p.own) + ": ", 0), 0u) << choice.refused[0];
        EXPECT_EQ(choice.refused[1].rfind(p.mine + ": ", 0), 0u) << choice.refused[1];
        EXPECT_EQ(choice.refused[2].rfind(p.instances + ": ", 0), 0u) << choice.refused[2];
        std::vector<std::string> tmpAfter = tmpBefore;
        if (c.random) {
            // norvalith-<uid>-XXXXXX beside the name taken, the user's alone.
            const std::string name = fs::path(choice.folder).filename().string();
            EXPECT_EQ(fs::path(choice.folder).parent_path().string(), p.tmp);
            EXPECT_EQ(name.size(), fs::path(p.mine).filename().string().size() + 7) << name;
            EXPECT_EQ(name.rfind(fs::path(p.mine).filename().string() + "-", 0), 0u) << name;
            struct stat st {};
            EXPECT_TRUE(::lstat(choice.folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 07777) == 0700 &&
                        st.st_uid == ::geteuid());
            EXPECT_EQ(NvJudgePrivateFolder(choice.folder).why, "");
            EXPECT_EQ(NvChooseRunFolder().folder, choice.folder);      // one for the process
            tmpAfter.push_back(name);
            std::sort(tmpAfter.begin(), tmpAfter.end());
        } else {
            EXPECT_EQ(choice.folder, "");
        }
        EXPECT_EQ(nvtest::NamesIn(p.tmp), tmpAfter);
        EXPECT_FALSE(fs::exists(p.data + "/Corvanta, LLC"));
    }
}

// Runs that another user's folder at the known name sent to a folder of a
// random name, each a process of its own with a working file in its
// folder: one that ends takes its folder with it; one killed (SIGKILL)
// cannot, and the next start's claim of a working folder removes what it
// left. Nothing else there is touched: the folder of a run still going,
// the user's folder alike in name only (not made by a run), another user's
// folder of that name, the user's link of that name to a folder a killed
// run left, a folder of another user's number, nor the known name. The
// run still going is removed once it is killed too.
TEST(RunFolder, AKilledRunsFolderOfARandomNameGoesAtTheNextStartAndNothingElseDoes)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can make the known name another user's";
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string tmp = dir.File("tmp");
    const std::string data = dir.File("data");
    const std::string mine = tmp + "/norvalith-" + std::to_string(::geteuid());
    const std::string head = mine + "-";
    ASSERT_TRUE(fs::create_directory(tmp));
    ASSERT_EQ(::chmod(tmp.c_str(), 01777), 0);
    for (const std::string& theirs : {mine, data}) {
        ASSERT_TRUE(fs::create_directory(theirs));
        ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNoGroup), 0);
    }
    WriteText(mine + "/theirs.txt", "another user's");
    const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
    const nvtest::CScopedVariable temp("TMPDIR", tmp.c_str());
    const nvtest::CScopedVariable dataHome("XDG_DATA_HOME", data.c_str());

    // What is there besides the runs' folders.
    const auto folder = [](const std::string& path, const std::string& file, uid_t owner) {
        ASSERT_TRUE(fs::create_directory(path));
        ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
        WriteText(path + "/" + file, "kept");
        ASSERT_EQ(::chown((path + "/" + file).c_str(), owner, kNoGroup), 0);
        ASSERT_EQ(::chown(path.c_str(), owner, kNoGroup), 0);
    };
    const std::string alike = head + "Ab12Cd", others = head + "Ef34Gh", link = head + "Ij56Kl";
    const std::string otherNumber = tmp + "/norvalith-4242-Mn78Op", linked = dir.File("left");
    folder(alike, "notes.txt", ::geteuid());
    folder(others, "owner", kNobody);
    folder(otherNumber, "owner", ::geteuid());
    folder(linked, "owner", ::geteuid());
    ASSERT_EQ(::symlink(linked.c_str(), link.c_str()), 0);
    const std::vector<std::string> kept = nvtest::NamesIn(tmp);

    // A run: takes its folder, puts a working file in it, and says so;
    // then it ends (its folder goes as the process ends) or waits.
    const auto run = [&](CChildProcess& child, bool ends) {
        return child.Start([ends](int report) {
            const NvRunFolderChoice choice = NvChooseRunFolder();
            if (choice.folder.empty() || choice.handOver) return 3;
            fs::create_directories(choice.folder + "/norvalith-temp/copy-Qr90St");
            WriteText(choice.folder + "/norvalith-temp/copy-Qr90St/__O.1.tmp", std::string(4096, 'p'));
            CChildProcess::Ready(report);
            if (ends) std::exit(0);
            for (;;) ::pause();
        });
    };
    const auto added = [&](const std::vector<std::string>& before) {
        std::vector<std::string> names;
        for (const std::string& n : nvtest::NamesIn(tmp))
            if (std::find(before.begin(), before.end(), n) == before.end()) names.push_back(tmp + "/" + n);
        return names;
    };

    {
        SCOPED_TRACE("a run that ends");
        CChildProcess ends;
        ASSERT_TRUE(run(ends, true));
        ASSERT_TRUE(ends.WaitReady());
        EXPECT_EQ(ends.Wait(), 0);
        EXPECT_EQ(nvtest::NamesIn(tmp), kept);
    }
    CChildProcess killed, going;
    ASSERT_TRUE(run(killed, false));
    ASSERT_TRUE(killed.WaitReady());
    killed.Kill();
    const std::vector<std::string> left = added(kept);
    ASSERT_EQ(left.size(), 1u) << "a killed run leaves its folder";
    EXPECT_TRUE(fs::exists(left[0] + "/norvalith-temp/copy-Qr90St/__O.1.tmp"));
    ASSERT_TRUE(run(going, false));
    ASSERT_TRUE(going.WaitReady());
    const std::vector<std::string> both = added(kept);
    ASSERT_EQ(both.size(), 2u);
    const std::string goingFolder = both[0] == left[0] ? both[1] : both[0];

    // The next start.
    CCopyFolder copy;
    const NvWorkingFolderClaim claim =
        NvClaimWorkingFolder(copy, std::string(), dir.File("user/Temp"), "norvalith-temp");
    EXPECT_EQ(claim.folder, dir.File("user/Temp"));
    EXPECT_EQ(added(kept), std::vector<std::string> {goingFolder});
    EXPECT_TRUE(fs::exists(goingFolder + "/norvalith-temp/copy-Qr90St/__O.1.tmp"));
    for (const auto& [path, file] : {std::pair {alike, "notes.txt"}, std::pair {others, "owner"},
                                     std::pair {otherNumber, "owner"}, std::pair {linked, "owner"},
                                     std::pair {mine, "theirs.txt"}})
        EXPECT_TRUE(fs::exists(path + "/" + file)) << path;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(NvRemoveEndedRunFolders(), 0);

    // Once the run still going is killed, its folder goes too.
    going.Kill();
    EXPECT_EQ(NvRemoveEndedRunFolders(), 1);
    EXPECT_EQ(nvtest::NamesIn(tmp), kept);
    copy.Release();
}

// The user list is walked once for each process, and kept: a child forked
// after its parent walked the system's own lists, which reads lists of its
// own (made up, mounted for it alone), walks those, not the parent's. The
// parent's walk comes first here, in this test's own process: CTest runs
// each case as a process of its own, so no earlier test walks them for it.
TEST(AccountLists, AChildForkedAfterAWalkWalksItsOwnLists)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "a made-up user list takes root to mount";
    // The system's own lists: no user has group 4242 as theirs.
    ASSERT_TRUE(NvSystemAccountLists().UsersWithGroup(4242).empty());
    const nvtest::MadeUpSystem system("root:x:0:0:root:/root:/bin/sh\nalice:x:4000:4242::/home/alice:/bin/sh\n",
                                      "root:x:0:\nsolo:x:4242:\n");
    const std::string said = system.RunAs(4000, 4242, {}, [] {
        const std::vector<NvAccount> users = NvSystemAccountLists().UsersWithGroup(4242);
        return users.size() == 1 ? users[0].name : "(" + std::to_string(users.size()) + " users)";
    });
    EXPECT_EQ(said, "alice");
}
