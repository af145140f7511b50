// Each running copy's own working folder inside a folder the copies share:
// real processes claim folders, run on, end, or are killed midway; a sweep
// removes only what ended copies left.
#include "CCopyFolder.h"
#include "NvFile.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using nvtest::CChildProcess;

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// The copies' folders in parent, by the name each wrote into its file "who".
std::map<std::string, std::string> FoldersByOwner(const std::string& parent)
{
    std::map<std::string, std::string> folders;
    for (const auto& e : fs::directory_iterator(parent)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(CCopyFolder::kPrefix, 0) != 0 || !fs::is_directory(fs::symlink_status(e.path()))) continue;
        const std::string who = ReadText(e.path().string() + "/who");
        folders[who.empty() ? name : who] = e.path().string();
    }
    return folders;
}

// In a child: claims a folder, writes its name and a working file into it,
// says it is ready, and runs until it is killed.
int RunCopy(int report, const std::string& parent, const std::string& who)
{
    CCopyFolder folder;
    if (!folder.Claim(parent)) return 10;
    WriteText(folder.Path() + "/who", who);
    WriteText(folder.Path() + "/__O.1.tmp", "photo of " + who);
    CChildProcess::Ready(report);
    for (;;) ::pause();
}

}  // namespace

TEST(CopyFolder, EachCopyHasAPrivateFolderThatGoesWithIt)
{
    CTempDir dir;
    const std::string parent = dir.File("Temp");
    fs::create_directories(parent);
    std::string firstPath;
    {
        CCopyFolder first, second;
        ASSERT_TRUE(first.Claim(parent));
        ASSERT_TRUE(second.Claim(parent + "/"));
        firstPath = first.Path();
        EXPECT_NE(first.Path(), second.Path());
        for (const CCopyFolder* c : {&first, &second}) {
            EXPECT_EQ(fs::path(c->Path()).parent_path(), fs::path(parent));
            EXPECT_TRUE(S_ISDIR(ModeOf(c->Path())));
            EXPECT_EQ(ModeOf(c->Path()) & 07777, 0700u);
        }
        // The same working file name in each is two files.
        WriteText(first.Path() + "/__O.1.tmp", "first");
        WriteText(second.Path() + "/__O.1.tmp", "second");
        fs::create_directories(first.Path() + "/help/index");
        WriteText(first.Path() + "/help/index/x", "x");
        // A sweep leaves running copies' folders alone.
        EXPECT_EQ(CCopyFolder::RemoveEnded(parent), 0);
        const std::string secondPath = second.Path();
        second.Release();
        EXPECT_FALSE(second.IsClaimed());
        EXPECT_FALSE(fs::exists(secondPath));
        EXPECT_EQ(ReadText(first.Path() + "/__O.1.tmp"), "first");
        second.Release();    // nothing held: nothing to do
    }
    // The folder goes with its object, whatever it holds.
    EXPECT_FALSE(fs::exists(firstPath));
    // Nothing stays behind, not the lock the copies share either.
    EXPECT_TRUE(fs::is_empty(parent));
    // No folder can be made where there is no folder.
    CCopyFolder none;
    EXPECT_FALSE(none.Claim(dir.File("missing")));
    EXPECT_FALSE(none.Claim(std::string()));
    EXPECT_EQ(none.Path(), "");
}

