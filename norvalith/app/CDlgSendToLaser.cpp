#include "CDlgSendToLaser.h"

#include "NvFormat.h"
#include "NvMessageBox.h"
#include "NvWidgetMessageBox.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr char kCaption[] = "Send to Laser";

// "1:05" or "1:02:05".
QString Duration(double seconds)
{
    const long long s = std::max(0LL, static_cast<long long>(std::llround(seconds)));
    if (s >= 3600) return QString::fromStdString(NvFormat("%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60));
    return QString::fromStdString(NvFormat("%lld:%02lld", s / 60, s % 60));
}

QString Mm(double value) { return QString::fromStdString(NvFormat("%.1f", value)); }

// The machine's state in the window's words.
QString StateText(const CGrblStatus& s)
{
    switch (s.state) {
    case EGrblState::Idle: return QStringLiteral("Idle");
    case EGrblState::Run: return QStringLiteral("Running");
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

}  // namespace

CDlgSendToLaser::CDlgSendToLaser(const CGrblJob& job, const CGrblConnection& connection, QWidget* parent,
                                 const CGrblLink::CTimings& timings)
    : QDialog(parent), m_job(job), m_connection(connection), m_link(timings)
{
    setWindowTitle(QString::fromLatin1(kCaption));
    setObjectName(QStringLiteral("nvSendToLaser"));

    // The machine: port, state, position, settings.
    auto* machineBox = new QGroupBox(QStringLiteral("Machine"), this);
    m_pPort = new QComboBox(machineBox);
    m_pPort->setObjectName(QStringLiteral("nvGrblPort"));
    m_pPort->setEditable(true);
    m_pPort->setMinimumContentsLength(18);
    QStringList ports = SystemPorts();
    const QString given = QString::fromStdString(connection.portName);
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
    auto* machineForm = new QFormLayout(machineBox);
    // The label of a row that holds a layout has no buddy of its own: its
    // mnemonic (Alt+P) takes the port list, and the '&' does not show.
    auto* portLabel = new QLabel(QStringLiteral("&Port:"), machineBox);
    portLabel->setBuddy(m_pPort);
    machineForm->addRow(portLabel, portRow);
    machineForm->addRow(QStringLiteral("State:"), m_pState);
    machineForm->addRow(QStringLiteral("Head:"), m_pPosition);
    machineForm->addRow(QStringLiteral("Settings:"), m_pSettings);

    // The job and its progress.
    auto* jobBox = new QGroupBox(QStringLiteral("Job"), this);
    m_pJob = new QLabel(jobBox);
    m_pJob->setObjectName(QStringLiteral("nvGrblJob"));
    m_pJob->setWordWrap(true);
    m_pJob->setText(QString::fromStdString(NvFormat(
        "%s\n%lld lines, %s x %s mm from X %s Y %s, about %s", QFileInfo(QString::fromStdString(job.gcodePath))
                                                                   .fileName().toStdString().c_str(),
        static_cast<long long>(job.lineCount), Mm(job.maxX - job.minX).toStdString().c_str(),
        Mm(job.maxY - job.minY).toStdString().c_str(), Mm(job.minX).toStdString().c_str(),
        Mm(job.minY).toStdString().c_str(), Duration(job.estimatedSeconds).toStdString().c_str())));
    m_pProgress = new QProgressBar(jobBox);
    m_pProgress->setObjectName(QStringLiteral("nvGrblProgress"));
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
    m_pMessage->setMinimumWidth(420);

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
    for (QPushButton* b : {m_pFrame, m_pStart, m_pPause, m_pStop, m_pUnlock, m_pClose, m_pConnect}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_pFrame, m_pStart, m_pPause, m_pStop, m_pUnlock}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_pClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(machineBox);
    layout->addWidget(jobBox);
    layout->addWidget(m_pMessage);
    layout->addLayout(buttons);

    connect(m_pConnect, &QPushButton::clicked, this, &CDlgSendToLaser::ConnectOrDisconnect);
    connect(m_pFrame, &QPushButton::clicked, this, &CDlgSendToLaser::Frame);
    connect(m_pStart, &QPushButton::clicked, this, &CDlgSendToLaser::Start);
    connect(m_pPause, &QPushButton::clicked, this, &CDlgSendToLaser::PauseOrResume);
    connect(m_pStop, &QPushButton::clicked, this, &CDlgSendToLaser::Stop);
    connect(m_pUnlock, &QPushButton::clicked, this, &CDlgSendToLaser::Unlock);
    connect(m_pClose, &QPushButton::clicked, this, &CDlgSendToLaser::reject);

    connect(&m_link, &CGrblLink::PhaseChanged, this, [this] {
        UpdateButtons();
        UpdateMachine();
    });
    connect(&m_link, &CGrblLink::StatusChanged, this, [this] {
        UpdateMachine();
        UpdateButtons();
        UpdateProgress();
    });
    connect(&m_link, &CGrblLink::Connected, this, [this] {
        UpdateMachine();
        Say(QStringLiteral("Connected. Nothing moves until you press Frame or Start."), false);
    });
    connect(&m_link, &CGrblLink::Progress, this, [this] { UpdateProgress(); });
    connect(&m_link, &CGrblLink::JobFinished, this, [this] {
        UpdateProgress();
        Say(m_link.Framing() ? QStringLiteral("The frame is traced.") : QStringLiteral("The job is done."), false);
    });
    connect(&m_link, &CGrblLink::JobStopped, this, [this] {
        // A fault said already stays in view.
        if (m_pMessage->property("problem").toBool()) return;
        Say(QStringLiteral("Stopped: the machine is at rest and the laser is off."), false);
    });
    connect(&m_link, &CGrblLink::Faulted, this, &CDlgSendToLaser::Fault);

    UpdateMachine();
    UpdateButtons();
    UpdateProgress();
}

CDlgSendToLaser::~CDlgSendToLaser()
{
    // The link goes with the window; nothing of the window hears it go.
    m_link.disconnect(this);
}

QString CDlgSendToLaser::PortName() const { return m_pPort->currentText().trimmed(); }

QStringList CDlgSendToLaser::SystemPorts()
{
    QStringList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString path = info.systemLocation();
        if (path.startsWith(QStringLiteral("/dev/ttyUSB")) || path.startsWith(QStringLiteral("/dev/ttyACM")))
            ports.append(path);
    }
    ports.sort();
    return ports;
}

QString CDlgSendToLaser::Message() const
{
    return m_pMessage->property("problem").toBool() ? m_pMessage->text() : QString();
}

bool CDlgSendToLaser::Running() const
{
    return m_link.Phase() == CGrblLink::EPhase::Running || m_link.Phase() == CGrblLink::EPhase::Stopping;
}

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
        event->ignore();
        Say(QStringLiteral("A job is running: press Stop to end it before closing this window."), true);
        return;
    }
    QDialog::closeEvent(event);
}

