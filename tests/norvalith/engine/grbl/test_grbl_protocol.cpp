// GRBL's protocol without a port: what each line from the machine is, the
// status report with both positions, the line made ready for GRBL, the
// counting of characters, and the words for errors, alarms and faults.
#include "CGrblSendWindow.h"
#include "GrblFaults.h"
#include "GrblProtocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each row goes through GrblClassifyLine alone, so no order between rows matters. Rows with a
// trailing \r check that the line end is dropped before matching: "ok\r" is Ok, and a bare "\r" is
// Empty.
TEST(GrblProtocol, ClassifiesWhatTheMachineSays)
{
    // The number after "error:", "ALARM:" or "$" is expected in code, and value holds what follows
    // a setting's "=". "$130=200.000" gives code 130 and value 200. Kinds that carry no number
    // expect 0 in both.
    struct Case {
        const char* line;
        EGrblLine kind;
        int code;
        double value;
        const char* text;
    };
    // Text is expected without its markers: the brackets of "[MSG:...]" and the leading ">" of a
    // startup line go. A line that is Other keeps its whole text, so nothing the machine said is
    // lost.
    const Case cases[] = {
        {"ok", EGrblLine::Ok, 0, 0, ""},
        {"ok\r", EGrblLine::Ok, 0, 0, ""},
        {"error:22", EGrblLine::Error, 22, 0, ""},
        {"error:7\r", EGrblLine::Error, 7, 0, ""},
        {"ALARM:2", EGrblLine::Alarm, 2, 0, ""},
        {"Grbl 1.1h ['$' for help]", EGrblLine::Banner, 0, 0, "1.1h"},
        {"<Idle|MPos:0.000,0.000,0.000|FS:0,0>", EGrblLine::Status, 0, 0, ""},
        {"$32=1", EGrblLine::Setting, 32, 1, ""},
        {"$130=200.000", EGrblLine::Setting, 130, 200, ""},
        {"[MSG:'$H'|'$X' to unlock]", EGrblLine::Message, 0, 0, "MSG:'$H'|'$X' to unlock"},
        {">G54G20:ok", EGrblLine::StartupLine, 0, 0, "G54G20:ok"},
        {"", EGrblLine::Empty, 0, 0, ""},
        {"\r", EGrblLine::Empty, 0, 0, ""},
        // Near misses are none of the above.
        {"okay", EGrblLine::Other, 0, 0, "okay"},
        {"error:", EGrblLine::Other, 0, 0, "error:"},
        {"error:x", EGrblLine::Other, 0, 0, "error:x"},
        {"ALARM:-1", EGrblLine::Other, 0, 0, "ALARM:-1"},
        {"$N0=G54", EGrblLine::Other, 0, 0, "$N0=G54"},
        {"$32=", EGrblLine::Other, 0, 0, "$32="},
        {"<Idle|MPos:0,0,0", EGrblLine::Other, 0, 0, "<Idle|MPos:0,0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const CGrblLine line = GrblClassifyLine(c.line);
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.code, c.code);
        // An exact comparison is enough here, because the table's values, 0, 1 and 200, have exact
        // doubles.
        EXPECT_EQ(line.value, c.value);
        EXPECT_EQ(line.text, c.text);
    }
}

