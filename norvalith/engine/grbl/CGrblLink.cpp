#include "CGrblLink.h"

#include "CGrblSettings.h"
#include "NvFormat.h"
#include "NvGcodeText.h"
#include "NvPlaces.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr char kSoftReset = 0x18;

// Soft resets sent in all before a controller that does not greet again is
// taken to have stopped answering. A reset may be lost: GRBL drops one
// that arrives while it enters a limit's alarm.
constexpr int kResetsSent = 3;

// After an alarm, how long GRBL may take to say that it waits for a reset
// (a limit's alarm: it takes none before saying so).
constexpr int kAlarmSettlesMs = 500;

// A raw line longer than this cannot become a line GRBL takes, comments
// or not; the rest of it is read and dropped.
constexpr std::size_t kRawLineMax = 4096;

// Sent after a job's or a frame's last line: GRBL answers a dwell only once
// every move before it has run (its own way for a sender to learn that),
// whereas it answers a move as soon as it has taken it, and reports itself
// Idle until it starts the moves it holds.
constexpr char kSyncLine[] = "G4P0.01";

// The path a port's name stands for.
QString PortPath(const QString& name)
{
    return name.startsWith(u'/') ? name : QStringLiteral("/dev/") + name;
}

// A user's name, else the number.
std::string NameOfUser(uid_t uid)
{
    if (const passwd* entry = ::getpwuid(uid)) return entry->pw_name;
    return NvFormat("%u", static_cast<unsigned>(uid));
}

// What lies at a path, in a few words, for what is no device.
std::string KindOf(const struct stat& st)
{
    if (S_ISREG(st.st_mode)) return "a file";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISBLK(st.st_mode)) return "a block device (a disk)";
    if (S_ISFIFO(st.st_mode)) return "a pipe";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "no device";
}

// The system's class of a character device (its folder under
// /sys/class: "tty" for every terminal, serial ports among them, "mem"
// for /dev/null and the kernel's log) and its name there; class "" where
// the system does not say (pseudo-terminals are not listed).
struct CDeviceClass {
    std::string cls;
    std::string name;
};

CDeviceClass ClassOf(const struct stat& st)
{
    CDeviceClass device;
    const std::string entry = NvFormat("/sys/dev/char/%u:%u", ::major(st.st_rdev), ::minor(st.st_rdev));
    char target[PATH_MAX];
    ssize_t n = ::readlink((entry + "/subsystem").c_str(), target, sizeof target - 1);
    if (n <= 0) return device;
    std::string path(target, static_cast<std::size_t>(n));
    device.cls = path.substr(path.rfind('/') + 1);
    n = ::readlink(entry.c_str(), target, sizeof target - 1);
    if (n > 0) {
        path.assign(target, static_cast<std::size_t>(n));
        device.name = path.substr(path.rfind('/') + 1);
    }
    return device;
}

// Where a port's name leads, judged before the port is opened: a serial
// line is a character device of this user's or of the system's (root's),
// reached through links of theirs only and through folders no one else
// may change (NvJudgeDeviceWay), and it is a terminal: one the system
// files among its terminals where it says (a device of another class is
// not even opened: opening some does something, a watchdog's starts it),
// and, checked once it is open, one that takes a terminal's settings.
// Another user's terminal is no port of this user's, whatever its mode
// lets: what is sent there goes to them. Nor is the terminal this program
// runs in, the system's console, the device that makes new
// pseudo-terminals, or a program's open file. The name itself is first
// one the machines database takes for a port: one rule for both.
struct CPortJudgement {
    bool missing = false;   // a name on the way is not there
    std::string why;        // why the port is refused; "" when it will do
    std::string real;       // the device, every link followed
    struct stat st {};
};

