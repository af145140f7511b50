/*
 * Turns a fault record into the message shown to the user and into a short title. Both functions
 * switch on the fault's kind and keep no state, so whoever raises a fault must first fill the
 * fields that kind's text uses. Error and alarm numbers are put into words by GrblProtocol's
 * lookups, which also have a sentence for numbers they do not list.
 */
#include "GrblFaults.h"

#include "GrblProtocol.h"
#include "NvFormat.h"

namespace {

// Said after any fault that may leave the machine moving or burning.
constexpr char kOwnStop[] =
    "The machine may still run what it holds: if it moves or the laser is on, use the machine's own stop "
    "button or switch it off.";

}  // namespace

std::string GrblFaultText(const CGrblFault& f)
{
    const char* port = f.port.c_str();
    switch (f.kind) {
    case EGrblFault::PortMissing:
        return NvFormat("There is no port %s. Check that the laser is plugged in and switched on, then choose its "
                        "port again (a laser on USB shows as /dev/ttyUSB0 or /dev/ttyACM0).",
                        port);
    case EGrblFault::PortBusy:
        return NvFormat("The port %s is held by another program (a terminal, another sender or another copy of "
                        "this program). Close that program, then connect again.",
                        port);
    case EGrblFault::PortLocked:
        return NvFormat("The port %s is locked by a lock file of the user %s, %s, which only they or the "
                        "administrator can remove. If no program of theirs is using the laser, ask the "
                        "administrator to remove it:\n\n    sudo rm %s\n\nthen connect again.",
                        port, f.user.c_str(), f.detail.c_str(), f.detail.c_str());
    case EGrblFault::PortLockBlocked: {
        // Completes the phrase begun by what: "a pipe" becomes "a pipe of yours" when user is
        // empty, else "a pipe of the user" and the name.
        const std::string whose = f.user.empty() ? std::string("of yours") : "of the user " + f.user;
        // Only the administrator can remove another user's entry in the
        // shared folder: the command is theirs (sudo).
        const bool administrator = f.command.rfind("sudo ", 0) == 0;
        // The command is shown as given and its prefix only picks the sentence before it, so user
        // and command must agree: an empty user goes with a command without sudo.
        return NvFormat("The port %s cannot be locked for this program: at the name of its lock file, %s, lies %s "
                        "%s, which is no lock file. Nothing was read from it or sent to the port. %s\n\n    %s"
                        "\n\nthen connect again.",
                        port, f.detail.c_str(), f.what.c_str(), whose.c_str(),
                        administrator ? "Only they or the administrator can remove it; ask the administrator to:"
                                      : "Remove it:",
                        f.command.c_str());
    }
    case EGrblFault::PortDenied:
        // The arguments follow the text: user, port and group for the sentence, then group before
        // user, the order usermod takes them in.
        return NvFormat("This user (%s) may not use the port %s. Serial ports are open to the members of the "
                        "group %s. Add yourself to it with\n\n    sudo usermod -aG %s %s\n\nthen log out and "
                        "back in, and connect again.",
                        f.user.c_str(), port, f.group.c_str(), f.group.c_str(), f.user.c_str());
    case EGrblFault::PortFailed:
        // The format ends the sentence itself, so detail must come without a full stop;
        // PortRefused needs the same.
        return NvFormat("The port %s could not be opened: %s.", port, f.detail.c_str());
    case EGrblFault::PortRefused:
        return NvFormat("The port %s is not a laser's serial port: %s. Nothing was sent to it. Choose the port "
                        "the laser is plugged into (a laser on USB shows as /dev/ttyUSB0 or /dev/ttyACM0).",
                        port, f.detail.c_str());
    case EGrblFault::NoAnswer:
        return NvFormat("No GRBL controller answered on %s at %d baud. Check that this is the laser's port, that "
                        "the laser is switched on, and that its controller runs GRBL at %d baud.",
                        port, static_cast<int>(f.baud), static_cast<int>(f.baud));
    case EGrblFault::StoppedAnswering:
        return NvFormat("The machine on %s has stopped answering: no reply for %d seconds. %s Then check the "
                        "cable and connect again.",
                        port, f.seconds, kOwnStop);
    case EGrblFault::PortLost:
        // The joined string is a temporary that lives until the whole return expression ends, so
        // its c_str() is still valid while NvFormat reads it.
        return NvFormat("The connection to the machine on %s was lost%s: the cable may have been pulled or the "
                        "machine switched off. %s Then check the cable and connect again.",
                        port, f.detail.empty() ? "" : (" (" + f.detail + ")").c_str(), kOwnStop);
    case EGrblFault::PortReadElsewhere:
        // inJob decides whether the feed hold and the reset are mentioned, so it must be true only
        // where they were sent.
        return NvFormat("Another program reads the port %s: it took the machine's answers before this program could "
                        "read them, so the connection was closed.%s %s Close the other program on the port (a "
                        "terminal, another sender or another copy of this program), then connect again.",
                        port, f.inJob ? " The machine was sent the feed hold and the reset first." : "", kOwnStop);
    case EGrblFault::Restarted:
        return "The machine restarted on its own during the job (its power or its reset button), so the job has "
               "stopped. Check the machine before starting again.";
    case EGrblFault::LineRefused:
        if (f.inJob)
            return NvFormat("The machine refused line %lld of the %s with error %d: %s\n\n    %s\n\nThe %s has "
                            "stopped and the laser is off.",
                            static_cast<long long>(f.lineNumber), f.inFrame ? "frame" : "job", f.code,
                            GrblErrorMeaning(f.code).c_str(), f.line.c_str(), f.inFrame ? "frame" : "job");
        return NvFormat("The machine refused the command %s with error %d: %s", f.line.c_str(), f.code,
                        GrblErrorMeaning(f.code).c_str());
    case EGrblFault::Alarm:
        // The optional sentence brings its own leading space, so without it the meaning and "Once
        // it is safe" are still one space apart.
        return NvFormat("Alarm %d: %s%s Once it is safe, press Unlock to use the machine again.", f.code,
                        GrblAlarmMeaning(f.code).c_str(),
                        f.inJob ? " The job has stopped and the laser is off." : "");
    case EGrblFault::JobUnreadable:
        // Here detail is the file's path and line the reason; for LineUnsendable below, detail is
        // the reason and line the G-code text.
        return NvFormat("The G-code file %s cannot be read: %s.", f.detail.c_str(), f.line.c_str());
    case EGrblFault::LineUnsendable:
        return NvFormat("Line %lld of the job cannot be sent to GRBL: %s\n\n    %s\n\nThe job has stopped and the "
                        "laser is off.",
                        static_cast<long long>(f.lineNumber), f.detail.c_str(), f.line.c_str());
    }
    // Reached only by a value that is no enumerator. With no default in the switch, a compiler can
    // warn when a new kind has no case.
    return std::string();
}

