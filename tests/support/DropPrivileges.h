// Child processes for tests that need another user, or a process that is
// cut off midway: CChildProcess forks, and the child runs a function and
// ends with its result. With asNobody (root only) the child first becomes
// user and group 65534, so a test run as root can play another local user
// (a squatter of shared folders, a user the permission bits bind).
//
// The child of a test process that may hold threads runs only plain system
// calls and the code under test, and always ends with _exit: no test
// assertion, no exit handlers, no second run of the parent's tests.
#pragma once

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <grp.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nvtest {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// Whether a child may run as another user: only root may change its user.
inline bool CanRunAsAnotherUser() { return ::geteuid() == 0; }

class CChildProcess {
public:
    CChildProcess() = default;
    ~CChildProcess() { Kill(); }
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts fn in a child. The child gets the descriptor of a pipe it may
    // write to (Ready: one byte; any other bytes the parent reads with
    // ReadAll). False when the child could not be started.
    bool Start(const std::function<int(int reportFd)>& fn, bool asNobody = false)
    {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        m_pid = ::fork();
        if (m_pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return false;
        }
        if (m_pid == 0) {
            ::close(fds[0]);
            if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0))
                ::_exit(125);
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

}  // namespace nvtest
