/*
 * Reads what GRBL sends and prepares what is sent to it. GrblClassifyLine sorts a received line by
 * its form and takes out its number or text; a line it calls Status still has to go whole to
 * GrblParseStatus, which checks and reads its fields. The only thing carried from one report to
 * the next is the work offset, which the caller keeps and passes back in. In the other direction
 * GrblPrepareLine strips a G-code line to the bytes that may be sent. The two tables give error
 * and alarm numbers their sentences.
 */
#include "GrblProtocol.h"

#include "NvFormat.h"

#include <cstring>
#include <vector>

namespace {

bool StartsWith(std::string_view text, std::string_view head)
{
    return text.size() >= head.size() && text.substr(0, head.size()) == head;
}

// Splits text at sep.
std::vector<std::string_view> Split(std::string_view text, char sep)
{
    // At least one part comes back, even for empty text, so callers may read the first without a
    // check. Empty parts are kept: "a,,b" gives "a", "" and "b". The parts are views into text and
    // must not outlive it.
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(sep, from);
        parts.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        // After a separator at the very end, from equals the text's size, which find and substr
        // both accept; the next pass adds an empty part and ends.
        from = at + 1;
    }
    return parts;
}

// Three numbers "x,y,z" (a fourth axis, where a build sends one, is let be).
bool ParseAxes(std::string_view text, std::array<double, 3>& out)
{
    const std::vector<std::string_view> parts = Split(text, ',');
    if (parts.size() < 3) return false;
    std::array<double, 3> v {};
    for (int i = 0; i < 3; ++i)
        if (!NvParseDouble(parts[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(i)])) return false;
    // Copied only once all three numbers are read, so a bad third value leaves out as it was.
    out = v;
    return true;
}

// Accepts whole numbers from 0 up. On false, code may already be overwritten: "-3" is read first
// and then refused for its sign, so callers must not use code after a failure.
bool ParseCode(std::string_view text, int& code)
{
    return !text.empty() && NvParseInt(text, code) && code >= 0;
}

struct CStateName {
    EGrblState state;
    const char* name;
};
// Read both ways: GrblParseStatus looks for the name, GrblStateName for the state. Unknown is left
// out on purpose of the lookup, as it stands for no match.
constexpr CStateName kStates[] = {
    {EGrblState::Idle, "Idle"},   {EGrblState::Run, "Run"},     {EGrblState::Hold, "Hold"},
    {EGrblState::Jog, "Jog"},     {EGrblState::Alarm, "Alarm"}, {EGrblState::Door, "Door"},
    {EGrblState::Check, "Check"}, {EGrblState::Home, "Home"},   {EGrblState::Sleep, "Sleep"},
};

struct CMeaning {
    int code;
    const char* text;
};

// GRBL 1.1's error numbers (its documents list their facts; the sentences
// are ours, for a person at a laser).
constexpr CMeaning kErrors[] = {
    {1, "A value in the line has no letter in front of it to say what it is."},
    {2, "A value in the line is missing, or is not a number GRBL can read."},
    {3, "GRBL does not know this '$' command."},
    {4, "A value that must not be negative is negative."},
    {5, "Homing is switched off in the machine's settings ($22), so it cannot home."},
    {6, "The step pulse must be longer than 3 microseconds ($0)."},
    {7, "The machine could not read its stored settings and has gone back to GRBL's defaults."},
    {8, "This '$' command works only while the machine stands idle."},
    {9, "The machine is locked after an alarm and takes no G-code until it is unlocked or homed."},
    {10, "Soft limits cannot be switched on while homing is off."},
    {11, "The line is longer than the 80 characters GRBL's line buffer holds, so it was not run."},
    {12, "The setting would make the motors step faster than GRBL can (30,000 steps a second)."},
    {13, "The safety door is open: the machine has stopped and waits for it to close."},
    {14, "The line is too long to be stored in the machine's memory."},
    {15, "The jog would take the head past the machine's travel, so it was not done."},
    {16, "The jog command has no '=' or holds G-code a jog may not use."},
    {17, "Laser mode needs the controller's PWM output, which this build of GRBL does not have."},
    {20, "The line holds a G or M command that GRBL does not support."},
    {21, "The line holds two commands of the same kind (two motions, say), which cannot go together."},
    {22, "A feed move came before any feed rate (F) was given."},
    {23, "A command that needs a whole number was given a fraction."},
    {24, "Two commands in the line both want the line's X, Y and Z words."},
    {25, "A word appears twice in the line."},
    {26, "The command needs X, Y or Z words and the line has none."},
    {27, "The line number (N) is not between 1 and 9,999,999."},
    {28, "The command is missing the P or L value it needs."},
    {29, "GRBL has no work coordinate systems G59.1, G59.2 or G59.3."},
    {30, "G53 can only be used with G0 or G1 motion."},
    {31, "The line has X, Y or Z words that no command uses."},
    {32, "An arc (G2, G3) has no axis word in its plane."},
    {33, "The move's target cannot be reached as given (an arc that cannot be drawn, or a probe to where the "
         "probe already is)."},
    {34, "The arc's radius does not make an arc that can be drawn."},
    {35, "An arc (G2, G3) given by its centre has no I, J or K offset in its plane."},
    {36, "The line has value words that no command uses."},
    {37, "The tool length offset (G43.1) can only be applied to the axis it is set up for."},
    {38, "The tool number is larger than GRBL takes."},
};