std::string GrblFaultTitle(const CGrblFault& f)
{
    // A new kind needs a case here as well as in GrblFaultText. Besides kind only code is read, so
    // a refused line with code 9 is titled "Error 9".
    switch (f.kind) {
    case EGrblFault::PortMissing: return "No such port";
    case EGrblFault::PortBusy: return "Port in use";
    case EGrblFault::PortLocked: return "Port locked by another user";
    case EGrblFault::PortLockBlocked: return "Port's lock blocked";
    case EGrblFault::PortDenied: return "Port not allowed";
    case EGrblFault::PortFailed: return "Port not opened";
    case EGrblFault::PortRefused: return "Not a laser's port";
    case EGrblFault::NoAnswer: return "No answer";
    case EGrblFault::StoppedAnswering: return "Machine not answering";
    case EGrblFault::PortLost: return "Connection lost";
    case EGrblFault::PortReadElsewhere: return "Port read by another program";
    case EGrblFault::Restarted: return "Machine restarted";
    case EGrblFault::LineRefused: return NvFormat("Error %d", f.code);
    case EGrblFault::Alarm: return NvFormat("Alarm %d", f.code);
    case EGrblFault::JobUnreadable: return "G-code file unreadable";
    case EGrblFault::LineUnsendable: return "Line cannot be sent";
    }
    return std::string();
}
