// Send to Laser: the window that drives a GRBL laser over its serial port.
// The user chooses the port (the system's USB serial ports, or a name
// typed in) and connects; the window then shows the machine's state and
// head position and its settings, and offers Frame (the outline of what
// burns, traced with the laser off), Start, Pause and Resume, Stop, and
// Unlock after an alarm. Nothing moves or burns until the user presses
// Frame or Start.
//
// The machine is the truth: where its own $30, $110 or $120 (read by $$ as
// it connects) differ from the values the job was written for, the job is
// made again for them (through the CGrblJobMaker the window is given, with
// the program's progress), the window says what changed, and the user is
// asked whether the machines database keeps them. Where its laser mode is
// off ($32), the window offers to switch it on. Before Frame or Start it
// asks whether to go on when the laser mode is off or what moves does not
// fit the machine's travel ($130, $131) on any side. What goes wrong is
// said at once, in the window and in a message box. The window cannot be
// closed while a job runs, except through Stop.
//
//     CDlgSendToLaser dialog(job, connection, maker, parent);
//     dialog.exec();
//     connection.portName = dialog.PortName().toStdString();  // the port used
#pragma once

#include "CGrblJob.h"
#include "CGrblJobMaker.h"
#include "CGrblLink.h"

#include <QDialog>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

class CDlgSendToLaser : public QDialog {
    Q_OBJECT

public:
    CDlgSendToLaser(const CGrblJob& job, const CGrblConnection& connection, CGrblJobMaker& maker,
                    QWidget* parent = nullptr, const CGrblLink::CTimings& timings = CGrblLink::CTimings());
    ~CDlgSendToLaser() override;

    // The port chosen or typed.
    QString PortName() const;
    // The job the window sends: the caller's, or the one made again for
    // the machine's own values.
    const CGrblJob& Job() const { return m_job; }
    // The link, for whoever needs its signals (the tests).
    CGrblLink& Link() { return m_link; }
    // The serial ports the system has that a laser on USB shows as
    // (/dev/ttyUSB*, /dev/ttyACM*).
    static QStringList SystemPorts();
    // The fault said last, as the window shows it; empty when none.
    QString Message() const;

    // Why what moves (box, in the G-code's work coordinates) does not fit
    // a machine that travels travelX x travelY mm ($130, $131), taken to
    // lie from the origin as the job's origin lies on the image (lower
    // left: the travel's lower left corner; upper left: its upper left
    // corner; centre: its centre), side by side; empty when it fits.
    // what: "job" or "frame".
    static QString TravelDoubt(const CGrblBox& box, CGrblSettings::EOrigin origin, double travelX,
                               double travelY, const QString& what);

    void reject() override;

signals:
    // The job has been compared with the machine's own values after a
    // connection (and made again where they differ, the user asked about
    // the database): Frame and Start wait for this.
    void MachineValuesMatched();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ConnectOrDisconnect();
    void Frame();
    void Start();
    void PauseOrResume();
    void Stop();
    void Unlock();
    void SwitchLaserModeOn();
    // After a connection: the job made again where the machine's own $30,
    // $110 or $120 differ from the job's, and the question about the
    // database.
    void MatchMachineValues();
    // The questions before a frame (travel) or a job (laser mode, travel):
    // true to go on.
    bool GoAhead(bool job);
    // Starts a job or frame through start (the link's call) with its time
    // and progress anew; false, all as it was, when it does not start.
    bool Begin(const std::function<bool()>& start);
    bool Running() const;
    void Fault(const CGrblFault& fault);
    void Say(const QString& text, bool problem);
    // What the link found at the port's lock name and took over, as a line
    // ahead of what the window says as it connects; "" when nothing.
    QString LockNote() const;
    void ShowJob();
    // Grows the window where its wrapped texts need more height.
    void FitHeight();
    void UpdateButtons();
    void UpdateMachine();
    void UpdateProgress();
    // The head along the frame's path (from where it stood to the first
    // corner, then round the outline), in mm, from its last status report.
    void FollowFrame();

    CGrblJob m_job;
    CGrblConnection m_connection;
    CGrblJobMaker& m_maker;
    CGrblLink m_link;
    bool m_boxUp = false;
    // The faults said so far, and the last.
    int m_faultsSaid = 0;
    QString m_lastFault;
    // Between a connection and the comparison of the machine's values.
    bool m_matching = false;
    // False when the machine's values differ and the job could not be made
    // again for them: Frame and Start stay off.
    bool m_jobForMachine = true;
    // A job or frame started since the window opened; its time, stopped
    // when it ended.
    bool m_started = false;
    bool m_finished = false;
    qint64 m_endedMs = -1;
    // The frame's path and how far along it the head has come.
    std::vector<QPointF> m_framePath;
    std::size_t m_frameLeg = 0;
    double m_frameCovered = 0.0;

    QComboBox* m_pPort = nullptr;
    QPushButton* m_pConnect = nullptr;
    QLabel* m_pState = nullptr;
    QLabel* m_pPosition = nullptr;
    QLabel* m_pSettings = nullptr;
    QPushButton* m_pLaserMode = nullptr;
    QLabel* m_pJob = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QLabel* m_pProgressText = nullptr;
    QLabel* m_pMessage = nullptr;
    QPushButton* m_pFrame = nullptr;
    QPushButton* m_pStart = nullptr;
    QPushButton* m_pPause = nullptr;
    QPushButton* m_pStop = nullptr;
    QPushButton* m_pUnlock = nullptr;
    QPushButton* m_pClose = nullptr;
};
