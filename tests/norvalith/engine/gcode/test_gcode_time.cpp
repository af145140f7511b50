#include "CGrblMotionTime.h"
#include "GcodeFixtures.h"
#include "NvGcodeExport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gcodetest;

namespace {

constexpr double kRelative = 1e-9;

// A stretch from rest to rest of L mm at most V mm/s, accelerating at a:
// a trapezoid when it reaches V (V / a to reach it, V / a to stop, the rest
// at V), else a triangle.
double RestToRest(double length, double speed, double acceleration)
{
    if (speed * speed / acceleration <= length) return speed / acceleration + length / speed;
    return 2.0 * std::sqrt(length / acceleration);
}

void ExpectClose(double got, double want) { EXPECT_NEAR(got, want, kRelative * want) << "relative " << (got - want) / want; }

}  // namespace

// The model's cases by their closed forms: a line reaching its feed, one
// too short to, a row of runs in one direction at one feed (one stretch),
// a turn back (two stretches), a rapid at 45 degrees (each axis at its
// limit: sqrt(2) times the rate and acceleration along the move), and two
// collinear moves at different speeds (slowing from one to the other where
// they meet, without stopping).
TEST(GrblMotionTime, StretchesFollowTheirClosedForms)
{
    const double a = 1000.0;   // mm/sec^2
    // One line of 100 mm at F6000 (100 mm/s): 0.1 s up, 0.1 s down, 0.9 s
    // at 100 mm/s.
    {
        CGrblMotionTime m(a, 6000.0);
        m.Feed(100000, 0, 6000.0);
        ExpectClose(m.Seconds(), 1.1);
        ExpectClose(m.Seconds(), RestToRest(100.0, 100.0, a));
    }
    // A line of 4 mm cannot reach 100 mm/s (it would take 10 mm): a
    // triangle, 2 sqrt(L / a).
    {
        CGrblMotionTime m(a, 6000.0);
        m.Feed(0, -4000, 6000.0);
        ExpectClose(m.Seconds(), 2.0 * std::sqrt(0.004));
    }
    // A row of runs: overscan, runs at S on and S0, overscan, all one way at
    // one F: the time of one line over the whole row, not of its pieces.
    {
        CGrblMotionTime m(a, 6000.0, -5000, 0);
        for (std::int64_t x : {0, 1270, 2540, 3000, 4000, 100000, 105000}) m.Feed(x, 0, 3000.0);
        ExpectClose(m.Seconds(), RestToRest(110.0, 50.0, a));
    }
    // There and back: stops at the turn.
    {
        CGrblMotionTime m(a, 6000.0);
        m.Feed(30000, 0, 6000.0);
        m.Feed(10000, 0, 6000.0);
        ExpectClose(m.Seconds(), RestToRest(30.0, 100.0, a) + RestToRest(20.0, 100.0, a));
    }
    // A rapid at 45 degrees: each axis at 100 mm/s and 1000 mm/sec^2, the
    // move at sqrt(2) times both. A rapid along an axis at the rate.
    {
        CGrblMotionTime m(a, 6000.0);
        m.Rapid(50000, 50000);
        m.Rapid(50000, 0);
        ExpectClose(m.Seconds(), RestToRest(50.0 * std::sqrt(2.0), 100.0 * std::sqrt(2.0), a * std::sqrt(2.0)) +
                                     RestToRest(50.0, 100.0, a));
    }
    // A feed above the rate goes at the rate.
    {
        CGrblMotionTime m(a, 3000.0);
        m.Feed(0, 100000, 6000.0);
        ExpectClose(m.Seconds(), RestToRest(100.0, 50.0, a));
    }
    // A rapid on into a feed the same way: up to 100 mm/s, down to 50 at
    // the junction, on at 50, down to rest.
    {
        CGrblMotionTime m(a, 6000.0);
        m.Rapid(40000, 0);
        m.Feed(100000, 0, 3000.0);
        const double up = 100.0 / a, slow = 50.0 / a, stop = 50.0 / a;
        const double atRapid = (40.0 - 100.0 * 100.0 / (2 * a) - (100.0 * 100.0 - 50.0 * 50.0) / (2 * a)) / 100.0;
        const double atFeed = (60.0 - 50.0 * 50.0 / (2 * a)) / 50.0;
        ExpectClose(m.Seconds(), up + slow + atRapid + atFeed + stop);
    }
    // A zero-length move changes nothing.
    {
        CGrblMotionTime m(a, 6000.0, 7, 7);
        m.Feed(7, 7, 6000.0);
        m.Rapid(7, 7);
        EXPECT_EQ(m.Seconds(), 0.0);
    }
}

// The estimate of a whole job is its moves' closed forms: from the origin
// to the first row's start (a rapid that cannot reach its speed), each row
// one stretch from its overscan to its overscan, the rapid to the next row,
// and back to the origin. Rows of 100 mm at 254 dpi (0.1 mm pixels), F
// capped at $110 = 6000 (100 mm/s), 1000 mm/sec^2, an overscan of 5 mm.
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
        runs.Set(c, 1, c % 7 != 3);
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
        const CGcodeJob job(image, machine, Params(80, 100, 254));
        CNoGcodeProgress progress;
        CGcodeResult result;
        ASSERT_TRUE(NvEstimateGcode(job, progress, result)) << result.strWhy;
        EXPECT_TRUE(result.bFeedCapped);
        EXPECT_EQ(result.dFeed, 6000.0);
        ExpectClose(result.dSeconds, c.seconds);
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
    const CGcodeJob job(image, machine, Params(80, 60, 254));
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
    ExpectClose(result.dSeconds, rapid(-d, 0.05) + rowTime + rapid(-(50.0 + d), -0.05));
}
