#include "CGrblMotionTime.h"
#include "GcodeFixtures.h"
#include "NvGcodeExport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gcodetest;

namespace {

constexpr double kRelative = 1e-9;

// Lines of 12 bytes at 115200 baud: the head starts once GRBL has the first
// line and its main loop has planned it; the lines after come faster than
// the moves of these cases run.
constexpr int kBaud = 115200;
constexpr int kBytes = 12;
const double kFirstLine = kBytes * 10.0 / kBaud + CGrblMotionTime::kLoopSecondsPerLine;

// A stretch from rest to rest of L mm at most V mm/s, accelerating at a:
// a trapezoid when it reaches V (V / a to reach it, V / a to stop, the rest
// at V), else a triangle.
double RestToRest(double length, double speed, double acceleration)
{
    if (speed * speed / acceleration <= length) return speed / acceleration + length / speed;
    return 2.0 * std::sqrt(length / acceleration);
}

void ExpectClose(double got, double want) { EXPECT_NEAR(got, want, kRelative * want) << "relative " << (got - want) / want; }

// A job's moves by their closed forms, and what comes before them: GRBL
// reads the header's commands (G21G90, M4S0) and plans the first move
// before the head starts (each line 2.2 ms of its main loop), and the line
// home after M5, when the head has stopped.
void ExpectJob(double got, double moves)
{
    EXPECT_GT(got, moves + 2 * CGrblMotionTime::kLoopSecondsPerLine);
    EXPECT_LT(got, moves + 0.1);
}

}  // namespace

// The model's cases by their closed forms: a line reaching its feed, one
// too short to, a row of runs in one direction at one feed (one stretch),
// a turn back (two stretches), a rapid at 45 degrees (each axis at its
// limit: sqrt(2) times the rate and acceleration along the move), and two
// collinear moves at different speeds (slowing from one to the other where
// they meet, without stopping). The corners stop: a junction deviation of
// 0 (GRBL's exact stop).
TEST(GrblMotionTime, StretchesFollowTheirClosedForms)
{
    const double a = 1000.0;   // mm/sec^2
    // One line of 100 mm at F6000 (100 mm/s): 0.1 s up, 0.1 s down, 0.9 s
    // at 100 mm/s.
    {
        CGrblMotionTime m(a, 6000.0, kBaud, 0.0);
        m.Feed(100000, 0, 6000.0, kBytes);
        ExpectClose(m.Seconds() - kFirstLine, 1.1);
        ExpectClose(m.Seconds() - kFirstLine, RestToRest(100.0, 100.0, a));
    }
    // A line of 4 mm cannot reach 100 mm/s (it would take 10 mm): a
    // triangle, 2 sqrt(L / a).
    {
        CGrblMotionTime m(a, 6000.0, kBaud, 0.0);
        m.Feed(0, -4000, 6000.0, kBytes);
        ExpectClose(m.Seconds() - kFirstLine, 2.0 * std::sqrt(0.004));
    }
    // A row of runs: overscan, runs at S on and S0, overscan, all one way at
    // one F: the time of one line over the whole row, not of its pieces.
    {
        CGrblMotionTime m(a, 6000.0, kBaud, 0.0, -5000, 0);
        for (std::int64_t x : {0, 1270, 2540, 3000, 4000, 100000, 105000}) m.Feed(x, 0, 3000.0, kBytes);
        ExpectClose(m.Seconds() - kFirstLine, RestToRest(110.0, 50.0, a));
    }
    // There and back: stops at the turn.
    {
        CGrblMotionTime m(a, 6000.0, kBaud, 0.0);
        m.Feed(30000, 0, 6000.0, kBytes);
        m.Feed(10000, 0, 6000.0, kBytes);
        ExpectClose(m.Seconds() - kFirstLine, RestToRest(30.0, 100.0, a) + RestToRest(20.0, 100.0, a));
    }
    // A rapid at 45 degrees: each axis at 100 mm/s and 1000 mm/sec^2, the
    // move at sqrt(2) times both. A rapid along an axis at the rate.
    {
        CGrblMotionTime m(a, 6000.0, kBaud, 0.0);
        m.Rapid(50000, 50000, kBytes);
        m.Rapid(50000, 0, kBytes);
        ExpectClose(m.Seconds() - kFirstLine, RestToRest(50.0 * std::sqrt(2.0), 100.0 * std::sqrt(2.0), a * std::sqrt(2.0)) +
                                     RestToRest(50.0, 100.0, a));
    }
    // A feed above the rate goes at the rate.
    {
        CGrblMotionTime m(a, 3000.0, kBaud, 0.0);
        m.Feed(0, 100000, 6000.0, kBytes);
        ExpectClose(m.Seconds() - kFirstLine, RestToRest(100.0, 50.0, a));
    }
    // A rapid on into a feed the same way: up to 100 mm/s, down to 50 at
    // the junction, on at 50, down to rest.
    {
        CGrblMotionTime m(a, 6000.0, kBaud, 0.0);
        m.Rapid(40000, 0, kBytes);
        m.Feed(100000, 0, 3000.0, kBytes);
        const double up = 100.0 / a, slow = 50.0 / a, stop = 50.0 / a;
        const double atRapid = (40.0 - 100.0 * 100.0 / (2 * a) - (100.0 * 100.0 - 50.0 * 50.0) / (2 * a)) / 100.0;
        const double atFeed = (60.0 - 50.0 * 50.0 / (2 * a)) / 50.0;
        ExpectClose(m.Seconds() - kFirstLine, up + slow + atRapid + atFeed + stop);
    }
    // A zero-length move changes nothing.
    {
        CGrblMotionTime m(a, 6000.0, kBaud, 0.0, 7, 7);
        m.Feed(7, 7, 6000.0, kBytes);
        m.Rapid(7, 7, kBytes);
        EXPECT_EQ(m.Seconds(), 0.0);
    }
}

