/*
 * Connects to a GRBL laser over a serial port, fits the job to the machine's own settings, traces
 * its outline or sends it, and shows how far it has come. The buttons call m_link, and its signals
 * come back to handlers that redraw the window from the link's phase and status. After connecting,
 * MatchMachineValues() has to find or make a job that suits the machine before Frame and Start
 * come on. Both then pass GoAhead(), which asks about doubts, and Begin(), which sets the progress
 * state. Say() writes the one message line, and m_boxUp keeps faults from opening a box over
 * another.
 */
#include "CDlgSendToLaser.h"

#include "CMachine.h"
#include "NvFormat.h"
#include "NvGcodeText.h"
#include "NvMessageBox.h"
#include "NvWidgetMessageBox.h"

#include <QCloseEvent>
#include <QEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr char kCaption[] = "Send to Laser";

// A frame's head this close to a side of the outline is on it (mm): a
// status report's position is GRBL's step, a few micrometres.
constexpr double kOnPathMm = 0.05;

// "1:05" or "1:02:05".
QString Duration(double seconds)
{
    // Rounded before it is split, so 3599.6 seconds becomes 3600 and reads "1:00:00", not "59:60".
    // A negative time reads "0:00".
    const long long s = std::max(0LL, static_cast<long long>(std::llround(seconds)));
    if (s >= 3600) return QString::fromStdString(NvFormat("%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60));
    return QString::fromStdString(NvFormat("%lld:%02lld", s / 60, s % 60));
}

QString Mm(double value) { return QString::fromStdString(NvFormat("%.1f", value)); }

// A value as GRBL's settings and the G-code write it: at most three
// decimals, no trailing zeros.
QString GrblValueText(double value) { return QString::fromStdString(NvThousandthsText(NvToThousandths(value))); }

// The machine's state in the window's words.
QString StateText(const CGrblStatus& s)
{
    switch (s.state) {
    case EGrblState::Idle: return QStringLiteral("Idle");
    case EGrblState::Run: return QStringLiteral("Running");
    // GRBL reports Hold:0 once the head has come to rest and another number while it is still
    // slowing down.
    case EGrblState::Hold: return s.subState == 0 ? QStringLiteral("Paused") : QStringLiteral("Pausing");
    case EGrblState::Jog: return QStringLiteral("Jogging");
    case EGrblState::Alarm: return QStringLiteral("Alarm: locked until unlocked");
    case EGrblState::Door: return QStringLiteral("Safety door open");
    case EGrblState::Check: return QStringLiteral("Checking G-code");
    case EGrblState::Home: return QStringLiteral("Homing");
    case EGrblState::Sleep: return QStringLiteral("Asleep");
    case EGrblState::Unknown: break;
    }
    return QStringLiteral("Unknown");
}

// The GRBL values the job is written with, as the machine's settings name
// them, and the decimals GRBL reports them with ($$).
struct CMachineValue {
    int number;
    const char* what;
    const char* unit;
    // A pointer to the member, so that MatchMachineValues() can read the job's value and write the
    // machine's into a second CGrblSettings through the same row.
    float CGrblSettings::*field;
    int decimals;
};
// A unit starts with its own space, as it is joined straight on to the number. The decimals set
// how closely SameAsReported() compares: 0 lets $30 differ by 0.5, 3 lets $110 and $120 differ by
// 0.0005.
constexpr CMachineValue kMachineValues[] = {
    {30, "full power S", "", &CGrblSettings::m_fFullPower, 0},
    {110, "maximum rate", " mm/min", &CGrblSettings::m_fMaxRate, 3},
    {120, "acceleration", " mm/sec^2", &CGrblSettings::m_fAcceleration, 3},
};

// Whether the machine's value, as GRBL reports it, is the job's: within
// half of the last decimal GRBL gives.
bool SameAsReported(double reported, float job, int decimals)
{
    // With no decimals, a job's 999.6 matches a reported 1000, being 0.4 away where 0.5 is
    // allowed. The small factor keeps a difference of just half a decimal a match in spite of
    // floating-point rounding.
    return std::fabs(reported - static_cast<double>(job)) <= 0.5 * std::pow(10.0, -decimals) * (1.0 + 1e-9);
}

double PathDistance(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// The distance from p to the segment a-b.
double PathDistanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double length2 = dx * dx + dy * dy;
    // A leg without length, such as the first one of a frame when the head already stands on the
    // corner. Dividing by length2 would fail there.
    if (length2 <= 0.0) return PathDistance(p, a);
    // t is the place along the segment nearest to p, held between its ends. For a = (0,0), b =
    // (10,0) and p = (12,0) it comes to 1.2, is cut to 1, and the distance is 2.
    const double t = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / length2, 0.0, 1.0);
    return PathDistance(p, QPointF(a.x() + t * dx, a.y() + t * dy));
}

}  // namespace

