// The private lock files that processes of one user take turns by: what
// may lie under the lock's name, another user who holds a lock file, and
// processes taking turns while the name is being replaced.
#include "CPrivateLock.h"
#include "NvFile.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nvtest::CChildProcess;

namespace {

struct stat PlStat(const std::string& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

std::vector<std::string> PlNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The lock file is a regular file of this user's with mode 0600.
void PlExpectPrivate(const std::string& path)
{
    const struct stat st = PlStat(path);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << std::oct << st.st_mode;
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0600u) << std::oct << (st.st_mode & 07777);
}

}  // namespace

// Whatever lies under the name, the lock is taken on a fresh 0600 file of
// this user's; a lock file that already is one is used as it is. What was
// there goes (a folder that holds anything stays, under another name), and
// a link's file is never touched.
TEST(PrivateLock, WhatLiesUnderTheNameIsReplacedByAPrivateFile)
{
    CTempDir dir;
    WriteText(dir.File("linked.txt"), "not the lock's");
    ::chmod(dir.File("linked.txt").c_str(), 0644);
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
        bool kept;              // the same file serves
        bool rootOnly;
        bool leftAside;         // stays beside it under another name
    };
    const Case cases[] = {
        {"nothing", [](const std::string&) {}, false, false, false},
        {"a lock file of the user's (0600)",
         [](const std::string& p) { ::close(::open(p.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)); }, true, false,
         false},
        {"the user's file that others may read (0644)",
         [](const std::string& p) {
             WriteText(p, "");
             ::chmod(p.c_str(), 0644);
         },
         false, false, false},
        {"the user's read-only file (0400)",
         [](const std::string& p) {
             WriteText(p, "");
             ::chmod(p.c_str(), 0400);
         },
         false, false, false},
        {"another user's file (0644)",
         [](const std::string& p) {
             WriteText(p, "");
             ::chmod(p.c_str(), 0644);
             ASSERT_EQ(::chown(p.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
         },
         false, true, false},
        {"an empty folder", [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, false, false, false},
        {"a folder that holds a file",
         [](const std::string& p) {
             ::mkdir(p.c_str(), 0700);
             WriteText(p + "/kept.txt", "kept");
         },
         false, false, true},
        {"a link to a file",
         [&dir](const std::string& p) { ASSERT_EQ(::symlink(dir.File("linked.txt").c_str(), p.c_str()), 0); },
         false, false, false},
        {"a link to nowhere",
         [&dir](const std::string& p) { ASSERT_EQ(::symlink(dir.File("nowhere").c_str(), p.c_str()), 0); },
         false, false, false},
        {"a named pipe", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, false, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rootOnly && !nvtest::CanRunAsAnotherUser()) continue;
        const std::string folder = dir.File("case" + std::to_string(++n));
        fs::create_directory(folder);
        const std::string path = folder + "/turn.lock";
        c.make(path);
        const struct stat before = PlStat(path);

        CPrivateLock lock;
        ASSERT_TRUE(lock.Take(path)) << NvWriteFailureText(lock.Error());
        EXPECT_TRUE(lock.IsHeld());
        EXPECT_EQ(lock.Error(), 0);
        PlExpectPrivate(path);
        const struct stat now = PlStat(path);
        EXPECT_EQ(now.st_ino == before.st_ino && now.st_dev == before.st_dev, c.kept);
        // Held: another take of it waits, and gives up.
        CPrivateLock second;
        EXPECT_FALSE(second.Take(path, std::chrono::milliseconds(20)));
        EXPECT_EQ(second.Error(), kNvWriteLockHeld);
        EXPECT_EQ(NvWriteFailureText(second.Error()), "another process holds its lock");

        const std::vector<std::string> names = PlNames(folder);
        if (c.leftAside) {
            ASSERT_EQ(names.size(), 2u) << testing::PrintToString(names);
            EXPECT_EQ(names[0], "turn.lock");
            EXPECT_EQ(ReadText(folder + "/" + names[1] + "/kept.txt"), "kept");
        } else {
            EXPECT_EQ(names, std::vector<std::string> {"turn.lock"});
        }
        // Let go with its file: nothing of the lock is left.
        lock.Release(true);
        EXPECT_FALSE(lock.IsHeld());
        EXPECT_EQ(PlNames(folder).size(), c.leftAside ? 1u : 0u);
        EXPECT_TRUE(second.Take(path));
        second.Release();
        PlExpectPrivate(path);              // let go without removing it: it stays for the next
    }
    EXPECT_EQ(ReadText(dir.File("linked.txt")), "not the lock's");
    EXPECT_EQ(PlStat(dir.File("linked.txt")).st_mode & 07777, 0644u);

    // No lock where no file can be made.
    CPrivateLock none;
    EXPECT_FALSE(none.Take(dir.File("missing/turn.lock")));
    EXPECT_EQ(none.Error(), ENOENT);
}

// Another user opened the user's lock file while others could read it, and
// holds it locked. A take replaces such a file and goes ahead at once on
// its own; a lock file that turned private (0600) after the other user
// opened it cannot be told from a sound one: the take gives up once its
// wait has passed, and says why.
TEST(PrivateLock, AnotherUserHoldingALockFileCannotStallATake)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can play another user";
    CTempDir dir;
    using Clock = std::chrono::steady_clock;
    for (const bool madePrivateLater : {false, true}) {
        SCOPED_TRACE(madePrivateLater ? "made 0600 after it was opened" : "readable by others (0644)");
        const std::string path = dir.File(madePrivateLater ? "later.lock" : "open.lock");
        WriteText(path, "");
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
        CChildProcess other;
        ASSERT_TRUE(other.Start([&path](int report) { return CChildProcess::HoldLocked(report, path); }, true));
        ASSERT_TRUE(other.WaitReady()) << "the other user could not hold the file: exit " << other.Wait();
        const struct stat held = PlStat(path);
        if (madePrivateLater) {
            ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        }

        CPrivateLock lock;
        const std::chrono::milliseconds wait = madePrivateLater ? std::chrono::milliseconds(200) : CPrivateLock::kWait;
        const Clock::time_point start = Clock::now();
        const bool taken = lock.Take(path, wait);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        std::printf("[private lock] another user holds %-32s take %s after %lld ms\n",
                    madePrivateLater ? "a file made 0600 later:" : "a 0644 file:", taken ? "held" : "failed",
                    static_cast<long long>(took.count()));
        if (madePrivateLater) {
            EXPECT_FALSE(taken);
            EXPECT_EQ(lock.Error(), kNvWriteLockHeld);
            EXPECT_GE(took, wait);
            EXPECT_LT(took, CPrivateLock::kWait);
            EXPECT_EQ(PlStat(path).st_ino, held.st_ino);      // nothing replaced
        } else {
            EXPECT_TRUE(taken) << NvWriteFailureText(lock.Error());
            EXPECT_LT(took, CPrivateLock::kWait);
            PlExpectPrivate(path);
            EXPECT_NE(PlStat(path).st_ino, held.st_ino);
        }
        other.Kill();
    }
}

// Processes take turns as fast as they can, some removing the lock file as
// they let go and some not, while another keeps putting files others may
// read and folders under the name whenever it is free: every turn is had,
// and no two at once (a counter that each turn reads and writes back
// loses no step).
TEST(PrivateLock, TurnsStayOneAtATimeWhileTheNameIsReplaced)
{
    CTempDir dir;
    const std::string path = dir.File("turn.lock");
    const std::string counter = dir.File("counter");
    WriteText(counter, "0");
    constexpr int kTakers = 4;
    constexpr int kTurns = 150;
    std::vector<std::unique_ptr<CChildProcess>> children;
    for (int i = 0; i < kTakers; ++i) {
        children.push_back(std::make_unique<CChildProcess>());
        ASSERT_TRUE(children.back()->Start([&, i](int) {
            int failed = 0;
            for (int turn = 0; turn < kTurns; ++turn) {
                CPrivateLock lock;
                if (!lock.Take(path)) {
                    ++failed;
                    continue;
                }
                const int value = std::stoi("0" + ReadText(counter));
                WriteText(counter, std::to_string(value + 1));
                lock.Release((i + turn) % 2 == 0);
            }
            return std::min(failed, 100);
        }));
    }
    CChildProcess planter;
    const std::string last = std::to_string(kTakers * kTurns);
    ASSERT_TRUE(planter.Start([&](int report) {
        int planted = 0;
        // Until the takers are done (or far past any honest run).
        for (int round = 0; round < 1000000 && ReadText(counter) != last; ++round) {
            if (round % 2 == 0) {
                const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    ::fchmod(fd, 0644);
                    ::close(fd);
                    ++planted;
                }
            } else if (::mkdir(path.c_str(), 0755) == 0) {
                ++planted;
            }
        }
        const std::string said = std::to_string(planted);
        ssize_t ignored = ::write(report, said.data(), said.size());
        (void)ignored;
        return 0;
    }));
    const std::string planted = planter.ReadAll();
    EXPECT_EQ(planter.Wait(), 0);
    for (int i = 0; i < kTakers; ++i) EXPECT_EQ(children[static_cast<std::size_t>(i)]->Wait(), 0) << "taker " << i;
    EXPECT_EQ(ReadText(counter), last);
    std::printf("[private lock] %d turns, %s files and folders put under the name meanwhile\n", kTakers * kTurns,
                planted.c_str());
}
