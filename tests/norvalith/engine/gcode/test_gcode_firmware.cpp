// The G-code on GRBL's own firmware (grbl_sim, NvGrblSim.h), read back from
// its step trace: the estimate is the time GRBL takes, and no rapid burns.
#include "GcodeFixtures.h"
#include "GrblFirmwareRun.h"
#include "NvGcodeExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

using namespace gcodetest;

namespace {

// Runs the job on GRBL's firmware `runs` times side by side, each in a
// folder of its own, within 150 s of the computer's time.
std::vector<CFirmwareRun> RunTimes(const CTempDir& dir, const std::vector<std::string>& settings,
                                   const std::string& gcode, int runs, double traceStep)
{
    std::vector<CFirmwareRun> results(static_cast<std::size_t>(runs));
    std::vector<std::thread> threads;
    for (int i = 0; i < runs; ++i) {
        threads.emplace_back([&, i] {
            const std::string folder = dir.File("run" + std::to_string(i));
            std::filesystem::create_directories(folder);
            results[static_cast<std::size_t>(i)] = RunOnFirmware(folder, settings, gcode, traceStep, 0.5, 150.0);
            std::filesystem::remove_all(folder);
        });
    }
    for (std::thread& t : threads) t.join();
    return results;
}

}  // namespace

// The estimate against the median of GRBL's own runs of a dithered job of
// three rows at GRBL's default rate, acceleration and junction deviation
// ($110 500 mm/min, $120 10 mm/sec^2, $11 0.010 mm): 0.1 mm pixels, runs
// of one to a few pixels, where the head may go no faster than it can stop
// within the 14 blocks after the one it is on. The simulator runs GRBL's
// main loop and its interrupts by turns on GRBL's own clock, so its time
// does not follow the computer's load (runs agree to a few milliseconds);
// the median still leaves out a run that went astray. Within 5 %.
TEST(GcodeOnGrbl, TheEstimateIsTheTimeGrblTakes)
{
    if (const std::string missing = nvtest::CGrblSim::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    CTempDir dir;
    const std::string image = dir.File("engraved.bmp");
    WriteEngraved(image, DitheredPhoto(50, 3));
    const CGcodeJob job(image, GrblMachine(4.0f, 500.0f, 10.0f), Params(80, 100, 254));
    CNoGcodeProgress progress;
    CGcodeResult result;
    const std::string out = dir.File("job.gcode");
    ASSERT_TRUE(NvWriteGcode(job, out, progress, result)) << result.strWhy;

    const std::vector<std::string> settings = {"$32=1", "$110=500", "$111=500", "$120=10", "$121=10", "$11=0.010"};
    // The median of the runs that ended: a simulator that stops midway
    // (NvGrblSim.h) leaves its run out, one at most.
    const std::vector<CFirmwareRun> runs = RunTimes(dir, settings, ReadText(out), 3, 0.001);
    std::vector<double> seconds;
    std::string said;
    for (const CFirmwareRun& run : runs) {
        if (!run.why.empty()) {
            said += " (a run did not end: " + run.why + ")";
            continue;
        }
        seconds.push_back(run.MotionSeconds());
        said += " " + std::to_string(seconds.back());
    }
    ASSERT_GE(seconds.size(), 2u) << said;
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds.size() % 2 ? seconds[seconds.size() / 2]
                                              : (seconds[seconds.size() / 2 - 1] + seconds[seconds.size() / 2]) / 2;
    ASSERT_GT(median, 0.0);
    std::printf("estimate %.3f s, GRBL's firmware%s s (median %.3f s): %+.2f %%\n", result.dSeconds, said.c_str(),
                median, (result.dSeconds / median - 1.0) * 100.0);
    EXPECT_NEAR(result.dSeconds, median, 0.05 * median) << "GRBL's runs:" << said;
}

// With laser mode off ($32=0) GRBL keeps S on through a G0. A job without
// an overscan, whose rows end on a burned run: the firmware's trace shows
// the laser on along the rows and never while the head moves from one row
// to the next (a Y between the rows' lines).
TEST(GcodeOnGrbl, NoRapidBurnsBetweenRowsWithLaserModeOff)
{
    if (const std::string missing = nvtest::CGrblSim::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    CTempDir dir;
    const std::string image = dir.File("engraved.bmp");
    // Six rows of two runs each, the second up to the row's end.
    CBitPicture picture = Blank(40, 6);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 40; ++c) picture.Set(c, r, (c >= 3 + r && c < 12) || c >= 25);
    WriteEngraved(image, picture);
    for (const bool both : {true, false}) {
        SCOPED_TRACE(both ? "both directions" : "one direction");
        CMachine machine = GrblMachine(4.0f, 3000.0f, 500.0f);
        machine.m_grbl.m_fOverscan = 0.0f;
        machine.m_grbl.m_bBothDirections = both;
        const CGcodeJob job(image, machine, Params(80, 100, 254));
        CNoGcodeProgress progress;
        CGcodeResult result;
        const std::string out = dir.File("job.gcode");
        ASSERT_TRUE(NvWriteGcode(job, out, progress, result)) << result.strWhy;
        const std::string gcode = ReadText(out);

        // The rows' lines in GRBL's steps (250 a mm): the Y of every rapid
        // but the last.
        std::set<long> rows;
        for (const std::string& line : Lines(gcode)) {
            const std::size_t y = line.find('Y');
            if (line.rfind("G0", 0) == 0 && y != std::string::npos && line != "G0X0Y0")
                rows.insert(std::lround(std::strtod(line.c_str() + y + 1, nullptr) * 250.0));
        }
        ASSERT_EQ(rows.size(), 6u);

        const std::vector<std::string> settings = {"$32=0", "$110=3000", "$111=3000", "$120=500", "$121=500"};
        const std::vector<CFirmwareRun> runs = RunTimes(dir, settings, gcode, 1, 0.0005);
        const CFirmwareRun& run = runs[0];
        ASSERT_EQ(run.why, "");
        int litOnRows = 0, litBetween = 0;
        std::string where;
        for (const CTraceSample& s : run.trace) {
            if (s.pwm == 0) continue;
            if (rows.count(s.y)) {
                ++litOnRows;
            } else {
                if (++litBetween <= 3) where += " (" + std::to_string(s.x) + ", " + std::to_string(s.y) + ")";
            }
        }
        std::printf("%s: %d samples lit on the rows, %d between them\n", both ? "both directions" : "one direction",
                    litOnRows, litBetween);
        EXPECT_GT(litOnRows, 0);
        EXPECT_EQ(litBetween, 0) << "lit between rows at" << where;
    }
}