// Builds the controls first, then connects the link's signals, and last draws the state before any
// connection. The handlers use the controls without testing them, so the controls have to exist
// before a signal can come. The job is copied, as MatchMachineValues() may replace it.
CDlgSendToLaser::CDlgSendToLaser(const CGrblJob& job, const CGrblConnection& connection, CGrblJobMaker& maker,
                                 QWidget* parent, const CGrblLink::CTimings& timings)
    : QDialog(parent), m_job(job), m_connection(connection), m_maker(maker), m_link(timings)
{
    setWindowTitle(QString::fromLatin1(kCaption));
    setObjectName(QStringLiteral("nvSendToLaser"));

    // The machine: port, state, position, settings.
    auto* machineBox = new QGroupBox(QStringLiteral("Machine"), this);
    m_pPort = new QComboBox(machineBox);
    m_pPort->setObjectName(QStringLiteral("nvGrblPort"));
    // A port that SystemPorts() does not list can still be typed in.
    m_pPort->setEditable(true);
    m_pPort->setMinimumContentsLength(18);
    QStringList ports = SystemPorts();
    const QString given = QString::fromStdString(connection.portName);
    // The port given stays on offer even when the system does not list it now, for instance while
    // the machine is unplugged.
    if (!given.isEmpty() && !ports.contains(given)) ports.prepend(given);
    m_pPort->addItems(ports);
    m_pPort->setCurrentText(given.isEmpty() && !ports.isEmpty() ? ports.front() : given);
    m_pConnect = new QPushButton(QStringLiteral("&Connect"), machineBox);
    m_pConnect->setObjectName(QStringLiteral("nvGrblConnect"));
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(m_pPort, 1);
    portRow->addWidget(new QLabel(QString::fromStdString(NvFormat("%d baud", static_cast<int>(connection.baud))),
                                  machineBox));
    portRow->addWidget(m_pConnect);
    m_pState = new QLabel(machineBox);
    m_pState->setObjectName(QStringLiteral("nvGrblState"));
    m_pPosition = new QLabel(machineBox);
    m_pPosition->setObjectName(QStringLiteral("nvGrblPosition"));
    m_pSettings = new QLabel(machineBox);
    m_pSettings->setObjectName(QStringLiteral("nvGrblSettings"));
    m_pLaserMode = new QPushButton(QStringLiteral("Laser &Mode On..."), machineBox);
    m_pLaserMode->setObjectName(QStringLiteral("nvGrblLaserMode"));
    m_pLaserMode->setVisible(false);
    auto* settingsRow = new QHBoxLayout;
    settingsRow->addWidget(m_pSettings, 1);
    settingsRow->addWidget(m_pLaserMode, 0, Qt::AlignTop);
    auto* machineForm = new QFormLayout(machineBox);
    // The label of a row that holds a layout has no buddy of its own: its
    // mnemonic (Alt+P) takes the port list, and the '&' does not show.
    auto* portLabel = new QLabel(QStringLiteral("&Port:"), machineBox);
    portLabel->setBuddy(m_pPort);
    machineForm->addRow(portLabel, portRow);
    machineForm->addRow(QStringLiteral("State:"), m_pState);
    machineForm->addRow(QStringLiteral("Head:"), m_pPosition);
    machineForm->addRow(QStringLiteral("Settings:"), settingsRow);

    // The job and its progress.
    auto* jobBox = new QGroupBox(QStringLiteral("Job"), this);
    m_pJob = new QLabel(jobBox);
    m_pJob->setObjectName(QStringLiteral("nvGrblJob"));
    m_pJob->setWordWrap(true);
    m_pProgress = new QProgressBar(jobBox);
    m_pProgress->setObjectName(QStringLiteral("nvGrblProgress"));
    // In thousandths: UpdateProgress() sets the value from a fraction between 0 and 1.
    m_pProgress->setRange(0, 1000);
    m_pProgress->setValue(0);
    m_pProgressText = new QLabel(jobBox);
    m_pProgressText->setObjectName(QStringLiteral("nvGrblProgressText"));
    auto* jobColumn = new QVBoxLayout(jobBox);
    jobColumn->addWidget(m_pJob);
    jobColumn->addWidget(m_pProgress);
    jobColumn->addWidget(m_pProgressText);

    m_pMessage = new QLabel(this);
    m_pMessage->setObjectName(QStringLiteral("nvGrblMessage"));
    m_pMessage->setWordWrap(true);
    m_pMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pMessage->setMinimumWidth(480);
    m_pMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_pFrame = new QPushButton(QStringLiteral("&Frame"), this);
    m_pFrame->setObjectName(QStringLiteral("nvGrblFrame"));
    m_pStart = new QPushButton(QStringLiteral("&Start"), this);
    m_pStart->setObjectName(QStringLiteral("nvGrblStart"));
    m_pPause = new QPushButton(QStringLiteral("P&ause"), this);
    m_pPause->setObjectName(QStringLiteral("nvGrblPause"));
    m_pStop = new QPushButton(QStringLiteral("S&top"), this);
    m_pStop->setObjectName(QStringLiteral("nvGrblStop"));
    m_pUnlock = new QPushButton(QStringLiteral("&Unlock"), this);
    m_pUnlock->setObjectName(QStringLiteral("nvGrblUnlock"));
    m_pClose = new QPushButton(QStringLiteral("Close"), this);
    m_pClose->setObjectName(QStringLiteral("nvGrblClose"));
    // Otherwise Enter, typed after a port name, could press one of these buttons.
    for (QPushButton* b : {m_pFrame, m_pStart, m_pPause, m_pStop, m_pUnlock, m_pClose, m_pConnect, m_pLaserMode})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_pFrame, m_pStart, m_pPause, m_pStop, m_pUnlock}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_pClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(machineBox);
    layout->addWidget(jobBox);
    layout->addWidget(m_pMessage, 1);
    layout->addLayout(buttons);

    connect(m_pConnect, &QPushButton::clicked, this, &CDlgSendToLaser::ConnectOrDisconnect);
    connect(m_pFrame, &QPushButton::clicked, this, &CDlgSendToLaser::Frame);
    connect(m_pStart, &QPushButton::clicked, this, &CDlgSendToLaser::Start);
    connect(m_pPause, &QPushButton::clicked, this, &CDlgSendToLaser::PauseOrResume);
    connect(m_pStop, &QPushButton::clicked, this, &CDlgSendToLaser::Stop);
    connect(m_pUnlock, &QPushButton::clicked, this, &CDlgSendToLaser::Unlock);
    connect(m_pLaserMode, &QPushButton::clicked, this, &CDlgSendToLaser::SwitchLaserModeOn);
    connect(m_pClose, &QPushButton::clicked, this, &CDlgSendToLaser::reject);

    // m_endedMs is -1 while the time runs. The test for it keeps the first value: when a stop goes
    // from Running through Stopping to Ready, the time stands at the moment Running ended.
    connect(&m_link, &CGrblLink::PhaseChanged, this, [this] {
        // The time of a job or frame stops with it: at the end, a stop, an
        // alarm, a lost connection.
        if (m_started && m_link.Phase() != CGrblLink::EPhase::Running && m_endedMs < 0)
            m_endedMs = m_link.ElapsedMs();
        UpdateButtons();
        UpdateMachine();
        UpdateProgress();
    });
    // FollowFrame() comes before UpdateProgress(), which draws a frame's bar from the distance
    // FollowFrame() has just brought up to date.
    connect(&m_link, &CGrblLink::StatusChanged, this, [this] {
        UpdateMachine();
        UpdateButtons();
        FollowFrame();
        UpdateProgress();
    });
    // A machine that reports no $32 gets the plain message, as nothing is known against it.
    connect(&m_link, &CGrblLink::Connected, this, [this] {
        UpdateMachine();
        const std::optional<double> laserMode = m_link.Setting(32);
        if (laserMode && *laserMode != 1.0)
            Say(LockNote()
                    + QStringLiteral("Connected. Laser mode is off on this machine ($32=%1): the laser would burn a "
                                     "dot wherever the head stops. Laser Mode On... switches it on. Nothing moves "
                                     "until you press Frame or Start.")
                          .arg(GrblValueText(*laserMode)),
                false);
        else
            Say(LockNote() + QStringLiteral("Connected. Nothing moves until you press Frame or Start."), false);
        // Out of the link's reading: the comparison may show the progress
        // and ask, while the link goes on hearing the machine.
        m_matching = true;
        // The comparison runs later, from the event loop. Until then m_matching holds Frame and
        // Start off, or a job written for other values could be started in between.
        UpdateButtons();
        QMetaObject::invokeMethod(this, &CDlgSendToLaser::MatchMachineValues, Qt::QueuedConnection);
    });
    // Answers the write made by SwitchLaserModeOn(). If $32 does not read 1, the message shown
    // before is left standing. The job is not compared with the settings again here.
    connect(&m_link, &CGrblLink::SettingsReread, this, [this] {
        UpdateMachine();
        const std::optional<double> laserMode = m_link.Setting(32);
        if (laserMode && *laserMode == 1.0)
            Say(QStringLiteral("Laser mode is on ($32=1): the laser is off whenever the head stands still or "
                               "moves without burning."),
                false);
    });
    connect(&m_link, &CGrblLink::Progress, this, [this] { UpdateProgress(); });
    connect(&m_link, &CGrblLink::JobFinished, this, [this] {
        // Set before the redraw, which fills the bar for a finished job. While the phase is still
        // Running the bar stays just short of full, and the redraw on PhaseChanged then completes
        // it.
        m_finished = true;
        UpdateProgress();
        Say(m_link.Framing() ? QStringLiteral("The frame is traced.") : QStringLiteral("The job is done."), false);
    });
    connect(&m_link, &CGrblLink::JobStopped, this, [this] {
        // A fault said already stays in view.
        if (m_pMessage->property("problem").toBool()) return;
        Say(QStringLiteral("Stopped: the machine is at rest and the laser is off."), false);
    });
    connect(&m_link, &CGrblLink::Faulted, this, &CDlgSendToLaser::Fault);

    ShowJob();
    UpdateMachine();
    UpdateButtons();
    UpdateProgress();
}

