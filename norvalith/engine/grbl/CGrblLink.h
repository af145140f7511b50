// The serial link to a GRBL 1.1 controller: it connects (waits for GRBL's
// greeting, or resets the controller to get one), reads the settings
// ($$), asks for a status report a few times a second, streams a job or a
// frame by counting characters, holds, resumes and stops the machine, and
// says at once what went wrong (Faulted). Everything runs on the thread's
// event loop: every wait is a timer or a signal, nothing blocks.
//
// Real-time commands ('?', '!', '~', the soft reset 0x18) are single bytes
// sent outside the counted stream; GRBL takes them off the line at once.
#pragma once

#include "CGrblPort.h"
#include "CGrblSendWindow.h"
#include "GrblFaults.h"
#include "GrblProtocol.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>

#include <sys/stat.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CGrblLink : public QObject {
    Q_OBJECT

public:
    // How long the link waits, in milliseconds.
    struct CTimings {
        int bannerMs = 2500;   // after opening, for the greeting before a soft reset is sent
        int resetMs = 1500;    // from a soft reset to the greeting (then another reset, three in all)
        int pollMs = 200;      // between status reports asked for
        int silenceMs = 4000;  // without a status report: the machine has stopped answering
        int holdMs = 10000;    // a stop: for the hold to bring the head to rest before the reset
    };

    enum class EPhase {
        Closed,      // no port
        Connecting,  // port open, waiting for the greeting and the settings
        Ready,       // connected, no job
        Running,     // a job or a frame is streamed, or the machine still works through it
        Stopping,    // a stop: hold, reset, laser off
    };

    explicit CGrblLink(QObject* parent = nullptr);
    explicit CGrblLink(const CTimings& timings, QObject* parent = nullptr);
    ~CGrblLink() override;
    CGrblLink(const CGrblLink&) = delete;
    CGrblLink& operator=(const CGrblLink&) = delete;

    // Opens the port and starts connecting (Connected follows, or Faulted).
    // False when the port would not open; Faulted has said why. The port's
    // name is one the machines database takes (CGrblSettings::
    // IsPlainDeviceName), and it leads to a serial line of this user's or
    // of the system's: a character device of theirs that is a terminal
    // (the system files it among its terminals, where it says), reached
    // through their links and folders no one else may change; anything
    // else (another user's terminal, a file, the kernel's log, the device
    // that makes pseudo-terminals, the terminal the program runs in) is
    // refused before it is opened or a byte is written. Nothing GRBL said
    // before it greets on this connection is taken: it is what was left
    // on the port from before (a status report of a job that a reset has
    // ended since).
    bool Open(const QString& portName, qint32 baud);
    // Closes the port. A job still running is held and the controller reset
    // first, so the laser goes off wherever the machine still listens.
    void Close();

    // Streams the G-code file (Ready only). False when it cannot start;
    // Faulted has said why where the file was the cause.
    bool StartJob(const QString& path, qint64 lineCount);
    // Traces the outline at the rapid rate with the laser off (Ready only).
    bool StartFrame(double minX, double minY, double maxX, double maxY);
    void Pause();   // feed hold '!'
    void Resume();  // cycle start '~'
    // Feed hold; once the head is at rest, a soft reset, which empties
    // GRBL's buffers and turns the laser off; then M5 where GRBL takes it.
    void Stop();
    // Unlocks the machine after an alarm ($X, Ready only): only ever on
    // the user's word.
    bool Unlock();
    // Writes one of GRBL's settings ("$32=1", Ready only; GRBL keeps it in
    // its EEPROM), then reads them all again ($$): SettingsReread follows,
    // or Faulted when GRBL refuses the setting. Only ever on the user's word.
    bool WriteSetting(int number, double value);

    EPhase Phase() const { return m_phase; }
    bool Framing() const { return m_framing; }
    bool Paused() const { return m_paused; }
    const QString& PortName() const { return m_portName; }
    // The settings read by $$.
    std::optional<double> Setting(int number) const;
    bool SettingsRead() const { return m_settingsRead; }
    bool HasStatus() const { return m_hasStatus; }
    const CGrblStatus& Status() const { return m_status; }
    // The job or frame: lines done (answered, counting the comments and
    // blank lines before them), its lines, the answers to its lines sent,
    // time since it started.
    qint64 LinesDone() const { return m_done; }
    qint64 LinesTotal() const { return m_total; }
    qint64 Answers() const { return m_answers; }
    qint64 LinesSent() const { return m_sent; }
    qint64 ElapsedMs() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }
    // The most bytes the job had sent and not yet seen answered at once.
    std::size_t MostInFlight() const { return m_window.Most(); }
    // What Open found at the port's lock name and took over, in a sentence
    // for the user (CGrblPort::LockNote); "" when there was nothing.
    const std::string& LockNote() const { return m_port.LockNote(); }