CPortJudgement JudgePort(const QString& name)
{
    CPortJudgement port;
    if (!CGrblSettings::IsPlainDeviceName(name.toStdString())) {
        port.why = std::string("it is no port's name (") + CGrblSettings::PortNameRule() + ")";
        return port;
    }
    const NvDeviceWay way = NvJudgeDeviceWay(PortPath(name).toStdString());
    if (way.stopError == ENOENT) {
        port.missing = true;
        return port;
    }
    if (!way.verdict.faults.empty()) {
        port.why = way.verdict.why;
        return port;
    }
    port.real = way.real;
    port.st = way.st;
    const struct stat& st = way.st;
    for (const std::string& folder : way.passed)
        if (folder == "/proc" || folder.rfind("/proc/", 0) == 0) {
            port.why = "it names one of a program's open files (in /proc), not a port";
            return port;
        }
    if (!S_ISCHR(st.st_mode)) {
        port.why = way.real + " is " + KindOf(st) + ", not a serial port";
        return port;
    }
    if (!NvMineOrRoots(st)) {
        port.why = way.real + " belongs to the user " + NameOfUser(st.st_uid)
                   + ": what is sent there would go to them, not to a laser of yours";
        return port;
    }
    // The terminals of major 5: /dev/tty, /dev/console and /dev/ptmx.
    if (::major(st.st_rdev) == 5 && ::minor(st.st_rdev) <= 2) {
        static const char* const what[] = {"the terminal this program runs in", "the system's console",
                                           "the device that makes new pseudo-terminals"};
        port.why = way.real + " is " + what[::minor(st.st_rdev)] + ", not a port";
        return port;
    }
    const CDeviceClass device = ClassOf(st);
    if (!device.cls.empty() && device.cls != "tty") {
        port.why = "it is not a terminal, as a serial port is, but the system's device " + device.name + " (of its "
                   + device.cls + " devices)";
        return port;
    }
    return port;
}

// Whether a status report shows the head at rest, so that a reset loses
// no position.
bool AtRest(const CGrblStatus& s)
{
    switch (s.state) {
    case EGrblState::Idle:
    case EGrblState::Alarm:
    case EGrblState::Check:
    case EGrblState::Sleep: return true;
    case EGrblState::Hold: return s.subState == 0;
    case EGrblState::Door: return s.subState == 0 || s.subState == 1;
    default: return false;
    }
}

}  // namespace

CGrblLink::CGrblLink(QObject* parent) : CGrblLink(CTimings(), parent) {}

CGrblLink::CGrblLink(const CTimings& timings, QObject* parent) : QObject(parent), m_t(timings)
{
    m_bannerTimer.setSingleShot(true);
    m_silenceTimer.setSingleShot(true);
    m_holdTimer.setSingleShot(true);
    connect(&m_port, &CGrblPort::ReadyRead, this, &CGrblLink::ReadPort);
    connect(&m_port, &CGrblPort::Failed, this, &CGrblLink::PortFailed);
    connect(&m_bannerTimer, &QTimer::timeout, this, &CGrblLink::BannerTimedOut);
    connect(&m_pollTimer, &QTimer::timeout, this, &CGrblLink::Poll);
    connect(&m_silenceTimer, &QTimer::timeout, this, &CGrblLink::Silent);
    connect(&m_holdTimer, &QTimer::timeout, this, &CGrblLink::ResetController);
}

CGrblLink::~CGrblLink()
{
    // Whoever listened may be going too: the last words go unheard.
    blockSignals(true);
    Close();
}

std::optional<double> CGrblLink::Setting(int number) const
{
    const auto it = m_settings.find(number);
    if (it == m_settings.end()) return std::nullopt;
    return it->second;
}

