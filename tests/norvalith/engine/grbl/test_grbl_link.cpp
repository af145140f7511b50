// The serial link on pseudo-terminals: the port's own faults against a
// terminal with nothing behind it, and a connection, a job streamed by
// counting characters, a pulled cable and a silent machine against GRBL's
// own firmware (grbl_sim behind socat).
#include "CGrblLink.h"
#include "CGrblSettings.h"
#include "CMachine.h"
#include "NvEventWait.h"
#include "NvGrblLinkWait.h"
#include "NvGrblSim.h"
#include "NvOwnLockFolder.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLockFile>
#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace {

using nvtest::CGrblSim;
using nvtest::WaitForSignal;

// A pseudo-terminal of the test's own: the program opens its slave as it
// would a USB port; the master stays with the test (nothing answers).
class CPty {
public:
    CPty()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_slave = nvtest::SlaveName(m_master);
    }
    ~CPty()
    {
        if (m_master >= 0) ::close(m_master);
    }
    CPty(const CPty&) = delete;
    CPty& operator=(const CPty&) = delete;
    const std::string& Slave() const { return m_slave; }
    int Master() const { return m_master; }
    // What the program has written so far.
    std::string Written()
    {
        std::string text;
        pollfd p {m_master, POLLIN, 0};
        while (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
            char buffer[256];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

private:
    int m_master = -1;
    std::string m_slave;
};

// A controller of the test's own on a pseudo-terminal's master, for what
// GRBL's firmware does only now and then: it answers as GRBL 1.1 does, in
// one write each time, and holds back the answer to a dwell (G4) until the
// test lets it go, as GRBL answers a dwell only once every move before it
// has run. Meanwhile it reports itself Idle, as GRBL does with moves queued
// that it has not started yet.
class CScriptedGrbl : public QObject {
public:
    // greeting: what it says, in one write, after a soft reset.
    CScriptedGrbl(CPty& pty, std::string greeting)
        : m_master(pty.Master()), m_greeting(std::move(greeting)), m_notifier(m_master, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { Read(); });
    }
    // Answers the dwell held back.
    void LetTheDwellGo()
    {
        for (; m_dwells > 0; --m_dwells) Say("ok\r\n");
    }
    // Restarts when the settings are next asked for, before answering: it
    // greets again, and the request is lost with its buffer.
    void RestartAtNextSettings() { m_restartAtSettings = true; }
    // Holds the answer to the line held, and once the next line comes
    // answers both in one write: "ok" for the one held, then refusal (an
    // error or an alarm, with its line end) for the next.
    void RefuseWithTheAnswerBefore(std::string held, std::string refusal)
    {
        m_held = std::move(held);
        m_refusal = std::move(refusal);
    }
    // The lines that came after the refusal was said.
    const std::vector<std::string>& LinesAfterTheRefusal() const { return m_afterRefusal; }
    const std::vector<std::string>& Lines() const { return m_lines; }
    int StatusReports() const { return m_reports; }
    int DwellsHeld() const { return m_dwells; }

private:
    void Say(const std::string& text)
    {
        if (::write(m_master, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ADD_FAILURE() << "write";
    }
    void Read()
    {
        char buffer[512];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\x18') {
                m_line.clear();
                Say(m_greeting);
            } else if (c == '?') {
                ++m_reports;
                Say("<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n");
            } else if (c == '!' || c == '~') {
                // The hold and the resume: nothing to say.
            } else if (c == '\n') {
                m_lines.push_back(m_line);
                if (m_refused) m_afterRefusal.push_back(m_line);
                if (m_holding) {
                    m_holding = false;
                    m_refused = true;
                    Say("ok\r\n" + m_refusal);
                } else if (!m_held.empty() && m_line == m_held) {
                    m_holding = true;
                } else if (m_line == "$$" && m_restartAtSettings) {
                    m_restartAtSettings = false;
                    Say(m_greeting);
                } else if (m_line == "$$") Say("$30=1000.000\r\n$32=1\r\nok\r\n");
                else if (m_line.rfind("G4", 0) == 0) ++m_dwells;
                else Say("ok\r\n");
                m_line.clear();
            } else {
                m_line += c;
            }
        }
    }

    int m_master;
    std::string m_greeting;
    QSocketNotifier m_notifier;
    std::string m_line;
    std::vector<std::string> m_lines;
    int m_reports = 0;
    int m_dwells = 0;
    bool m_restartAtSettings = false;
    std::string m_held, m_refusal;
    bool m_holding = false, m_refused = false;
    std::vector<std::string> m_afterRefusal;
};

// The faults a link says, in order.
struct CFaults {
    explicit CFaults(CGrblLink& link)
    {
        QObject::connect(&link, &CGrblLink::Faulted, &link, [this](const CGrblFault& f) { list.push_back(f); });
    }
    std::vector<CGrblFault> list;
};

// Runs the event loop until the link's job finishes (true) or a fault is
// said, as long as the link works (NvGrblLinkWait.h).
bool FinishesWithoutFault(CGrblLink& link, const CFaults& faults)
{
    bool finished = false;
    QObject context;
    QObject::connect(&link, &CGrblLink::JobFinished, &context, [&] { finished = true; });
    return nvtest::WaitForTheLink(link, [&] { return finished || !faults.list.empty(); }) && finished
           && faults.list.empty();
}

TEST(GrblLink, APortThatIsMissingOrHeldIsSaidAtOnce)
{
    CPty pty;
    ASSERT_FALSE(pty.Slave().empty());
    CGrblLink holder;
    CFaults held(holder);
    // The first program keeps the port; it waits for a greeting that never comes.
    ASSERT_TRUE(holder.Open(QString::fromStdString(pty.Slave()), 115200));

    struct Case {
        std::string port;
        EGrblFault kind;
    };
    CTempDir dir;
    const Case cases[] = {
        {dir.File("ttyUSB9"), EGrblFault::PortMissing},
        {"ttyNV-no-such-port", EGrblFault::PortMissing},
        {pty.Slave(), EGrblFault::PortBusy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        CGrblLink link;
        CFaults faults(link);
        EXPECT_FALSE(link.Open(QString::fromStdString(c.port), 115200));
        ASSERT_EQ(faults.list.size(), 1u);
        EXPECT_EQ(faults.list[0].kind, c.kind) << GrblFaultText(faults.list[0]);
        EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Closed);
    }
    EXPECT_TRUE(held.list.empty());
    EXPECT_EQ(holder.Phase(), CGrblLink::EPhase::Connecting);
}

