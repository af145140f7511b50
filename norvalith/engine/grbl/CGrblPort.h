// The serial port of a GRBL controller, in the program's own hands: it
// takes the port's lock file, opens the device as a raw line (8 data bits,
// no parity, one stop bit, no flow control) at the machine's baud rate for
// this program alone, reads and writes it on the thread's event loop, and
// says when it fails.
//
// The lock file is the one every serial program of the system looks for
// (QtSerialPort's and the UUCP tools': "LCK.." and the device's name under
// /dev, '/' as '_', in the shared lock folder /var/lock), in QLockFile's
// form, so that they and other copies of this program see the port held.
// This code takes it, not QtSerialPort: QtSerialPort reads whatever lies at
// the lock's name, and a pipe (FIFO) there, which any user can make in the
// shared folder, held its open() for good. Here nothing at that name is
// opened unless it is a regular file of the user's, and then without
// waiting, and no more of it is read than a lock file holds. Another
// user's lock file is never read.
#pragma once

#include "GrblFaults.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

#include <memory>
#include <string>

#include <sys/stat.h>
#include <termios.h>

class CGrblPort : public QObject {
    Q_OBJECT

public:
    // What became of the port's lock (Lock below): taken, or held by a
    // program of the user's, locked by another user's lock file, blocked
    // by what is no lock file, or not taken for another reason.
    enum class ELockState { Taken, Busy, Locked, Blocked, Failed };

    explicit CGrblPort(QObject* parent = nullptr);
    ~CGrblPort() override;
    CGrblPort(const CGrblPort&) = delete;
    CGrblPort& operator=(const CGrblPort&) = delete;

    // Takes the lock of device (a real path, every link followed), then
    // opens it, checks that it is the device judged (judged: what the
    // name led to before) and a terminal, and sets the line. False, with
    // the fault's kind and its words (the port's name left to the
    // caller), when it is not open.
    bool Open(const std::string& device, const struct stat& judged, qint32 baud, CGrblFault& fault);
    // The line's settings are put back as they were, the port closed and
    // the lock file removed. Bytes still waiting to be written are tried
    // once more first.
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Handle() const { return m_fd; }

    // Writes at once what the device takes, the rest as it takes it. False
    // when the port is closed or has failed (Failed follows, queued).
    bool Write(const char* data, std::size_t size);
    // Writes what still waits, as far as the device takes it now.
    void Flush();
    // The bytes read and not yet taken.
    QByteArray ReadAll();

    // What Open found at the lock's name and took over (a lock file left
    // by a program that has ended, or one left empty or unreadable), in a
    // sentence for the user; "" when there was none.
    const std::string& LockNote() const { return m_lockNote; }

    // The lock file of a device: its path in the first of QtSerialPort's
    // lock folders that can be read and where the file lies or that can be
    // written; "" when there is none.
    static std::string LockFilePath(const std::string& device);

signals:
    void ReadyRead();
    // The port failed once open: kind PortLost (the device went away, or
    // a read or a write failed: detail then has the system's words) or
    // PortReadElsewhere (another program took the bytes the port said it
    // had, again and again). Said once; the port stays open until Close.
    void Failed(EGrblFault kind, const QString& detail);

private:
    ELockState Lock(const std::string& device, CGrblFault& fault);
    ELockState TakeOver(const std::string& lock, int& attempt, CGrblFault& fault);
    void Unlock();
    void Readable();
    void Writable();
    void Fail(EGrblFault kind, const std::string& detail);

    int m_fd = -1;
    int m_lockFd = -1;
    std::string m_lockPath;
    struct stat m_lockFile {};
    std::string m_lockNote;
    struct termios m_saved {};
    bool m_haveSaved = false;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    QByteArray m_in;
    QByteArray m_out;
    bool m_failed = false;
    unsigned m_opened = 0;   // the ports opened so far: a failure is said only to the port it happened to
    // Times in a row the port said it had bytes and none were there.
    int m_emptyReads = 0;
};