// A report carries just one of MPos and WPos, and the other is worked out from the offset. GRBL
// sends WCO only now and then, so the caller keeps the offset between calls and GrblParseStatus
// updates it in place.
TEST(GrblProtocol, ReadsStatusReportsWithBothPositions)
{
    // A sub of -1 stands for a state without a sub-state, which keeps it apart from "Hold:0". In
    // rows with parsed false only the offset is compared, together with the state staying Unknown.
    // Their other numbers are filler.
    struct Case {
        const char* line;
        bool parsed;
        EGrblState state;
        int sub;
        double mx, my, wx, wy;   // machine and work position after the report
        double ox, oy;           // the offset kept for the next report
        double feed, power;
        bool laserOn;
    };
    // Each case starts from the offset (1, 2, 0) seen in an earlier report.
    const Case cases[] = {
        // MPos with the offset kept: WPos = MPos - WCO.
        {"<Idle|MPos:10.000,20.000,0.000|FS:0,0>", true, EGrblState::Idle, -1, 10, 20, 9, 18, 1, 2, 0, 0, false},
        // WPos with the offset kept: MPos = WPos + WCO.
        {"<Run|WPos:5.500,-1.250,0.000|FS:3000,500>", true, EGrblState::Run, -1, 6.5, 0.75, 5.5, -1.25, 1, 2, 3000,
         500, false},
        // A new offset in the report replaces the one kept.
        {"<Run|MPos:3,4,0|FS:1200,250|WCO:-1.000,0.500,0.000>", true, EGrblState::Run, -1, 3, 4, 4, 3.5, -1, 0.5,
         1200, 250, false},
        // Sub-states, the other fields GRBL may add, and the laser's state.
        {"<Hold:0|MPos:1,1,0|Bf:15,128|FS:0,0|Pn:PXYZ|Ov:100,100,100|A:S>", true, EGrblState::Hold, 0, 1, 1, 0, -1,
         1, 2, 0, 0, true},
        {"<Hold:1|MPos:1,1,0|FS:800,0|Ln:99>", true, EGrblState::Hold, 1, 1, 1, 0, -1, 1, 2, 800, 0, false},
        {"<Door:2|MPos:0,0,0|F:500>", true, EGrblState::Door, 2, 0, 0, -1, -2, 1, 2, 500, 0, false},
        {"<Alarm|MPos:0.000,0.000,0.000|FS:0,0|A:C>", true, EGrblState::Alarm, -1, 0, 0, -1, -2, 1, 2, 0, 0, true},
        // A fourth axis is let be.
        {"<Jog|MPos:1,2,3,4|FS:10,0>", true, EGrblState::Jog, -1, 1, 2, 0, 0, 1, 2, 10, 0, false},
        // Not reports, or broken ones: nothing changes.
        {"<Idle>", false, EGrblState::Unknown, 0, 0, 0, 0, 0, 1, 2, 0, 0, false},
        {"<Flying|MPos:0,0,0>", false, EGrblState::Unknown, 0, 0, 0, 0, 0, 1, 2, 0, 0, false},
        {"<Idle|MPos:0,0>", false, EGrblState::Unknown, 0, 0, 0, 0, 0, 1, 2, 0, 0, false},
        {"<Idle|MPos:0,0,0|WPos:0,0,0>", false, EGrblState::Unknown, 0, 0, 0, 0, 0, 1, 2, 0, 0, false},
        {"<Idle|MPos:a,0,0>", false, EGrblState::Unknown, 0, 0, 0, 0, 0, 1, 2, 0, 0, false},
        {"<Hold:x|MPos:0,0,0>", false, EGrblState::Unknown, 0, 0, 0, 0, 0, 1, 2, 0, 0, false},
        {"<Idle|MPos:0,0,0|WCO:1,2>", false, EGrblState::Unknown, 0, 0, 0, 0, 0, 1, 2, 0, 0, false},
        {"<Idle|MPos:0,0,0|FS:5>", false, EGrblState::Unknown, 0, 0, 0, 0, 0, 1, 2, 0, 0, false},
        {"Idle|MPos:0,0,0", false, EGrblState::Unknown, 0, 0, 0, 0, 0, 1, 2, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The offset is made anew for each row, or the WCO of one row would shift the positions
        // expected in the next.
        std::array<double, 3> offset {1, 2, 0};
        CGrblStatus status;
        // Unknown is set beforehand so that a rejected report can be seen to have left the state
        // alone.
        status.state = EGrblState::Unknown;
        // ASSERT ends the whole test on a mismatch, since the fields below mean nothing when the
        // parse went the other way.
        ASSERT_EQ(GrblParseStatus(c.line, offset, status), c.parsed);
        EXPECT_EQ(offset[0], c.ox);
        EXPECT_EQ(offset[1], c.oy);
        if (!c.parsed) {
            EXPECT_EQ(status.state, EGrblState::Unknown);
            continue;
        }
        EXPECT_EQ(status.state, c.state);
        EXPECT_EQ(status.subState, c.sub);
        // One of the two positions comes from an addition or subtraction, so these four allow for
        // rounding. The offset applies to the report that brings it, even when it comes last: MPos
        // 3,4 with WCO -1,0.5 gives work 3 - (-1) = 4 and 4 - 0.5 = 3.5.
        EXPECT_DOUBLE_EQ(status.machine[0], c.mx);
        EXPECT_DOUBLE_EQ(status.machine[1], c.my);
        EXPECT_DOUBLE_EQ(status.work[0], c.wx);
        EXPECT_DOUBLE_EQ(status.work[1], c.wy);
        // Feed and power are read straight from FS, or feed alone from F, which leaves power at 0.
        // With no arithmetic in between they are compared exactly.
        EXPECT_EQ(status.feed, c.feed);
        EXPECT_EQ(status.power, c.power);
        // The laser's state follows the A field, not the power: "A:S" and "A:C" give true, while a
        // report with FS:3000,500 and no A field gives false.
        EXPECT_EQ(status.laserOn, c.laserOn);
    }
}

// Spaces, tabs, line ends and comments are removed first, and only what remains is checked for
// real-time characters and length. Letters keep their case, so "g1x5" is not raised to capitals.
TEST(GrblProtocol, PreparesLinesAsGrblWouldReadThem)
{
    // For Empty and RealTimeByte the output must be an empty string, so there is nothing to send
    // by mistake. TooLong still hands back the whole stripped line.
    struct Case {
        const char* raw;
        EGrblLineCheck check;
        const char* out;
    };
    // These three strings must outlive the table, which holds only pointers into them. They mark
    // the edge: exactly kGrblLineMax characters are Ready, one more is TooLong, and a comment
    // behind the longest line changes nothing.
    const std::string longest(kGrblLineMax, 'X');
    const std::string tooLong = longest + "1";
    const std::string longWithComment = longest + " (a comment that GRBL drops, so it does not count)";
    // An unclosed "(" swallows the rest of the line, so "(unclosed comment G1X5" comes out Empty.
    // Bytes such as 0x7f and 0x85 outside a comment refuse the line just as '!' does, while lower
    // control characters are merely dropped.
    const Case cases[] = {
        {"G1X10Y5S500\n", EGrblLineCheck::Ready, "G1X10Y5S500"},
        {"G1 X10 Y5\r\n", EGrblLineCheck::Ready, "G1X10Y5"},
        {"\tG0 X1 ; rapid to the start\n", EGrblLineCheck::Ready, "G0X1"},
        {"G1(burn)X2(here)Y3", EGrblLineCheck::Ready, "G1X2Y3"},
        // A comment's real-time characters would hold or reset the machine
        // if they reached it: they go with the comment.
        {"(Estimated: 1:20! Ready?)", EGrblLineCheck::Empty, ""},
        {"G0X0 ; done! ~", EGrblLineCheck::Ready, "G0X0"},
        {"(unclosed comment G1X5", EGrblLineCheck::Empty, ""},
        {"", EGrblLineCheck::Empty, ""},
        {"   \r\n", EGrblLineCheck::Empty, ""},
        {"; only a comment", EGrblLineCheck::Empty, ""},
        {"g1x5", EGrblLineCheck::Ready, "g1x5"},
        {longest.c_str(), EGrblLineCheck::Ready, longest.c_str()},
        {longWithComment.c_str(), EGrblLineCheck::Ready, longest.c_str()},
        {tooLong.c_str(), EGrblLineCheck::TooLong, tooLong.c_str()},
        {"G1X5!", EGrblLineCheck::RealTimeByte, ""},
        {"G1X5?", EGrblLineCheck::RealTimeByte, ""},
        {"~G1X5", EGrblLineCheck::RealTimeByte, ""},
        {"G1X5\x85", EGrblLineCheck::RealTimeByte, ""},
        {"G1X5\x7f", EGrblLineCheck::RealTimeByte, ""},
        // Control characters (a soft reset 0x18 among them) never go out.
        {"G1\x18X5", EGrblLineCheck::Ready, "G1X5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        // The old content shows whether the function overwrites its output on every path, also
        // when it refuses the line.
        std::string out = "left over";
        EXPECT_EQ(GrblPrepareLine(c.raw, out), c.check);
        EXPECT_EQ(out, c.out);
    }
}

// The example GRBL's documents give of counting characters, and the edges
// of the 128-byte buffer.
TEST(GrblSendWindow, SendsWhatFitsAndFreesTheOldestLineWithEachAnswer)
{
    using EPurpose = CGrblSendWindow::EPurpose;
    struct Step {
        char what;           // 's': try to send `bytes`; 'a': an answer
        std::size_t bytes;   // 's': the line; 'a': the bytes the answer frees
        bool expected;       // 's': it fit; 'a': something was waiting
        std::size_t inFlight;
    };
    // Answers free lines in the order they were sent, whatever their size. After 25, 40 and 31 the
    // first answer frees the 25, so 96 falls to 71. The steps build on each other, so a changed or
    // added row shifts the totals after it.
    const Step steps[] = {
        {'s', 25, true, 25},   {'s', 40, true, 65},  {'s', 31, true, 96},
        {'s', 58, false, 96},  // 154 would overflow
        {'a', 25, true, 71},   {'s', 58, false, 71}, // 129: one byte too many
        {'a', 40, true, 31},   {'s', 58, true, 89},  {'s', 20, true, 109},
        {'s', 19, true, 128},  // exactly full
        {'s', 1, false, 128},  {'a', 31, true, 97},  {'a', 58, true, 39},
        {'a', 20, true, 19},   {'a', 19, true, 0},
        {'a', 0, false, 0},    // an answer to nothing sent
        {'s', 128, true, 128}, {'a', 128, true, 0},  {'s', 129, false, 0},
    };
    CGrblSendWindow window;
    // Only lines that really went out get a number. The 58-byte line is refused twice and becomes
    // number 4 when it fits at the third try. The variable oldest runs behind and names the line
    // the next answer must belong to.
    std::int64_t number = 0;
    std::int64_t oldest = 1;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i);
        if (step.what == 's') {
            const bool fits = window.Fits(step.bytes);
            EXPECT_EQ(fits, step.expected);
            // Fits only asks, and Sent does the counting, so Sent must follow a positive answer.
            // The text is one character shorter than its bytes because the newline takes a place
            // in GRBL's buffer too. A send step therefore needs at least 1 byte, or the
            // subtraction would wrap.
            if (fits) window.Sent({step.bytes, EPurpose::Job, ++number, std::string(step.bytes - 1, 'G')});
        } else {
            CGrblSendWindow::CEntry entry;
            const bool answered = window.Answered(&entry);
            EXPECT_EQ(answered, step.expected);
            if (answered) {
                EXPECT_EQ(entry.bytes, step.bytes);
                EXPECT_EQ(entry.lineNumber, oldest++);
            }
        }
        // The count is checked after refused steps as well: a line that did not fit, or an answer
        // to nothing, must leave it unchanged.
        EXPECT_EQ(window.InFlight(), step.inFlight);
        EXPECT_LE(window.InFlight(), CGrblSendWindow::kCapacity);
    }
    // The window is empty by now, so Most keeps the highest count ever reached, not the present
    // one.
    EXPECT_EQ(window.Most(), 128u);
    // EverFits does not depend on what is in flight. A line of 129 bytes is too long even for an
    // empty window, so waiting for answers would never make room for it.
    EXPECT_FALSE(CGrblSendWindow::EverFits(129));
    EXPECT_TRUE(CGrblSendWindow::EverFits(128));

    // A reset empties GRBL's buffer: nothing sent is counted any more.
    window.Sent({50, EPurpose::Job, 1, "x"});
    window.Clear();
    EXPECT_TRUE(window.Empty());
    EXPECT_EQ(window.InFlight(), 0u);
    // An answer that arrives after Clear finds no line to match. The entry pointer may be null
    // when nothing is waiting.
    EXPECT_FALSE(window.Answered(nullptr));
}

