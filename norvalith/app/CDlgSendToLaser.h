// Send to Laser: the window that drives a GRBL laser over its serial port.
// The user chooses the port (the system's USB serial ports, or a name
// typed in) and connects; the window then shows the machine's state and
// head position and its settings, and offers Frame (the job's outline
// traced with the laser off), Start, Pause and Resume, Stop, and Unlock
// after an alarm. Nothing moves or burns until the user presses Frame or
// Start. Before either, it asks whether to go on when the machine's laser
// mode is off ($32) or the job does not fit its travel ($130, $131). What
// goes wrong is said at once, in the window and in a message box. The
// window cannot be closed while a job runs, except through Stop.
//
// The caller gives the job (the G-code file written for GRBL, with its
// lines, outline and estimate) and the machine's port and baud rate:
//
//     CDlgSendToLaser dialog(job, connection, parent);
//     dialog.exec();
//     connection.portName = dialog.PortName().toStdString();  // the port used
#pragma once

#include "CGrblJob.h"
#include "CGrblLink.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

class CDlgSendToLaser : public QDialog {
    Q_OBJECT

public:
    CDlgSendToLaser(const CGrblJob& job, const CGrblConnection& connection, QWidget* parent = nullptr,
                    const CGrblLink::CTimings& timings = CGrblLink::CTimings());
    ~CDlgSendToLaser() override;

    // The port chosen or typed.
    QString PortName() const;
    // The job as the caller gave it.
    const CGrblJob& Job() const { return m_job; }
    // The link, for whoever needs its signals (the tests).
    CGrblLink& Link() { return m_link; }
    // The serial ports the system has that a laser on USB shows as
    // (/dev/ttyUSB*, /dev/ttyACM*).
    static QStringList SystemPorts();
    // The fault said last, as the window shows it; empty when none.
    QString Message() const;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ConnectOrDisconnect();
    void Frame();
    void Start();
    void PauseOrResume();
    void Stop();
    void Unlock();
    // The questions before a frame (travel) or a job (laser mode, travel):
    // true to go on.
    bool GoAhead(bool job);
    bool Running() const;
    void Fault(const CGrblFault& fault);
    void Say(const QString& text, bool problem);
    void UpdateButtons();
    void UpdateMachine();
    void UpdateProgress();

    CGrblJob m_job;
    CGrblConnection m_connection;
    CGrblLink m_link;
    bool m_boxUp = false;

    QComboBox* m_pPort = nullptr;
    QPushButton* m_pConnect = nullptr;
    QLabel* m_pState = nullptr;
    QLabel* m_pPosition = nullptr;
    QLabel* m_pSettings = nullptr;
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