// m_link is a member, destroyed after this body but before the QDialog base. A signal it sent
// while closing would otherwise run handlers that use members already going away.
CDlgSendToLaser::~CDlgSendToLaser()
{
    // The link goes with the window; nothing of the window hears it go.
    m_link.disconnect(this);
}

// Trimmed, so that a name of blanks alone counts as no port when connecting.
QString CDlgSendToLaser::PortName() const { return m_pPort->currentText().trimmed(); }

QStringList CDlgSendToLaser::SystemPorts()
{
    QStringList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString path = info.systemLocation();
        if (path.startsWith(QStringLiteral("/dev/ttyUSB")) || path.startsWith(QStringLiteral("/dev/ttyACM")))
            ports.append(path);
    }
    // A plain text order: ttyACM0 comes before ttyUSB0, and ttyUSB10 before ttyUSB2. The
    // constructor offers the first when no port was given.
    ports.sort();
    return ports;
}

// Gives the text only when Say() marked it as a problem; for ordinary progress messages the result
// is empty.
QString CDlgSendToLaser::Message() const
{
    return m_pMessage->property("problem").toBool() ? m_pMessage->text() : QString();
}

// Stopping counts as running, so the window stays open until the machine has been brought to rest.
// Connecting does not count: closing the window then closes the link.
bool CDlgSendToLaser::Running() const
{
    return m_link.Phase() == CGrblLink::EPhase::Running || m_link.Phase() == CGrblLink::EPhase::Stopping;
}

bool CDlgSendToLaser::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    // Sent when a label's new text changes the room the rows want, so the height follows without
    // Say() or ShowJob() having to ask.
    if (event->type() == QEvent::LayoutRequest) FitHeight();
    return handled;
}

void CDlgSendToLaser::FitHeight()
{
    // A window's least size takes no account of wrapped lines: where the
    // texts now need more height than the window has (a long message, the
    // job's notes), it grows, as far as the screen lets it, rather than
    // squeeze the rows above.
    QLayout* column = layout();
    if (!column || !column->hasHeightForWidth() || isMaximized() || isFullScreen()) return;
    int needed = column->totalHeightForWidth(width());
    if (const QScreen* shown = screen()) {
        // The title bar and borders take room on the screen too. With 1040 pixels available and a
        // frame of 30, the inside may grow to 1010.
        const int frame = frameGeometry().height() - geometry().height();
        needed = std::min(needed, shown->availableGeometry().height() - std::max(0, frame));
    }
    // Only grows: a shorter text later leaves the height as it is, and so does a window the user
    // has made taller.
    if (needed > height()) resize(width(), needed);
}

