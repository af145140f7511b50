// The pieces of GRBL 1.1's serial protocol, without the port: what a line
// from the machine is, the status report, the line prepared for sending,
// and what each error and alarm number means, in the program's words.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// What one line GRBL sends is.
enum class EGrblLine {
    Empty,
    Ok,          // the oldest line sent was taken
    Error,       // the oldest line sent was refused: code
    Alarm,       // the machine stopped in an alarm: code
    Banner,      // "Grbl 1.1h ['$' for help]": started or reset
    Status,      // "<...>": a status report
    Setting,     // "$n=value" of the settings print-out: code, value
    Message,     // "[...]": feedback (text: what is inside the brackets)
    StartupLine, // ">...:ok": a stored start-up line ran (answers nothing sent)
    Other,
};

struct CGrblLine {
    EGrblLine kind = EGrblLine::Empty;
    int code = 0;        // error, alarm or setting number
    double value = 0.0;  // a setting's value
    std::string text;    // a message's text, a banner's version
};

// Classifies one line (without its line end; a trailing '\r' is ignored).
CGrblLine GrblClassifyLine(std::string_view line);

enum class EGrblState { Unknown, Idle, Run, Hold, Jog, Alarm, Door, Check, Home, Sleep };

// A status report, with both positions: GRBL sends one of them and, now and
// then, the work coordinate offset that turns one into the other.
struct CGrblStatus {
    EGrblState state = EGrblState::Unknown;
    int subState = -1;                       // Hold:0 (hold complete), Door:1...; -1 none
    std::array<double, 3> machine {};        // MPos, mm
    std::array<double, 3> work {};           // WPos = MPos - WCO
    std::array<double, 3> offset {};         // the offset used (WCO)
    double feed = 0.0;                       // mm/min
    double power = 0.0;                      // the spindle (laser) value S
    bool hasFeed = false;
    bool laserOn = false;                    // A:S or A:C (the accessory state, when reported)
};

// Parses a status report "<State|MPos:...|...>". lastOffset is the work
// coordinate offset the link last saw; a report carrying WCO replaces it.
// False for a line that is not a well-formed report (status left as it was).
bool GrblParseStatus(std::string_view line, std::array<double, 3>& lastOffset, CGrblStatus& status);

// The state's name as GRBL writes it, and in the window's words.
const char* GrblStateName(EGrblState state);

// A line of G-code made ready for GRBL: what GRBL itself would throw away
// (white space, control characters, comments in parentheses and after ';')
// is left out, so no comment byte takes room in GRBL's 128-byte buffer and
// none is taken as a real-time command ('!' in a comment would hold the
// feed). The result is checked: GRBL's line buffer takes 79 characters,
// and a '?', '!' or '~' or a byte above 127 outside a comment would act at
// once instead of reaching the line.
enum class EGrblLineCheck { Ready, Empty, TooLong, RealTimeByte };
inline constexpr std::size_t kGrblLineMax = 79;
EGrblLineCheck GrblPrepareLine(std::string_view raw, std::string& out);

// What GRBL's error and alarm numbers mean, in the program's own words; a
// number GRBL 1.1 does not define says so.
std::string GrblErrorMeaning(int code);
std::string GrblAlarmMeaning(int code);
// Whether GRBL 1.1 defines the number.
bool GrblKnowsError(int code);
bool GrblKnowsAlarm(int code);