signals:
    void Connected();
    // The settings were read again after WriteSetting.
    void SettingsReread();
    void StatusChanged();
    void PhaseChanged();
    void Progress(qint64 done, qint64 total);
    void JobFinished();
    // A stop is complete (the user's or after a fault): the machine is at
    // rest, reset, the laser off.
    void JobStopped();
    void Faulted(const CGrblFault& fault);
    // GRBL's feedback messages ("[MSG:...]"), as they come.
    void MessageReceived(const QString& text);

private:
    // What the link waits for: the greeting as it connects, the greeting
    // after its own reset, or (after an alarm) GRBL's word that it takes a
    // reset now.
    enum class EWait { None, Banner, ResetBanner, AlarmSettles };

    void ReadPort();
    void TakeLine(const QByteArray& line);
    void TakeAnswer(bool ok, int code);
    void TakeBanner();
    void TakeAlarm(int code);
    void TakeStatus(const QByteArray& line);
    void PortFailed(EGrblFault kind, const QString& detail);
    void BannerTimedOut();
    void Silent();
    void Poll();
    void StartPolling();
    void Pump();
    bool ReadRawLine(std::string& raw, qint64& number, bool& overlong);
    bool SendLine(const std::string& text, CGrblSendWindow::EPurpose purpose, qint64 number);
    void WriteRealTime(char c);
    void BeginStop();
    void ResetController();
    void Finish();
    void EndJobSource();
    void SetPhase(EPhase phase);
    void Lose(const CGrblFault& fault);
    CGrblFault MakeFault(EGrblFault kind) const;

    CTimings m_t;
    CGrblPort m_port;
    QString m_portName;
    struct stat m_judgedPort {};   // the device the port's name led to when it was judged
    qint32 m_baud = 115200;
    QByteArray m_rx;
    QTimer m_bannerTimer;
    QTimer m_pollTimer;
    QTimer m_silenceTimer;
    QTimer m_holdTimer;
    EPhase m_phase = EPhase::Closed;
    EWait m_wait = EWait::None;
    bool m_connectResetSent = false;
    int m_resetsSent = 0;
    bool m_portHealthy = false;
    bool m_losing = false;

    CGrblSendWindow m_window;
    std::map<int, double> m_settings;
    bool m_settingsRead = false;
    CGrblStatus m_status;
    bool m_hasStatus = false;
    std::array<double, 3> m_offset {};

    // The job or frame being streamed.
    QFile m_file;
    bool m_framing = false;
    std::vector<std::string> m_frameLines;
    std::size_t m_frameNext = 0;
    qint64 m_total = 0;
    qint64 m_done = 0;
    qint64 m_read = 0;
    qint64 m_sent = 0;
    qint64 m_answers = 0;
    bool m_sourceDone = true;
    bool m_syncSent = false;    // the dwell after the last line is on its way
    bool m_awaitIdle = false;
    bool m_paused = false;
    std::string m_pendingText;
    qint64 m_pendingNumber = 0;
    bool m_hasPending = false;
    // An answer moved the job on in the read being taken: the next lines
    // go once every line of that read is taken, so none goes after an
    // error or an alarm that came with it.
    bool m_pumpDue = false;
    QElapsedTimer m_clock;
};