bool CGrblLink::Open(const QString& portName, qint32 baud)
{
    Close();
    m_portName = portName;
    m_baud = baud;
    m_settings.clear();
    m_settingsRead = false;
    m_status = CGrblStatus();
    m_hasStatus = false;
    m_offset = {};
    m_losing = false;

    // Judged before the port is opened: nothing reaches a device that is
    // no serial line of the user's.
    const CPortJudgement judged = JudgePort(portName);
    if (judged.missing || !judged.why.empty()) {
        CGrblFault fault = MakeFault(judged.missing ? EGrblFault::PortMissing : EGrblFault::PortRefused);
        fault.detail = judged.why;
        emit Faulted(fault);
        return false;
    }
    m_judgedPort = judged.st;

    // The device the name leads to, the one judged.
    CGrblFault refused;
    if (!m_port.Open(judged.real, m_judgedPort, baud, refused)) {
        refused.port = m_portName.toStdString();
        emit Faulted(refused);
        return false;
    }
    m_portHealthy = true;
    m_wait = EWait::Banner;
    m_connectResetSent = false;
    m_bannerTimer.start(m_t.bannerMs);
    SetPhase(EPhase::Connecting);
    return true;
}

void CGrblLink::Close()
{
    m_bannerTimer.stop();
    m_pollTimer.stop();
    m_silenceTimer.stop();
    m_holdTimer.stop();
    if (m_port.IsOpen()) {
        // The laser off wherever the machine still listens.
        if ((m_phase == EPhase::Running || m_phase == EPhase::Stopping) && m_portHealthy) {
            WriteRealTime('!');
            WriteRealTime(kSoftReset);
        }
        m_port.Close();
    }
    m_portHealthy = false;
    EndJobSource();
    m_window.Clear();
    m_rx.clear();
    m_pumpDue = false;
    m_wait = EWait::None;
    SetPhase(EPhase::Closed);
}

bool CGrblLink::StartJob(const QString& path, qint64 lineCount)
{
    if (m_phase != EPhase::Ready) return false;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        CGrblFault fault = MakeFault(EGrblFault::JobUnreadable);
        fault.detail = path.toStdString();
        fault.line = m_file.errorString().toStdString();
        emit Faulted(fault);
        return false;
    }
    m_framing = false;
    m_total = lineCount;
    m_done = m_read = m_sent = m_answers = 0;
    m_sourceDone = false;
    m_syncSent = false;
    m_awaitIdle = false;
    m_paused = false;
    m_hasPending = false;
    m_window.ResetMost();
    m_clock.start();
    SetPhase(EPhase::Running);
    emit Progress(0, m_total);
    Pump();
    return true;
}

bool CGrblLink::StartFrame(double minX, double minY, double maxX, double maxY)
{
    if (m_phase != EPhase::Ready) return false;
    // The numbers as the G-code export writes them, so the frame traces the
    // very coordinates the job burns.
    const std::string x0 = NvThousandthsText(NvToThousandths(minX)), y0 = NvThousandthsText(NvToThousandths(minY));
    const std::string x1 = NvThousandthsText(NvToThousandths(maxX)), y1 = NvThousandthsText(NvToThousandths(maxY));
    // Millimetres, absolute, laser off; G0 moves at the machine's rapid rate.
    m_frameLines = {"G21G90", "M5",
                    "G0X" + x0 + "Y" + y0, "G0X" + x1 + "Y" + y0, "G0X" + x1 + "Y" + y1,
                    "G0X" + x0 + "Y" + y1, "G0X" + x0 + "Y" + y0};
    m_frameNext = 0;
    m_framing = true;
    m_total = static_cast<qint64>(m_frameLines.size());
    m_done = m_read = m_sent = m_answers = 0;
    m_sourceDone = false;
    m_syncSent = false;
    m_awaitIdle = false;
    m_paused = false;
    m_hasPending = false;
    m_window.ResetMost();
    m_clock.start();
    SetPhase(EPhase::Running);
    emit Progress(0, m_total);
    Pump();
    return true;
}

void CGrblLink::Pause()
{
    if (m_phase != EPhase::Running || m_paused) return;
    WriteRealTime('!');
    m_paused = true;
    emit PhaseChanged();
    Poll();
}

void CGrblLink::Resume()
{
    if (m_phase != EPhase::Running || !m_paused) return;
    WriteRealTime('~');
    m_paused = false;
    emit PhaseChanged();
    Poll();
}

void CGrblLink::Stop()
{
    if (m_phase == EPhase::Connecting) {
        Close();
        return;
    }
    BeginStop();
}