// Reached from the Close button, from Escape and through QDialog::closeEvent(). The link is closed
// here, so the port is given up even if the dialog object lives on.
void CDlgSendToLaser::reject()
{
    if (Running()) {
        Say(QStringLiteral("A job is running: press Stop to end it before closing this window."), true);
        return;
    }
    m_link.Close();
    QDialog::reject();
}

void CDlgSendToLaser::closeEvent(QCloseEvent* event)
{
    if (Running()) {
        // Ignoring the event is what keeps the window up. When no job runs, the base class goes on
        // to reject(), which closes the link.
        event->ignore();
        Say(QStringLiteral("A job is running: press Stop to end it before closing this window."), true);
        return;
    }
    QDialog::closeEvent(event);
}

// One button with two roles, told apart by the phase: it disconnects in Ready, connects in Closed
// and does nothing in between.
void CDlgSendToLaser::ConnectOrDisconnect()
{
    if (m_link.Phase() == CGrblLink::EPhase::Ready) {
        m_link.Close();
        Say(QStringLiteral("Disconnected."), false);
        return;
    }
    if (m_link.Phase() != CGrblLink::EPhase::Closed) return;
    const QString port = PortName();
    if (port.isEmpty()) {
        Say(QStringLiteral("Choose the laser's port, or type its name (such as /dev/ttyUSB0)."), true);
        return;
    }
    // Said before Open(), because a fault raised while opening writes its own message, which this
    // one would otherwise cover. The note on the lock is known only afterwards, so the text is
    // said again with it, and only if opening succeeded.
    Say(QStringLiteral("Connecting to %1...").arg(port), false);
    if (m_link.Open(port, m_connection.baud) && !m_link.LockNote().empty())
        Say(LockNote() + QStringLiteral("Connecting to %1...").arg(port), false);
}

// Ends with a line break when there is a note, so that callers can put it in front of any message
// as it stands.
QString CDlgSendToLaser::LockNote() const
{
    const std::string& note = m_link.LockNote();
    return note.empty() ? QString() : QString::fromStdString(note) + QLatin1Char('\n');
}

// Compares the machine's $30, $110, $120 and $11 with those the job was written for, has the job
// made again where they differ, and offers to save the first three. It runs from the event loop
// after Connected. Each way out refreshes the buttons and emits MachineValuesMatched, so whoever
// waits for that signal is not left waiting.
void CDlgSendToLaser::MatchMachineValues()
{
    m_matching = false;
    // The connection may have ended between the queued call and now. Nothing is then known about
    // the machine, and m_jobForMachine stays as it was.
    if (m_link.Phase() != CGrblLink::EPhase::Ready || !m_link.SettingsRead()) {
        UpdateButtons();
        emit MachineValuesMatched();
        return;
    }
    // The job's values with the machine's own where it has them.
    CGrblSettings values = m_job.grbl;
    QStringList changes;
    for (const CMachineValue& v : kMachineValues) {
        const std::optional<double> own = m_link.Setting(v.number);
        // A setting the machine did not report keeps the job's value, so RemakeJob() gets a
        // complete set. A difference adds a line such as "$110 (maximum rate): 6000 -> 5000
        // mm/min".
        if (!own || SameAsReported(*own, m_job.grbl.*v.field, v.decimals)) continue;
        values.*v.field = static_cast<float>(*own);
        changes << QStringLiteral("    $%1 (%2): %3 -> %4%5")
                       .arg(v.number)
                       .arg(QString::fromLatin1(v.what), GrblValueText(m_job.grbl.*v.field),
                            GrblValueText(values.*v.field), QString::fromLatin1(v.unit));
    }
    // The values the machines database keeps; the junction deviation ($11)
    // only makes the estimate, and no entry holds it.
    const bool kept = !changes.isEmpty();
    double junctionDeviation = m_job.junctionDeviation;
    // $11 is taken over only when it is a finite number above zero; otherwise the job's own value
    // goes on being used.
    if (const std::optional<double> own = m_link.Setting(11);
        own && std::isfinite(*own) && *own > 0.0 && !SameAsReported(*own, static_cast<float>(junctionDeviation), 3)) {
        junctionDeviation = *own;
        changes << QStringLiteral("    $11 (junction deviation): %1 -> %2 mm")
                       .arg(GrblValueText(m_job.junctionDeviation), GrblValueText(junctionDeviation));
    }
    if (changes.isEmpty()) {
        m_jobForMachine = true;
        UpdateButtons();
        emit MachineValuesMatched();
        return;
    }
    const QString differ = QStringLiteral("This machine's own settings differ from those the job was written for:\n")
                           + changes.join(QLatin1Char('\n'));
    Say(differ + QStringLiteral("\nMaking the job again for the machine's values..."), false);
    // A fault said while the job is made or the question is up stays in
    // view, ahead of what this says.
    const int faults = m_faultsSaid;
    // Compares a count, not the text, so that the same fault coming twice is still noticed. If one
    // came in the meantime, its text goes first and the whole is marked as a problem, even where
    // the new text is good news.
    const auto report = [this, faults](const QString& text, bool problem) {
        if (m_faultsSaid != faults) Say(m_lastFault + QStringLiteral("\n\n") + text, true);
        else Say(text, problem);
    };
    // Making the job and asking the question may let events through. With this set, Fault() only
    // writes into the window and opens no box on top. Each way out below has to clear it.
    m_boxUp = true;
    CGrblJob remade;
    std::string why;
    const bool made = m_maker.RemakeJob(values, junctionDeviation, remade, why);
    if (!made) {
        m_boxUp = false;
        // Holds Frame and Start off through UpdateButtons(). m_job is left untouched, so the next
        // connection compares the same job and tries again. An empty reason from the maker means
        // the user cancelled.
        m_jobForMachine = false;
        const QString reason = why.empty() ? QStringLiteral("Making the job again for them was cancelled.")
                                           : QStringLiteral("The job could not be made again for them: %1")
                                                 .arg(QString::fromStdString(why));
        report(differ + QLatin1Char('\n') + reason
                   + QStringLiteral("\nFrame and Start stay off, as the job does not suit the machine: disconnect "
                                    "and connect again to make it once more."),
               true);
        UpdateButtons();
        emit MachineValuesMatched();
        return;
    }
    // Taken before the job is replaced, for the "was" time in the message.
    const double before = m_job.estimatedSeconds;
    m_job = remade;
    m_jobForMachine = true;
    ShowJob();
    UpdateProgress();
    const QString said =
        differ
        + QStringLiteral("\nThe job was made again for the machine's values: it burns at S%1 and F%2 mm/min, and "
                         "takes about %3 (was %4).")
              .arg(GrblValueText(m_job.powerS), GrblValueText(m_job.feed), Duration(m_job.estimatedSeconds),
                   Duration(before));
    report(said, false);
    // Only $11 differed. The database has no place for it, so there is nothing to ask.
    if (!kept) {
        m_boxUp = false;
        UpdateButtons();
        emit MachineValuesMatched();
        return;
    }
    const QString question =
        said
        + QStringLiteral("\n\nSave the machine's values into the machines database, in the entry of %1, so that "
                         "its next jobs are written for them? Its maximum speed is kept equal to its $110 (%2 "
                         "inches/sec), and the session's parameter set is fitted to it so that it burns as before.")
              .arg(QString::fromStdString(m_maker.MachineName()),
                   GrblValueText(values.m_fMaxRate / CMachine::kMmPerMinPerInchPerSec));
    // No is the default button, so that Enter alone does not change the database. The new job is
    // in use whatever the answer; the question is only about later jobs.
    const int answer = NvShowMessageBox(this, question.toStdString(), kCaption,
                                        NvMb::YesNo | NvMb::IconQuestion | NvMb::DefButton2);
    if (answer == IDYES) {
        std::string failed;
        if (m_maker.SaveMachineValues(values, failed)) {
            report(said + QStringLiteral("\nThe machines database keeps them for this machine."), false);
        } else {
            const QString text = QStringLiteral("The machine's values were not saved into the machines database.");
            report(said + QLatin1Char('\n') + text + QLatin1Char(' ') + QString::fromStdString(failed), true);
            NvShowMessageBox(this, text.toStdString() + "\n\n" + failed, kCaption, NvMb::Ok | NvMb::IconWarning);
        }
    }
    m_boxUp = false;
    UpdateButtons();
    emit MachineValuesMatched();
}