// A port is a serial line of the user's: a character device of the user's
// or root's that is a terminal, reached through links of theirs and
// folders no one else may change. Anything else is refused before a byte
// is written, with its reason; the user's own pseudo-terminal (a virtual
// port, as GRBL's simulator makes) and a link of theirs to it (as
// /dev/serial/by-id/ names are) will do.
TEST(GrblLink, APortThatIsNoSerialLineOfTheUsersIsRefusedBeforeAByteIsWritten)
{
    CTempDir dir;
    CPty own;
    ASSERT_FALSE(own.Slave().empty());
    // Another user's: a uid neither root nor this user; only root can give
    // a device or a link away.
    const bool root = ::geteuid() == 0;
    const uid_t other = nvtest::kNobody;
    CPty theirs;
    ASSERT_FALSE(theirs.Slave().empty());
    if (root) {
        ASSERT_EQ(::chown(theirs.Slave().c_str(), other, other), 0);
        ASSERT_EQ(::chmod(theirs.Slave().c_str(), 0666), 0);
    }
    const std::string shared = dir.File("shm");   // as /dev/shm: every user's, sticky
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string open = dir.File("open");    // a folder every user may change
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    for (const std::string& folder : {dir.Path().string(), shared, open})
        ASSERT_EQ(::symlink(own.Slave().c_str(), (folder + "/laser").c_str()), 0);
    const std::string foreignLink = shared + "/their-laser";
    ASSERT_EQ(::symlink(own.Slave().c_str(), foreignLink.c_str()), 0);
    if (root) {
        ASSERT_EQ(::lchown(foreignLink.c_str(), other, other), 0);
    }
    std::ofstream(dir.File("file")) << "G0X0\n";
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    const int ownFd = ::open(own.Slave().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(ownFd, 0);

    struct Case {
        std::string port;
        std::string says;       // empty: the port will do
        bool needsRoot = false;
    };
    const Case cases[] = {
        {own.Slave(), ""},
        {dir.File("laser"), ""},
        {shared + "/laser", ""},
        {theirs.Slave(), "belongs to the user", true},
        {foreignLink, "the link " + foreignLink + " belongs to another user", true},
        {open + "/laser", "the folder " + open},
        {"/dev/ptmx", "the device that makes new pseudo-terminals"},
        {"tty", "the terminal this program runs in"},
        {"/dev/null", "it is not a terminal"},
        {"/dev/zero", "it is not a terminal"},
        {"/dev/full", "it is not a terminal"},
        {"/dev/fd/" + std::to_string(ownFd), "one of a program's open files"},
        {dir.File("file"), "is a file, not a serial port"},
        {dir.File("fifo"), "is a pipe, not a serial port"},
        {"/dev/loop0", "is a block device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        if (c.needsRoot && !root) {
            std::cout << "[   SKIP   ] " << c.port << ": only root can give a device or a link to another user\n";
            continue;
        }
        struct stat st {};
        if (::lstat(c.port.c_str(), &st) != 0 && c.port.front() == '/') {
            std::cout << "[   SKIP   ] " << c.port << " is not on this system\n";
            continue;
        }
        CGrblLink link;
        CFaults faults(link);
        const bool opened = link.Open(QString::fromStdString(c.port), 115200);
        if (c.says.empty()) {
            EXPECT_TRUE(opened) << (faults.list.empty() ? "" : GrblFaultText(faults.list[0]));
            EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Connecting);
            continue;
        }
        EXPECT_FALSE(opened);
        if (faults.list.size() != 1u) {
            ADD_FAILURE() << faults.list.size() << " faults said, not one";
            continue;
        }
        const std::string text = GrblFaultText(faults.list[0]);
        EXPECT_EQ(faults.list[0].kind, EGrblFault::PortRefused) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_NE(text.find("Nothing was sent to it"), std::string::npos) << text;
        EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Closed);
    }
    // Not a byte reached another user's terminal.
    EXPECT_EQ(theirs.Written(), "");
    ::close(ownFd);
}

// The lock file of another user's for a port of the user's (QtSerialPort's,
// in the lock folder every user shares, /var/lock) is said with whose it is
// and that the administrator can remove it, not as the port held by
// another program. The body runs in a child with a lock folder of its own
// (a private mount of a scratch folder over /var/lock, NvOwnLockFolder.h),
// so that nothing is left in the system's however the test ends; there a
// child as user 65534 makes the lock file and holds it as a program of
// theirs would.
TEST(GrblLink, AnotherUsersLockFileOnThePortIsSaidWithWhoseItIs)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can make a lock file of another user's";
    NV_RUN_WITH_OWN_LOCK_FOLDER();
    CPty pty;
    ASSERT_FALSE(pty.Slave().empty());
    std::string device = pty.Slave().substr(5);
    std::replace(device.begin(), device.end(), '/', '_');
    const std::string lock = "/var/lock/LCK.." + device;
    char exe[PATH_MAX] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    nvtest::CChildProcess holder;
    ASSERT_TRUE(holder.Start(
        [&](int report) {
            // As QLockFile writes one: the process, its program, no host (this one).
            const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 10;
            char text[PATH_MAX + 32];
            const int n = std::snprintf(text, sizeof text, "%d\n%s\n\n", static_cast<int>(::getpid()), exe);
            if (::write(fd, text, static_cast<std::size_t>(n)) != n) return 11;
            nvtest::CChildProcess::Ready(report);
            for (;;) ::pause();
        },
        true));
    ASSERT_TRUE(holder.WaitReady()) << "the child as user 65534 made no lock file: " << holder.Wait();

    CGrblLink link;
    CFaults faults(link);
    EXPECT_FALSE(link.Open(QString::fromStdString(pty.Slave()), 115200));
    ASSERT_EQ(faults.list.size(), 1u);
    const std::string text = GrblFaultText(faults.list[0]);
    EXPECT_EQ(faults.list[0].kind, EGrblFault::PortLocked) << text;
    const passwd* nobody = ::getpwuid(nvtest::kNobody);
    const std::string name = nobody ? nobody->pw_name : "65534";
    for (const std::string& part : {"lock file of the user " + name + ", " + lock, std::string("administrator"),
                                    "sudo rm " + lock})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in: " << text;
    EXPECT_EQ(pty.Written(), "");
    holder.Kill();
    ::unlink(lock.c_str());
}