void CDlgSendToLaser::ConnectOrDisconnect()
{
    if (m_link.Phase() == CGrblLink::EPhase::Ready) {
        m_link.Close();
        Say(QString(), false);
        return;
    }
    if (m_link.Phase() != CGrblLink::EPhase::Closed) return;
    const QString port = PortName();
    if (port.isEmpty()) {
        Say(QStringLiteral("Choose the laser's port, or type its name (such as /dev/ttyUSB0)."), true);
        return;
    }
    Say(QStringLiteral("Connecting to %1...").arg(port), false);
    m_link.Open(port, m_connection.baud);
}

bool CDlgSendToLaser::GoAhead(bool job)
{
    QStringList doubts;
    if (job) {
        const std::optional<double> laserMode = m_link.Setting(32);
        if (laserMode && *laserMode != 1.0)
            doubts << QStringLiteral(
                "Laser mode is off on this machine ($32=%1). Without it the laser stays on wherever the head "
                "stops, and burns a dot at every stop and turn. Laser mode is switched on by sending $32=1 to "
                "the machine.")
                          .arg(*laserMode);
    }
    const std::optional<double> travelX = m_link.Setting(130);
    const std::optional<double> travelY = m_link.Setting(131);
    if (travelX && travelY) {
        const double width = m_job.maxX - m_job.minX;
        const double height = m_job.maxY - m_job.minY;
        if (width > *travelX || height > *travelY || m_job.maxX > *travelX || m_job.maxY > *travelY)
            doubts << QStringLiteral(
                "The %1 does not fit the machine's travel: it is %2 x %3 mm and reaches X %4, Y %5 mm from the "
                "origin, and the machine travels %6 x %7 mm ($130, $131). The head may hit the end of its travel.")
                          .arg(job ? QStringLiteral("job") : QStringLiteral("frame"), Mm(width), Mm(height),
                               Mm(m_job.maxX), Mm(m_job.maxY), Mm(*travelX), Mm(*travelY));
    }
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
    Say(QStringLiteral("Tracing the job's outline with the laser off..."), false);
    m_link.StartFrame(m_job.minX, m_job.minY, m_job.maxX, m_job.maxY);
    UpdateProgress();
}