// Kept apart from the errors because the same number means something else here: 9 is a locked
// machine as an error and a failed homing as an alarm. Each text ends its own sentence, since the
// fault message goes on after it.
constexpr CMeaning kAlarms[] = {
    {1, "A limit switch was hit. The machine stopped at once and has probably lost its position: home it "
        "again before the next job."},
    {2, "A move would have left the machine's travel (soft limits), so the machine stopped before it. Its "
        "position is kept and it may be unlocked."},
    {3, "The machine was reset while it moved. It has probably lost its position: home it again."},
    {4, "Probe cycle failed: the probe was not in the state the cycle starts from."},
    {5, "Probe cycle failed: the probe touched nothing within the travel it was given."},
    {6, "Homing failed: the machine was reset during the homing cycle."},
    {7, "Homing failed: the safety door was opened during the homing cycle."},
    {8, "Homing failed: the head could not move clear of the limit switch. The pull-off distance ($27) may be "
        "too short, or the switch wired wrong."},
    {9, "Homing failed: no limit switch was found within the distance searched. The travel settings "
        "($130 to $132) may be too small, or the switch wired wrong."},
    {10, "Homing failed: the second switch of a doubled axis did not trip after the first one."},
};

// A plain scan, so the numbers may have gaps: 18 and 19 are not among the errors and give null,
// which callers turn into a general sentence.
const char* Find(const CMeaning* table, std::size_t count, int code)
{
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].code == code) return table[i].text;
    return nullptr;
}

}  // namespace

CGrblLine GrblClassifyLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // A line with nothing but its line end returns this record untouched.
    CGrblLine out;
    if (line.empty()) return out;
    if (line == "ok") {
        out.kind = EGrblLine::Ok;
    } else if (StartsWith(line, "error:") && ParseCode(line.substr(6), out.code)) {
        // A prefix without a valid number, such as "error:x", fails this test, falls through the
        // others and ends as Other.
        out.kind = EGrblLine::Error;
    } else if (StartsWith(line, "ALARM:") && ParseCode(line.substr(6), out.code)) {
        out.kind = EGrblLine::Alarm;
    } else if (StartsWith(line, "Grbl ")) {
        out.kind = EGrblLine::Banner;
        const std::string_view rest = line.substr(5);
        // Keeps the version up to the next space: "Grbl 1.1h ['$' for help]" gives "1.1h". Without
        // a space, find returns npos and substr takes all the rest.
        out.text = std::string(rest.substr(0, rest.find(' ')));
    } else if (line.front() == '<' && line.back() == '>') {
        out.kind = EGrblLine::Status;
    } else if (line.front() == '[' && line.back() == ']') {
        out.kind = EGrblLine::Message;
        // The first and last characters differ, so the line has at least two and the size less 2
        // cannot wrap around.
        out.text = std::string(line.substr(1, line.size() - 2));
    } else if (line.front() == '>') {
        out.kind = EGrblLine::StartupLine;
        out.text = std::string(line.substr(1));
    } else if (line.front() == '$' && line.size() > 1 && line[1] >= '0' && line[1] <= '9') {
        // For "$130=200.000" the '=' is at 4, so the code is the three characters from 1, "130",
        // and the value 200. A '$' line whose second character is no digit never gets here.
        const std::size_t eq = line.find('=');
        if (eq != std::string_view::npos && ParseCode(line.substr(1, eq - 1), out.code)
            && NvParseDouble(line.substr(eq + 1), out.value))
            out.kind = EGrblLine::Setting;
        else
            out.kind = EGrblLine::Other;
    } else {
        out.kind = EGrblLine::Other;
    }
    // A failed parse may have left a number behind, as "$10=x" leaves code 10. Starting from a
    // fresh record keeps it out of an Other line, which carries only its text.
    if (out.kind == EGrblLine::Other) {
        out = CGrblLine();
        out.kind = EGrblLine::Other;
        out.text = std::string(line);
    }
    return out;
}