// GRBL's look-ahead: the head must always be able to stop at the end of the
// last block its buffer holds. N collinear blocks of l mm at one feed:
// when block i is taken up, the buffer holds blocks i .. i + 14, so the
// speed at the end of block i is at most sqrt(2 a * 14 l) (stopping over
// the 14 blocks after it). From rest the head gains 2 a l in v^2 per block
// (the first block enters an empty buffer: from rest), reaches
// vh = sqrt(2 a 14 l) after 14 blocks, then each block is a triangle from
// vh up to sqrt(vh^2 + a l) and back; over the last 14 blocks it slows to
// rest. So T = 2 vh / a + (N - 28) 2 (sqrt(29 a l) - vh) / a, where the
// blocks are too short for the feed (29 a l below v^2). Longer blocks
// leave the look-ahead room: a trapezoid from rest to rest, as one line.
TEST(GrblMotionTime, TheLookAheadHoldsTheHeadToWhatItCanStopWithin)
{
    struct Case {
        const char* name;
        double a, feed, l;
        int n;
        double seconds;
    };
    const auto bound = [](double a, double l, int n) {
        const double vh = std::sqrt(28.0 * a * l);
        return 2.0 * vh / a + (n - 28) * 2.0 * (std::sqrt(29.0 * a * l) - vh) / a;
    };
    const std::vector<Case> cases = {
        // GRBL's defaults: 10 mm/sec^2, 500 mm/min (8.33 mm/s), pixels of
        // 0.1 mm: vh = sqrt(28) = 5.29 mm/s.
        {"GRBL's defaults, 0.1 mm blocks", 10.0, 500.0, 0.1, 200, bound(10.0, 0.1, 200)},
        // 0.2 mm blocks of 3.8 ms, where GRBL's main loop plans a line in
        // at most 2.8 ms (its own time, and the stepper's interrupt at
        // 53 mm/s).
        {"500 mm/sec^2, F6000, 0.2 mm blocks", 500.0, 6000.0, 0.2, 100, bound(500.0, 0.2, 100)},
        {"28 blocks: up and down, no triangles", 10.0, 500.0, 0.05, 28, 2.0 * std::sqrt(28.0 * 10.0 * 0.05) / 10.0},
        // 2 a 14 l = 28000 above 50^2: the look-ahead never binds.
        {"1 mm blocks at F3000", 1000.0, 3000.0, 1.0, 60, RestToRest(60.0, 50.0, 1000.0)},
    };
    EXPECT_NEAR(bound(10.0, 0.1, 200), 1.05830 + 172 * 0.018732, 1e-4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const double deviation : {0.0, 0.01}) {   // no corners: the same
            CGrblMotionTime m(c.a, 6000.0, kBaud, deviation);
            const std::int64_t step = std::llround(c.l * 1000.0);
            for (int i = 1; i <= c.n; ++i) m.Feed(i * step, 0, c.feed, kBytes);
            ExpectClose(m.Seconds() - kFirstLine, c.seconds);
        }
    }
    // Along Y, and back along X: the same in any direction along an axis.
    CGrblMotionTime m(10.0, 6000.0, kBaud);
    for (int i = 1; i <= 200; ++i) m.Feed(0, -100 * i, 500.0, kBytes);
    ExpectClose(m.Seconds() - kFirstLine, bound(10.0, 0.1, 200));
}