bool CGrblLink::Unlock()
{
    if (m_phase != EPhase::Ready) return false;
    return SendLine("$X", CGrblSendWindow::EPurpose::Unlock, 0);
}

bool CGrblLink::WriteSetting(int number, double value)
{
    if (m_phase != EPhase::Ready) return false;
    return SendLine(NvFormat("$%d=", number) + NvThousandthsText(NvToThousandths(value)), CGrblSendWindow::EPurpose::WriteSetting, 0);
}

void CGrblLink::ReadPort()
{
    if (!m_port.IsOpen()) return;
    m_rx += m_port.ReadAll();
    // Each line GRBL sends ends with "\r\n". Every line of the read is
    // taken before the job's next lines go: an error or an alarm among
    // them stops the job before another line is sent.
    for (;;) {
        const qsizetype end = m_rx.indexOf('\n');
        if (end < 0) break;
        const QByteArray line = m_rx.left(end);
        m_rx.remove(0, end + 1);
        TakeLine(line);
        if (!m_port.IsOpen()) return;
    }
    // A stream with no line end in sight is not GRBL's.
    if (m_rx.size() > 1024) m_rx.clear();
    if (std::exchange(m_pumpDue, false)) Pump();
}

void CGrblLink::TakeLine(const QByteArray& bytes)
{
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const CGrblLine line = GrblClassifyLine(text);
    // Before GRBL greets on this connection, what the port holds was said
    // before it was opened: a status report, an alarm or an answer from
    // before a reset that has ended the job since.
    if (m_wait == EWait::Banner && line.kind != EGrblLine::Banner) return;
    switch (line.kind) {
    case EGrblLine::Ok: TakeAnswer(true, 0); break;
    case EGrblLine::Error: TakeAnswer(false, line.code); break;
    case EGrblLine::Alarm: TakeAlarm(line.code); break;
    case EGrblLine::Banner: TakeBanner(); break;
    case EGrblLine::Status: TakeStatus(bytes); break;
    case EGrblLine::Setting: m_settings[line.code] = line.value; break;
    case EGrblLine::Message:
        if (line.text.rfind("MSG:", 0) != 0) break;
        // A limit's alarm: GRBL drops any reset until it has said this.
        if (m_wait == EWait::AlarmSettles && line.text == "MSG:Reset to continue") ResetController();
        emit MessageReceived(QString::fromStdString(line.text.substr(4)));
        break;
    default: break;
    }
}

void CGrblLink::TakeAnswer(bool ok, int code)
{
    CGrblSendWindow::CEntry entry;
    // An answer to nothing sent (the "error:7" of a controller whose
    // settings were lost, at its start) moves nothing.
    if (!m_window.Answered(&entry)) return;
    using EPurpose = CGrblSendWindow::EPurpose;
    // GRBL's error for the line answered.
    const auto refused = [&] {
        CGrblFault fault = MakeFault(EGrblFault::LineRefused);
        fault.code = code;
        fault.line = entry.text;
        return fault;
    };
    switch (entry.purpose) {
    case EPurpose::Settings:
        m_settingsRead = ok;
        if (m_phase == EPhase::Connecting) {
            SetPhase(EPhase::Ready);
            emit Connected();
        } else {
            emit SettingsReread();
        }
        break;
    case EPurpose::WriteSetting:
        if (!ok) {
            emit Faulted(refused());
            break;
        }
        SendLine("$$", EPurpose::Settings, 0);
        break;
    case EPurpose::Unlock:
        if (!ok) {
            emit Faulted(refused());
        }
        Poll();
        break;
    case EPurpose::Sync:
        if (m_phase != EPhase::Running) break;
        if (!ok) {
            CGrblFault fault = refused();
            fault.lineNumber = m_total;
            fault.inJob = true;
            fault.inFrame = m_framing;
            emit Faulted(fault);
            BeginStop();
            return;
        }
        // Every move has run: done once the machine reports itself idle.
        m_awaitIdle = true;
        Poll();
        break;
    case EPurpose::LaserOff:
        // Refused in an alarm's lock, where the reset has turned it off.
        if (m_phase == EPhase::Stopping) {
            SetPhase(EPhase::Ready);
            emit JobStopped();
        }
        break;
    case EPurpose::Job:
    case EPurpose::Frame:
        if (m_phase != EPhase::Running) break;  // answers still coming in during a stop
        ++m_answers;
        if (!ok) {
            CGrblFault fault = refused();
            fault.lineNumber = entry.lineNumber;
            fault.inJob = true;
            fault.inFrame = m_framing;
            emit Faulted(fault);
            BeginStop();
            return;
        }
        m_done = entry.lineNumber;
        if (m_done > m_total) m_total = m_done;
        emit Progress(m_done, m_total);
        m_pumpDue = true;
        break;
    }
}