// The lock file's name is shared by every user, and nothing anyone puts
// there stalls Connect: a pipe (FIFO), a device, a link or a file as large
// as a disk holds is refused at once (never opened, never read), with
// whose it is and the command that removes it; nothing is sent to the port
// and what lies there stays. The user's own lock file that no program
// holds (empty, as a program killed before it wrote it leaves it, or
// holding what no lock file holds, or a process that has ended) is taken
// over however young it is, and said; one a live program holds (QLockFile,
// as QtSerialPort's programs hold theirs) keeps the port that program's.
TEST(GrblLink, WhatLiesAtThePortsLockNameIsJudgedWithoutEverStalling)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can put another user's things in the lock folder";
    NV_RUN_WITH_OWN_LOCK_FOLDER();
    CTempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(::chown(fifo.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
    const passwd* nobody = ::getpwuid(nvtest::kNobody);
    const std::string them = nobody ? nobody->pw_name : "65534";
    // A process that has ended: its number is free.
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);

    // Each makes what lies at the lock's name, as a user of that name
    // would (another's: given to user 65534).
    const auto theirs = [](const std::string& path) { return ::lchown(path.c_str(), nvtest::kNobody, nvtest::kNoGroup) == 0; };
    const auto write = [](const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
        return true;
    };
    const auto huge = [](const std::string& path) {
        // A file as large as a disk holds, in no room: what a reader that
        // reads to its first line end would read whole.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const bool made = fd >= 0 && (::ftruncate(fd, off_t(1) << 40) == 0 || ::ftruncate(fd, off_t(1) << 32) == 0);
        if (fd >= 0) ::close(fd);
        return made;
    };
    struct Case {
        const char* what;
        std::function<bool(const std::string& lock)> make;
        bool opens;                     // the lock is taken over and the port opens
        EGrblFault kind;                // else the fault said
        std::vector<std::string> says;  // in the fault, or in the note of what was taken over ("" for the lock's path)
    };
    const Case cases[] = {
        {"another user's pipe", [&](const std::string& lock) { return ::mkfifo(lock.c_str(), 0666) == 0 && theirs(lock); },
         false, EGrblFault::PortLockBlocked,
         {"at the name of its lock file, ", "lies a pipe (FIFO) of the user " + them + ", which is no lock file",
          "Nothing was read from it or sent to the port", "Remove it:\n\n    rm '"}},
        {"another user's link to a pipe",
         [&](const std::string& lock) { return ::symlink(fifo.c_str(), lock.c_str()) == 0 && theirs(lock); }, false,
         EGrblFault::PortLockBlocked, {"lies a link to " + fifo + " of the user " + them}},
        {"another user's device",
         [&](const std::string& lock) {
             return ::mknod(lock.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0 && theirs(lock);
         },
         false, EGrblFault::PortLockBlocked, {"lies a device of the user " + them}},
        {"another user's file as large as a disk", [&](const std::string& lock) { return huge(lock) && theirs(lock); },
         false, EGrblFault::PortLocked, {"lock file of the user " + them + ", ", "sudo rm "}},
        {"the user's own pipe", [](const std::string& lock) { return ::mkfifo(lock.c_str(), 0600) == 0; }, false,
         EGrblFault::PortLockBlocked, {"lies a pipe (FIFO) of yours, which is no lock file", "Remove it:\n\n    rm '"}},
        {"the user's own empty lock file", [&](const std::string& lock) { return write(lock, ""); }, true,
         EGrblFault::PortBusy, {"was empty and no program held it", "It was taken over."}},
        {"the user's own lock file of what no lock file holds",
         [&](const std::string& lock) { return write(lock, "COM3 in use\n"); }, true, EGrblFault::PortBusy,
         {"held no process number (12 bytes that are no lock file's) and no program held it: it was taken over."}},
        {"the user's own file as large as a disk", huge, true, EGrblFault::PortBusy,
         {"held more bytes than any lock file holds and no program held it: it was taken over."}},
        {"the user's own lock file of a process that has ended",
         [&](const std::string& lock) { return write(lock, std::to_string(ended) + "\n/usr/bin/norvalith\n\n"); },
         true, EGrblFault::PortBusy,
         {"was left by a program that has ended (process " + std::to_string(ended) + "): it was taken over."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPty pty;
        ASSERT_FALSE(pty.Slave().empty());
        std::string device = pty.Slave().substr(5);
        std::replace(device.begin(), device.end(), '/', '_');
        const std::string lock = "/var/lock/LCK.." + device;
        if (!c.make(lock)) {
            std::cout << "[   SKIP   ] " << c.what << ": cannot be made here (" << std::strerror(errno) << ")\n";
            ::unlink(lock.c_str());
            continue;
        }
        struct stat before {};
        ASSERT_EQ(::lstat(lock.c_str(), &before), 0);
        CGrblLink link;
        CFaults faults(link);
        const bool opened = link.Open(QString::fromStdString(pty.Slave()), 115200);
        EXPECT_EQ(opened, c.opens);
        if (c.opens) {
            EXPECT_TRUE(faults.list.empty()) << GrblFaultText(faults.list.front());
            const std::string note = link.LockNote();
            EXPECT_NE(note.find("The port's lock file " + lock), std::string::npos) << note;
            for (const std::string& part : c.says) EXPECT_NE(note.find(part), std::string::npos) << part << " in: " << note;
            // Held now as the link holds a lock: by this process, and gone with the link.
            QFile held(QString::fromStdString(lock));
            ASSERT_TRUE(held.open(QIODevice::ReadOnly));
            EXPECT_EQ(held.readLine().trimmed().toLongLong(), static_cast<long long>(::getpid()));
            held.close();
            link.Close();
            struct stat after {};
            EXPECT_NE(::lstat(lock.c_str(), &after), 0) << "the lock file stayed after the port closed";
            continue;
        }
        ASSERT_EQ(faults.list.size(), 1u);
        const std::string text = GrblFaultText(faults.list[0]);
        EXPECT_EQ(faults.list[0].kind, c.kind) << text;
        EXPECT_NE(text.find(lock), std::string::npos) << text;
        for (const std::string& part : c.says) EXPECT_NE(text.find(part), std::string::npos) << part << " in: " << text;
        EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Closed);
        EXPECT_EQ(pty.Written(), "");
        struct stat after {};
        ASSERT_EQ(::lstat(lock.c_str(), &after), 0) << "what lay at the lock's name was removed";
        EXPECT_EQ(after.st_ino, before.st_ino);
        ::unlink(lock.c_str());
    }

    // A live program's lock file (QLockFile's, as QtSerialPort's programs
    // keep one): the port is that program's.
    CPty pty;
    std::string device = pty.Slave().substr(5);
    std::replace(device.begin(), device.end(), '/', '_');
    QLockFile held(QStringLiteral("/var/lock/LCK..") + QString::fromStdString(device));
    ASSERT_TRUE(held.tryLock());
    CGrblLink link;
    CFaults faults(link);
    EXPECT_FALSE(link.Open(QString::fromStdString(pty.Slave()), 115200));
    ASSERT_EQ(faults.list.size(), 1u);
    EXPECT_EQ(faults.list[0].kind, EGrblFault::PortBusy) << GrblFaultText(faults.list[0]);
    EXPECT_EQ(pty.Written(), "");
}

// The kernel's log (/dev/kmsg, root's, which only root may write) is no
// serial port: a user is told so, not to join the dialout group, which
// would not let anyone write it.
TEST(GrblLink, TheKernelsLogIsSaidToBeNoTerminalNotAGroupToJoin)
{
    NV_RUN_UNPRIVILEGED();
    struct stat st {};
    if (::stat("/dev/kmsg", &st) != 0) GTEST_SKIP() << "this system has no /dev/kmsg";
    CGrblLink link;
    CFaults faults(link);
    EXPECT_FALSE(link.Open(QStringLiteral("/dev/kmsg"), 115200));
    ASSERT_EQ(faults.list.size(), 1u);
    const std::string text = GrblFaultText(faults.list[0]);
    EXPECT_EQ(faults.list[0].kind, EGrblFault::PortRefused) << text;
    EXPECT_NE(text.find("it is not a terminal, as a serial port is, but the system's device kmsg"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("dialout"), std::string::npos) << text;
}

// One rule for a port's name: what the machines database keeps as a
// machine's port (the user's own link outside /dev, as socat's link=
// makes) opens, and a name the database refuses is refused where the port
// opens too, before anything is looked up.
TEST(GrblLink, APortNameIsJudgedByOneRuleInTheDatabaseAndWhereItOpens)
{
    CTempDir dir;
    CPty pty;
    ASSERT_FALSE(pty.Slave().empty());
    const std::string own = dir.File("ttyLaser");
    ASSERT_EQ(::symlink(pty.Slave().c_str(), own.c_str()), 0);
    const std::string path = dir.File("nv.mch");
    std::ofstream(path, std::ios::binary)
        << "<NORVALITH-MACHINES><MACHINE NAME=\"A\" DEFAULT=\"0\"><MODEL NAME=\"B\"><POWER VALUE=\"40\" />"
           "<MAXSPEED VALUE=\"80\" /><DPI VALUE=\"500\" /><GRBL DRIVEN=\"1\" PORT=\""
        << own << "\" /></MODEL></MACHINE></NORVALITH-MACHINES>";
    CMachine machine(path);
    std::string why;
    ASSERT_TRUE(machine.LoadByName("A", "B", 0, why)) << why;
    EXPECT_EQ(machine.m_grbl.m_strPort, own);
    {
        CGrblLink link;
        CFaults faults(link);
        EXPECT_TRUE(link.Open(QString::fromStdString(machine.m_grbl.m_strPort), 115200))
            << (faults.list.empty() ? "" : GrblFaultText(faults.list[0]));
    }

    for (const std::string& name : {std::string("dev/ttyUSB0"), std::string("/dev/tty USB0"), std::string("/proc/self/fd/0"),
                                    own + "/../ttyLaser"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(CGrblSettings::IsPlainDeviceName(name));
        CGrblLink link;
        CFaults faults(link);
        EXPECT_FALSE(link.Open(QString::fromStdString(name), 115200));
        ASSERT_EQ(faults.list.size(), 1u);
        const std::string text = GrblFaultText(faults.list[0]);
        EXPECT_EQ(faults.list[0].kind, EGrblFault::PortRefused) << text;
        EXPECT_NE(text.find(std::string("it is no port's name (") + CGrblSettings::PortNameRule() + ")"),
                  std::string::npos)
            << text;
    }
    EXPECT_EQ(pty.Written(), "");
}

// A read that finds nothing though the port said it had bytes (here
// another reader took one status report first, once; a wake-up with
// nothing behind it looks the same) is no lost connection: the link goes
// on hearing the machine. One that keeps finding nothing is said as
// another program reading the port (GrblSimLink.APortThatFailsMidJob...).
TEST(GrblLink, AReadThatFindsNothingOnceLosesNoConnection)
{
    CPty pty;
    CScriptedGrbl grbl(pty, "\r\nGrbl 1.1h ['$' for help]\r\n");
    // The other reader, watched before the link: where GRBL's words come,
    // it reads them first.
    const int other = ::open(pty.Slave().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(other, 0);
    QSocketNotifier thief(other, QSocketNotifier::Read);
    bool take = false;
    int taken = 0;
    QObject::connect(&thief, &QSocketNotifier::activated, &thief, [&] {
        char buffer[512];
        if (std::exchange(take, false) && ::read(other, buffer, sizeof buffer) > 0) ++taken;
    });
    CGrblLink::CTimings quick;
    quick.bannerMs = 50;
    quick.pollMs = 20;
    CGrblLink link(quick);
    CFaults faults(link);
    ASSERT_TRUE(link.Open(QString::fromStdString(pty.Slave()), 115200));
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::Connected));
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::StatusChanged));
    // The next report is taken by the other reader.
    take = true;
    const int before = grbl.StatusReports();
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::StatusChanged, [&] { return grbl.StatusReports() >= before + 5; }));
    EXPECT_EQ(taken, 1);
    EXPECT_TRUE(faults.list.empty()) << GrblFaultText(faults.list.front());
    EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Ready);
    ::close(other);
}