// Gives a sentence for the user when the box reaches outside the travel, and an empty string when
// it fits. Positions count from the origin, so the same travel covers other coordinates for each
// kind of origin; one not tested for below counts as lower left.
QString CDlgSendToLaser::TravelDoubt(const CGrblBox& box, CGrblSettings::EOrigin origin, double travelX,
                                     double travelY, const QString& what)
{
    // Where the travel lies around the origin.
    CGrblBox reach{0.0, 0.0, travelX, travelY};
    QString where = QStringLiteral("its lower left corner");
    if (origin == CGrblSettings::EOrigin::UpperLeft) {
        // Y runs downwards from an upper origin: a travel of 300 x 200 mm covers X 0 to 300 and Y
        // -200 to 0. From the centre it would be X -150 to 150 and Y -100 to 100.
        reach = CGrblBox{0.0, -travelY, travelX, 0.0};
        where = QStringLiteral("its upper left corner");
    } else if (origin == CGrblSettings::EOrigin::Center) {
        reach = CGrblBox{-travelX / 2.0, -travelY / 2.0, travelX / 2.0, travelY / 2.0};
        where = QStringLiteral("its centre");
    }
    // Micrometres are the G-code's step: less is no overrun.
    constexpr double kSlack = 0.0005;
    QStringList sides;
    const auto side = [&sides](double by, const char* end, const char* axis, double at) {
        // by is how far the box goes past that side, and is negative when it stays inside. A box
        // starting at X -2 where the travel starts at 0 gives "2 mm past the left end (X -2 mm)".
        if (by <= kSlack) return;
        sides << QStringLiteral("%1 mm past the %2 end (%3 %4 mm)")
                     .arg(GrblValueText(by), QString::fromLatin1(end), QString::fromLatin1(axis), GrblValueText(at));
    };
    side(reach.minX - box.minX, "left", "X", box.minX);
    side(box.maxX - reach.maxX, "right", "X", box.maxX);
    side(reach.minY - box.minY, "bottom", "Y", box.minY);
    side(box.maxY - reach.maxY, "top", "Y", box.maxY);
    if (sides.isEmpty()) return QString();
    // Joins the sides as in a sentence: three of them read "a, b and c".
    QString list = sides.front();
    for (qsizetype i = 1; i < sides.size(); ++i)
        list += (i + 1 == sides.size() ? QStringLiteral(" and ") : QStringLiteral(", ")) + sides[i];
    return QStringLiteral("The %1 does not fit the machine's travel: the machine travels %2 x %3 mm ($130, $131), "
                          "here taken from the origin at %4, and the %1 (%5 x %6 mm%7) reaches %8. The head may hit "
                          "the end of its travel.")
        .arg(what, Mm(travelX), Mm(travelY), where, Mm(box.Width()), Mm(box.Height()),
             what == QStringLiteral("job") ? QStringLiteral(" with its overscan") : QString(), list);
}