// Every number GRBL's own table lists (its CSV files) has a meaning of
// ours, and numbers it does not list are said to be unknown.
std::map<int, std::string> CsvCodes(const std::string& file)
{
    std::map<int, std::string> codes;
    // If the file cannot be opened, every getline fails and the map comes back empty, which the
    // caller takes as a reason to skip.
    std::ifstream in(std::string(NV_GRBL_DIR) + "/src/doc/csv/" + file);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        if (line.size() < 3 || line[0] != '"') continue;
        // Reading starts behind the opening quote and atoi stops at the closing one.
        const int code = std::atoi(line.c_str() + 1);
        // The last field starts at the last comma followed by a quote. Adding 2 steps over both,
        // and taking 3 off the length also drops the closing quote. In "1","A","Bc" with 12
        // characters, last is 7, so substr(9, 2) gives Bc.
        const std::size_t last = line.rfind(",\"");
        codes[code] = last == std::string::npos ? std::string() : line.substr(last + 2, line.size() - last - 3);
    }
    return codes;
}

TEST(GrblProtocol, EveryErrorAndAlarmGrblDefinesHasAMeaningOfOurOwn)
{
    const std::map<int, std::string> errors = CsvCodes("error_codes_en_US.csv");
    const std::map<int, std::string> alarms = CsvCodes("alarm_codes_en_US.csv");
    if (errors.empty() || alarms.empty())
        GTEST_SKIP() << "GRBL's tables of error and alarm numbers are not at " << NV_GRBL_DIR << "/src/doc/csv";
    // Function pointers let errors and alarms run through the same loop. The codes are held by
    // reference, so both maps must live as long as the table.
    struct Table {
        const char* what;
        const std::map<int, std::string>& codes;
        bool (*knows)(int);
        std::string (*meaning)(int);
    };
    for (const Table& t : {Table {"error", errors, GrblKnowsError, GrblErrorMeaning},
                           Table {"alarm", alarms, GrblKnowsAlarm, GrblAlarmMeaning}}) {
        // The range runs past the listed numbers on purpose, so that gaps and unknown codes are
        // tried too.
        for (int code = 0; code <= 100; ++code) {
            SCOPED_TRACE(testing::Message() << t.what << " " << code);
            const auto listed = t.codes.find(code);
            // This works both ways: a listed code must be known, and an unlisted one must not be.
            EXPECT_EQ(t.knows(code), listed != t.codes.end());
            const std::string meaning = t.meaning(code);
            EXPECT_GT(meaning.size(), 20u);
            if (listed != t.codes.end()) {
                EXPECT_NE(meaning, listed->second) << "GRBL's own sentence";
                EXPECT_EQ(meaning.find("does not define"), std::string::npos);
            } else {
                // The text for an unknown code has to name the number, as it is all the user has
                // to go on.
                EXPECT_NE(meaning.find(std::to_string(code)), std::string::npos);
                EXPECT_NE(meaning.find("does not define"), std::string::npos);
            }
        }
    }
}

