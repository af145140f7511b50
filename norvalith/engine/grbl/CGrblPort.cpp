#include "CGrblPort.h"

#include "GrblPortBaud.h"
#include "NvFormat.h"
#include "NvPlaces.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The most a lock file holds: its process number, the program's path, the
// host's name and two identities of the machine. More is no lock file.
constexpr std::size_t kLockMost = 4096;

// Times in a row that the port may say it has bytes and have none (a
// wake-up with nothing behind it) before another program is taken to
// read them: one that does reads every answer first, again and again.
constexpr int kEmptyReadsMost = 3;

std::string NameOfUser(uid_t uid)
{
    if (const passwd* entry = ::getpwuid(uid)) return entry->pw_name;
    return NvFormat("%u", static_cast<unsigned>(uid));
}

std::string UserName()
{
    if (const passwd* entry = ::getpwuid(::geteuid())) return entry->pw_name;
    if (const char* user = std::getenv("USER")) return user;
    return NvFormat("%u", static_cast<unsigned>(::geteuid()));
}

std::string FileName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LinkTarget(const char* path)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What lies at a lock file's name that is none, in a few words.
std::string NoLockFile(const struct stat& st, const std::string& path)
{
    if (S_ISLNK(st.st_mode)) {
        const std::string target = LinkTarget(path.c_str());
        return target.empty() ? std::string("a link") : "a link to " + target;
    }
    if (S_ISFIFO(st.st_mode)) return "a pipe (FIFO)";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "something";
}

// The lock file as QLockFile writes one, so that QtSerialPort's programs
// and other copies of this one see the port held by a live program: the
// process, the program's path, the host and the machine's identities.
QByteArray LockContents()
{
    QByteArray text = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    std::string exe = LinkTarget("/proc/self/exe");
    text += QByteArray::fromStdString(exe) + '\n';
    text += QSysInfo::machineHostName().toUtf8() + '\n';
    text += QSysInfo::machineUniqueId() + '\n';
    text += QSysInfo::bootUniqueId() + '\n';
    return text;
}

// Whether process pid still runs the program that wrote a lock file
// (program: the path it wrote; "" when it wrote none): a number the
// system has given to another program since is no holder.
bool RunsStill(long pid, const std::string& program)
{
    if (pid <= 0 || pid > INT_MAX) return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    if (program.empty()) return true;
    std::string running = LinkTarget(NvFormat("/proc/%ld/exe", pid).c_str());
    static const std::string deleted = " (deleted)";
    if (running.size() > deleted.size() && running.compare(running.size() - deleted.size(), deleted.size(), deleted) == 0)
        running.resize(running.size() - deleted.size());
    // Another user's process may not be looked at: it may be the program.
    return running.empty() || FileName(running) == FileName(program);
}

}  // namespace

CGrblPort::CGrblPort(QObject* parent) : QObject(parent) {}

CGrblPort::~CGrblPort() { Close(); }

std::string CGrblPort::LockFilePath(const std::string& device)
{
    std::string name = device.rfind("/dev/", 0) == 0 ? device.substr(5) : device;
    for (char& c : name)
        if (c == '/') c = '_';
    const std::string temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation).toStdString();
    for (const std::string& folder : {std::string("/var/lock"), std::string("/etc/locks"),
                                      std::string("/var/spool/locks"), std::string("/var/spool/uucp"),
                                      std::string("/tmp"), std::string("/var/tmp"), std::string("/var/lock/lockdev"),
                                      std::string("/run/lock"), temp}) {
        if (folder.empty()) continue;
        const std::string file = folder + "/LCK.." + name;
        struct stat st {};
        if (::access(folder.c_str(), R_OK) == 0 && (::lstat(file.c_str(), &st) == 0 || ::access(folder.c_str(), W_OK) == 0))
            return file;
    }
    return std::string();
}

