// A program ended by a signal that asks it to end (SIGTERM, SIGINT,
// SIGHUP): its event loop removes the working folders its own end would
// remove, then the same signal ends it. Each program here is a child
// forked from the test (CChildProcess) that holds a working folder as the
// programs do, with the run's folder of a random name where another user
// holds the known one, and runs its event loop.
#include "CCopyFolder.h"
#include "NvEndBySignal.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"
#include "NvWorkingFolder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nvtest::CChildProcess;

std::vector<std::string> EntriesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

}  // namespace

// Each signal that asks a program to end leaves nothing of its working
// folders: not the copy's folder with its working files and its lock, not
// the lock the copies share, not the run's folder of a random name; and the
// program ends by that signal, as it would without a handler. A signal it
// was started to ignore stays ignored: the program runs on, and a later
// SIGTERM ends it the same way.
TEST(EndBySignal, TheWorkingFoldersGoAndTheSameSignalEndsTheProgram)
{
    struct Case {
        const char* what;
        int signal;
        bool hangUpIgnored;     // started with SIGHUP ignored (nohup)
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, false},
        {"SIGINT", SIGINT, false},
        {"SIGHUP", SIGHUP, false},
        {"SIGHUP, ignored since the start, then SIGTERM", SIGHUP, true},
    };
    const bool random = nvtest::CanRunAsAnotherUser();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir dir;
        ::chmod(dir.Path().c_str(), 0755);
        const std::string temp = dir.File("Temp");
        const std::string tmp = dir.File("tmp");
        ASSERT_TRUE(fs::create_directory(temp));
        ASSERT_TRUE(fs::create_directory(tmp));
        ASSERT_EQ(::chmod(tmp.c_str(), 01777), 0);
        // Another user holds the known name: the run takes a folder of a
        // random name, with a copy's folder in it (only root can make a
        // folder another user's).
        if (random) {
            const std::string known = tmp + "/norvalith-" + std::to_string(::geteuid());
            ASSERT_TRUE(fs::create_directory(known));
            ASSERT_EQ(::chown(known.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
        }
        const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
        const nvtest::CScopedVariable tmpdir("TMPDIR", tmp.c_str());
        const std::vector<std::string> before = EntriesIn(tmp);

        CChildProcess program;
        ASSERT_TRUE(program.Start([&](int report) {
            if (c.hangUpIgnored) std::signal(SIGHUP, SIG_IGN);
            NvEndBySignals();
            CCopyFolder copy;
            if (!copy.Claim(temp)) return 3;
            CCopyFolder inRun;
            if (random) {
                const std::string run = NvPrivateRunFolder();
                if (run.empty() || !fs::create_directory(run + "/norvalith-temp") || !inRun.Claim(run + "/norvalith-temp"))
                    return 4;
            }
            WriteText(copy.Path() + "/__O.1.tmp", "the photograph's working copy");
            CChildProcess::Ready(report);
            return QCoreApplication::exec() == 0 ? 5 : 6;
        }));
        ASSERT_TRUE(program.WaitReady()) << "the program did not start: exit " << program.Wait();
        ASSERT_EQ(EntriesIn(temp).size(), 1u);
        ASSERT_EQ(EntriesIn(tmp).size(), before.size() + (random ? 1u : 0u));
        ASSERT_EQ(::kill(program.Pid(), c.signal), 0);
        if (c.hangUpIgnored) {
            // Runs on: its working folder is still there once a later
            // signal has been handled.
            ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
            EXPECT_EQ(program.Wait(), -SIGTERM);
        } else {
            EXPECT_EQ(program.Wait(), -c.signal) << "the signal did not end the program";
        }
        EXPECT_EQ(EntriesIn(temp), std::vector<std::string> {});
        EXPECT_EQ(EntriesIn(tmp), before);
    }
}