// Gathers what speaks against starting and asks once about all of it. Doubts come only from
// settings the machine has reported; a missing $32, $130 or $131 raises none. Laser mode matters
// for a job alone, as a frame is traced with the laser off.
bool CDlgSendToLaser::GoAhead(bool job)
{
    QStringList doubts;
    if (job) {
        const std::optional<double> laserMode = m_link.Setting(32);
        if (laserMode && *laserMode != 1.0)
            doubts << QStringLiteral(
                "Laser mode is off on this machine ($32=%1). Without it the laser stays on wherever the head "
                "stops, and burns a dot at every stop and turn. Laser Mode On... switches it on ($32=1).")
                          .arg(*laserMode);
    }
    const std::optional<double> travelX = m_link.Setting(130);
    const std::optional<double> travelY = m_link.Setting(131);
    if (travelX && travelY) {
        // A job moves over its whole extent, the overscans too; a frame
        // over the outline of what burns.
        const QString doubt = TravelDoubt(job ? m_job.travel : m_job.burned, m_job.grbl.m_eOrigin, *travelX,
                                          *travelY, job ? QStringLiteral("job") : QStringLiteral("frame"));
        if (!doubt.isEmpty()) doubts << doubt;
    }
    // No question was asked, so no time has passed since the caller saw the link Ready, and the
    // phase need not be tested again.
    if (doubts.isEmpty()) return true;
    const QString question = doubts.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n")
                             + (job ? QStringLiteral("Start the job anyway?") : QStringLiteral("Trace the frame anyway?"));
    m_boxUp = true;
    const int answer = NvShowMessageBox(this, question.toStdString(), kCaption,
                                        NvMb::YesNo | NvMb::IconWarning | NvMb::DefButton2);
    m_boxUp = false;
    // The machine may have gone while the question was up.
    return answer == IDYES && m_link.Phase() == CGrblLink::EPhase::Ready;
}

void CDlgSendToLaser::Frame()
{
    if (m_link.Phase() != CGrblLink::EPhase::Ready || !GoAhead(false)) return;
    const CGrblBox& b = m_job.burned;
    // From where the head stands to the first corner, then round.
    const QPointF head = m_link.HasStatus() ? QPointF(m_link.Status().work[0], m_link.Status().work[1])
                                            : QPointF(b.minX, b.minY);
    // Six points make five legs: the way to the first corner, then the four sides. FollowFrame()
    // measures the head along them in this order. Without a status the head is taken to be on the
    // first corner, and the first leg has no length.
    m_framePath = {head,
                   QPointF(b.minX, b.minY),
                   QPointF(b.maxX, b.minY),
                   QPointF(b.maxX, b.maxY),
                   QPointF(b.minX, b.maxY),
                   QPointF(b.minX, b.minY)};
    // Cleared before Begin(), so that the first status of this frame is not measured against the
    // last one. If the link refuses, nothing is said here and a fault's message stays in view.
    m_frameLeg = 0;
    m_frameCovered = 0.0;
    if (!Begin([&] { return m_link.StartFrame(b.minX, b.minY, b.maxX, b.maxY); })) return;
    Say(QStringLiteral("Tracing the outline of what burns, with the laser off..."), false);
    UpdateProgress();
}

void CDlgSendToLaser::Start()
{
    if (m_link.Phase() != CGrblLink::EPhase::Ready || !GoAhead(true)) return;
    // The message is given only once the link has accepted the job. On a refusal whatever a fault
    // has said stays, while the progress is redrawn in both cases.
    if (Begin([&] { return m_link.StartJob(QString::fromStdString(m_job.gcodePath), m_job.lineCount); })) {
        Say(QStringLiteral("The job is running."), false);
    }
    UpdateProgress();
}

// Marks a job or frame as under way, then calls start. If that returns false, the three values go
// back to what they were, so the window goes on showing the earlier job's end and time instead of
// a start that did not happen.
bool CDlgSendToLaser::Begin(const std::function<bool()>& start)
{
    // Set before the link starts: a job may end as it starts.
    const bool started = m_started, finished = m_finished;
    const qint64 ended = m_endedMs;
    m_started = true;
    m_finished = false;
    m_endedMs = -1;
    if (start()) return true;
    m_started = started;
    m_finished = finished;
    m_endedMs = ended;
    return false;
}

void CDlgSendToLaser::PauseOrResume()
{
    if (m_link.Phase() != CGrblLink::EPhase::Running) return;
    const QString what = m_link.Framing() ? QStringLiteral("frame") : QStringLiteral("job");
    // The link's own state decides, not the button's text, which UpdateButtons() sets from the
    // same state.
    if (m_link.Paused()) {
        m_link.Resume();
        Say(QStringLiteral("The %1 is running.").arg(what), false);
    } else {
        m_link.Pause();
        Say(QStringLiteral("The %1 is paused: the head is held where it is. Resume goes on from there; Stop ends "
                           "the %1.")
                .arg(what),
            false);
    }
}

void CDlgSendToLaser::Stop()
{
    // Said before the link acts, so that what the link reports has the last word. It also clears a
    // problem mark, such as the one reject() leaves when closing is refused; with that mark
    // JobStopped would not give its own message.
    Say(QStringLiteral("Stopping: holding the head, then resetting the machine with the laser off..."), false);
    m_link.Stop();
}

void CDlgSendToLaser::Unlock()
{
    // Says nothing when the link does not take the request. Unlocking does not tell where the head
    // is, hence the advice in the message.
    if (m_link.Unlock()) Say(QStringLiteral("Unlocked. Check the head's position before the next job."), false);
}