// A block is planned only once its line has come over the serial line and
// GRBL's main loop has read it, and the head runs no faster than that: rows
// of short runs along X at one feed (collinear blocks), where the planner
// alone would run each block faster than the line or the loop brings the
// next. The main loop takes kLoopSecondsPerLine a line and more where the
// stepper's interrupts take their share (at most a quarter here: 100 mm/s
// of 250 steps a millimetre); the serial line, bytes x 10 / baud a line.
// Lines without a move (a header's comments) cross the line before the
// first move does, as many at once as GRBL's receive buffer holds.
TEST(GrblMotionTime, TheSerialLineAndGrblsMainLoopSetThePaceOfShortRuns)
{
    const double loop = CGrblMotionTime::kLoopSecondsPerLine;
    struct Case {
        const char* name;
        double a, feed, l;     // mm/sec^2, mm/min, mm a run
        int n, baud, bytes;    // runs, baud, bytes a line
        int headerLines;       // lines of 79 characters before the first move
        double low, high;      // the time's bounds
    };
    const auto wire = [](int lines, int bytes, int baud) { return lines * bytes * 10.0 / baud; };
    const std::vector<Case> cases = {
        // 0.05 mm runs at F6000 and 1000 mm/sec^2: the planner alone runs
        // each in 1.3 ms (about 37 mm/s); the loop plans one in 2.2 ms.
        {"the main loop, 0.05 mm runs", 1000.0, 6000.0, 0.05, 2000, 115200, 12, 0, 2000 * loop, 2000 * loop / 0.75},
        // 0.1 mm runs at F600 (10 ms each) in lines of 40 bytes at 9600
        // baud: 41.7 ms a line.
        {"the serial line, 9600 baud", 1000.0, 600.0, 0.1, 200, 9600, 40, 0, wire(200, 40, 9600),
         wire(200, 40, 9600) + 0.05},
        // The same at 115200 baud (3.5 ms a line), ten lines of 80 bytes of
        // a header first: one at a time in GRBL's 127 bytes, each sent once
        // the one before is answered (6.9 ms on the line, 2.2 ms read); then
        // the runs at their feed, 10 ms each.
        {"a header, then runs at their feed", 1000.0, 600.0, 0.1, 200, 115200, 40, 10,
         wire(10, 80, 115200) + 10 * loop + 2.0, wire(10, 80, 115200) + 10 * loop + 2.0 + 0.05},
    };
    // The planner alone: far below the first case's bound.
    EXPECT_LT(2000 * 2.0 * (std::sqrt(29.0 * 1000.0 * 0.05) - std::sqrt(28.0 * 1000.0 * 0.05)) / 1000.0,
              0.65 * 2000 * loop);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGrblMotionTime m(c.a, 6000.0, c.baud);
        for (int i = 0; i < c.headerLines; ++i) m.Line(80);
        const std::int64_t step = std::llround(c.l * 1000.0);
        for (int i = 1; i <= c.n; ++i) m.Feed(i * step, 0, c.feed, c.bytes);
        m.Synchronize(3);
        const double seconds = m.Seconds();
        EXPECT_GT(seconds, c.low);
        EXPECT_LT(seconds, c.high);
    }
}