// An "ok" and an error or an alarm that come in one read: the answer frees
// room for the next line, but no line of the job goes after the refusal
// or the alarm; the job stops with the lines already sent. Each line takes
// 59 of GRBL's 128 bytes, so only two are out when the answers come.
TEST(GrblLink, NoLineOfTheJobGoesAfterARefusalOrAnAlarmThatCameWithAnAnswer)
{
    const std::vector<std::string> lines = {
        "G1X10.1234567890Y20.1234567890F1000.123456789S100.12345678",
        "G5X10.1234567890Y20.1234567890F1000.123456789S100.12345678",
        "G1X11.1234567890Y21.1234567890F1000.123456789S100.12345678",
        "G1X12.1234567890Y22.1234567890F1000.123456789S100.12345678",
        "G1X13.1234567890Y23.1234567890F1000.123456789S100.12345678",
    };
    struct Case {
        const char* said;
        EGrblFault kind;
        int code;
    };
    for (const Case& c : {Case{"error:20\r\n", EGrblFault::LineRefused, 20}, Case{"ALARM:1\r\n", EGrblFault::Alarm, 1}}) {
        SCOPED_TRACE(c.said);
        CPty pty;
        CScriptedGrbl grbl(pty, "\r\nGrbl 1.1h ['$' for help]\r\n");
        grbl.RefuseWithTheAnswerBefore(lines[0], c.said);
        CGrblLink::CTimings quick;
        quick.bannerMs = 50;
        CGrblLink link(quick);
        CFaults faults(link);
        ASSERT_TRUE(link.Open(QString::fromStdString(pty.Slave()), 115200));
        ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::Connected));
        CTempDir dir;
        const std::string job = dir.File("job.gcode");
        std::ofstream out(job);
        for (const std::string& line : lines) out << line << "\n";
        out.close();
        ASSERT_TRUE(link.StartJob(QString::fromStdString(job), static_cast<qint64>(lines.size())));
        ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::JobStopped));
        ASSERT_EQ(faults.list.size(), 1u);
        EXPECT_EQ(faults.list[0].kind, c.kind) << GrblFaultText(faults.list[0]);
        EXPECT_EQ(faults.list[0].code, c.code);
        for (const std::string& after : grbl.LinesAfterTheRefusal())
            EXPECT_EQ(std::find(lines.begin(), lines.end(), after), lines.end()) << "sent after the refusal: " << after;
        EXPECT_EQ(link.LinesSent(), 2);
    }
}