void CDlgSendToLaser::SwitchLaserModeOn()
{
    if (m_link.Phase() != CGrblLink::EPhase::Ready) return;
    const QString question = QStringLiteral(
        "Laser mode ($32=1) has GRBL switch the laser off whenever the head stands still or moves without "
        "burning, and keep moving through the burned runs while it changes the power. Without it the laser "
        "stays on wherever the head stops, and burns a dot at every stop and turn.\n\n"
        "A machine with a spindle (a router or a mill) must keep it off.\n\n"
        "Send $32=1 to the machine now? It keeps the setting until it is changed again.");
    m_boxUp = true;
    const int answer =
        NvShowMessageBox(this, question.toStdString(), kCaption, NvMb::YesNo | NvMb::IconQuestion | NvMb::DefButton2);
    m_boxUp = false;
    if (answer != IDYES) return;
    // A message for the time being: the SettingsReread handler replaces it once $32 reads 1. The
    // write goes out only after a clear Yes, with No as the default.
    if (m_link.WriteSetting(32, 1.0))
        Say(QStringLiteral("Switching laser mode on ($32=1), then reading the settings again..."), false);
}

// Writes the fault into the window at once, and opens a box for it later if none is up. The text
// and the count are kept for MatchMachineValues(), which puts a fault that came during its work
// ahead of its own report.
void CDlgSendToLaser::Fault(const CGrblFault& fault)
{
    const QString text = QString::fromStdString(GrblFaultText(fault));
    Say(text, true);
    m_lastFault = text;
    ++m_faultsSaid;
    UpdateButtons();
    UpdateMachine();
    if (m_boxUp) return;
    // Said at once, out of the link's own handling.
    const std::string title = std::string(kCaption) + ": " + GrblFaultTitle(fault);
    // A message box runs its own event loop, which must not happen inside the link's handler. The
    // texts are captured by value because the fault is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, text, title] {
            // Tested again, as a box may have opened since the call was queued. Of two faults in a
            // row, the first gets the box; the second finds it up and is told in the window alone.
            if (m_boxUp) return;
            m_boxUp = true;
            NvShowMessageBox(this, text.toStdString(), title, NvMb::Ok | NvMb::IconWarning);
            m_boxUp = false;
        },
        Qt::QueuedConnection);
}

void CDlgSendToLaser::Say(const QString& text, bool problem)
{
    m_pMessage->setText(text);
    // Read by Message() and by the JobStopped handler. The mark belongs to the text just set, so
    // the next ordinary message takes it away; an empty text is not a problem.
    m_pMessage->setProperty("problem", problem && !text.isEmpty());
    m_pMessage->setStyleSheet(problem ? QStringLiteral("QLabel { color: #b00000; font-weight: bold; }") : QString());
}

// Describes m_job as it is now, so it has to be called again when the job is replaced. The numbers
// come from the job, not from the machine.
void CDlgSendToLaser::ShowJob()
{
    const QString name = QString::fromStdString(
        m_job.name.empty() ? QFileInfo(QString::fromStdString(m_job.gcodePath)).fileName().toStdString() : m_job.name);
    const CGrblBox& b = m_job.burned;
    // Reads, for example, "logo.nc", then "1200 lines; burns 80.0 x 40.0 mm from X 10.0 Y 5.0;
    // about 3:20". The size is that of the burned part, without the overscans.
    QString text = QStringLiteral("%1\n%2 lines; burns %3 x %4 mm from X %5 Y %6; about %7")
                       .arg(name)
                       .arg(m_job.lineCount)
                       .arg(Mm(b.Width()), Mm(b.Height()), Mm(b.minX), Mm(b.minY), Duration(m_job.estimatedSeconds));
    text += QStringLiteral("\nS%1 of $30=%2 at F%3 mm/min (written for $110=%4, $120=%5)")
                .arg(GrblValueText(m_job.powerS), GrblValueText(m_job.grbl.m_fFullPower), GrblValueText(m_job.feed),
                     GrblValueText(m_job.grbl.m_fMaxRate), GrblValueText(m_job.grbl.m_fAcceleration));
    if (!m_job.feedNote.empty()) text += QLatin1Char('\n') + QString::fromStdString(m_job.feedNote);
    m_pJob->setText(text);
}

void CDlgSendToLaser::UpdateButtons()
{
    using EPhase = CGrblLink::EPhase;
    const EPhase phase = m_link.Phase();
    const bool ready = phase == EPhase::Ready;
    const bool alarm = m_link.HasStatus() && m_link.Status().state == EGrblState::Alarm;
    // Frame and Start need four things: an idle connection, no alarm, the comparison with the
    // machine done, and a job that suits its values. An alarm takes them away and brings on Unlock
    // instead.
    const bool go = ready && !alarm && !m_matching && m_jobForMachine;
    m_pConnect->setText(ready ? QStringLiteral("Dis&connect") : QStringLiteral("&Connect"));
    m_pConnect->setEnabled(phase == EPhase::Closed || ready);
    m_pPort->setEnabled(phase == EPhase::Closed);
    m_pFrame->setEnabled(go);
    m_pStart->setEnabled(go);
    m_pPause->setEnabled(phase == EPhase::Running);
    m_pPause->setText(m_link.Paused() ? QStringLiteral("&Resume") : QStringLiteral("P&ause"));
    // Stop is also on while connecting, but not while Stopping, when a stop is already under way.
    m_pStop->setEnabled(phase == EPhase::Running || phase == EPhase::Connecting);
    m_pUnlock->setEnabled(ready && alarm);
    m_pClose->setEnabled(!Running());
    m_pLaserMode->setEnabled(ready);
}

