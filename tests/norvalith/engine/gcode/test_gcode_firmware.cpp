// The G-code on GRBL's own firmware: built for its boards' processor and
// run cycle by cycle (grbl_avr, NvGrbl.cmake), the estimate is the time a
// board takes; on this computer behind a pseudo-terminal (grbl_sim,
// GrblFirmwareRun.h), its step trace shows no rapid burns.
#include "GcodeFixtures.h"
#include "GrblFirmwareRun.h"
#include "NvFormat.h"
#include "NvGcodeExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <thread>

#ifndef NV_GRBL_AVR
#define NV_GRBL_AVR ""
#define NV_GRBL_AVR_ELF ""
#define NV_GRBL_AVR_WHY "the test program was not built with nv_use_grbl (tests/support/NvGrbl.cmake)"
#endif

using namespace gcodetest;

namespace {

// Runs the job on GRBL built for the ATmega328P, the settings first: the
// seconds of GRBL's clock from the job's first byte to the head's last
// step, or -1 with what went wrong.
double SecondsOnTheBoard(const std::string& folder, const std::string& gcodePath,
                         const std::vector<std::string>& settings, std::string& why)
{
    std::vector<std::string> args = {NV_GRBL_AVR, NV_GRBL_AVR_ELF, gcodePath};
    args.insert(args.end(), settings.begin(), settings.end());
    const std::string out = folder + "/grbl_avr.out";
    const int status = RunProgram(args, folder, out);
    const std::string said = ReadText(out);
    double first = 0, last = 0;
    const std::size_t at = said.find("job ");
    if (status != 0 || at == std::string::npos || std::sscanf(said.c_str() + at, "job %lf %lf", &first, &last) != 2) {
        why = "grbl_avr ended with " + std::to_string(status) + ": " + said;
        return -1;
    }
    return last;
}

}  // namespace

// The estimate against GRBL 1.1h itself on its board's processor, at a
// 16 MHz ATmega328P's own pace, for dithered rows at 254 dpi (0.1 mm
// pixels, runs of one to a few pixels): at 3000 mm/min and 200 mm/sec^2,
// where GRBL's planner sets the pace (the head may go no faster than it
// can stop within the 14 blocks after the one it is on), and at 6000
// mm/min and 1000 mm/sec^2, where the planner would let the head go about
// 53 mm/s over 0.1 mm runs but GRBL's main loop reads and plans only about
// 400 lines a second. GRBL's junction deviation is its default (0.010 mm),
// the serial line 115200 baud. The processor runs cycle by cycle on GRBL's
// own clock: one run gives the time, whatever the computer's load. Within
// 5 %.
TEST(GcodeOnGrbl, TheEstimateIsTheTimeGrblTakes)
{
    if (std::string(NV_GRBL_AVR).empty()) GTEST_SKIP() << "GRBL for the ATmega328P is not built: " << NV_GRBL_AVR_WHY;
    struct Case {
        const char* name;
        int width, rows;
        float rate, acceleration;
    };
    const std::vector<Case> cases = {
        {"$110=3000, $120=200", 300, 3, 3000.0f, 200.0f},
        {"$110=6000, $120=1000", 1500, 2, 6000.0f, 1000.0f},
    };
    CTempDir dir;
    struct Run {
        double estimate = 0, board = -1;
        std::string why;
    };
    std::vector<Run> runs(cases.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string folder = dir.File("case" + std::to_string(i));
        std::filesystem::create_directories(folder);
        const std::string image = folder + "/engraved.bmp", gcode = folder + "/job.gcode";
        WriteEngraved(image, DitheredPhoto(c.width, c.rows));
        const CGcodeJob job(image, GrblMachine(4.0f, c.rate, c.acceleration), Params(80, 100, 254));
        CNoGcodeProgress progress;
        CGcodeResult result;
        ASSERT_TRUE(NvWriteGcode(job, gcode, progress, result)) << result.strWhy;
        runs[i].estimate = result.dSeconds;
        const std::string rate = NvFormat("%g", static_cast<double>(c.rate));
        const std::string acceleration = NvFormat("%g", static_cast<double>(c.acceleration));
        const std::vector<std::string> settings = {"$32=1",           "$110=" + rate, "$111=" + rate,
                                                   "$120=" + acceleration, "$121=" + acceleration, "$11=0.010"};
        threads.emplace_back([&runs, i, folder, gcode, settings] {
            runs[i].board = SecondsOnTheBoard(folder, gcode, settings, runs[i].why);
        });
    }
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Run& r = runs[i];
        ASSERT_GT(r.board, 0.0) << r.why;
        std::printf("%s: estimate %.3f s, GRBL on the ATmega328P %.3f s: %+.2f %%\n", cases[i].name, r.estimate,
                    r.board, (r.estimate / r.board - 1.0) * 100.0);
        EXPECT_NEAR(r.estimate, r.board, 0.05 * r.board);
    }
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
        const std::string folder = dir.File(both ? "both" : "one");
        std::filesystem::create_directories(folder);
        // Where the head went and whether the laser was on, whatever the
        // time: GRBL's clock at twice the computer's.
        const CFirmwareRun run = RunOnFirmware(folder, settings, gcode, 0.0005, 2.0, 60.0);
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