// Without a greeting the link resets the controller once to get one, then
// says that nothing answered.
TEST(GrblLink, WithoutAGreetingItResetsOnceThenSaysNothingAnswered)
{
    CPty pty;
    CGrblLink::CTimings quick;
    quick.bannerMs = 100;
    quick.resetMs = 300;
    CGrblLink link(quick);
    CFaults faults(link);
    ASSERT_TRUE(link.Open(QString::fromStdString(pty.Slave()), 115200));
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::Faulted));
    ASSERT_EQ(faults.list.size(), 1u);
    EXPECT_EQ(faults.list[0].kind, EGrblFault::NoAnswer);
    EXPECT_EQ(faults.list[0].baud, 115200);
    EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Closed);
    // One soft reset, and nothing else: no line, no status request before a greeting.
    EXPECT_EQ(pty.Written(), std::string(1, '\x18'));
}

// A job is done once GRBL has run its every move, not at the first Idle
// after its last line was answered: GRBL answers a line once it has taken
// it, and reports Idle until it starts the moves it holds (it starts them
// only when no more lines come). The link asks GRBL with a dwell, which
// GRBL answers only once every move before it has run.
TEST(GrblLink, AJobIsDoneOnceGrblHasRunItsMovesNotAtAnIdleWithMovesQueued)
{
    CPty pty;
    CScriptedGrbl grbl(pty, "\r\nGrbl 1.1h ['$' for help]\r\n");
    CGrblLink::CTimings quick;
    quick.bannerMs = 50;
    quick.pollMs = 20;
    CGrblLink link(quick);
    CFaults faults(link);
    ASSERT_TRUE(link.Open(QString::fromStdString(pty.Slave()), 115200));
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::Connected));
    CTempDir dir;
    const std::string job = dir.File("job.gcode");
    std::ofstream(job) << "G21G90\nM4S0\nG1X10F600S100\nG0X0\n";
    bool finished = false;
    QObject::connect(&link, &CGrblLink::JobFinished, &link, [&] { finished = true; });
    ASSERT_TRUE(link.StartJob(QString::fromStdString(job), 4));

    // Every line answered, and GRBL asked for its state again and again.
    int reportsAtLastAnswer = -1;
    QObject::connect(&link, &CGrblLink::Progress, &link, [&](qint64 done, qint64) {
        if (done == 4) reportsAtLastAnswer = grbl.StatusReports();
    });
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::StatusChanged, [&] {
        return reportsAtLastAnswer >= 0 && grbl.StatusReports() >= reportsAtLastAnswer + 3;
    }));
    EXPECT_FALSE(finished) << "done while GRBL still held the moves";
    EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Running);
    ASSERT_EQ(grbl.DwellsHeld(), 1);
    EXPECT_EQ(grbl.Lines().back(), "G4P0.01");

    // GRBL has run the moves: now the job is done.
    grbl.LetTheDwellGo();
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::JobFinished));
    EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Ready);
    // The dwell is the link's own: the job's lines are counted as before.
    EXPECT_EQ(link.LinesSent(), 4);
    EXPECT_EQ(link.Answers(), 4);
    EXPECT_EQ(link.LinesDone(), 4);
    EXPECT_TRUE(faults.list.empty());
}

// The frame traces the very coordinates the job burns: its numbers are
// written as the G-code export writes them (whole thousandths rounded half
// away from zero: 24.3845 is 24.385, 12.7005 is 12.701, -2.5005 is
// -2.501), not by another rule that rounds the same values otherwise.
TEST(GrblLink, TheFrameWritesItsNumbersAsTheGcodeExportDoes)
{
    CPty pty;
    CScriptedGrbl grbl(pty, "\r\nGrbl 1.1h ['$' for help]\r\n");
    CGrblLink::CTimings quick;
    quick.bannerMs = 50;
    CGrblLink link(quick);
    ASSERT_TRUE(link.Open(QString::fromStdString(pty.Slave()), 115200));
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::Connected));
    ASSERT_TRUE(link.StartFrame(-2.5005, 0.0, 24.3845, 12.7005));
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::Progress, [&] { return link.LinesDone() == 7; }));
    // The frame's lines, after the settings' request ($$).
    const auto settings = std::find(grbl.Lines().begin(), grbl.Lines().end(), "$$");
    ASSERT_GE(grbl.Lines().end() - settings, 8);
    const std::vector<std::string> frame(settings + 1, settings + 8);
    EXPECT_EQ(frame, (std::vector<std::string>{"G21G90", "M5", "G0X-2.501Y0", "G0X24.385Y0", "G0X24.385Y12.701",
                                               "G0X-2.501Y12.701", "G0X-2.501Y0"}));
}