TEST(CopyFolder, TheSweepRemovesWhatEndedCopiesLeftAndNothingElse)
{
    CTempDir dir;
    const std::string parent = dir.File("Temp");
    const std::string outside = dir.File("outside");
    fs::create_directories(parent);
    fs::create_directories(outside);
    WriteText(outside + "/keep.tmp", "not the program's");

    CChildProcess running, killed;
    ASSERT_TRUE(running.Start([&](int report) { return RunCopy(report, parent, "running"); }));
    ASSERT_TRUE(running.WaitReady()) << "exit " << running.Wait();
    ASSERT_TRUE(killed.Start([&](int report) { return RunCopy(report, parent, "killed"); }));
    ASSERT_TRUE(killed.WaitReady()) << "exit " << killed.Wait();
    killed.Kill();
    EXPECT_EQ(killed.Wait(), -SIGKILL);

    // What else the folder may hold: a copy killed before it held its lock
    // (no lock file), names that only look like a copy's (a link to a
    // folder elsewhere, a plain file), and the program's other files.
    fs::create_directories(parent + "/copy-nolock");
    WriteText(parent + "/copy-nolock/__G.1.tmp", "g");
    fs::create_directory_symlink(outside, parent + "/copy-linked");
    WriteText(parent + "/copy-plain1", "file");
    WriteText(parent + "/mail copy.nvs", "mail");

    std::map<std::string, std::string> before = FoldersByOwner(parent);
    ASSERT_EQ(before.count("running"), 1u);
    ASSERT_EQ(before.count("killed"), 1u);

    // A new copy's start sweeps: the killed copy's folder and the lockless
    // one go; the running copy keeps its folder and its files.
    CCopyFolder mine;
    ASSERT_TRUE(mine.Claim(parent));
    EXPECT_FALSE(fs::exists(before["killed"]));
    EXPECT_FALSE(fs::exists(parent + "/copy-nolock"));
    EXPECT_EQ(ReadText(before["running"] + "/__O.1.tmp"), "photo of running");
    EXPECT_TRUE(S_ISLNK(ModeOf(parent + "/copy-linked")));
    EXPECT_EQ(ReadText(outside + "/keep.tmp"), "not the program's");
    EXPECT_EQ(ReadText(parent + "/copy-plain1"), "file");
    EXPECT_EQ(ReadText(parent + "/mail copy.nvs"), "mail");

    // Once the running copy is killed too, the next sweep takes its folder,
    // and still not this copy's own.
    running.Kill();
    EXPECT_EQ(CCopyFolder::RemoveEnded(parent), 1);
    EXPECT_FALSE(fs::exists(before["running"]));
    EXPECT_TRUE(fs::is_directory(mine.Path()));
}

TEST(CopyFolder, CopiesStartingAndEndingAtOnceNeverLoseTheirFolders)
{
    // Several processes start and end copies as fast as they can, each
    // start sweeping; every copy finds its folder and its file as it left
    // them until it ends itself.
    CTempDir dir;
    const std::string parent = dir.File("Temp");
    fs::create_directories(parent);
    constexpr int kProcesses = 6;
    constexpr int kRounds = 100;
    std::vector<std::unique_ptr<CChildProcess>> children;
    for (int i = 0; i < kProcesses; ++i) {
        children.push_back(std::make_unique<CChildProcess>());
        ASSERT_TRUE(children.back()->Start([&parent, i](int) {
            int lost = 0;
            for (int round = 0; round < kRounds && lost < 100; ++round) {
                CCopyFolder copy;
                if (!copy.Claim(parent)) {
                    ++lost;
                    continue;
                }
                const std::string file = copy.Path() + "/__O.1.tmp";
                const std::string text = std::to_string(i) + "/" + std::to_string(round);
                WriteText(file, text);
                CCopyFolder::RemoveEnded(parent);
                if (ReadText(file) != text) ++lost;
                // Every few rounds a copy ends without cleaning up, as a
                // killed one would: its folder stays, its lock goes with it.
                if (round % 7 == 3) {
                    const pid_t pid = ::fork();
                    if (pid == 0) {
                        auto* ended = new CCopyFolder;
                        ::_exit(ended->Claim(parent) ? 0 : 1);
                    }
                    int status = 0;
                    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
                        WEXITSTATUS(status) != 0)
                        ++lost;
                }
            }
            return lost;
        }));
    }
    for (int i = 0; i < kProcesses; ++i) EXPECT_EQ(children[static_cast<std::size_t>(i)]->Wait(), 0) << "process " << i;
    // What the "ended" copies left is swept by the next start.
    CCopyFolder last;
    ASSERT_TRUE(last.Claim(parent));
    EXPECT_EQ(FoldersByOwner(parent).size(), 1u);
}

