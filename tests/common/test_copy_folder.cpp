// Each running copy's own working folder inside a folder the copies share:
// real processes claim folders, run on, end, or are killed midway; a sweep
// removes only what ended copies left.
#include "CCopyFolder.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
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
    // Nothing but the shared lock stays behind.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(parent)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{CCopyFolder::kSharedLock});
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
