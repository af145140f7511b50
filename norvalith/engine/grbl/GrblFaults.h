// What can go wrong between the program and a GRBL machine, and how it is
// said to the user: at once, in words, with what to do about it.
#pragma once

#include <cstdint>
#include <string>

enum class EGrblFault {
    PortMissing,       // no such port
    PortBusy,          // another program holds it
    PortLocked,        // another user's lock file blocks it
    PortLockBlocked,   // what lies at the name of its lock file is no lock file (a pipe, a link, a device...)
    PortDenied,        // this user may not use it (the dialout group)
    PortFailed,        // it would not open for another reason
    PortRefused,       // it is no serial line of this user's (another user's terminal, a file, ...)
    NoAnswer,          // no GRBL answered on the port
    StoppedAnswering,  // no status report for a while
    PortLost,          // the port went away: a cable pulled, the machine off
    PortReadElsewhere, // another program reads the port and takes the machine's answers
    Restarted,         // the machine restarted on its own during a job
    LineRefused,       // error:N for a line sent
    Alarm,             // ALARM:N
    JobUnreadable,     // the G-code file cannot be read
    LineUnsendable,    // a line of the file cannot go to GRBL as it is
};

struct CGrblFault {
    EGrblFault kind = EGrblFault::PortFailed;
    std::string port;            // the port's name
    int code = 0;                // error or alarm number
    bool inFrame = false;        // a refused line of the frame, not of the job
    bool inJob = false;          // it happened while a job or frame ran
    std::int64_t lineNumber = 0; // the refused line's number in its file
    std::string line;            // the refused line as sent
    std::string detail;          // the system's own words, a reason (PortRefused: why), a file's path
                                 // (PortLocked, PortLockBlocked: the lock file)
    std::string user;            // PortDenied: who we are; PortLocked, PortLockBlocked: whose the lock file or what
                                 // lies there is ("" for the user's own)
    std::string group;           // PortDenied: the group that may use the port
    std::string what;            // PortLockBlocked: what lies at the lock's name
    std::string command;         // PortLockBlocked: the command that removes it ("sudo ..." where only the
                                 // administrator can)
    int seconds = 0;             // StoppedAnswering: how long it has been silent
    std::int32_t baud = 0;       // NoAnswer: the baud rate tried
};

// The user's message for the fault.
std::string GrblFaultText(const CGrblFault& fault);
// A short title for it (a message box's caption, the window's message line).
std::string GrblFaultTitle(const CGrblFault& fault);