// A shared lock's name that holds what cannot serve as the lock (another
// user's file, the user's file that others may read, a folder, a link, a
// named pipe): it is replaced by a private lock file, and the sweep runs,
// so what a killed copy left goes; the lock file goes as the claim lets it
// go, and nothing stays at its name.
TEST(CopyFolder, AnUnusableSharedLockIsReplacedAndTheSweepRuns)
{
    CTempDir dir;
    WriteText(dir.File("linked.txt"), "not the lock's");
    struct Row {
        const char* what;
        std::function<void(const std::string& lock)> make;
        bool rootOnly;
    };
    const Row rows[] = {
        {"another user's file (0644)",
         [](const std::string& lock) {
             WriteText(lock, "");
             ::chmod(lock.c_str(), 0644);
             ASSERT_EQ(::chown(lock.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
         },
         true},
        {"the user's file that others may read (0644)",
         [](const std::string& lock) {
             WriteText(lock, "");
             ::chmod(lock.c_str(), 0644);
         },
         false},
        {"a folder", [](const std::string& lock) { ::mkdir(lock.c_str(), 0700); }, false},
        {"a link to a file",
         [&dir](const std::string& lock) { ASSERT_EQ(::symlink(dir.File("linked.txt").c_str(), lock.c_str()), 0); },
         false},
        {"a named pipe", [](const std::string& lock) { ::mkfifo(lock.c_str(), 0600); }, false},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.rootOnly && !nvtest::CanRunAsAnotherUser()) continue;
        const std::string parent = dir.File("Temp" + std::to_string(++n));
        fs::create_directories(parent);
        const std::string lock = parent + "/" + CCopyFolder::kSharedLock;
        row.make(lock);
        // What a copy killed before it held its folder's lock left.
        fs::create_directories(parent + "/copy-Ended1");
        WriteText(parent + "/copy-Ended1/__O.1.tmp", "photo of a killed copy");

        CCopyFolder mine;
        ASSERT_TRUE(mine.Claim(parent)) << NvWriteFailureText(mine.Error());
        EXPECT_FALSE(fs::exists(parent + "/copy-Ended1"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(lock)));
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(parent)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string> {fs::path(mine.Path()).filename().string()});
    }
    EXPECT_EQ(ReadText(dir.File("linked.txt")), "not the lock's");
}

// Another user opened the shared lock file while others could read it
// (after a chmod -R a+rX, say) and holds it locked: a copy's start does
// not wait for that user.
TEST(CopyFolder, AnotherUserHoldingTheSharedLockDoesNotStallAStart)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can play another user";
    CTempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string parent = dir.File("Temp");
    fs::create_directories(parent);
    ASSERT_EQ(::chmod(parent.c_str(), 0755), 0);
    const std::string lock = parent + "/" + CCopyFolder::kSharedLock;
    WriteText(lock, "");
    ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
    CChildProcess other;
    ASSERT_TRUE(other.Start(
        [&lock](int report) {
            const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 10;
            CChildProcess::Ready(report);
            for (;;) ::pause();
        },
        true));
    ASSERT_TRUE(other.WaitReady()) << "the other user could not hold the lock: exit " << other.Wait();

    // The start in a child of its own: one that waited for the other user
    // would wait for as long as that user liked.
    CChildProcess copy;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(copy.Start([&parent](int report) { return RunCopy(report, parent, "started"); }));
    const bool started = copy.WaitReady();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_TRUE(started) << "the start waited for the other user's lock";
    EXPECT_EQ(FoldersByOwner(parent).count("started"), 1u);
    std::printf("[copies lock] a start while another user holds the shared lock: %s after %lld ms\n",
                started ? "started" : "NOT started", static_cast<long long>(took.count()));
    copy.Kill();
    other.Kill();
}
