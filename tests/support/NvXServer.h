// Tests on a real X server. The suite runs on Qt's offscreen platform,
// which keeps a clipboard of its own and activates every window it shows;
// what the X server's clipboard and a window manager do shows only on X.
//
// NV_RUN_ON_X() as the first statement of a test runs the test, when the
// program is not on Qt's X platform (the suite's offscreen one), once more
// in a child program on the X platform (xcb), on an X server of its own
// (Xvfb, which picks a free display itself through -displayfd), started
// for that run and ended after it, and takes that run's result: a failure
// or a crash of the child fails the test. The body then runs only there.
// NV_RUN_ON_X_WITH(setup) runs a window manager (openbox) on that server
// as well. The child is this test program, started with a filter naming
// this one test; its output goes where the parent's goes. Nothing else
// runs on the server: its clipboard is empty at the start.
//
// The server, the window manager and the child end with the test, however
// it ends (a crash, a kill at its time limit: each is told to end when the
// process that started it ends); the server removes its own socket and lock
// file in /tmp as it ends.
//
// The server starts without OpenGL (no GLX: the tests draw none), which
// takes a quarter of the processor time of its start with it. A server is
// ended with the signal that asks it to end; Xvfb heeds that signal only
// once its start is done, which on a busy machine can take minutes, so
// one that has not ended within kEndMs is killed, and its socket and lock
// file, which only its own end removes, go with it. The wait for its end
// never outlasts the test's time limit: a server that does not start fails
// the test with the reason at once.
//
// On the server, CXClient starts another X program (nvtest_xclient, built
// beside the test programs): one that holds the clipboard with the data
// given, or one whose window is the active one; it says when it is ready and
// ends when the object goes.
#pragma once

#include "NvEventWait.h"
#include "NvTestSupport.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nvtest {

// Set in the child's environment: it must be on the X platform.
inline constexpr char kXChildVariable[] = "NV_TEST_X_CHILD";
// How long the child of a test on X may run: its waits' hang limit and a
// margin, within the test's time limit (tests/NvTest.cmake).
inline constexpr int kChildLimitMs = kHangMs + 30000;

// What runs on the test's X server besides the test.
struct CXSetup {
    bool windowManager = false;     // openbox
    bool focusNewWindows = true;    // the manager gives a new window the focus by itself
};

// The server program and how long its display number is waited for: Xvfb,
// or for the tests of the server's own start a program run in its place,
// with the server's arguments after those given.
struct CXServerProgram {
    std::vector<std::string> command;   // empty: Xvfb
    int startLimitMs = kHangMs;
};

// How long a program told to end is given before it is killed.
inline constexpr int kEndMs = 10000;