void CDlgSendToLaser::Start()
{
    if (m_link.Phase() != CGrblLink::EPhase::Ready || !GoAhead(true)) return;
    if (m_link.StartJob(QString::fromStdString(m_job.gcodePath), m_job.lineCount))
        Say(QStringLiteral("The job is running."), false);
    UpdateProgress();
}

void CDlgSendToLaser::PauseOrResume()
{
    if (m_link.Paused()) m_link.Resume();
    else m_link.Pause();
}

void CDlgSendToLaser::Stop()
{
    Say(QStringLiteral("Stopping: holding the head, then resetting the machine with the laser off..."), false);
    m_link.Stop();
}

void CDlgSendToLaser::Unlock()
{
    if (m_link.Unlock()) Say(QStringLiteral("Unlocked. Check the head's position before the next job."), false);
}

void CDlgSendToLaser::Fault(const CGrblFault& fault)
{
    const QString text = QString::fromStdString(GrblFaultText(fault));
    Say(text, true);
    UpdateButtons();
    UpdateMachine();
    if (m_boxUp) return;
    // Said at once, out of the link's own handling.
    const std::string title = std::string(kCaption) + ": " + GrblFaultTitle(fault);
    QMetaObject::invokeMethod(
        this,
        [this, text, title] {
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
    m_pMessage->setProperty("problem", problem && !text.isEmpty());
    m_pMessage->setStyleSheet(problem ? QStringLiteral("QLabel { color: #b00000; font-weight: bold; }") : QString());
}

void CDlgSendToLaser::UpdateButtons()
{
    using EPhase = CGrblLink::EPhase;
    const EPhase phase = m_link.Phase();
    const bool ready = phase == EPhase::Ready;
    const bool alarm = m_link.HasStatus() && m_link.Status().state == EGrblState::Alarm;
    m_pConnect->setText(ready ? QStringLiteral("Dis&connect") : QStringLiteral("&Connect"));
    m_pConnect->setEnabled(phase == EPhase::Closed || ready);
    m_pPort->setEnabled(phase == EPhase::Closed);
    m_pFrame->setEnabled(ready && !alarm);
    m_pStart->setEnabled(ready && !alarm);
    m_pPause->setEnabled(phase == EPhase::Running);
    m_pPause->setText(m_link.Paused() ? QStringLiteral("&Resume") : QStringLiteral("P&ause"));
    m_pStop->setEnabled(phase == EPhase::Running || phase == EPhase::Connecting);
    m_pUnlock->setEnabled(ready && alarm);
    m_pClose->setEnabled(!Running());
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
    if (!m_link.SettingsRead()) {
        m_pSettings->setText(phase == EPhase::Closed ? QStringLiteral("-") : QStringLiteral("not read yet"));
        return;
    }
    const auto value = [this](int n) {
        const std::optional<double> v = m_link.Setting(n);
        return v ? QString::fromStdString(NvFormat("%g", *v)) : QStringLiteral("?");
    };
    const std::optional<double> laser = m_link.Setting(32);
    m_pSettings->setText(QStringLiteral("laser mode %1 ($32), full power S%5 ($30)\ntravel %2 x %3 mm ($130, "
                                        "$131), rapid %4 mm/min ($110)")
                             .arg(laser && *laser == 1.0 ? QStringLiteral("on") : QStringLiteral("OFF"),
                                  value(130), value(131), value(110), value(30)));
}

void CDlgSendToLaser::UpdateProgress()
{
    const qint64 total = m_link.LinesTotal();
    const qint64 done = m_link.LinesDone();
    if (total <= 0 || m_link.ElapsedMs() == 0) {
        m_pProgress->setValue(0);
        m_pProgressText->setText(QStringLiteral("Not started"));
        return;
    }
    const double fraction = std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0);
    m_pProgress->setValue(static_cast<int>(std::lround(fraction * 1000.0)));
    const double gone = static_cast<double>(m_link.ElapsedMs()) / 1000.0;
    const QString what = m_link.Framing() ? QStringLiteral("Frame: lines") : QStringLiteral("Lines");
    QString text = QStringLiteral("%1 %2 of %3, %4 gone").arg(what).arg(done).arg(total).arg(Duration(gone));
    if (!m_link.Framing()) text += QStringLiteral(", %1 left").arg(Duration(m_job.estimatedSeconds * (1.0 - fraction)));
    m_pProgressText->setText(text);
}
