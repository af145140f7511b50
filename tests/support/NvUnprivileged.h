// Running code as the unprivileged user and group 65534 ("nobody"), and
// child processes for tests that need another user or a process cut off
// midway.
//
// CChildProcess forks, and the child runs a function and ends with its
// result. With asNobody (root only) the child first becomes user and group
// 65534, so a test run as root can play another local user (a squatter of
// shared folders, a user the permission bits bind). The child of a test
// process that may hold threads runs only plain system calls and the code
// under test, and always ends with _exit (or an exec): no test assertion,
// no exit handlers, no second run of the parent's tests.
//
// Tests of what permissions refuse (a folder that takes no new file, a file
// that may not be written) prove nothing as root, whom no permission bit
// binds, and CI runs the suite as root. NV_RUN_UNPRIVILEGED() as the first
// statement of such a test runs the test, when the program is root, once
// more in a child program as user 65534 and takes that run's result; the
// body then runs only there. For anyone else the body simply runs. The test
// is skipped, with the reason, only where no child can run as that user: no
// right to change the user, or the test program, its files or the child's
// home in the test's scratch folder lie where that user cannot reach (the
// reason names the folder in the way). That child is this test program,
// started with a filter naming this one test, with a home and a runtime
// folder of its own in place of root's; its output goes where the parent's
// goes.
//
// NV_RUN_UNPRIVILEGED_AS(setup) runs the child the way setup says: as user
// 65534 with a group of its own (ownGroup: a group number that no user has
// as their group and no group entry names, found when the test runs, given
// an entry that lists user 65534 alone: a desktop's private group per
// user) in place of group 65534 (which other users on Debian have as their
// group too), and with the umask given (from before the child program
// starts). The group's entry exists for the child alone: the child runs in
// a mount namespace of its own, where a copy of /etc/group with that entry
// added is mounted over /etc/group.
// For anyone but root the body runs here as it is, in this process's own
// group and umask.
#pragma once

#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nvtest {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

// Whether a child may run as another user: only root may change its user.
inline bool CanRunAsAnotherUser() { return ::geteuid() == 0; }

// In a child just forked (one thread): becomes user 65534 in group gid
// with no supplementary groups, by plain system calls. Null when done, else
// the step that failed (errno tells why).
inline const char* BecomeNobody(gid_t gid = kNoGroup)
{
    if (::syscall(SYS_setgroups, 0, nullptr) != 0) return "cannot drop the supplementary groups";
    if (::syscall(SYS_setgid, gid) != 0) return "cannot change the group";
    if (::syscall(SYS_setuid, kNobody) != 0) return "cannot change to user 65534";
    return nullptr;
}

// A group number that no user has as their group and no group entry
// names: a group of the child's own. (gid_t)-1 when none is found.
inline gid_t UnusedGroup()
{
    std::vector<gid_t> taken;
    ::setpwent();
    while (const passwd* entry = ::getpwent()) taken.push_back(entry->pw_gid);
    ::endpwent();
    ::setgrent();
    while (const group* entry = ::getgrent()) taken.push_back(entry->gr_gid);
    ::endgrent();
    for (gid_t gid = 40000; gid < 60000; ++gid)
        if (std::find(taken.begin(), taken.end(), gid) == taken.end()) return gid;
    return static_cast<gid_t>(-1);
}