// Where two blocks meet, the head goes through at GRBL's junction speed:
// v^2 = a_j * d * s / (1 - s), with s = sin(theta / 2) = sqrt((1 -
// cos(theta)) / 2), cos(theta) = -(u1 . u2), a_j the acceleration limit
// along u2 - u1 and d the junction deviation; at most the lower nominal
// speed. Two moves of 50 mm from rest to rest, 1000 mm/sec^2, at F3000
// (50 mm/s) unless said.
TEST(GrblMotionTime, JunctionsTakeGrblsCorneringSpeed)
{
    const double a = 1000.0, v = 50.0, root2 = std::sqrt(2.0);
    struct Case {
        const char* name;
        std::int64_t x2, y2;   // the second move's end (the first: (50, 0) mm)
        double deviation;
        double feed2;
        double junction2;          // the speed where they meet, squared
        double speed2, accel2;     // the second move's limits
        double length2;
    };
    const std::vector<Case> cases = {
        // 90 degrees: cos 0, s = sqrt(1/2), u2 - u1 = (-1, 1): a_j = a sqrt(2),
        // v^2 = a sqrt(2) d sqrt(1/2) / (1 - sqrt(1/2)) = a d / (1 - sqrt(1/2)).
        {"a right angle", 50000, 50000, 0.01, 3000, a * 0.01 / (1.0 - std::sqrt(0.5)), v, a, 50.0},
        {"a right angle, deviation 0.05", 50000, 50000, 0.05, 3000, a * 0.05 / (1.0 - std::sqrt(0.5)), v, a, 50.0},
        // 45 degrees on to the diagonal: cos = -1/sqrt(2), s = 0.92388,
        // u2 - u1 = (-0.29289, 0.70711): a_j = a / 0.92388; the diagonal
        // moves at F (below sqrt(2) x the rate) and accelerates at a sqrt(2).
        {"45 degrees", 100000, 50000, 0.01, 3000,
         a / 0.9238795325 * 0.01 * 0.9238795325 / (1.0 - 0.9238795325), v, a * root2, 50.0 * root2},
        {"a reversal stops", 0, 0, 0.01, 3000, 0.0, v, a, 50.0},
        {"exact stop (deviation 0)", 50000, 50000, 0.0, 3000, 0.0, v, a, 50.0},
        // Straight on at a lower F: at the lower speed, whatever the deviation.
        {"straight on, slower", 100000, 0, 0.0, 1200, 20.0 * 20.0, 20.0, a, 50.0},
        // 0.02 mm aside over 50 mm (0.023 degrees): within GRBL's bound of
        // a straight line (cos below -0.999999): no slowing at all.
        // (Off the axis a move may accelerate a little faster: a over its
        // larger axis share.)
        {"almost straight", 100000, 20, 0.0, 3000, v * v, v, a * std::hypot(50.0, 0.02) / 50.0,
         std::hypot(50.0, 0.02)},
        // 0.2 mm aside (0.23 degrees): a corner, but s / (1 - s) is so large
        // that the junction allows more than the feed.
        {"a slight bend", 100000, 200, 0.01, 3000, v * v, v, a * std::hypot(50.0, 0.2) / 50.0,
         std::hypot(50.0, 0.2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGrblMotionTime m(a, 6000.0, kBaud, c.deviation);
        m.Feed(50000, 0, 3000.0, kBytes);
        m.Feed(c.x2, c.y2, c.feed2, kBytes);
        const double vj = std::sqrt(std::min(c.junction2, std::min(v, c.speed2) * std::min(v, c.speed2)));
        const double want = CGrblMotionTime::StretchSeconds(50.0, 0.0, vj, v, a) +
                            CGrblMotionTime::StretchSeconds(c.length2, vj, 0.0, c.speed2, c.accel2);
        ExpectClose(m.Seconds() - kFirstLine, want);
    }
    // The cornering speed itself, by hand: 5.843 mm/s at a right angle.
    EXPECT_NEAR(std::sqrt(a * 0.01 / (1.0 - std::sqrt(0.5))), 5.8431, 1e-4);
}

// The estimate of a whole job is its moves' closed forms: from the origin
// to the first row's start (a rapid that cannot reach its speed), each row
// one stretch from its overscan to its overscan, the rapid to the next row,
// and back to the origin. Rows of 100 mm at 254 dpi (0.1 mm pixels), F
// capped at $110 = 6000 (100 mm/s), 1000 mm/sec^2, an overscan of 5 mm; the
// corners stop (a junction deviation of 0), and a row's runs are long
// enough for the look-ahead never to hold the head back.
TEST(GcodeEstimate, AJobTakesTheTimeOfItsMovesClosedForms)
{
    CTempDir dir;
    const std::string image = dir.File("engraved.bmp");
    const double a = 1000.0, v = 100.0, row = 110.0;
    // A rapid mostly along X by dx mm (and a little in Y): each axis limited
    // by the rate and the acceleration, so the move's limits are those of X
    // over its share of the move.
    const auto rapid = [&](double dx, double dy) {
        const double length = std::hypot(dx, dy), share = std::max(std::fabs(dx), std::fabs(dy)) / length;
        return RestToRest(length, v / share, a / share);
    };
    CBitPicture runs = Blank(1000, 2);
    for (int c = 0; c < 1000; ++c) {
        runs.Set(c, 0, c % 20 < 10 || c == 999);
        runs.Set(c, 1, c % 40 != 3);
    }
    struct Case {
        const char* name;
        CBitPicture picture;
        bool both;
        double seconds;
    };
    // Rows at Y 0.15 and 0.05 mm; the first starts at X -5, the second (both
    // directions) at 105, or again at -5.
    const double both = rapid(-5.0, 0.15) + RestToRest(row, v, a) + RestToRest(0.1, v, a) + RestToRest(row, v, a) +
                        rapid(5.0, -0.05);
    const double oneWay = rapid(-5.0, 0.15) + RestToRest(row, v, a) + rapid(-110.0, -0.1) + RestToRest(row, v, a) +
                          rapid(-105.0, -0.05);
    const std::vector<Case> cases = {
        {"whole rows, both directions", AllBlack(1000, 2), true, both},
        {"rows of runs, both directions", runs, true, both},
        {"whole rows, one direction", AllBlack(1000, 2), false, oneWay},
        // One pixel (column 500 of the top row): 0.1 mm and 5 mm each side,
        // too short to reach 100 mm/s.
        {"one pixel", OnePixel(1000, 2, 500, 0), true, rapid(45.0, 0.15) + RestToRest(10.1, v, a) + rapid(-55.1, -0.15)},
    };
    EXPECT_NEAR(both, 2.42 + 4.0 * std::sqrt(0.005), 1e-12);
    // The forms themselves: a triangle of 2 sqrt(5 mm / a) to the first row
    // (the Y share changes neither limit nor time), rows of 0.1 + 1.1 s, a
    // rapid back of 0.1 + 1.1 s (110 mm at 100 mm/s along X), home from 105.
    EXPECT_NEAR(oneWay, 2 * std::sqrt(0.005) + 1.2 + 1.2 + 1.2 + 1.15, 1e-9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteEngraved(image, c.picture);
        CMachine machine = GrblMachine(4.0f, 6000.0f, 1000.0f);
        machine.m_grbl.m_fOverscan = 5.0f;
        machine.m_grbl.m_bBothDirections = c.both;
        CGcodeJob job(image, machine, Params(80, 100, 254));
        job.dJunctionDeviation = 0.0;
        CNoGcodeProgress progress;
        CGcodeResult result;
        ASSERT_TRUE(NvEstimateGcode(job, progress, result)) << result.strWhy;
        EXPECT_TRUE(result.bFeedCapped);
        EXPECT_EQ(result.dFeed, 6000.0);
        ExpectJob(result.dSeconds, c.seconds);
        // The writer's header holds the same time.
        CGcodeResult written;
        ASSERT_TRUE(NvWriteGcode(job, dir.File("job.gcode"), progress, written)) << written.strWhy;
        EXPECT_EQ(written.dSeconds, result.dSeconds);
        EXPECT_EQ(CompactAndAccepted(dir.File("job.gcode"), dir.Path()), "");
    }
}

// The computed overscan is the distance to reach the feed, v^2 / 2a: with
// it a row's burned pixels all pass at the feed, and the time of a row is
// that of its pixels at the feed and the two overscans at the mean speed.
TEST(GcodeEstimate, TheComputedOverscanReachesTheFeed)
{
    CTempDir dir;
    const std::string image = dir.File("engraved.bmp");
    WriteEngraved(image, AllBlack(500, 1));
    CMachine machine = GrblMachine(4.0f, 6000.0f, 2000.0f);   // F 3657.6 at 60 %
    CGcodeJob job(image, machine, Params(80, 60, 254));
    job.dJunctionDeviation = 0.0;   // the corners stop
    CNoGcodeProgress progress;
    CGcodeResult result;
    ASSERT_TRUE(NvEstimateGcode(job, progress, result)) << result.strWhy;
    const double v = 3657.6 / 60.0, d = std::llround(v * v / (2 * 2000.0) * 1000.0) / 1000.0;
    EXPECT_EQ(result.dOverscan, d);
    const double rowTime = RestToRest(50.0 + 2 * d, v, 2000.0);
    EXPECT_NEAR(rowTime, 50.0 / v + 2 * (v / 2000.0), 1e-5);   // d rounded to the micrometre
    // Rapids at 6000 mm/min (100 mm/s) to the row's start, 0.05 mm up and
    // the overscan to the left of the origin, and from its end back.
    const auto rapid = [&](double dx, double dy) {
        const double length = std::hypot(dx, dy), share = std::max(std::fabs(dx), std::fabs(dy)) / length;
        return RestToRest(length, 100.0 / share, 2000.0 / share);
    };
    ExpectJob(result.dSeconds, rapid(-d, 0.05) + rowTime + rapid(-(50.0 + d), -0.05));
}