CGrblPort::ELockState CGrblPort::Lock(const std::string& device, CGrblFault& fault)
{
    m_lockNote.clear();
    const std::string lock = LockFilePath(device);
    if (lock.empty()) {
        fault.kind = EGrblFault::PortFailed;
        fault.detail = "no folder for its lock file (/var/lock) can be written";
        return ELockState::Failed;
    }
    // The lock file is written whole under a name of its own, then given
    // the lock's name in one step (a hard link, which takes no name that
    // is there): no program ever finds it half written, and nothing at the
    // lock's name is written through.
    int fd = -1;
    std::string temp;
    for (int i = 0; i < 100 && fd < 0; ++i) {
        temp = lock + NvFormat(".nv%08x", static_cast<unsigned>(QRandomGenerator::global()->generate()));
        fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        fault.kind = EGrblFault::PortFailed;
        fault.detail = "its lock file " + lock + " cannot be made: " + std::strerror(errno);
        return ELockState::Failed;
    }
    const QByteArray text = LockContents();
    const bool written = ::flock(fd, LOCK_EX | LOCK_NB) == 0
                         && ::write(fd, text.constData(), static_cast<std::size_t>(text.size())) == text.size();
    ELockState state = ELockState::Failed;
    if (!written) {
        fault.kind = EGrblFault::PortFailed;
        fault.detail = "its lock file " + lock + " cannot be written: " + std::strerror(errno);
    }
    for (int attempt = 0; written && state == ELockState::Failed;) {
        if (attempt >= 3) {
            fault.kind = EGrblFault::PortBusy;
            state = ELockState::Busy;
            break;
        }
        if (::link(temp.c_str(), lock.c_str()) == 0) {
            state = ELockState::Taken;
            break;
        }
        if (errno != EEXIST) {
            fault.kind = EGrblFault::PortFailed;
            fault.detail = "its lock file " + lock + " cannot be made: " + std::strerror(errno);
            break;
        }
        const ELockState found = TakeOver(lock, attempt, fault);
        if (found != ELockState::Taken) {
            state = found;
            break;
        }
    }
    ::unlink(temp.c_str());
    if (state != ELockState::Taken) {
        ::close(fd);
        return state;
    }
    m_lockFd = fd;
    m_lockPath = lock;
    ::fstat(fd, &m_lockFile);
    return state;
}