// A line that comes in the same read as GRBL's greeting is kept: GRBL with
// homing on greets and at once says that it is locked.
TEST(GrblLink, ALineThatComesWithTheGreetingIsKept)
{
    CPty pty;
    CScriptedGrbl grbl(pty, "\r\nGrbl 1.1h ['$' for help]\r\n[MSG:'$H'|'$X' to unlock]\r\n");
    CGrblLink::CTimings quick;
    quick.bannerMs = 50;
    CGrblLink link(quick);
    std::vector<std::string> messages;
    QObject::connect(&link, &CGrblLink::MessageReceived, &link,
                     [&](const QString& text) { messages.push_back(text.toStdString()); });
    ASSERT_TRUE(link.Open(QString::fromStdString(pty.Slave()), 115200));
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::Connected));
    EXPECT_EQ(messages, std::vector<std::string>{"'$H'|'$X' to unlock"});
    EXPECT_TRUE(link.SettingsRead());
    EXPECT_EQ(link.Setting(32), 1.0);
}

// A controller that greets again after the settings were asked for (a
// board that restarts once more as its port opens, or takes the link's
// reset after a late greeting of its own) has lost the request with its
// buffer: the link asks again and connects, instead of waiting for ever.
TEST(GrblLink, AGreetingAgainWhileConnectingAsksForTheSettingsAgain)
{
    CPty pty;
    CScriptedGrbl grbl(pty, "\r\nGrbl 1.1h ['$' for help]\r\n");
    grbl.RestartAtNextSettings();
    CGrblLink::CTimings quick;
    quick.bannerMs = 50;
    CGrblLink link(quick);
    CFaults faults(link);
    ASSERT_TRUE(link.Open(QString::fromStdString(pty.Slave()), 115200));
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::Connected));
    EXPECT_EQ(std::count(grbl.Lines().begin(), grbl.Lines().end(), "$$"), 2);
    EXPECT_TRUE(link.SettingsRead());
    EXPECT_EQ(link.Setting(30), 1000.0);
    EXPECT_TRUE(faults.list.empty());
}

// GRBL on a pseudo-terminal, with fast settings in its scratch folder.
class GrblSimLink : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string missing = CGrblSim::Missing(); !missing.empty()) GTEST_SKIP() << missing;
        std::string why;
        ASSERT_TRUE(m_sim.Configure({"$32=1", "$100=80", "$101=80", "$110=30000", "$111=30000", "$120=20000",
                                     "$121=20000", "$130=300", "$131=250"},
                                    &why))
            << why;
        ASSERT_TRUE(m_sim.Start(&why)) << why;
    }

    // The link's waits for a simulator: it greets once its first simulated
    // second has passed, which takes longer on a loaded machine, and the
    // link waits for that rather than giving up; after a reset of its own
    // it sends another while none greets, three in all, ten seconds apart
    // (a reset GRBL drops is sent again soon). A running simulator
    // may go quiet for seconds on a loaded machine: the link takes that
    // for a machine that has stopped answering only after kGrblQuietMs.
    static CGrblLink::CTimings Timings()
    {
        CGrblLink::CTimings timings;
        timings.bannerMs = nvtest::kGrblStartMs;
        timings.resetMs = nvtest::kGrblQuietMs / 3;
        timings.silenceMs = nvtest::kGrblQuietMs;
        timings.holdMs = nvtest::kGrblQuietMs;
        return timings;
    }

    // Connects the link and waits for its settings (through
    // ASSERT_NO_FATAL_FAILURE: a failed connection ends the test at once,
    // with the fault the link said).
    void Connect(CGrblLink& link)
    {
        bool connected = false;
        std::string fault;
        nvtest::CWake wake;    // the connections go with it
        QObject::connect(&link, &CGrblLink::Connected, &wake, [&] {
            connected = true;
            wake.Post();
        });
        QObject::connect(&link, &CGrblLink::Faulted, &wake, [&](const CGrblFault& f) {
            fault = GrblFaultText(f);
            wake.Post();
        });
        ASSERT_TRUE(link.Open(QString::fromStdString(m_sim.Port()), 115200)) << fault;
        ASSERT_TRUE(wake.Wait([&] { return connected || !fault.empty(); }));
        ASSERT_TRUE(connected) << fault;
    }

    // Writes a job into the scratch folder.
    QString Job(int rows, double width, std::int64_t* lines)
    {
        const std::string path = m_dir.File("job.gcode");
        std::ofstream(path, std::ios::binary) << nvtest::GrblTestJob(rows, width, 6000, lines);
        return QString::fromStdString(path);
    }

    // A job whose lines hold seconds of work each: rows 100 mm long at
    // F6000 (a second each), 5 mm apart, burned left to right, the head
    // back at the rapid rate between them. GRBL's planner holds 15 moves:
    // seven rows ahead of the head once a few lines are answered.
    QString LongRows(int rows, std::int64_t* lines)
    {
        std::string text = "G21G90\nM4S0\nF6000\n";
        for (int r = 0; r < rows; ++r) text += "G0X0Y" + std::to_string(5 * r) + "\nG1X100S500\n";
        text += "M5\nG0X0Y0\n";
        *lines = 3 + 2 * rows + 2;
        const std::string path = m_dir.File("rows.gcode");
        std::ofstream(path, std::ios::binary) << text;
        return QString::fromStdString(path);
    }

    CTempDir m_dir;
    CGrblSim m_sim {m_dir.Path().string()};
};

// The port as another program opens it, raw: it asks GRBL for its state
// itself ('?') and reads the report. What the port held from before it was
// opened, and what GRBL said before it took this program's first words
// (a report to the link's last request, on its way still), is passed
// over: the reports read answer this program's own requests.
class CRawPort {
public:
    explicit CRawPort(const std::string& path)
    {
        m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw {};
        if (m_fd >= 0 && ::tcgetattr(m_fd, &raw) == 0) {
            ::cfmakeraw(&raw);
            ::tcsetattr(m_fd, TCSANOW, &raw);
        }
        // GRBL answers "$I" with its build ("[VER:...]") after all it said
        // before: what comes after that is said to this program. ("$I"
        // again now and then: GRBL drops what comes during its reset.)
        ::tcflush(m_fd, TCIFLUSH);
        std::string text;
        m_fresh = m_fd >= 0 && ReadUntil("[VER:", "$I\n", text);
    }
    ~CRawPort()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    CRawPort(const CRawPort&) = delete;
    CRawPort& operator=(const CRawPort&) = delete;

    // GRBL's next status report after a '?' of ours; false when none came
    // within the hang limit. ('?' again now and then: GRBL drops one that
    // comes during its reset.)
    bool Status(CGrblStatus& status)
    {
        if (!m_fresh || ::write(m_fd, "?", 1) != 1) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nvtest::kHangMs);
        std::string text;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p {m_fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, 500);
            if (ready == 0) {
                if (::write(m_fd, "?", 1) != 1) return false;
                continue;
            }
            char buffer[256];
            const ssize_t n = ready == 1 ? ::read(m_fd, buffer, sizeof buffer) : -1;
            if (n <= 0) return false;
            text.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = text.find('\n')) != std::string::npos; text.erase(0, end + 1)) {
                std::array<double, 3> offset {};
                if (text[0] == '<' && GrblParseStatus(std::string_view(text).substr(0, end), offset, status))
                    return true;
            }
        }
        return false;
    }