void CGrblLink::TakeBanner()
{
    // GRBL has (re)started: its buffers are empty, nothing sent before will
    // be answered. What it said after the greeting in the same read (a
    // homing lock's message) is still to be read.
    m_window.Clear();
    if (m_wait == EWait::Banner) {
        m_wait = EWait::None;
        m_bannerTimer.stop();
        StartPolling();
        SendLine("$$", CGrblSendWindow::EPurpose::Settings, 0);
        return;
    }
    if (m_wait == EWait::ResetBanner || m_wait == EWait::AlarmSettles) {
        m_wait = EWait::None;
        m_bannerTimer.stop();
        StartPolling();
        SendLine("M5", CGrblSendWindow::EPurpose::LaserOff, 0);
        return;
    }
    // Greeted again while the settings were asked for (a board that
    // restarts once more as its port opens, or takes our reset after a late
    // greeting of its own): the request went with GRBL's buffer.
    if (m_phase == EPhase::Connecting) {
        SendLine("$$", CGrblSendWindow::EPurpose::Settings, 0);
        return;
    }
    // Unasked: the machine restarted on its own.
    if (m_phase == EPhase::Running || m_phase == EPhase::Stopping) {
        const bool stopping = m_phase == EPhase::Stopping;
        EndJobSource();
        m_holdTimer.stop();
        SetPhase(EPhase::Ready);
        if (!stopping) {
            CGrblFault fault = MakeFault(EGrblFault::Restarted);
            fault.inJob = true;
            emit Faulted(fault);
        }
        emit JobStopped();
    }
}

void CGrblLink::TakeAlarm(int code)
{
    CGrblFault fault = MakeFault(EGrblFault::Alarm);
    fault.code = code;
    fault.inJob = m_phase == EPhase::Running || m_phase == EPhase::Stopping;
    // A reset follows the alarm (GRBL stays locked in it): it empties
    // GRBL's buffer of the job's lines. After a limit's alarm GRBL takes a
    // reset only once it has said "Reset to continue"; a reset of our own
    // already under way needs no second one.
    const bool reset = m_wait == EWait::None && m_phase != EPhase::Connecting;
    if (reset) {
        EndJobSource();
        m_holdTimer.stop();
        SetPhase(EPhase::Stopping);
        m_wait = EWait::AlarmSettles;
        m_bannerTimer.start(kAlarmSettlesMs);
    }
    emit Faulted(fault);
}

void CGrblLink::TakeStatus(const QByteArray& bytes)
{
    CGrblStatus status;
    if (!GrblParseStatus(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), m_offset, status))
        return;
    m_status = status;
    m_hasStatus = true;
    // While a reset is under way its own time limit watches.
    if (m_wait == EWait::None) m_silenceTimer.start(m_t.silenceMs);
    emit StatusChanged();
    if (m_phase == EPhase::Stopping && m_wait == EWait::None && m_holdTimer.isActive() && AtRest(status)) {
        m_holdTimer.stop();
        ResetController();
    } else if (m_phase == EPhase::Running && m_awaitIdle && status.state == EGrblState::Idle) {
        Finish();
    }
}