CGrblPort::ELockState CGrblPort::TakeOver(const std::string& lock, int& attempt, CGrblFault& fault)
{
    ++attempt;
    // Looked at where it lies, not opened: a pipe or a device at the name
    // is never opened, and a link is not followed.
    const int at = ::open(lock.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (at < 0 && errno == ENOENT) return ELockState::Taken;   // gone meanwhile: once more
    struct stat st {};
    if (at < 0 || ::fstat(at, &st) != 0) {
        fault.kind = EGrblFault::PortFailed;
        fault.detail = "its lock file " + lock + " cannot be looked at: " + std::strerror(errno);
        if (at >= 0) ::close(at);
        return ELockState::Failed;
    }
    const bool mine = st.st_uid == ::geteuid();
    if (!S_ISREG(st.st_mode)) {
        ::close(at);
        fault.kind = EGrblFault::PortLockBlocked;
        fault.detail = lock;
        fault.what = NoLockFile(st, lock);
        fault.user = mine ? std::string() : NameOfUser(st.st_uid);
        const NvEntryRemoval removal = NvRemovalOf(lock);
        fault.command = removal.remedy == NvEntryRemedy::Administrator
                            ? "sudo rm " + std::string(S_ISDIR(st.st_mode) ? "-r " : "") + NvShellQuoted(lock)
                            : removal.command;
        return ELockState::Blocked;
    }
    // Another user's lock file is theirs to remove, whether or not a
    // program of theirs still holds the port; it is not read.
    if (!mine) {
        ::close(at);
        fault.kind = EGrblFault::PortLocked;
        fault.user = NameOfUser(st.st_uid);
        fault.detail = lock;
        return ELockState::Locked;
    }
    // The user's own: opened as the very file looked at, without waiting.
    int fd = ::open(NvFormat("/proc/self/fd/%d", at).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) fd = ::open(lock.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    ::close(at);
    struct stat opened {};
    if (fd < 0 || ::fstat(fd, &opened) != 0 || !SameFile(opened, st) || !S_ISREG(opened.st_mode)) {
        if (fd >= 0) ::close(fd);
        return ELockState::Taken;   // replaced meanwhile: once more
    }
    // A program that holds its lock file keeps it locked (QLockFile and
    // this code do): then the port is its.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fault.kind = EGrblFault::PortBusy;
        return ELockState::Busy;
    }
    char text[kLockMost + 1];
    std::size_t got = 0;
    for (ssize_t n; got < sizeof text && (n = ::read(fd, text + got, sizeof text - got)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    // The process that wrote it: QLockFile's number on the first line, or
    // the UUCP tools' (the number alone, padded with spaces), and the
    // program QLockFile names on the second.
    const std::string contents(text, std::min(got, kLockMost));
    const std::size_t end = contents.find('\n');
    const std::string first = contents.substr(0, end);
    const std::size_t digits = first.find_first_not_of(' ');
    long pid = 0;
    bool number = got <= kLockMost && digits != std::string::npos;
    for (std::size_t i = digits; number && i < first.size(); ++i) {
        if (first[i] < '0' || first[i] > '9' || pid > INT_MAX) number = false;
        else pid = pid * 10 + (first[i] - '0');
    }
    number = number && pid > 0;
    std::string program;
    if (number && end != std::string::npos) program = contents.substr(end + 1, contents.find('\n', end + 1) - end - 1);
    // A program that keeps its lock file unlocked (the UUCP tools) holds
    // the port while its process runs.
    if (number && pid != ::getpid() && RunsStill(pid, program)) {
        ::close(fd);
        fault.kind = EGrblFault::PortBusy;
        return ELockState::Busy;
    }
    if (number)
        m_lockNote = NvFormat("The port's lock file %s was left by a program that has ended (process %ld): it was "
                              "taken over.",
                              lock.c_str(), pid);
    else if (got == 0)
        m_lockNote = NvFormat("The port's lock file %s was empty and no program held it: a program that ended before "
                              "it wrote the file left it. It was taken over.",
                              lock.c_str());
    else if (got > kLockMost)
        m_lockNote = NvFormat("The port's lock file %s held more bytes than any lock file holds and no program held "
                              "it: it was taken over.",
                              lock.c_str());
    else
        m_lockNote = NvFormat("The port's lock file %s held no process number (%zu bytes that are no lock file's) "
                              "and no program held it: it was taken over.",
                              lock.c_str(), got);
    // Removed while it is still the file at the name, and held: a program
    // that removes a lock file it finds left over holds it first, so none
    // removes one taken meanwhile.
    struct stat now {};
    if (::lstat(lock.c_str(), &now) == 0 && SameFile(now, st)) ::unlink(lock.c_str());
    ::close(fd);
    return ELockState::Taken;
}

void CGrblPort::Unlock()
{
    if (m_lockFd < 0) return;
    struct stat now {};
    if (::lstat(m_lockPath.c_str(), &now) == 0 && SameFile(now, m_lockFile)) ::unlink(m_lockPath.c_str());
    ::close(m_lockFd);
    m_lockFd = -1;
    m_lockPath.clear();
}

bool CGrblPort::Open(const std::string& device, const struct stat& judged, qint32 baud, CGrblFault& fault)
{
    Close();
    const ELockState locked = Lock(device, fault);
    if (locked != ELockState::Taken) return false;
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        Unlock();
        if (error == ENOENT || error == ENODEV || error == ENXIO) {
            fault.kind = EGrblFault::PortMissing;
        } else if (error == EBUSY) {
            fault.kind = EGrblFault::PortBusy;
        } else if (error == EACCES || error == EPERM) {
            fault.kind = EGrblFault::PortDenied;
            fault.user = UserName();
            // The group whose members may use the device: its own group
            // where the mode lets the group read and write it, else the
            // group Debian gives serial ports.
            struct stat st {};
            const group* entry = ::stat(device.c_str(), &st) == 0
                                         && (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)
                                     ? ::getgrgid(st.st_gid)
                                     : nullptr;
            fault.group = entry ? entry->gr_name : "dialout";
        } else {
            fault.kind = EGrblFault::PortFailed;
            fault.detail = std::strerror(error);
        }
        return false;
    }
    // The device opened is the device judged, and a terminal, before a
    // byte goes to it.
    struct stat opened {};
    const bool same = ::fstat(fd, &opened) == 0 && opened.st_dev == judged.st_dev && opened.st_ino == judged.st_ino
                      && opened.st_rdev == judged.st_rdev;
    struct termios line {};
    if (!same || !::isatty(fd) || ::tcgetattr(fd, &line) != 0) {
        ::close(fd);
        Unlock();
        fault.kind = EGrblFault::PortRefused;
        fault.detail = same ? "it is not a terminal, as a serial port is" : "it changed while it was opened";
        return false;
    }
    // For this program alone (the system's administrator excepted).
    ::ioctl(fd, TIOCEXCL);
    ::cfmakeraw(&line);
    line.c_cflag |= CLOCAL | CREAD | CS8;
    line.c_cflag &= ~(PARENB | CSTOPB | CRTSCTS);
    line.c_iflag &= ~(IXON | IXOFF | IXANY);
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    const speed_t speed = GrblStandardSpeed(baud);
    if (speed != 0) {
        ::cfsetispeed(&line, speed);
        ::cfsetospeed(&line, speed);
    }
    if (::tcsetattr(fd, TCSANOW, &line) != 0 || (speed == 0 && !GrblSetOtherSpeed(fd, baud))) {
        const int error = errno;
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        Unlock();
        fault.kind = EGrblFault::PortFailed;
        fault.detail = NvFormat("it took no serial line's settings at %d baud (%s)", static_cast<int>(baud),
                                std::strerror(error));
        return false;
    }
    m_fd = fd;
    ++m_opened;
    m_failed = false;
    m_emptyReads = 0;
    m_in.clear();
    m_out.clear();
    m_readNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &CGrblPort::Readable);
    m_writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &CGrblPort::Writable);
    return true;
}