namespace detail {

// Reads from fd until the text holds a line that is `line`, or the hang
// limit passes; false when the writer ended first or the limit passed.
inline bool ReadUntilLine(int fd, const std::string& line)
{
    std::string text;
    char buffer[256];
    for (;;) {
        if (text.find(line + "\n") != std::string::npos) break;
        pollfd p {fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, kHangMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready != 1) return false;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// Forks and runs the program: argv and envp are made before the fork, and
// the child runs only plain system calls before its exec. Its standard
// output goes to outFd (-1: /dev/null), its error output to errPath; fd
// `keep`, when given, reaches the program as descriptor 3. The program ends
// when this process ends. -1 when it could not start.
inline pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env, int outFd, const std::string& errPath,
                   int keep = -1)
{
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(126);
    // Every descriptor first out of the way of 0 to 3, then into place
    // (which leaves the placed ones open across the exec).
    const auto away = [](int fd) { return fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 10); };
    const int null = away(::open("/dev/null", O_RDWR | O_CLOEXEC));
    const int err = away(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    const int out = outFd >= 0 ? away(outFd) : null;
    const int kept = away(keep);
    if (null < 0 || err < 0 || out < 0 || (keep >= 0 && kept < 0)) ::_exit(126);
    if (::dup2(null, 0) != 0 || ::dup2(out, 1) != 1 || ::dup2(err, 2) != 2) ::_exit(126);
    if (kept >= 0 && ::dup2(kept, 3) != 3) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
}

inline std::string FindProgram(const std::string& name)
{
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const std::string path = std::string(dir) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// Asks the program to end (SIGTERM) and waits for its end; one that has
// not ended within kEndMs is killed. True when it ended as asked.
inline bool EndProgram(pid_t pid)
{
    ::kill(pid, SIGTERM);
    // Its end is seen through a descriptor of it (a pidfd), so the wait has
    // a limit and needs no clock steps.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    bool ended = false;
    if (fd >= 0) {
        pollfd p {fd, POLLIN, 0};
        int ready;
        while ((ready = ::poll(&p, 1, kEndMs)) < 0 && errno == EINTR) {
        }
        ended = ready == 1;
        ::close(fd);
    }
    if (!ended) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return ended;
}

inline std::string Tail(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

}  // namespace detail

// An X server (Xvfb) of the test's own, with a window manager when asked.
// Error() says why there is none.
class CXServer {
public:
    explicit CXServer(const CXSetup& setup = CXSetup(), const CXServerProgram& program = CXServerProgram())
    {
        std::vector<std::string> command = program.command;
        if (command.empty()) {
            const std::string xvfb = detail::FindProgram("Xvfb");
            if (xvfb.empty()) {
                m_error = "Xvfb is not installed (scripts/install-deps.sh installs it)";
                return;
            }
            command.push_back(xvfb);
        }
        for (const char* a : {"-displayfd", "3", "-nolisten", "tcp", "-noreset", "-extension", "GLX", "-screen", "0",
                              "1280x1024x24"})
            command.push_back(a);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            m_error = std::string("no pipe: ") + std::strerror(errno);
            return;
        }
        std::vector<std::string> env(environ, environ + CountEnviron());
        m_server = detail::Spawn(command, env, -1, Log(), fds[1]);
        ::close(fds[1]);
        const std::string number = m_server > 0 ? ReadNumber(fds[0], program.startLimitMs) : std::string();
        ::close(fds[0]);
        if (number.empty()) {
            m_error = "Xvfb did not start: " + detail::Tail(Log());
            Stop();
            return;
        }
        m_display = ":" + number;
        if (setup.windowManager && !StartWindowManager(setup)) {
            Stop();
            m_display.clear();
        }
    }
    ~CXServer() { Stop(); }
    CXServer(const CXServer&) = delete;
    CXServer& operator=(const CXServer&) = delete;

    const std::string& Display() const { return m_display; }
    const std::string& Error() const { return m_error; }

private:
    static std::size_t CountEnviron()
    {
        std::size_t n = 0;
        while (environ[n]) ++n;
        return n;
    }

    std::string Log() const { return m_dir.File("x.log"); }

    // The display number Xvfb writes, with a line's end, once it takes
    // clients; none when it ends first or the limit passes.
    static std::string ReadNumber(int fd, int limitMs)
    {
        std::string text;
        char buffer[32];
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (text.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0) return {};
            pollfd p {fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready != 1) return {};
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return {};
            text.append(buffer, static_cast<std::size_t>(n));
        }
        text.resize(text.find('\n'));
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return {};
        return text;
    }

    // openbox with settings of the test's own; it says a line of the
    // test's through its start-up command once it manages the screen.
    bool StartWindowManager(const CXSetup& setup)
    {
        const std::string openbox = detail::FindProgram("openbox");
        if (openbox.empty()) {
            m_error = "openbox is not installed (scripts/install-deps.sh installs it)";
            return false;
        }
        const std::string rc = m_dir.File("rc.xml");
        std::ofstream(rc) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                             "  <focus><focusNew>"
                          << (setup.focusNewWindows ? "yes" : "no")
                          << "</focusNew><followMouse>no</followMouse></focus>\n"
                             "</openbox_config>\n";
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("XDG_CACHE_HOME=", 0) == 0) continue;
            env.push_back(entry);
        }
        env.push_back("DISPLAY=" + m_display);
        env.push_back("XDG_CACHE_HOME=" + m_dir.File("cache"));
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            m_error = std::string("no pipe: ") + std::strerror(errno);
            return false;
        }
        m_manager = detail::Spawn({openbox, "--sm-disable", "--config-file", rc, "--startup", "echo nvtest-wm-ready"},
                                  env, fds[1], Log());
        ::close(fds[1]);
        // The pipe stays open while the manager runs: a line it writes later
        // must not end it.
        m_managerOutput = fds[0];
        const bool ready = m_manager > 0 && detail::ReadUntilLine(fds[0], "nvtest-wm-ready");
        if (!ready) m_error = "openbox did not start: " + detail::Tail(Log());
        return ready;
    }

    void Stop()
    {
        for (pid_t* pid : {&m_manager, &m_server}) {
            if (*pid <= 0) continue;
            if (!detail::EndProgram(*pid) && pid == &m_server) RemoveServerFiles(*pid);
            *pid = -1;
        }
        if (m_managerOutput >= 0) ::close(m_managerOutput);
        m_managerOutput = -1;
    }

    // The socket and lock file of a killed server, which its own end would
    // have removed: those of the display whose lock file holds its process
    // number.
    static void RemoveServerFiles(pid_t server)
    {
        std::error_code ec;
        for (std::filesystem::directory_iterator it("/tmp", ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.size() < 8 || name.rfind(".X", 0) != 0 || name.compare(name.size() - 5, 5, "-lock") != 0)
                continue;
            const std::string display = name.substr(2, name.size() - 7);
            if (display.empty() || display.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream lock(it->path());
            long holder = 0;
            if (!(lock >> holder) || holder != server) continue;
            std::filesystem::remove("/tmp/.X11-unix/X" + display, ec);
            std::filesystem::remove(it->path(), ec);
        }
    }

    CTempDir m_dir;
    pid_t m_server = -1;
    pid_t m_manager = -1;
    int m_managerOutput = -1;
    std::string m_display;
    std::string m_error;
};

