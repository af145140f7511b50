// Tests of what permissions refuse (a folder that takes no new file, a file
// that may not be written) prove nothing as root, whom no permission bit
// binds, and CI runs the suite as root. NV_RUN_UNPRIVILEGED() as the first
// statement of such a test runs the test, when the program is root, once
// more in a child program as the unprivileged user and group 65534
// ("nobody") and takes that run's result; the body then runs only there.
// For anyone else the body simply runs. The test is skipped, with the
// reason, only where no child can run as that user: no right to change the
// user, or the test program or its files lie where that user cannot reach.
//
// The child is this test program, started with a filter naming this one
// test, with a home and a runtime folder of its own in place of root's; its
// output goes where the parent's goes.
#pragma once

#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nvtest {

inline constexpr unsigned kUnprivilegedId = 65534;

struct CUnprivilegedRun {
    bool here = false;          // run the body in this process
    bool skipped = false;       // no child could run: why says why
    std::string why;
};

namespace detail {

// Writes a reason and the error number to the parent and ends the child
// (before exec: only calls that are safe after a fork of a threaded
// program).
[[noreturn]] inline void ChildFails(int fd, const char* what)
{
    int code = errno;
    char number[16];
    int at = sizeof number;
    do {
        number[--at] = static_cast<char>('0' + code % 10);
        code /= 10;
    } while (code > 0 && at > 0);
    ssize_t ignored = ::write(fd, what, std::strlen(what));
    ignored = ::write(fd, ", errno ", 8);
    ignored = ::write(fd, number + at, sizeof number - at);
    (void)ignored;
    ::_exit(127);
}

}  // namespace detail

inline CUnprivilegedRun RunUnprivileged()
{
    CUnprivilegedRun run;
    if (::geteuid() != 0) {
        run.here = true;
        return run;
    }
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    char exe[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        run.skipped = true;
        run.why = "the test program cannot find itself (/proc/self/exe)";
        return run;
    }

    // A home and a runtime folder the child owns, in place of root's.
    CTempDir home;
    const std::string runtime = home.File("run");
    if (::mkdir(runtime.c_str(), 0700) != 0 || ::chown(runtime.c_str(), kUnprivilegedId, kUnprivilegedId) != 0
        || ::chown(home.Path().c_str(), kUnprivilegedId, kUnprivilegedId) != 0) {
        run.skipped = true;
        run.why = std::string("cannot hand a folder to uid 65534: ") + std::strerror(errno);
        return run;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        for (const char* drop : {"HOME=", "XDG_RUNTIME_DIR=", "GTEST_OUTPUT=", "USER=", "LOGNAME="})
            if (entry.rfind(drop, 0) == 0) goto next;
        env.push_back(entry);
    next:;
    }
    env.push_back("HOME=" + home.Path().string());
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    env.push_back("USER=nobody");
    env.push_back("LOGNAME=nobody");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = exe;
    std::string filterArg = filter;
    char* argv[] = {program.data(), filterArg.data(), nullptr};
    // The folders the test reads from must be open to the child too.
    std::vector<std::string> needed;
#ifdef NV_TEST_SOURCE_DIR
    needed.push_back(NV_TEST_SOURCE_DIR);
#endif
#ifdef NV_TEST_BINARY_DIR
    needed.push_back(NV_TEST_BINARY_DIR);
#endif
    const std::string homePath = home.Path().string();

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        run.skipped = true;
        run.why = std::string("no pipe to the child: ") + std::strerror(errno);
        return run;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child: raw system calls, as only this thread survived the fork.
        ::close(pipeFds[0]);
        const int fd = pipeFds[1];
        if (::syscall(SYS_setgroups, 0, nullptr) != 0) detail::ChildFails(fd, "cannot drop the supplementary groups");
        if (::syscall(SYS_setgid, kUnprivilegedId) != 0) detail::ChildFails(fd, "cannot change to group 65534");
        if (::syscall(SYS_setuid, kUnprivilegedId) != 0) detail::ChildFails(fd, "cannot change to user 65534");
        if (::access(program.c_str(), R_OK | X_OK) != 0) detail::ChildFails(fd, "user 65534 cannot run the test program");
        for (const std::string& path : needed)
            if (::access(path.c_str(), R_OK | X_OK) != 0) detail::ChildFails(fd, "user 65534 cannot read the test's files");
        if (::access(".", X_OK) != 0 && ::chdir(homePath.c_str()) != 0) detail::ChildFails(fd, "no working folder");
        ::execve(program.c_str(), argv, envp.data());
        detail::ChildFails(fd, "the test program cannot be started by user 65534");
    }
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        run.skipped = true;
        run.why = std::string("cannot start a child: ") + std::strerror(errno);
        return run;
    }
    std::string reason;
    char buffer[256];
    for (;;) {
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got > 0) {
            reason.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!reason.empty()) {
        run.skipped = true;
        run.why = "cannot run as an unprivileged user (" + reason + "), and permissions do not bind root";
        return run;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the test failed when run as user 65534 ("
                      << (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                            : "signal " + std::to_string(WTERMSIG(status)))
                      << "); its output is above";
    return run;
}

}  // namespace nvtest

// The first statement of a test that needs permissions to bind.
#define NV_RUN_UNPRIVILEGED()                                                   \
    do {                                                                        \
        const ::nvtest::CUnprivilegedRun nvUnprivileged = ::nvtest::RunUnprivileged(); \
        if (nvUnprivileged.skipped) GTEST_SKIP() << nvUnprivileged.why;         \
        if (!nvUnprivileged.here) return;                                       \
    } while (0)