void CGrblPort::Close()
{
    m_readNotifier.reset();
    m_writeNotifier.reset();
    if (m_fd >= 0) {
        if (!m_failed) Flush();
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
        m_fd = -1;
    }
    Unlock();
    m_in.clear();
    m_out.clear();
    m_failed = false;
}

bool CGrblPort::Write(const char* data, std::size_t size)
{
    if (m_fd < 0 || m_failed) return false;
    m_out.append(data, static_cast<qsizetype>(size));
    Flush();
    return !m_failed;
}

void CGrblPort::Flush()
{
    while (m_fd >= 0 && !m_failed && !m_out.isEmpty()) {
        const ssize_t n = ::write(m_fd, m_out.constData(), static_cast<std::size_t>(m_out.size()));
        if (n > 0) {
            m_out.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            const int error = errno;
            Fail(EGrblFault::PortLost, error == EIO || error == ENXIO || error == ENODEV ? "" : std::strerror(error));
            return;
        }
        break;
    }
    // The rest as the device takes it.
    if (m_writeNotifier) m_writeNotifier->setEnabled(!m_failed && !m_out.isEmpty());
}

QByteArray CGrblPort::ReadAll() { return std::exchange(m_in, QByteArray()); }

void CGrblPort::Writable() { Flush(); }

void CGrblPort::Readable()
{
    if (m_fd < 0 || m_failed) return;
    char buffer[4096];
    std::size_t got = 0;
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            m_in.append(buffer, n);
            got += static_cast<std::size_t>(n);
            if (static_cast<std::size_t>(n) < sizeof buffer) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) error = errno;
        break;
    }
    if (got > 0) {
        m_emptyReads = 0;
        emit ReadyRead();
        return;
    }
    // Nothing there: the device gone (a pulled cable hangs the line up; a
    // pseudo-terminal's other end closed), a read that failed, or the
    // bytes taken by another program that reads the port too.
    pollfd p {m_fd, POLLIN, 0};
    const bool hungUp = ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (hungUp || error == EIO || error == ENXIO || error == ENODEV) {
        Fail(EGrblFault::PortLost, std::string());
    } else if (error != 0) {
        Fail(EGrblFault::PortLost, std::strerror(error));
    } else if (++m_emptyReads >= kEmptyReadsMost) {
        Fail(EGrblFault::PortReadElsewhere, std::string());
    }
}

void CGrblPort::Fail(EGrblFault kind, const std::string& detail)
{
    if (m_failed) return;
    m_failed = true;
    if (m_readNotifier) m_readNotifier->setEnabled(false);
    if (m_writeNotifier) m_writeNotifier->setEnabled(false);
    // Said out of the code that wrote or read: the link may close the
    // port when it hears it.
    const unsigned opened = m_opened;
    QMetaObject::invokeMethod(
        this,
        [this, opened, kind, words = QString::fromStdString(detail)] {
            if (m_opened == opened && m_fd >= 0 && m_failed) emit Failed(kind, words);
        },
        Qt::QueuedConnection);
}