// True when the body is to run in this process.
inline bool RunOnX(const CXSetup& setup = CXSetup())
{
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) return true;
    if (qEnvironmentVariableIsSet(kXChildVariable)) {
        ADD_FAILURE() << "the child is not on Qt's X platform but on " << QGuiApplication::platformName().toStdString();
        return false;
    }
    CXServer server(setup);
    if (server.Display().empty()) {
        ADD_FAILURE() << "no X server for the test: " << server.Error();
        return false;
    }
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("GTEST_OUTPUT"));
    env.remove(QStringLiteral("XAUTHORITY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Widgets only: no OpenGL is looked for on the server.
    env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(server.Display()));
    env.insert(QString::fromLatin1(kXChildVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The child ends with this process, however it ends.
    child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(info->test_suite_name()),
                                                             QString::fromUtf8(info->name()))});
    // The child's own waits give up at the hang limit; it has that and a
    // margin to end, well within the test's time limit.
    if (!child.waitForFinished(kChildLimitMs)) {
        child.kill();
        child.waitForFinished(kHangMs);
        ADD_FAILURE() << "the test on the X server " << server.Display() << " did not end in "
                      << kChildLimitMs / 1000 << " s and was killed; its output is above";
        return false;
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        ADD_FAILURE() << "the test failed on the X server " << server.Display() << ": "
                      << (child.exitStatus() == QProcess::CrashExit ? "it crashed"
                                                                    : "exit code " + std::to_string(child.exitCode()))
                      << "; its output is above";
    return false;
}

// Another X program on the test's server (in the child of NV_RUN_ON_X):
//   {"clipboard", FORMAT, DATA, ...}  holds the clipboard with the data of
//                                     each format given (FORMAT "image/png"
//                                     with DATA "-": a small picture; DATA
//                                     "@file:PATH": the bytes of that file)
//   {"window", TITLE}                 shows a window and asks for the focus
// Start waits until it is ready: the clipboard is its own and this program
// has seen the change, or its window is the active one. It ends when the
// object goes (its input closes); a clipboard's end is waited for until
// this program has seen that the clipboard is nobody's again.
class CXClient {
public:
    CXClient() = default;
    ~CXClient() { End(); }
    CXClient(const CXClient&) = delete;
    CXClient& operator=(const CXClient&) = delete;

    bool Start(const QStringList& arguments)
    {
        m_clipboard = arguments.value(0) == QStringLiteral("clipboard");
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/nvtest_xclient");
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        bool changed = !m_clipboard;
        QMetaObject::Connection seen;
        if (m_clipboard)
            seen = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [&changed] { changed = true; });
        m_process.start(program, arguments);
        const bool ready = RunUntil([&] { return changed && Has(QStringLiteral("ready")); });
        QObject::disconnect(seen);
        return ready;
    }

    // Waits until the program says the line (true), or ends (false).
    bool WaitFor(const QString& line)
    {
        return RunUntil([&] { return Has(line); });
    }

    QString Said() const { return m_said; }

    // Ends it; its exit code (-1 after a crash or when it never ran).
    int End()
    {
        if (m_process.state() != QProcess::NotRunning) {
            bool changed = !m_clipboard;
            const QMetaObject::Connection seen = QObject::connect(
                QGuiApplication::clipboard(), &QClipboard::dataChanged, [&changed] { changed = true; });
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(kHangMs)) {
                ADD_FAILURE() << "nvtest_xclient did not end in " << kHangMs / 1000 << " s after its input closed";
                m_process.kill();
                m_process.waitForFinished(kHangMs);
            }
            QEventLoop loop;
            QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &loop, &QEventLoop::quit);
            if (!changed) detail::RunUntilQuit(loop, changed);
            QObject::disconnect(seen);
        }
        if (m_process.error() == QProcess::FailedToStart) return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    bool Has(const QString& line) const { return m_said.split(u'\n').contains(line); }

    // Runs the event loop until done() holds after what the program says or
    // a change of the clipboard; false when the program ends first.
    bool RunUntil(const std::function<bool()>& done)
    {
        bool reached = done();
        QEventLoop loop;
        const auto check = [&] {
            if (done()) {
                reached = true;
                loop.quit();
            }
        };
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &loop, [&] {
            m_said += QString::fromUtf8(m_process.readAllStandardOutput());
            check();
        });
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &loop, check, Qt::QueuedConnection);
        QObject::connect(&m_process, &QProcess::finished, &loop, [&loop] { loop.exit(1); });
        QObject::connect(&m_process, &QProcess::errorOccurred, &loop, [&loop] { loop.exit(1); });
        if (reached || m_process.state() == QProcess::NotRunning) return reached;
        return detail::RunUntilQuit(loop, reached);
    }

    QProcess m_process;
    QString m_said;
    bool m_clipboard = false;
};

}  // namespace nvtest

// The first statement of a test that needs a real X server.
#define NV_RUN_ON_X()                       \
    do {                                    \
        if (!::nvtest::RunOnX()) return;    \
    } while (0)

// The same, with a window manager on the server.
#define NV_RUN_ON_X_WITH(setup)                 \
    do {                                        \
        if (!::nvtest::RunOnX((setup))) return; \
    } while (0)