void CGrblLink::PortFailed(EGrblFault kind, const QString& detail)
{
    if (!m_port.IsOpen() || m_losing) return;
    const bool inJob = m_phase == EPhase::Running || m_phase == EPhase::Stopping;
    if (inJob) {
        // The port may still take the hold and the reset (a read that
        // found the bytes taken by another program, say): they go straight
        // to the device, the laser off wherever the machine still listens.
        const char stop[] = {'!', kSoftReset};
        const ssize_t written = ::write(m_port.Handle(), stop, sizeof stop);
        (void)written;
    }
    m_portHealthy = false;
    m_losing = true;
    CGrblFault fault = MakeFault(kind);
    fault.detail = detail.toStdString();
    fault.inJob = inJob;
    Lose(fault);
}

void CGrblLink::BannerTimedOut()
{
    if (m_wait == EWait::Banner && !m_connectResetSent) {
        // Nothing heard: a soft reset makes GRBL greet again.
        m_connectResetSent = true;
        WriteRealTime(kSoftReset);
        m_bannerTimer.start(m_t.resetMs);
        return;
    }
    if (m_wait == EWait::AlarmSettles) {
        ResetController();
        return;
    }
    if (m_wait == EWait::Banner) {
        CGrblFault fault = MakeFault(EGrblFault::NoAnswer);
        fault.baud = m_baud;
        Lose(fault);
        return;
    }
    if (m_resetsSent < kResetsSent) {
        ++m_resetsSent;
        WriteRealTime(kSoftReset);
        m_bannerTimer.start(m_t.resetMs);
        return;
    }
    CGrblFault fault = MakeFault(EGrblFault::StoppedAnswering);
    fault.seconds = (m_t.resetMs * kResetsSent + 999) / 1000;
    fault.inJob = true;
    Lose(fault);
}

void CGrblLink::Silent()
{
    CGrblFault fault = MakeFault(EGrblFault::StoppedAnswering);
    fault.seconds = (m_t.silenceMs + 999) / 1000;
    fault.inJob = m_phase == EPhase::Running || m_phase == EPhase::Stopping;
    Lose(fault);
}

void CGrblLink::Poll()
{
    // Also while a reset is under way: GRBL drops a request that comes
    // before its greeting, and one more byte arriving helps a controller
    // behind a slow USB bridge (or grbl_sim, which looks at its input only
    // when new bytes come) take the reset itself.
    if (m_port.IsOpen() && m_portHealthy) WriteRealTime('?');
}

void CGrblLink::StartPolling()
{
    m_pollTimer.start(m_t.pollMs);
    m_silenceTimer.start(m_t.silenceMs);
    Poll();
}

void CGrblLink::Pump()
{
    using EPurpose = CGrblSendWindow::EPurpose;
    while (m_phase == EPhase::Running) {
        if (!m_hasPending) {
            if (m_sourceDone) break;
            std::string raw;
            qint64 number = 0;
            bool overlong = false;
            if (!ReadRawLine(raw, number, overlong)) {
                m_sourceDone = true;
                if (m_file.isOpen() && m_file.error() != QFileDevice::NoError) {
                    CGrblFault fault = MakeFault(EGrblFault::JobUnreadable);
                    fault.detail = m_file.fileName().toStdString();
                    fault.line = m_file.errorString().toStdString();
                    fault.inJob = true;
                    emit Faulted(fault);
                    BeginStop();
                    return;
                }
                break;
            }
            const EGrblLineCheck check = overlong ? EGrblLineCheck::TooLong : GrblPrepareLine(raw, m_pendingText);
            if (check == EGrblLineCheck::Empty) continue;
            if (check != EGrblLineCheck::Ready) {
                CGrblFault fault = MakeFault(EGrblFault::LineUnsendable);
                fault.lineNumber = number;
                fault.inJob = true;
                while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r')) raw.pop_back();
                if (raw.size() > 120) raw = raw.substr(0, 120) + "...";
                fault.line = raw;
                fault.detail = check == EGrblLineCheck::TooLong
                                   ? "without its comments and spaces it is longer than the 79 characters "
                                     "GRBL's line buffer takes."
                                   : "it holds '?', '!', '~' or a byte beyond plain ASCII outside a comment, "
                                     "which GRBL would take as a command of its own.";
                emit Faulted(fault);
                BeginStop();
                return;
            }
            m_pendingNumber = number;
            m_hasPending = true;
        }
        if (!m_window.Fits(m_pendingText.size() + 1)) break;
        m_hasPending = false;
        if (!SendLine(m_pendingText, m_framing ? EPurpose::Frame : EPurpose::Job, m_pendingNumber)) return;
        ++m_sent;
    }
    if (m_phase == EPhase::Running && m_sourceDone && !m_hasPending && !m_syncSent
        && m_window.Fits(sizeof kSyncLine)) {
        // Every line sent: the dwell's answer says that every move has run.
        m_syncSent = SendLine(kSyncLine, EPurpose::Sync, 0);
    }
}