private:
    // Sends request, and again after each half second of silence, until
    // what has come holds word (then kept in text, from word on); false
    // when it did not come within the hang limit.
    bool ReadUntil(const char* word, const char* request, std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nvtest::kHangMs);
        bool ask = true;
        for (;;) {
            const std::size_t at = text.find(word);
            if (at != std::string::npos) {
                text.erase(0, at);
                return true;
            }
            const std::size_t size = std::strlen(request);
            if (ask && ::write(m_fd, request, size) != static_cast<ssize_t>(size)) return false;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            pollfd p {m_fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, 500);
            ask = ready == 0;
            if (ready == 0) continue;
            char buffer[256];
            const ssize_t n = ready == 1 ? ::read(m_fd, buffer, sizeof buffer) : -1;
            if (n <= 0) return false;
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int m_fd = -1;
    bool m_fresh = false;
};

// What GRBL says to the next program that opens the port: two status
// reports, at rest (Idle, or in the alarm of a reset while moving) with
// the laser off, and the head where it was in the first.
void ExpectStandingWithTheLaserOff(const std::string& portName)
{
    CRawPort port(portName);
    CGrblStatus first, second;
    ASSERT_TRUE(port.Status(first));
    ASSERT_TRUE(port.Status(second));
    for (const CGrblStatus* status : {&first, &second}) {
        EXPECT_TRUE(status->state == EGrblState::Alarm || status->state == EGrblState::Idle)
            << GrblStateName(status->state);
        EXPECT_EQ(status->power, 0.0);
        EXPECT_FALSE(status->laserOn);
    }
    EXPECT_EQ(first.machine, second.machine) << "the head still moves";
}

TEST_F(GrblSimLink, ReadsTheSettingsAndStreamsAJobWithEveryLineAnswered)
{
    CGrblLink link(Timings());
    CFaults faults(link);
    ASSERT_NO_FATAL_FAILURE(Connect(link));
    ASSERT_TRUE(link.SettingsRead());
    EXPECT_EQ(link.Setting(32), 1.0);
    EXPECT_EQ(link.Setting(110), 30000.0);
    EXPECT_EQ(link.Setting(130), 300.0);
    EXPECT_EQ(link.Setting(131), 250.0);
    EXPECT_EQ(link.Setting(30), 1000.0);
    EXPECT_FALSE(link.Setting(999).has_value());

    std::int64_t lines = 0;
    const QString job = Job(30, 0.3, &lines);
    // The lines GRBL must answer: all but the comments and blank lines.
    const std::int64_t sendable = lines - 3;
    std::vector<std::pair<qint64, qint64>> progress;
    QObject::connect(&link, &CGrblLink::Progress, &link, [&](qint64 d, qint64 t) { progress.emplace_back(d, t); });
    ASSERT_TRUE(link.StartJob(job, lines));
    EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Running);
    ASSERT_TRUE(FinishesWithoutFault(link, faults)) << (faults.list.empty() ? "" : GrblFaultText(faults.list[0]));

    EXPECT_EQ(link.LinesSent(), sendable);
    EXPECT_EQ(link.Answers(), sendable);
    EXPECT_EQ(link.LinesDone(), lines);
    EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Ready);
    // Counted, never past GRBL's 128 bytes, and more than one line at a
    // time (send-and-wait would never have had two lines out).
    EXPECT_LE(link.MostInFlight(), 128u);
    EXPECT_GT(link.MostInFlight(), 64u);
    // The progress only grows, and ends at every line.
    ASSERT_FALSE(progress.empty());
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].first, progress[i - 1].first);
    EXPECT_EQ(progress.back(), std::make_pair(static_cast<qint64>(lines), static_cast<qint64>(lines)));
    // The machine is at rest where the job ends, the laser off.
    EXPECT_EQ(link.Status().state, EGrblState::Idle);
    EXPECT_NEAR(link.Status().work[0], 0.0, 1e-3);
    EXPECT_NEAR(link.Status().work[1], 0.0, 1e-3);
    EXPECT_EQ(link.Status().power, 0.0);
}

// A pulled cable (GRBL and its terminal gone mid-job) and a machine that
// stops answering are said at once, and the link closes.
TEST_F(GrblSimLink, APulledCableAndASilentMachineAreSaidMidJob)
{
    struct Case {
        const char* what;
        bool (CGrblSim::*act)();
        EGrblFault kind;
    };
    const Case cases[] = {
        {"silent", &CGrblSim::Freeze, EGrblFault::StoppedAnswering},
        {"cable pulled", &CGrblSim::Kill, EGrblFault::PortLost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != cases) {
            // A machine of its own for each case.
            std::string why;
            m_sim.End();
            ASSERT_TRUE(m_sim.Start(&why)) << why;
        }
        // The machine silent: said after the silence of a real machine's link.
        CGrblLink::CTimings timings = Timings();
        timings.silenceMs = CGrblLink::CTimings().silenceMs;
        CGrblLink link(timings);
        CFaults faults(link);
        ASSERT_NO_FATAL_FAILURE(Connect(link));
        std::int64_t lines = 0;
        ASSERT_TRUE(link.StartJob(Job(100, 0.3, &lines), lines));
        ASSERT_TRUE(nvtest::WaitForTheLink(link, [&] { return link.LinesDone() > 30; }));
        ASSERT_TRUE((m_sim.*c.act)());
        ASSERT_TRUE(nvtest::WaitForTheLinkSignal(link, &CGrblLink::Faulted));
        ASSERT_EQ(faults.list.size(), 1u);
        EXPECT_EQ(faults.list[0].kind, c.kind) << GrblFaultText(faults.list[0]);
        EXPECT_TRUE(faults.list[0].inJob);
        EXPECT_NE(GrblFaultText(faults.list[0]).find("own stop button"), std::string::npos);
        // Words that say nothing are left out.
        EXPECT_EQ(GrblFaultText(faults.list[0]).find("Unknown error"), std::string::npos) << GrblFaultText(faults.list[0]);
        EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Closed);
    }
}

