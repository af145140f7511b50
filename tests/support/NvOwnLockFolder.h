// A lock folder of the test's own in place of the system's (/var/lock,
// where serial ports' lock files lie, shared by every user), for tests of
// what lies there: NV_RUN_WITH_OWN_LOCK_FOLDER() as the first statement of
// a test runs the test, when the program is root, once more in a child
// program whose mount namespace has a scratch folder (mode 01777, as the
// system's) mounted over /var/lock, and takes that run's result; the body
// then runs only there. Nothing the body puts into /var/lock reaches the
// system's, however the test ends. Anyone else cannot mount: the test is
// skipped with the reason, as it is where the system has no /var/lock.
#pragma once

#include "NvEventWait.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nvtest {

// Set in the environment of the child that runs the body.
inline constexpr char kOwnLockFolderVariable[] = "NV_TEST_OWN_LOCK_FOLDER";

struct COwnLockFolderRun {
    bool here = false;       // run the body here: this is the child
    bool skipped = false;
    std::string why;         // skipped: why; else a failure of the child, "" when it passed
};

inline COwnLockFolderRun RunWithOwnLockFolder()
{
    COwnLockFolderRun run;
    if (std::getenv(kOwnLockFolderVariable)) {
        run.here = true;
        return run;
    }
    if (::geteuid() != 0) {
        run.skipped = true;
        run.why = "only root can mount a lock folder of the test's own over /var/lock";
        return run;
    }
    char target[PATH_MAX] = {};
    if (!::realpath("/var/lock", target)) {
        run.skipped = true;
        run.why = "this system has no /var/lock";
        return run;
    }
    CTempDir dir;
    const std::string locks = dir.File("lock");
    char exe[PATH_MAX] = {};
    if (::mkdir(locks.c_str(), 0700) != 0 || ::chmod(locks.c_str(), 01777) != 0
        || ::readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) {
        run.skipped = true;
        run.why = std::string("no lock folder of the test's own: ") + std::strerror(errno);
        return run;
    }
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string program = exe;
    std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GTEST_OUTPUT=", 13) != 0) env.emplace_back(*e);
    env.push_back(std::string(kOwnLockFolderVariable) + "=1");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {program.data(), filter.data(), nullptr};
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        run.why = std::string("fork: ") + std::strerror(errno);
        return run;
    }
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(120);
        if (::unshare(CLONE_NEWNS) != 0) ::_exit(121);
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(122);
        if (::mount(locks.c_str(), target, nullptr, MS_BIND, nullptr) != 0) ::_exit(123);
        ::execve(argv[0], argv, envp.data());
        ::_exit(124);
    }
    int status = 0;
    const int limitMs = kHangMs + 30000;
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (fd >= 0) {
        pollfd p {fd, POLLIN, 0};
        if (::poll(&p, 1, limitMs) != 1) {
            ::kill(child, SIGKILL);
            run.why = "the test's child did not end";
        }
        ::close(fd);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    } else {
        // No pidfd (a kernel before 5.3, or valgrind, which does not know
        // the call): a thread of its own ends the child at the limit while
        // this one waits for it.
        std::mutex mutex;
        std::condition_variable ended;
        bool reaped = false, killed = false;
        std::thread limit([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!ended.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return reaped; })) {
                ::kill(child, SIGKILL);
                killed = true;
            }
        });
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            reaped = true;
        }
        ended.notify_one();
        limit.join();
        if (killed) run.why = "the test's child did not end";
    }
    if (!run.why.empty()) return run;
    if (!WIFEXITED(status)) {
        run.why = "the child ended by signal " + std::to_string(WTERMSIG(status)) + "; its output is above";
    } else if (WEXITSTATUS(status) >= 120 && WEXITSTATUS(status) <= 124) {
        run.skipped = true;
        run.why = "no lock folder of the test's own (step " + std::to_string(WEXITSTATUS(status) - 120) + ")";
    } else if (WEXITSTATUS(status) != 0) {
        run.why = "the test failed in its child; its output is above";
    }
    return run;
}

}  // namespace nvtest

#define NV_RUN_WITH_OWN_LOCK_FOLDER()                                         \
    do {                                                                      \
        const nvtest::COwnLockFolderRun nvLockRun = nvtest::RunWithOwnLockFolder(); \
        if (!nvLockRun.here) {                                                \
            if (nvLockRun.skipped) GTEST_SKIP() << nvLockRun.why;             \
            EXPECT_EQ(nvLockRun.why, "");                                     \
            return;                                                           \
        }                                                                     \
    } while (0)