// Sets an environment variable (null: removes it) for the life of the
// object.
class CScopedVariable {
public:
    CScopedVariable(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old) m_old = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~CScopedVariable()
    {
        if (m_had) ::setenv(m_name.c_str(), m_old.c_str(), 1);
        else ::unsetenv(m_name.c_str());
    }
    CScopedVariable(const CScopedVariable&) = delete;
    CScopedVariable& operator=(const CScopedVariable&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

// Sets the umask for the life of the object.
class CScopedUmask {
public:
    explicit CScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~CScopedUmask() { ::umask(m_old); }
    CScopedUmask(const CScopedUmask&) = delete;
    CScopedUmask& operator=(const CScopedUmask&) = delete;

private:
    mode_t m_old;
};

// How the child of NV_RUN_UNPRIVILEGED_AS runs.
struct CUnprivilegedSetup {
    bool ownGroup = false;     // a group of its own in place of 65534
    int umask = -1;            // -1: the parent's
};

class CChildProcess {
public:
    CChildProcess() = default;
    ~CChildProcess() { Kill(); }
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts fn in a child. The child gets the descriptor of a pipe it may
    // write to (Ready: one byte; any other bytes the parent reads with
    // ReadAll); the pipe closes when the child ends or execs. False when
    // the child could not be started.
    bool Start(const std::function<int(int reportFd)>& fn, bool asNobody = false)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        std::fflush(stdout);
        std::fflush(stderr);
        m_pid = ::fork();
        if (m_pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return false;
        }
        if (m_pid == 0) {
            ::close(fds[0]);
            if (asNobody && BecomeNobody()) ::_exit(125);
            ::_exit(fn(fds[1]));
        }
        ::close(fds[1]);
        m_report = fds[0];
        return true;
    }

    // In the child: tells the parent it is ready.
    static void Ready(int reportFd)
    {
        const char c = 'R';
        while (::write(reportFd, &c, 1) < 0 && errno == EINTR) {
        }
    }

    // In the child (as another user, say): opens the file read-only, as
    // anyone may whose mode lets others read, holds it locked (flock), says
    // it is ready and waits to be killed. 10 or 11 when it cannot.
    static int HoldLocked(int reportFd, const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 10;
        if (::flock(fd, LOCK_EX) != 0) return 11;
        Ready(reportFd);
        for (;;) ::pause();
    }

    // In the parent: waits for the child's Ready (true) or its end (false).
    bool WaitReady(int timeoutMs = 30000)
    {
        if (m_report < 0) return false;
        pollfd p {m_report, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1) return false;
        char c = 0;
        return ::read(m_report, &c, 1) == 1 && c == 'R';
    }

    // In the parent: everything the child writes until it ends.
    std::string ReadAll()
    {
        std::string text;
        if (m_report < 0) return text;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_report, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

    // The child's end: its exit code, or minus the signal that ended it.
    int Wait()
    {
        if (m_pid <= 0) return m_status;
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        if (m_report >= 0) ::close(m_report);
        m_report = -1;
        m_status = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
        return m_status;
    }

    void Kill()
    {
        if (m_pid > 0) ::kill(m_pid, SIGKILL);
        Wait();
    }

    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_report = -1;
    int m_status = -1;
};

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

// The first folder of the path (the path itself when last is true) that
// user 65534 in group gid, with no other groups, may not pass through by
// its mode; empty when there is none. A folder that cannot be looked at is
// named too.
inline std::string FolderKeepingNobodyOut(const std::string& path, gid_t gid, bool last = true)
{
    std::size_t at = 0;
    for (;;) {
        at = path.find('/', at + 1);
        if (at == std::string::npos && !last) return std::string();
        const std::string prefix = at == std::string::npos ? path : path.substr(0, at);
        struct stat st;
        if (::stat(prefix.c_str(), &st) != 0) return prefix;
        const mode_t search = st.st_uid == kNobody ? S_IXUSR : st.st_gid == gid ? S_IXGRP : S_IXOTH;
        if (S_ISDIR(st.st_mode) && !(st.st_mode & search)) return prefix;
        if (at == std::string::npos) return std::string();
    }
}

inline CUnprivilegedRun RunUnprivileged(const CUnprivilegedSetup& setup = CUnprivilegedSetup())
{
    CUnprivilegedRun run;
    if (::geteuid() != 0) {
        run.here = true;
        return run;
    }
    const gid_t gid = setup.ownGroup ? UnusedGroup() : kNoGroup;
    if (gid == static_cast<gid_t>(-1)) {
        run.skipped = true;
        run.why = "no group number is free for a group of the child's own";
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
    if (::mkdir(runtime.c_str(), 0700) != 0 || ::chmod(runtime.c_str(), 0700) != 0
        || ::chown(runtime.c_str(), kNobody, gid) != 0 || ::chown(home.Path().c_str(), kNobody, gid) != 0) {
        run.skipped = true;
        run.why = std::string("cannot hand a folder to uid 65534: ") + std::strerror(errno);
        return run;
    }
    // The child's own group gets an entry listing user 65534 alone.
    const std::string groupFile = home.File("group");
    if (setup.ownGroup) {
        std::ifstream in("/etc/group");
        std::stringstream system;
        system << in.rdbuf();
        std::string text = system.str();
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += "nvtest-own:x:" + std::to_string(gid) + ":nobody\n";
        std::ofstream out(groupFile, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out || ::chmod(groupFile.c_str(), 0644) != 0) {
            run.skipped = true;
            run.why = "cannot write a group list with the child's own group";
            return run;
        }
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
    // The child must get through to its home, which lies in the test's
    // scratch folder, and to the program and the folders it reads: a
    // folder on the way whose mode keeps it out (a private TMPDIR, say)
    // means no child can run.
    for (const auto& [path, last] : {std::pair<std::string, bool>(homePath, true),
                                     std::pair<std::string, bool>(program, false)}) {
        const std::string out = FolderKeepingNobodyOut(path, gid, last);
        if (!out.empty()) {
            run.skipped = true;
            run.why = "user 65534 cannot get through the folder " + out + " to " + path
                      + ", and permissions do not bind root";
            return run;
        }
    }
    for (const std::string& path : needed) {
        const std::string out = FolderKeepingNobodyOut(path, gid);
        if (!out.empty()) {
            run.skipped = true;
            run.why = "user 65534 cannot get through the folder " + out + " to " + path
                      + ", and permissions do not bind root";
            return run;
        }
    }

    CChildProcess child;
    const bool started = child.Start([&](int fd) -> int {
        if (setup.ownGroup) {
            if (::unshare(CLONE_NEWNS) != 0) detail::ChildFails(fd, "no mount namespace for the child's own group");
            if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                detail::ChildFails(fd, "the child's mounts cannot be made its own");
            if (::mount(groupFile.c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0)
                detail::ChildFails(fd, "no group list with the child's own group can be mounted");
        }
        if (const char* failed = BecomeNobody(gid)) detail::ChildFails(fd, failed);
        if (setup.umask >= 0) ::umask(static_cast<mode_t>(setup.umask));
        if (::access(program.c_str(), R_OK | X_OK) != 0) detail::ChildFails(fd, "user 65534 cannot run the test program");
        for (const std::string& path : needed)
            if (::access(path.c_str(), R_OK | X_OK) != 0) detail::ChildFails(fd, "user 65534 cannot read the test's files");
        if (::access(".", X_OK) != 0 && ::chdir(homePath.c_str()) != 0) detail::ChildFails(fd, "no working folder");
        ::execve(program.c_str(), argv, envp.data());
        detail::ChildFails(fd, "the test program cannot be started by user 65534");
    });
    if (!started) {
        run.skipped = true;
        run.why = std::string("cannot start a child: ") + std::strerror(errno);
        return run;
    }
    // Only a child that failed before its exec writes: the pipe closes at
    // the exec.
    const std::string reason = child.ReadAll();
    const int status = child.Wait();
    if (!reason.empty()) {
        run.skipped = true;
        run.why = "cannot run as an unprivileged user (" + reason + "), and permissions do not bind root";
        return run;
    }
    if (status != 0)
        ADD_FAILURE() << "the test failed when run as user 65534 ("
                      << (status > 0 ? "exit code " + std::to_string(status) : "signal " + std::to_string(-status))
                      << "); its output is above";
    return run;
}

}  // namespace nvtest

// The first statement of a test that needs permissions to bind.
#define NV_RUN_UNPRIVILEGED() NV_RUN_UNPRIVILEGED_AS(::nvtest::CUnprivilegedSetup())

#define NV_RUN_UNPRIVILEGED_AS(setup)                                           \
    do {                                                                        \
        const ::nvtest::CUnprivilegedRun nvUnprivileged = ::nvtest::RunUnprivileged(setup); \
        if (nvUnprivileged.skipped) GTEST_SKIP() << nvUnprivileged.why;         \
        if (!nvUnprivileged.here) return;                                       \
    } while (0)