bool GrblParseStatus(std::string_view line, std::array<double, 3>& lastOffset, CGrblStatus& status)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.size() < 3 || line.front() != '<' || line.back() != '>') return false;
    const std::vector<std::string_view> fields = Split(line.substr(1, line.size() - 2), '|');
    // Everything is collected here and in offset, and handed over at the end, so a report refused
    // halfway changes neither status nor lastOffset.
    CGrblStatus next;
    // The state, with its sub-state after ':'.
    std::string_view state = fields[0];
    const std::size_t colon = state.find(':');
    if (colon != std::string_view::npos) {
        // "Hold:0" gives sub-state 0 and the name "Hold". The suffix must be cut off before the
        // table is searched, as names are compared whole.
        if (!ParseCode(state.substr(colon + 1), next.subState)) return false;
        state = state.substr(0, colon);
    }
    for (const CStateName& known : kStates)
        if (state == known.name) next.state = known.state;
    if (next.state == EGrblState::Unknown) return false;

    bool hasMachine = false;
    bool hasWork = false;
    std::array<double, 3> position {};
    // GRBL sends WCO only in some reports; in the others the last offset known still holds.
    std::array<double, 3> offset = lastOffset;
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::string_view field = fields[i];
        const std::size_t c = field.find(':');
        // One field without a colon refuses the whole report, as the line may have been damaged on
        // its way. A field with an unknown name is passed over.
        if (c == std::string_view::npos) return false;
        const std::string_view name = field.substr(0, c);
        const std::string_view value = field.substr(c + 1);
        if (name == "MPos" || name == "WPos") {
            if (!ParseAxes(value, position)) return false;
            (name == "MPos" ? hasMachine : hasWork) = true;
        } else if (name == "WCO") {
            if (!ParseAxes(value, offset)) return false;
        } else if (name == "FS" || name == "F") {
            // "FS:500,300" gives feed 500 and power 300, while "F:500" has no power to give. Split
            // returns at least one part, so parts[0] exists.
            const std::vector<std::string_view> parts = Split(value, ',');
            if (!NvParseDouble(parts[0], next.feed)) return false;
            if (name == "FS" && (parts.size() < 2 || !NvParseDouble(parts[1], next.power))) return false;
            next.hasFeed = true;
        } else if (name == "A") {
            // S and C mark the spindle output as on, clockwise or counter-clockwise; in GRBL that
            // output drives the laser. Other letters, such as F for flood coolant, do not count.
            next.laserOn = value.find('S') != std::string_view::npos || value.find('C') != std::string_view::npos;
        }
        // Bf, Ln, Pn, Ov and fields of later versions are not needed here.
    }
    // Both forms are read into the same position, so with two of them the later would have
    // replaced the earlier; with none there is nothing to convert.
    if (hasMachine == hasWork) return false;  // exactly one position is sent
    next.offset = offset;
    for (std::size_t a = 0; a < 3; ++a) {
        // Machine position is work position plus offset: MPos 10 with offset 2 gives work 8, and
        // WPos 8 gives machine 10. Done after the loop because WCO may follow the position in the
        // line.
        next.machine[a] = hasMachine ? position[a] : position[a] + offset[a];
        next.work[a] = hasWork ? position[a] : position[a] - offset[a];
    }
    lastOffset = offset;
    status = next;
    return true;
}

const char* GrblStateName(EGrblState state)
{
    for (const CStateName& known : kStates)
        if (known.state == state) return known.name;
    return "Unknown";
}

EGrblLineCheck GrblPrepareLine(std::string_view raw, std::string& out)
{
    out.clear();
    bool inParentheses = false;
    for (const char ch : raw) {
        // Unsigned, because where char is signed a byte from 0x80 up would be negative, pass for a
        // blank below and be dropped unnoticed.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n' || c == '\r') break;
        // Comes before the other tests, so a ';' or '?' inside a comment is skipped with it. The
        // first ')' ends the comment, and one left open runs to the end of the line.
        if (inParentheses) {
            if (c == ')') inParentheses = false;
            continue;
        }
        if (c == ';') break;
        if (c == '(') {
            inParentheses = true;
            continue;
        }
        // Drops blanks and control bytes to save room in GRBL's buffer: "G1 X10 (cut) F500" goes
        // out as "G1X10F500".
        if (c <= ' ') continue;
        // GRBL acts on '?', '!' and '~' the moment they arrive, wherever they stand in a line, and
        // takes bytes from 0x80 up as commands too. The line is refused and not sent without them,
        // which could change its meaning.
        if (c == '?' || c == '!' || c == '~' || c >= 0x7F) {
            out.clear();
            return EGrblLineCheck::RealTimeByte;
        }
        out.push_back(ch);
    }
    if (out.empty()) return EGrblLineCheck::Empty;
    // Measured after stripping, so a long comment does not count. A line that is too long is still
    // left in out.
    if (out.size() > kGrblLineMax) return EGrblLineCheck::TooLong;
    return EGrblLineCheck::Ready;
}

// Looks in the same table as GrblErrorMeaning, so a number is known exactly when it has a sentence
// of its own.
bool GrblKnowsError(int code) { return Find(kErrors, std::size(kErrors), code) != nullptr; }
bool GrblKnowsAlarm(int code) { return Find(kAlarms, std::size(kAlarms), code) != nullptr; }

std::string GrblErrorMeaning(int code)
{
    if (const char* text = Find(kErrors, std::size(kErrors), code)) return text;
    return NvFormat("GRBL gave error number %d, which GRBL 1.1 does not define.", code);
}

std::string GrblAlarmMeaning(int code)
{
    if (const char* text = Find(kAlarms, std::size(kAlarms), code)) return text;
    return NvFormat("GRBL raised alarm number %d, which GRBL 1.1 does not define.", code);
}