bool CGrblLink::ReadRawLine(std::string& raw, qint64& number, bool& overlong)
{
    raw.clear();
    overlong = false;
    if (m_framing) {
        if (m_frameNext >= m_frameLines.size()) return false;
        raw = m_frameLines[m_frameNext++];
        number = static_cast<qint64>(m_frameNext);
        return true;
    }
    if (!m_file.isOpen()) return false;
    char buffer[512];
    bool any = false;
    for (;;) {
        const qint64 n = m_file.readLine(buffer, sizeof buffer);
        if (n <= 0) break;
        any = true;
        if (raw.size() < kRawLineMax) raw.append(buffer, static_cast<std::size_t>(n));
        else overlong = true;
        if (buffer[n - 1] == '\n') break;
    }
    if (!any) return false;
    number = ++m_read;
    return true;
}

bool CGrblLink::SendLine(const std::string& text, CGrblSendWindow::EPurpose purpose, qint64 number)
{
    const std::size_t bytes = text.size() + 1;
    if (!m_port.IsOpen() || !m_portHealthy || !m_window.Fits(bytes)) return false;
    std::string line = text;
    line += '\n';
    if (!m_port.Write(line.data(), line.size())) return false;
    m_window.Sent({bytes, purpose, number, text});
    return true;
}

void CGrblLink::WriteRealTime(char c)
{
    if (m_port.IsOpen() && m_portHealthy) m_port.Write(&c, 1);
}

void CGrblLink::BeginStop()
{
    if (m_phase != EPhase::Running && m_phase != EPhase::Ready) return;
    EndJobSource();
    SetPhase(EPhase::Stopping);
    WriteRealTime('!');
    m_holdTimer.start(m_t.holdMs);
    Poll();
}

void CGrblLink::ResetController()
{
    m_holdTimer.stop();
    WriteRealTime(kSoftReset);
    m_resetsSent = 1;
    m_window.Clear();
    m_wait = EWait::ResetBanner;
    m_silenceTimer.stop();
    m_bannerTimer.start(m_t.resetMs);
}

void CGrblLink::Finish()
{
    m_done = m_total;
    EndJobSource();
    SetPhase(EPhase::Ready);
    emit Progress(m_done, m_total);
    emit JobFinished();
}

void CGrblLink::EndJobSource()
{
    if (m_file.isOpen()) m_file.close();
    m_frameLines.clear();
    m_frameNext = 0;
    m_hasPending = false;
    m_sourceDone = true;
    m_syncSent = false;
    m_awaitIdle = false;
    m_paused = false;
}

void CGrblLink::SetPhase(EPhase phase)
{
    if (m_phase == phase) return;
    m_phase = phase;
    emit PhaseChanged();
}

void CGrblLink::Lose(const CGrblFault& fault)
{
    Close();
    m_losing = false;
    emit Faulted(fault);
}

CGrblFault CGrblLink::MakeFault(EGrblFault kind) const
{
    CGrblFault fault;
    fault.kind = kind;
    fault.port = m_portName.toStdString();
    return fault;
}
