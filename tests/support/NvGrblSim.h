// GRBL itself for the tests: its firmware built for this computer
// (grbl_sim, from NvGrbl.cmake) on a pseudo-terminal that socat makes, as a
// laser on a USB port looks to the program. Each simulator runs in a
// scratch folder of the test's own, where it keeps its settings
// (EEPROM.DAT; without one it starts with GRBL's defaults, laser mode off,
// and greets with "error:7" first).
//
//     CTempDir dir;
//     CGrblSim sim(dir.Path().string());
//     if (!CGrblSim::Missing().empty()) GTEST_SKIP() << CGrblSim::Missing();
//     ASSERT_TRUE(sim.Configure({"$32=1", "$110=20000"}, &why)) << why;
//     ASSERT_TRUE(sim.Start(&why)) << why;
//     ... open sim.Port() ...
//
// socat and the simulator run in a process group of their own, which the
// object ends (SIGKILL) however the test ends; they end with the test
// process too, however that ends (a crash, a kill at its time limit): each
// is told to end when the process that started it ends (socat when the
// test process ends, the simulator when socat ends).
//
// grbl_sim is built so that GRBL's main program and its simulated
// interrupts take turns (tests/support/grbl/nv_grbl_one_processor.c): it
// runs on whichever processors the system gives it.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#ifndef NV_GRBL_SIM
#define NV_GRBL_SIM ""
#define NV_GRBL_WHY "the test program was not built with nv_use_grbl (tests/support/NvGrbl.cmake)"
#endif

namespace nvtest {

// How long a simulator may take to start or to say its next word: far
// beyond an honest start on a loaded machine; reaching it is a failure.
inline constexpr int kGrblStartMs = 60000;

// How long a running simulator may say nothing on a loaded machine (its two
// threads take turns, and a process the system gives little time answers
// late): the silence a link that talks to one takes for a machine that has
// stopped answering, and the time it gives a hold to bring the head to
// rest. A link to a real machine waits a few seconds.
inline constexpr int kGrblQuietMs = 30000;

// The name of a pseudo-terminal's other end; empty when it has none.
// ptsname answers in one buffer for the whole process, which a call in
// another thread overwrites before the name is copied: runs side by side
// (test_gcode_firmware.cpp) then opened each other's terminals, and two
// simulators read one sender's bytes between them.
inline std::string SlaveName(int master)
{
    char name[PATH_MAX];
    return master >= 0 && ::ptsname_r(master, name, sizeof name) == 0 ? std::string(name) : std::string();
}

namespace detail {

// In a child about to exec: it ends when the process that forked it ends
// (the parent may have ended already, before the request: then at once).
inline void EndWithParent(pid_t parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(126);
}

}  // namespace detail

class CGrblSim {
public:
    explicit CGrblSim(std::string folder) : m_folder(std::move(folder)) {}
    ~CGrblSim() { End(); }
    CGrblSim(const CGrblSim&) = delete;
    CGrblSim& operator=(const CGrblSim&) = delete;

    // Why the simulator cannot run here; empty when it can.
    static std::string Missing()
    {
        if (std::string(NV_GRBL_SIM).empty()) return std::string("GRBL's simulator is not built: ") + NV_GRBL_WHY;
        if (::access(NV_GRBL_SIM, X_OK) != 0) return std::string("GRBL's simulator is missing: ") + NV_GRBL_SIM;
        if (Socat().empty()) return "socat is not installed (scripts/install-deps.sh installs it)";
        if (Setpriv().empty()) return "setpriv is not installed (util-linux has it)";
        return std::string();
    }