TEST(GrblFaults, EachFaultSaysWhatHappenedAndWhatToDo)
{
    // Each fragment in says must occur somewhere in the text. Their order and the words between
    // them are not checked, so the wording around them can change freely.
    struct Case {
        CGrblFault fault;
        std::vector<std::string> says;
    };
    // Only kind and port are filled in. Each fault below adds the fields its text needs, and the
    // rest keep their defaults.
    auto make = [](EGrblFault kind) {
        CGrblFault f;
        f.kind = kind;
        f.port = "/dev/ttyUSB0";
        return f;
    };
    CGrblFault denied = make(EGrblFault::PortDenied);
    denied.user = "ann";
    denied.group = "dialout";
    CGrblFault refused = make(EGrblFault::LineRefused);
    refused.code = 20;
    refused.lineNumber = 1234;
    refused.line = "G5X1";
    refused.inJob = true;
    CGrblFault alarm = make(EGrblFault::Alarm);
    alarm.code = 2;
    alarm.inJob = true;
    CGrblFault silent = make(EGrblFault::StoppedAnswering);
    silent.seconds = 4;
    CGrblFault lost = make(EGrblFault::PortLost);
    lost.detail = "Input/output error";
    // No command is given here, yet the text must offer "sudo rm" with the lock file's path, so
    // that path has to come from detail.
    CGrblFault locked = make(EGrblFault::PortLocked);
    locked.user = "bob";
    locked.detail = "/var/lock/LCK..ttyUSB0";
    CGrblFault notSerial = make(EGrblFault::PortRefused);
    notSerial.detail = "/dev/pts/3 belongs to the user ann";
    CGrblFault noAnswer = make(EGrblFault::NoAnswer);
    noAnswer.baud = 115200;
    CGrblFault blocked = make(EGrblFault::PortLockBlocked);
    blocked.detail = "/var/lock/LCK..ttyUSB0";
    blocked.what = "a pipe (FIFO)";
    blocked.user = "bob";
    // The command is expected in the text exactly as given, quotes included, on an indented line
    // of its own after a blank one.
    blocked.command = "sudo rm '/var/lock/LCK..ttyUSB0'";
    // The same fault without a user name means the obstacle belongs to the user at the keyboard.
    // The text then says "of yours" and "Remove it" instead of sending them to the administrator.
    CGrblFault ownBlocked = blocked;
    ownBlocked.user.clear();
    ownBlocked.command = "rm '/var/lock/LCK..ttyUSB0'";
    CGrblFault readElsewhere = make(EGrblFault::PortReadElsewhere);
    readElsewhere.inJob = true;
    CGrblFault unsendable = make(EGrblFault::LineUnsendable);
    unsendable.lineNumber = 7;
    unsendable.line = "G1X1!";
    unsendable.detail = "it holds '!'";
    const Case cases[] = {
        {make(EGrblFault::PortMissing), {"There is no port /dev/ttyUSB0", "plugged in"}},
        {make(EGrblFault::PortBusy), {"/dev/ttyUSB0", "held by another program", "Close that program"}},
        {denied, {"This user (ann) may not use the port /dev/ttyUSB0", "group dialout",
                  "sudo usermod -aG dialout ann", "log out"}},
        {locked, {"/dev/ttyUSB0 is locked by a lock file of the user bob, /var/lock/LCK..ttyUSB0", "administrator",
                  "sudo rm /var/lock/LCK..ttyUSB0"}},
        {notSerial, {"/dev/ttyUSB0 is not a laser's serial port: /dev/pts/3 belongs to the user ann",
                     "Nothing was sent", "plugged into"}},
        {blocked, {"/dev/ttyUSB0 cannot be locked", "at the name of its lock file, /var/lock/LCK..ttyUSB0, lies a "
                   "pipe (FIFO) of the user bob, which is no lock file", "Nothing was read from it or sent",
                   "ask the administrator to:\n\n    sudo rm '/var/lock/LCK..ttyUSB0'"}},
        {ownBlocked, {"lies a pipe (FIFO) of yours", "Remove it:\n\n    rm '/var/lock/LCK..ttyUSB0'"}},
        {readElsewhere, {"Another program reads the port /dev/ttyUSB0", "took the machine's answers",
                         "sent the feed hold and the reset", "own stop button", "Close the other program"}},
        {noAnswer, {"No GRBL controller answered on /dev/ttyUSB0 at 115200 baud"}},
        {silent, {"stopped answering", "4 seconds", "own stop button", "switch it off"}},
        {lost, {"connection to the machine on /dev/ttyUSB0 was lost", "Input/output error", "cable",
                "may still run what it holds", "own stop button"}},
        {refused, {"refused line 1234 of the job", "error 20", GrblErrorMeaning(20), "G5X1", "job has stopped",
                   "laser is off"}},
        {alarm, {"Alarm 2", GrblAlarmMeaning(2), "job has stopped", "Unlock"}},
        {unsendable, {"Line 7 of the job", "G1X1!", "it holds '!'", "job has stopped"}},
    };
    for (const Case& c : cases) {
        const std::string text = GrblFaultText(c.fault);
        // The trace prints the whole message when a fragment is missing, so the actual wording can
        // be read beside the missing part.
        SCOPED_TRACE(text);
        EXPECT_FALSE(GrblFaultTitle(c.fault).empty());
        for (const std::string& part : c.says) EXPECT_NE(text.find(part), std::string::npos) << part;
    }
}

}  // namespace