void CDlgSendToLaser::UpdateMachine()
{
    using EPhase = CGrblLink::EPhase;
    const EPhase phase = m_link.Phase();
    if (phase == EPhase::Closed) {
        m_pState->setText(QStringLiteral("Not connected"));
        m_pPosition->setText(QStringLiteral("-"));
    } else if (phase == EPhase::Connecting || !m_link.HasStatus()) {
        m_pState->setText(QStringLiteral("Connecting..."));
        m_pPosition->setText(QStringLiteral("-"));
    } else {
        const CGrblStatus& s = m_link.Status();
        QString state = StateText(s);
        if (phase == EPhase::Stopping) state += QStringLiteral(" (stopping)");
        m_pState->setText(state);
        m_pPosition->setText(QString::fromStdString(NvFormat("X %.3f  Y %.3f mm", s.work[0], s.work[1])));
    }
    // The settings last read stay in view once the machine is disconnected.
    if (!m_link.SettingsRead()) {
        // Reached while no settings have been read. Once closed, the dash goes in only where the
        // label is still empty, so a text already there stays.
        if (phase != EPhase::Closed) m_pSettings->setText(QStringLiteral("not read yet"));
        else if (m_pSettings->text().isEmpty()) m_pSettings->setText(QStringLiteral("-"));
        m_pLaserMode->setVisible(false);
        return;
    }
    // A setting the machine did not report shows as "?".
    const auto value = [this](int n) {
        const std::optional<double> v = m_link.Setting(n);
        return v ? GrblValueText(*v) : QStringLiteral("?");
    };
    // Greyed while disconnected: the values as last read.
    m_pSettings->setEnabled(phase != EPhase::Closed);
    const std::optional<double> laser = m_link.Setting(32);
    const bool laserOn = laser && *laser == 1.0;
    // The arguments go by number, not by their place in the text: $30 is passed last as %5, though
    // it is shown before the travel.
    m_pSettings->setText(QStringLiteral("laser mode %1 ($32), full power S%5 ($30)\ntravel %2 x %3 mm ($130, "
                                        "$131), rapid %4 mm/min ($110)")
                             .arg(laserOn ? QStringLiteral("on") : QStringLiteral("OFF"), value(130), value(131),
                                  value(110), value(30)));
    // The offer stands while the machine is connected with laser mode off.
    m_pLaserMode->setVisible(laser && !laserOn && phase != EPhase::Closed);
}

// Works out from the head's position how much of the outline is traced. Take a frame from (0,0) to
// (100,50), started with the head on the first corner. With the head at (100,20) the third leg
// holds it, and 0 + 100 + 20 = 120 of 300 mm are covered, so the bar stands at 0.4.
void CDlgSendToLaser::FollowFrame()
{
    if (!m_link.Framing() || m_link.Phase() != CGrblLink::EPhase::Running || m_framePath.size() < 2
        || !m_link.HasStatus())
        return;
    const QPointF head(m_link.Status().work[0], m_link.Status().work[1]);
    const std::size_t legs = m_framePath.size() - 1;
    // On the leg it was on, else on the first later one it has entered.
    std::size_t leg = m_frameLeg;
    // Searches forwards only and takes the first leg that fits. The first corner is also where the
    // last side ends, so a head just setting out from it must not count as having finished. Off
    // all later legs, the head stays with the leg it was on.
    if (PathDistanceToSegment(head, m_framePath[leg], m_framePath[leg + 1]) > kOnPathMm) {
        for (std::size_t k = leg + 1; k < legs; ++k) {
            if (PathDistanceToSegment(head, m_framePath[k], m_framePath[k + 1]) <= kOnPathMm) {
                leg = k;
                break;
            }
        }
    }
    m_frameLeg = leg;
    double covered = 0.0;
    for (std::size_t k = 0; k < leg; ++k) covered += PathDistance(m_framePath[k], m_framePath[k + 1]);
    // Cut to the leg's length, as a head off the path can be further from the leg's start than the
    // leg is long.
    covered += std::min(PathDistance(m_framePath[leg], head), PathDistance(m_framePath[leg], m_framePath[leg + 1]));
    // The bar does not go back within a frame, even if a later position measures shorter.
    m_frameCovered = std::max(m_frameCovered, covered);
}

// Draws the bar and its text from the link's line counts, or for a frame from the distance
// covered. The order matters: a finished job counts as full first, and the limit for a running one
// comes after it.
void CDlgSendToLaser::UpdateProgress()
{
    const qint64 total = m_link.LinesTotal();
    const qint64 done = m_link.LinesDone();
    // Also keeps the division below from a total of zero.
    if (total <= 0 || !m_started) {
        m_pProgress->setValue(0);
        m_pProgressText->setText(QStringLiteral("Not started"));
        return;
    }
    const bool running = m_link.Phase() == CGrblLink::EPhase::Running;
    double fraction = std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0);
    if (m_link.Framing()) {
        // A frame's few lines are all taken at once: the head tells how far
        // it has come.
        double length = 0.0;
        for (std::size_t k = 0; k + 1 < m_framePath.size(); ++k)
            length += PathDistance(m_framePath[k], m_framePath[k + 1]);
        fraction = length > 0.0 ? std::clamp(m_frameCovered / length, 0.0, 1.0) : 0.0;
    }
    if (m_finished) fraction = 1.0;
    // GRBL answers a line as it takes it into its buffer: what it holds
    // still moves. Done is when the machine is idle again.
    if (running) fraction = std::min(fraction, 0.999);
    // Rounded down, so 250 of 1000 lines give 250, and the limit of 0.999 keeps a running job's
    // bar from reaching its end.
    m_pProgress->setValue(static_cast<int>(std::floor(fraction * 1000.0)));
    // The link's clock while the job runs, then the time kept when it ended, so the figure stands
    // still afterwards.
    const qint64 gone = running || m_endedMs < 0 ? m_link.ElapsedMs() : m_endedMs;
    const QString what = m_link.Framing() ? QStringLiteral("Frame: lines") : QStringLiteral("Lines");
    QString text = QStringLiteral("%1 %2 of %3, %4 gone")
                       .arg(what)
                       .arg(done)
                       .arg(total)
                       .arg(Duration(static_cast<double>(gone) / 1000.0));
    // The estimate scaled by what is still to do: of 200 seconds with a quarter done, 150 are
    // left, shown as "2:30". The estimate is the job's, so a frame shows none.
    if (!m_link.Framing()) text += QStringLiteral(", %1 left").arg(Duration(m_job.estimatedSeconds * (1.0 - fraction)));
    m_pProgressText->setText(text);
}