    // Stores settings ("$32=1", ...) in the folder's EEPROM.DAT, as a
    // sender would: GRBL runs once on a terminal of its own, takes each
    // setting and answers "ok" before the next goes (settings are never
    // streamed: GRBL writes them to its EEPROM), then ends (Ctrl-F).
    bool Configure(const std::vector<std::string>& settings, std::string* why)
    {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        const std::string slavePath =
            master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0 ? SlaveName(master) : std::string();
        if (slavePath.empty()) {
            const int error = errno;
            if (master >= 0) ::close(master);
            return Fail(why, std::string("no pseudo-terminal: ") + std::strerror(error));
        }
        const int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw {};
        if (slave < 0 || ::tcgetattr(slave, &raw) != 0) {
            ::close(master);
            return Fail(why, "cannot open " + slavePath);
        }
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
        const std::string sim = NV_GRBL_SIM;
        const char* argv[] = {sim.c_str(), "-n", "-s", "/dev/null", "-b", "/dev/null", nullptr};
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(slave);
            ::close(master);
            return Fail(why, std::string("fork: ") + std::strerror(errno));
        }
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            if (null < 0 || ::chdir(m_folder.c_str()) != 0) ::_exit(126);
            ::dup2(slave, 0);
            ::dup2(slave, 1);
            ::dup2(null, 2);
            detail::EndWithParent(parent);
            ::execv(argv[0], const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::close(slave);
        std::string heard;
        bool hungUp = false;
        // Reads what GRBL says until `until` holds. False when GRBL ends or
        // says nothing for kGrblStartMs.
        const auto listen = [&](const std::function<bool()>& until) {
            while (!until()) {
                if (hungUp) return false;
                pollfd p {master, POLLIN, 0};
                const int ready = ::poll(&p, 1, kGrblStartMs);
                if (ready < 0 && errno == EINTR) continue;
                if (ready != 1) return false;
                char buffer[512];
                const ssize_t n = (p.revents & POLLIN) ? ::read(master, buffer, sizeof buffer) : 0;
                // Nothing to read: GRBL's terminal closed, it has ended.
                if (n <= 0) hungUp = true;
                else heard.append(buffer, static_cast<std::size_t>(n));
            }
            return true;
        };
        const auto count = [&](const char* word) {
            std::size_t n = 0;
            for (std::size_t at = heard.find(word); at != std::string::npos; at = heard.find(word, at + 1)) ++n;
            return n;
        };
        bool ok = listen([&] { return heard.find("['$' for help]") != std::string::npos; });
        std::string problem = ok ? std::string() : "GRBL did not start";
        for (std::size_t i = 0; ok && i < settings.size(); ++i) {
            const std::size_t before = count("ok\r\n");
            const std::size_t errors = count("error:");
            const std::string line = settings[i] + "\n";
            ok = ::write(master, line.data(), line.size()) == static_cast<ssize_t>(line.size())
                 && listen([&] { return count("ok\r\n") > before || count("error:") > errors; })
                 && count("error:") == errors;
            if (!ok) problem = "GRBL did not take " + settings[i];
        }
        // Ctrl-F ends grbl_sim cleanly, which writes its EEPROM.DAT out.
        const char end = 0x06;
        if (::write(master, &end, 1) == 1) listen([&] { return hungUp; });
        if (!hungUp) ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (ok && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
            ok = false;
            problem = "grbl_sim did not end cleanly on Ctrl-F";
        }
        ::close(master);
        if (!ok) return Fail(why, problem + "; it said:\n" + heard);
        return true;
    }

    // Has the next Start write grbl_sim's step trace to the file name (a
    // plain name, in the folder): every step seconds of GRBL's own clock a
    // line "time x, y, z, pwm" (the position in steps, the laser's output
    // 0..255) while GRBL has a block to run.
    void TraceSteps(const std::string& name, double step)
    {
        m_traceName = name;
        m_traceStep = step;
    }