// Another program that reads the port mid-job takes GRBL's answers first,
// and the link's reads find nothing, again and again; the port still takes
// bytes, so the link sends the feed hold and the reset before it gives up
// and says what happened (not a pulled cable): the machine stands still
// with the laser off, not running on through what it holds.
TEST_F(GrblSimLink, APortThatFailsMidJobStillHoldsAndResetsTheMachine)
{
    // The other program's reader, watched before the link's: in the pass
    // of the event loop where GRBL's words come, it reads them first (once
    // it reads), and the link's read finds nothing.
    const int other = ::open(m_sim.Port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(other, 0);
    bool reading = false;
    auto thief = std::make_unique<QSocketNotifier>(other, QSocketNotifier::Read);
    QObject::connect(thief.get(), &QSocketNotifier::activated, thief.get(), [&] {
        char buffer[512];
        while (reading && ::read(other, buffer, sizeof buffer) > 0) {
        }
    });
    CGrblLink link(Timings());
    CFaults faults(link);
    ASSERT_NO_FATAL_FAILURE(Connect(link));
    std::int64_t lines = 0;
    ASSERT_TRUE(link.StartJob(LongRows(30, &lines), lines));
    ASSERT_TRUE(nvtest::WaitForTheLink(link, [&] {
        return link.LinesDone() >= 12 && link.Status().state == EGrblState::Run && link.Status().power > 0.0;
    }));
    reading = true;
    ASSERT_TRUE(nvtest::WaitForTheLinkSignal(link, &CGrblLink::Faulted));
    thief.reset();
    ::close(other);
    ASSERT_EQ(faults.list.size(), 1u);
    const std::string text = GrblFaultText(faults.list[0]);
    EXPECT_EQ(faults.list[0].kind, EGrblFault::PortReadElsewhere) << text;
    EXPECT_NE(text.find("Another program reads the port " + m_sim.Port() + ": it took the machine's answers"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("The machine was sent the feed hold and the reset first."), std::string::npos) << text;
    EXPECT_EQ(text.find("cable"), std::string::npos) << text;
    EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Closed);

    ASSERT_NO_FATAL_FAILURE(ExpectStandingWithTheLaserOff(m_sim.Port()));
}

}  // namespace

namespace {

// Stop holds the feed at once: the head comes to rest where it is, in the
// row it burns, though GRBL's buffer holds seconds of work; then the reset
// empties the buffer with the head at rest (no alarm), and the laser is
// off. Without the hold the head would run on through the buffered rows
// until the hold's time limit resets it in motion, and GRBL would alarm.
TEST_F(GrblSimLink, StopHoldsTheHeadWhereItIsThoughTheBufferHoldsSecondsOfWork)
{
    CGrblLink link(Timings());
    CFaults faults(link);
    ASSERT_NO_FATAL_FAILURE(Connect(link));
    std::int64_t lines = 0;
    ASSERT_TRUE(link.StartJob(LongRows(30, &lines), lines));
    // Twelve lines taken: the head in its first rows, more rows buffered.
    ASSERT_TRUE(nvtest::WaitForTheLink(link, [&] {
        return link.LinesDone() >= 12 && link.Status().state == EGrblState::Run;
    }));
    const double rowAtStop = link.Status().work[1];
    link.Stop();
    ASSERT_TRUE(nvtest::WaitForTheLinkSignal(link, &CGrblLink::JobStopped));
    ASSERT_TRUE(nvtest::WaitForTheLinkSignal(link, &CGrblLink::StatusChanged));
    EXPECT_EQ(link.Status().state, EGrblState::Idle) << "GRBL was reset while the head still moved";
    // At most the next row begun (the report of the stop's moment may be
    // a little old), not the rows buffered after it.
    EXPECT_LE(link.Status().work[1], rowAtStop + 5.0) << "the head ran on through the buffered rows";
    EXPECT_EQ(link.Status().power, 0.0);
    EXPECT_FALSE(link.Status().laserOn);
    EXPECT_TRUE(faults.list.empty()) << GrblFaultText(faults.list.front());
}

// The link closed mid-job (the program ending with the Send to Laser
// window open) holds the feed and resets GRBL first: the machine stands
// still with the laser off, not running on through what it holds.
TEST_F(GrblSimLink, ClosingTheLinkMidJobStopsTheMachineWithTheLaserOff)
{
    auto link = std::make_unique<CGrblLink>(Timings());
    ASSERT_NO_FATAL_FAILURE(Connect(*link));
    std::int64_t lines = 0;
    ASSERT_TRUE(link->StartJob(LongRows(30, &lines), lines));
    ASSERT_TRUE(nvtest::WaitForTheLink(*link, [&] {
        return link->LinesDone() >= 12 && link->Status().state == EGrblState::Run && link->Status().power > 0.0;
    }));
    link.reset();

    ASSERT_NO_FATAL_FAILURE(ExpectStandingWithTheLaserOff(m_sim.Port()));
}

// The link closed mid-job leaves on the port what GRBL said before the
// reset: a status report of the running job (here one GRBL gave another
// program's request just before). The next link takes nothing of it: the
// first state it says is the machine's after the reset, at rest with the
// laser off, not the job running at S500.
TEST_F(GrblSimLink, WhatThePortHeldFromBeforeIsNotTakenAsTheMachinesState)
{
    // The other program's port, opened before the link has the port for
    // itself alone; it reads nothing.
    const int other = ::open(m_sim.Port().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    auto link = std::make_unique<CGrblLink>(Timings());
    ASSERT_NO_FATAL_FAILURE(Connect(*link));
    std::int64_t lines = 0;
    ASSERT_TRUE(link->StartJob(LongRows(30, &lines), lines));
    ASSERT_TRUE(nvtest::WaitForTheLink(*link, [&] {
        return link->LinesDone() >= 12 && link->Status().state == EGrblState::Run && link->Status().power > 0.0;
    }));
    // A report of the running job waits on the port, read by no one: the
    // link hears nothing more (no event loop runs) before it closes.
    ASSERT_EQ(::write(other, "?", 1), 1);
    pollfd p {other, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, nvtest::kHangMs), 1);
    ::close(other);
    link.reset();

    CGrblLink next(Timings());
    std::vector<CGrblStatus> said;
    QObject::connect(&next, &CGrblLink::StatusChanged, &next, [&] { said.push_back(next.Status()); });
    ASSERT_NO_FATAL_FAILURE(Connect(next));
    ASSERT_TRUE(nvtest::WaitForTheLinkSignal(next, &CGrblLink::StatusChanged));
    ASSERT_FALSE(said.empty());
    EXPECT_NE(said.front().state, EGrblState::Run) << "a report from before the reset was taken";
    EXPECT_EQ(said.front().power, 0.0);
}

}  // namespace