    // Starts GRBL on a pseudo-terminal; Port() names it once this is true.
    // speed: GRBL's clock against the computer's (grbl_sim's -t).
    bool Start(std::string* why, double speed = 1.0)
    {
        const std::string socat = Socat();
        const std::string trace = m_traceName.empty() ? std::string("-s /dev/null")
                                                      : "-s " + m_traceName + " -r " + std::to_string(m_traceStep);
        // The simulator ends with socat: setpriv asks for that before it
        // becomes grbl_sim.
        const std::string exec = "EXEC:" + Setpriv() + " --pdeathsig KILL " + NV_GRBL_SIM + " -n " + trace
                                 + " -b /dev/null -t " + std::to_string(speed) + ",pty,raw,echo=0";
        const char* argv[] = {socat.c_str(), "PTY,raw,echo=0,link=tty", exec.c_str(), nullptr};
        const int watch = ::inotify_init1(IN_CLOEXEC);
        if (watch < 0 || ::inotify_add_watch(watch, m_folder.c_str(), IN_CREATE) < 0)
            return Fail(why, std::string("inotify: ") + std::strerror(errno));
        const pid_t parent = ::getpid();
        m_socat = ::fork();
        if (m_socat < 0) {
            ::close(watch);
            return Fail(why, std::string("fork: ") + std::strerror(errno));
        }
        if (m_socat == 0) {
            ::setpgid(0, 0);
            const int null = ::open("/dev/null", O_RDWR);
            if (null < 0 || ::chdir(m_folder.c_str()) != 0) ::_exit(126);
            ::dup2(null, 0);
            ::dup2(null, 1);
            detail::EndWithParent(parent);
            ::execv(argv[0], const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::setpgid(m_socat, m_socat);
        // The link socat makes says the terminal is there.
        const std::string link = m_folder + "/tty";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGrblStartMs);
        bool made = false;
        for (;;) {
            char target[PATH_MAX] = {};
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0) {
                m_port = std::string(target, static_cast<std::size_t>(n));
                made = true;
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p {watch, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready != 1) break;
            char events[4096];
            if (::read(watch, events, sizeof events) < 0) break;
        }
        ::close(watch);
        if (!made) {
            int status = 0;
            const bool ended = ::waitpid(m_socat, &status, WNOHANG) == m_socat;
            if (ended) m_socat = -1;
            End();
            return Fail(why, ended ? "socat ended without a pseudo-terminal ("
                                         + (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                                              : "signal " + std::to_string(WTERMSIG(status)))
                                         + ")"
                                   : "socat made no pseudo-terminal in " + std::to_string(kGrblStartMs / 1000) + " s");
        }
        return true;
    }

    // Opens the port once Start has made it and reads GRBL's greeting, so
    // that GRBL is known to run; a program that opens the port later hears
    // no greeting, as from a board the opening does not reset, and makes
    // GRBL greet with a soft reset of its own.
    bool TakeGreeting(std::string* why)
    {
        const int port = ::open(m_port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (port < 0) return Fail(why, "cannot open " + m_port + ": " + std::strerror(errno));
        std::string heard;
        bool ok = false;
        while (!ok) {
            pollfd p {port, POLLIN, 0};
            const int ready = ::poll(&p, 1, kGrblStartMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready != 1) break;
            char buffer[512];
            const ssize_t n = ::read(port, buffer, sizeof buffer);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) break;
            heard.append(buffer, static_cast<std::size_t>(n));
            ok = heard.find("['$' for help]") != std::string::npos;
        }
        ::close(port);
        if (!ok) return Fail(why, "GRBL did not greet in " + std::to_string(kGrblStartMs / 1000) + " s; it said:\n" + heard);
        return true;
    }

    // The pseudo-terminal the program opens (/dev/pts/N).
    const std::string& Port() const { return m_port; }

    // grbl_sim's process (socat's child), or -1.
    pid_t SimPid() const
    {
        if (m_socat <= 0) return -1;
        std::ifstream children("/proc/" + std::to_string(m_socat) + "/task/" + std::to_string(m_socat) + "/children");
        long pid = -1;
        children >> pid;
        return children ? static_cast<pid_t>(pid) : -1;
    }

    // The machine gone at once (as a pulled cable or a switched-off laser
    // looks to the program): GRBL killed, socat ends with it.
    bool Kill() { return Signal(SIGKILL); }
    // The machine silent: GRBL stopped where it stands, and on again.
    bool Freeze() { return Signal(SIGSTOP); }
    bool Thaw() { return Signal(SIGCONT); }

    void End()
    {
        if (m_socat > 0) {
            ::kill(-m_socat, SIGKILL);
            int status = 0;
            while (::waitpid(m_socat, &status, 0) < 0 && errno == EINTR) {
            }
        }
        m_socat = -1;
        ::unlink((m_folder + "/tty").c_str());
        m_port.clear();
    }

private:
    static std::string Program(const char* name)
    {
        for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
            const std::string path = std::string(dir) + "/" + name;
            if (::access(path.c_str(), X_OK) == 0) return path;
        }
        return std::string();
    }
    static std::string Socat() { return Program("socat"); }
    static std::string Setpriv() { return Program("setpriv"); }

    bool Signal(int sig)
    {
        const pid_t pid = SimPid();
        return pid > 0 && ::kill(pid, sig) == 0;
    }

    static bool Fail(std::string* why, const std::string& text)
    {
        if (why) *why = text;
        return false;
    }

    std::string m_folder;
    std::string m_port;
    pid_t m_socat = -1;
    std::string m_traceName;
    double m_traceStep = 0;
};

}  // namespace nvtest

namespace nvtest {

// A raster job as the program writes them, for GRBL in laser mode: a header
// of comments (with characters GRBL would take as commands, which must
// never reach it), blank lines, then rows of burned and unburned runs
// with the rapid back between rows. rows x 3 moves, width mm long and
// 0.02 mm apart, at feed mm/min; the file's lines are counted into *lines.
inline std::string GrblTestJob(int rows, double width, int feed, std::int64_t* lines)
{
    std::string text = "(Norvalith test job: ready? go!)\n(~ estimated 0:10)\n\nG21G90\nM4S0\n";
    text += "F" + std::to_string(feed) + "\n";
    for (int r = 0; r < rows; ++r) {
        char row[160];
        std::snprintf(row, sizeof row, "G0X-0.2Y%.2f\nG1X%.2fS%d\nG1X%.2fS0 ; row %d\n", r * 0.02, width,
                      (r % 7) * 100 + 100, width + 0.2, r);
        text += row;
    }
    text += "M5\nG0X0Y0\n";
    if (lines) {
        std::int64_t n = 0;
        for (char c : text)
            if (c == '\n') ++n;
        *lines = n;
    }
    return text;
}

}  // namespace nvtest
