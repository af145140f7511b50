#include "CBmpFileImage.h"
#include "GcodeFixtures.h"
#include "NvFile.h"
#include "NvGcodeExport.h"
#include "NvGcodeText.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace gcodetest;

namespace {

void SkipNoteOnce()
{
    static bool said = false;
    std::string skip;
    GvalidatePath(skip);
    if (!skip.empty() && !said) GTEST_LOG_(INFO) << skip;
    said = true;
}

// A sink that asks to cancel once the position passes a mark.
class CCancelAt final : public CProgressSink {
public:
    explicit CCancelAt(int mark) : m_mark(mark) {}
    void ReportProgress(int position) override
    {
        m_last = position;
        m_positions.push_back(position);
    }
    bool IsCancelRequested() override { return m_last >= m_mark; }
    int m_mark;
    int m_last = -1;
    std::vector<int> m_positions;
};

struct GcodeExportTest : ::testing::Test {
    CTempDir dir;
    std::string image = dir.File("engraved.bmp");
    std::string out = dir.File("job.gcode");

    // Leaves only the files named.
    void ExpectOnly(const std::vector<std::string>& names)
    {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path())) found.push_back(e.path().filename());
        std::sort(found.begin(), found.end());
        std::vector<std::string> want = names;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(found, want);
    }
};

}  // namespace

// The whole program of a small picture, as GRBL gets it: the header, the
// start, one row left to right and the next right to left, each with its
// overscan (v^2 / 2a = 25.4^2 / 2000 mm) at S0, S of 50 % of $30, F of 25 %
// of 4 inches/sec, the end.
TEST_F(GcodeExportTest, WritesTheRowsAsCompactRasterGcode)
{
    CBitPicture p = Blank(6, 2);
    p.Set(1, 0, true);
    p.Set(2, 0, true);
    p.Set(4, 0, true);
    p.Set(0, 1, true);
    WriteEngraved(image, p);
    CGcodeJob job(image, GrblMachine(), Params(50, 25, 254));
    job.strSession = "Golden";
    job.strMaterial = "Cherry";
    CNoGcodeProgress progress;
    CGcodeResult result;
    ASSERT_TRUE(NvWriteGcode(job, out, progress, result)) << result.strWhy;
    const std::string expected =
        "(Norvalith raster engraving for GRBL 1.1 in laser mode, $32=1)\n"
        "(Session: Golden)\n"
        "(Image: 6 x 2 pixels at 254 dpi, 0.6 x 0.2 mm)\n"
        "(Machine: Test Lasers TL-1)\n"
        "(Material: Cherry)\n"
        "(Power: 50% = S500 of $30=1000, dynamic M4)\n"
        "(Speed: 25% of 4 in/s = 1524 mm/min)\n"
        "(Overscan: 0.323 mm, v^2/2a at $120=1000, both directions, origin lower left)\n"
        "(Estimated time: " + NvGcodeTimeText(result.dSeconds) + ")\n"
        "G21G90\n"
        "M4S0\n"
        "G0X-0.223Y0.15\n"
        "G1X0.1F1524\n"
        "X0.3S500\n"
        "X0.4S0\n"
        "X0.5S500\n"
        "X0.823S0\n"
        "G0X0.423Y0.05\n"
        "G1X0.1\n"
        "X0S500\n"
        "X-0.323S0\n"
        "M5\n"
        "G0X0Y0\n";
    EXPECT_EQ(ReadText(out), expected);
    EXPECT_EQ(result.nLines, 23);
    EXPECT_EQ(result.nBytes, static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(result.dFeed, 1524.0);
    EXPECT_FALSE(result.bFeedCapped);
    EXPECT_EQ(result.dPowerS, 500.0);
    EXPECT_EQ(result.dOverscan, 0.323);
    // The outline: the burned moves, and everywhere the head goes.
    EXPECT_FALSE(result.burned.bEmpty);
    EXPECT_EQ(result.burned.nMinX, 0);
    EXPECT_EQ(result.burned.nMaxX, 500);
    EXPECT_EQ(result.burned.nMinY, 50);
    EXPECT_EQ(result.burned.nMaxY, 150);
    EXPECT_EQ(result.travel.nMinX, -323);
    EXPECT_EQ(result.travel.nMaxX, 823);
    EXPECT_EQ(result.travel.nMinY, 0);
    EXPECT_EQ(result.travel.nMaxY, 150);
    EXPECT_EQ(CompactAndAccepted(out, dir.Path()), "");
    ExpectOnly({"engraved.bmp", "job.gcode"});
}

// Without an overscan a row can end on a burned run: the rapid to the next
// row then turns the laser off itself (S0), so the head never moves with
// the laser on, whatever $32 says (with laser mode off GRBL keeps S on
// through a G0). After M5 the rapid home needs none.
TEST_F(GcodeExportTest, ARapidAfterABurnedRunTurnsTheLaserOff)
{
    CBitPicture p = Blank(6, 2);
    p.Set(1, 0, true);
    p.Set(2, 0, true);
    p.Set(4, 0, true);
    p.Set(0, 1, true);
    WriteEngraved(image, p);
    CMachine machine = GrblMachine();
    machine.m_grbl.m_fOverscan = 0.0f;
    CGcodeJob job(image, machine, Params(50, 25, 254));
    CNoGcodeProgress progress;
    CGcodeResult result;
    ASSERT_TRUE(NvWriteGcode(job, out, progress, result)) << result.strWhy;
    const std::string text = ReadText(out);
    const std::string moves = "G21G90\n"
                              "M4S0\n"
                              "G0X0.1Y0.15\n"
                              "G1X0.3S500F1524\n"
                              "X0.4S0\n"
                              "X0.5S500\n"
                              "G0X0.1Y0.05S0\n"
                              "G1X0S500\n"
                              "M5\n"
                              "G0X0Y0\n";
    ASSERT_GE(text.size(), moves.size());
    EXPECT_EQ(text.substr(text.size() - moves.size()), moves) << text;
    EXPECT_NE(text.find("(Overscan: 0 mm, both directions, origin lower left)\n"), std::string::npos) << text;
    EXPECT_EQ(result.nLines, static_cast<std::int64_t>(Lines(text).size()));
    EXPECT_EQ(CompactAndAccepted(out, dir.Path()), "");
}

// An image without a black pixel is still a complete job, and is said: the
// engraving burns nothing.
TEST_F(GcodeExportTest, AnEngravingThatBurnsNothingIsWrittenAndSaid)
{
    WriteEngraved(image, Blank(9, 4));
    const CGcodeJob job(image, GrblMachine(), Params(80, 60, 254));
    CNoGcodeProgress progress;
    CGcodeResult written, estimated;
    ASSERT_TRUE(NvWriteGcode(job, out, progress, written)) << written.strWhy;
    ASSERT_TRUE(NvEstimateGcode(job, progress, estimated)) << estimated.strWhy;
    const std::string text = ReadText(out);
    const std::string moves = "(Estimated time: 0:00:00)\nG21G90\nM4S0\nM5\nG0X0Y0\n";
    ASSERT_GE(text.size(), moves.size());
    EXPECT_EQ(text.substr(text.size() - moves.size()), moves) << text;
    EXPECT_TRUE(written.burned.bEmpty);
    EXPECT_EQ(written.dSeconds, 0.0);
    const std::string said = "The engraved image has no black pixel, so the engraving burns nothing: the G-code only "
                             "turns the laser off and moves the head to the origin.";
    EXPECT_EQ(NvGcodeResultText(written), said);
    EXPECT_EQ(NvGcodeResultText(estimated), said);
    EXPECT_EQ(CompactAndAccepted(out, dir.Path()), "");
}

// The outlines Send to Laser takes: burned, the G1 moves with S above 0
// (what Frame traces), and travel, every point the head reaches with the
// overscans and the origin (what is checked against $130/$131), for the
// three origins, both directions and one, with and without an overscan.
// Both are read back from the G-code itself, and against the pixels.
TEST_F(GcodeExportTest, TheOutlinesAreTheBurnedMovesAndEveryPointTheHeadReaches)
{
    // Black pixels in columns 2..7 of a 10 x 4 picture, rows 1 and 2 (from
    // the top); 254 dpi: 0.1 mm pixels, image 1 x 0.4 mm.
    CBitPicture p = Blank(10, 4);
    p.Set(2, 1, true);
    p.Set(5, 1, true);
    p.Set(7, 2, true);
    p.Set(3, 2, true);
    WriteEngraved(image, p);
    using O = CGrblSettings::EOrigin;
    // Corner of the image (its left edge, its bottom edge) in micrometres
    // from the origin.
    const struct {
        O origin;
        std::int64_t left, bottom;
    } origins[] = {{O::LowerLeft, 0, 0}, {O::UpperLeft, 0, -400}, {O::Center, -500, -200}};
    for (const auto& o : origins) {
        for (bool both : {true, false}) {
            for (float overscan : {0.0f, 2.5f}) {
                SCOPED_TRACE(std::string(CGrblSettings::OriginWords(o.origin)) + (both ? ", both" : ", one way") +
                             ", overscan " + std::to_string(overscan));
                CMachine machine = GrblMachine();
                machine.m_grbl.m_eOrigin = o.origin;
                machine.m_grbl.m_bBothDirections = both;
                machine.m_grbl.m_fOverscan = overscan;
                const CGcodeJob job(image, machine, Params(80, 60, 254));
                CNoGcodeProgress progress;
                CGcodeResult result, estimated;
                ASSERT_TRUE(NvWriteGcode(job, out, progress, result)) << result.strWhy;
                ASSERT_TRUE(NvEstimateGcode(job, progress, estimated)) << estimated.strWhy;

                // Burned: columns 2 to 8 (the right edge of column 7), the
                // lines of rows 1 and 2 (Y 0.25 and 0.15 from the bottom).
                const std::int64_t d = std::llround(overscan * 1000.0f);
                const CGcodeOutline burned{false, o.left + 200, o.left + 800, o.bottom + 150, o.bottom + 250};
                // Travel: the burned stretches with the overscan on both
                // sides (the rows reach columns 2..6 and 3..8), and the
                // origin the head leaves from and returns to.
                CGcodeOutline travel;
                travel.Add(0, 0);
                travel.Add(o.left + 200 - d, o.bottom + 250);
                travel.Add(o.left + 800 + d, o.bottom + 150);

                // The same outlines read from the G-code's lines.
                CGcodeOutline readBurned, readTravel;
                std::int64_t x = 0, y = 0;
                readTravel.Add(0, 0);
                bool g1 = false;
                double sValue = 0;
                for (const std::string& l : Lines(ReadText(out))) {
                    if (l.empty() || l[0] == '(') continue;
                    std::int64_t nx = x, ny = y;
                    bool moves = false;
                    for (std::size_t i = 0; i < l.size();) {
                        const char letter = l[i++];
                        const std::size_t end = l.find_first_not_of("-.0123456789", i);
                        const double value = std::stod(l.substr(i, end - i));
                        i = std::min(end, l.size());
                        if (letter == 'G') g1 = value == 1;
                        if (letter == 'X') nx = std::llround(value * 1000), moves = true;
                        if (letter == 'Y') ny = std::llround(value * 1000), moves = true;
                        if (letter == 'S') sValue = value;
                        if (letter == 'M' && value == 5) sValue = 0;
                    }
                    if (!moves) continue;
                    if (g1 && sValue > 0) {
                        readBurned.Add(x, y);
                        readBurned.Add(nx, ny);
                    }
                    readTravel.Add(nx, ny);
                    x = nx;
                    y = ny;
                }
                for (const CGcodeOutline* got : {&result.burned, &estimated.burned, &readBurned}) {
                    EXPECT_FALSE(got->bEmpty);
                    EXPECT_EQ(std::vector<std::int64_t>({got->nMinX, got->nMaxX, got->nMinY, got->nMaxY}),
                              std::vector<std::int64_t>({burned.nMinX, burned.nMaxX, burned.nMinY, burned.nMaxY}));
                }
                for (const CGcodeOutline* got : {&result.travel, &estimated.travel, &readTravel})
                    EXPECT_EQ(std::vector<std::int64_t>({got->nMinX, got->nMaxX, got->nMinY, got->nMaxY}),
                              std::vector<std::int64_t>({travel.nMinX, travel.nMaxX, travel.nMinY, travel.nMaxY}));
            }
        }
    }
}

// Pictures, resolutions, directions, origins, mirrors, palettes: every
// G-code is compact and GRBL takes every line; the estimate gives the same
// lines and outline as the writer, and the burned outline is that of the
// black pixels as the export shows them.
TEST_F(GcodeExportTest, EveryPictureMakesGcodeGrblTakes)
{
    SkipNoteOnce();
    struct Case {
        const char* name;
        CBitPicture picture;
        float dpi;
        bool both;
        CGrblSettings::EOrigin origin;
        bool mirrorH, mirrorV, blackIsZero;
        std::optional<float> overscan;
    };
    using O = CGrblSettings::EOrigin;
    const std::vector<Case> cases = {
        {"empty", Blank(9, 4), 254, true, O::LowerLeft, false, false, true, {}},
        {"all black, odd width", AllBlack(13, 3), 300, true, O::LowerLeft, false, false, true, {}},
        {"one pixel", OnePixel(7, 5, 6, 0), 72, true, O::Center, false, false, true, {}},
        {"checkerboard of 65", Checkerboard(65, 6), 1200, true, O::UpperLeft, false, false, true, {}},
        {"checkerboard, one way", Checkerboard(64, 5), 600, false, O::LowerLeft, true, false, true, 0.0f},
        {"dithered, mirrored", DitheredPhoto(129, 40), 508, true, O::LowerLeft, true, true, true, 2.5f},
        {"dithered, palette the other way", DitheredPhoto(31, 17), 96, false, O::Center, false, true, false, {}},
        {"one column wide", AllBlack(1, 3), 1200, true, O::LowerLeft, false, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteEngraved(image, c.picture, c.blackIsZero);
        CMachine machine = GrblMachine();
        machine.m_grbl.m_bBothDirections = c.both;
        machine.m_grbl.m_eOrigin = c.origin;
        machine.m_grbl.m_fOverscan = c.overscan;
        CGcodeJob job(image, machine, Params(80, 60, c.dpi));
        job.bMirrorHorizontal = c.mirrorH;
        job.bMirrorVertical = c.mirrorV;
        CNoGcodeProgress progress;
        CGcodeResult written, estimated;
        ASSERT_TRUE(NvWriteGcode(job, out, progress, written)) << written.strWhy;
        ASSERT_TRUE(NvEstimateGcode(job, progress, estimated)) << estimated.strWhy;
        EXPECT_EQ(CompactAndAccepted(out, dir.Path()), "");
        EXPECT_EQ(written.nLines, static_cast<std::int64_t>(Lines(ReadText(out)).size()));
        EXPECT_EQ(written.nBytes, static_cast<std::int64_t>(std::filesystem::file_size(out)));
        EXPECT_EQ(estimated.nLines, written.nLines);
        EXPECT_EQ(estimated.dSeconds, written.dSeconds);
        EXPECT_EQ(estimated.burned.nMinX, written.burned.nMinX);
        EXPECT_EQ(estimated.travel.nMaxY, written.travel.nMaxY);

        // The outline of the black pixels as shown.
        const CBitPicture shown = Mirrored(c.picture, c.mirrorH, c.mirrorV);
        EXPECT_EQ(written.burned.bEmpty, shown.Count() == 0);
        if (shown.Count() == 0) continue;
        int minC = shown.width, maxC = -1, minR = shown.height, maxR = -1;
        for (int r = 0; r < shown.height; ++r)
            for (int col = 0; col < shown.width; ++col)
                if (shown.At(col, r)) {
                    minC = std::min(minC, col);
                    maxC = std::max(maxC, col);
                    minR = std::min(minR, r);
                    maxR = std::max(maxR, r);
                }
        const double pitch = 25400.0 / c.dpi;
        const double x0 = c.origin == O::Center ? -std::floor(std::llround(shown.width * pitch) / 2.0) : 0.0;
        const double y0 = c.origin == O::LowerLeft ? 0.0
                          : c.origin == O::UpperLeft ? -static_cast<double>(std::llround(shown.height * pitch))
                                                     : -std::floor(std::llround(shown.height * pitch) / 2.0);
        EXPECT_NEAR(written.burned.nMinX, x0 + minC * pitch, 0.5);
        EXPECT_NEAR(written.burned.nMaxX, x0 + (maxC + 1) * pitch, 0.5);
        EXPECT_NEAR(written.burned.nMaxY, y0 + (shown.height - 1 - minR + 0.5) * pitch, 0.5);
        EXPECT_NEAR(written.burned.nMinY, y0 + (shown.height - 1 - maxR + 0.5) * pitch, 0.5);
    }
}

// Names of the user's (Windows-1252 or UTF-8, with GRBL's real-time
// characters, parentheses, control characters) reach the header only as
// plain printable ASCII: no byte of the file is one GRBL would act on.
TEST_F(GcodeExportTest, CommentsFromNamesCannotCommandTheMachine)
{
    SkipNoteOnce();
    WriteEngraved(image, Checkerboard(8, 2));
    CMachine machine = GrblMachine();
    machine.m_strMake = "Caf\xE9 \x96 (\xDC" "ber)";        // Windows-1252: e acute, en dash, U umlaut
    machine.m_strModel = "a?b!c~d\x18" "e\x85\xFF";
    CGcodeJob job(image, machine, Params(80, 60, 254));
    job.strSession = "Gr\xC3\xB6\xC3\x9F" "e \xE2\x98\x83 (v2); ok?\n!";   // UTF-8: o umlaut, sharp s, a snowman
    job.strMaterial = std::string(300, '~') + "x";
    CNoGcodeProgress progress;
    CGcodeResult result;
    ASSERT_TRUE(NvWriteGcode(job, out, progress, result)) << result.strWhy;
    EXPECT_EQ(CompactAndAccepted(out, dir.Path()), "");
    const std::string text = ReadText(out);
    EXPECT_NE(text.find("(Machine: Cafe _ [Uber] a_b_c_d_e_y)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("(Session: Grosse _ [v2]_ ok_ _)\n"), std::string::npos) << text;
    const std::vector<std::string> lines = Lines(text);
    const auto material = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("(Material: ", 0) == 0; });
    ASSERT_NE(material, lines.end());
    EXPECT_EQ(material->size(), 79u);
    EXPECT_EQ(material->substr(material->size() - 4), "...)");

    // The text helper alone: printable ASCII passes, the rest does not.
    EXPECT_EQ(NvGcodeCommentText("Plain 1-2_3 [ok] #%&*+,./:<=>@^`{|}\"'", 100), "Plain 1-2_3 [ok] #%&*+,./:<=>@^`{|}\"'");
    EXPECT_EQ(NvGcodeCommentText("\xC3\xA9t\xC3\xA9", 100), "ete");          // UTF-8
    EXPECT_EQ(NvGcodeCommentText("\xE9t\xE9", 100), "ete");                  // Windows-1252
    EXPECT_EQ(NvGcodeCommentText("\xC3(", 100), "A[");                       // no UTF-8: 1252
    EXPECT_EQ(NvGcodeCommentText("abcdef", 5), "ab...");
}

// A cancel, a failed write or an image that cannot be read leaves no file
// (and a file that was there as it was) and says why.
TEST_F(GcodeExportTest, ACancelOrAFailureLeavesNoFileAndSaysWhy)
{
    // Wide enough for the progress to be reported every few rows.
    WriteEngraved(image, DitheredPhoto(2000, 120));
    const CGcodeJob job(image, GrblMachine(), Params(80, 60, 254));

    // Cancelled in the first pass (the estimate) and in the second (the
    // writing): nothing new, the old file kept.
    WriteText(out, "old");
    for (int mark : {1, 600}) {
        SCOPED_TRACE(mark);
        CCancelAt progress(mark);
        CGcodeResult result;
        EXPECT_FALSE(NvWriteGcode(job, out, progress, result));
        EXPECT_TRUE(result.bCancelled);
        EXPECT_EQ(result.strWhy, "The G-code was cancelled; no file was written.");
        EXPECT_EQ(ReadText(out), "old");
        ExpectOnly({"engraved.bmp", "job.gcode"});
        EXPECT_TRUE(std::is_sorted(progress.m_positions.begin(), progress.m_positions.end()));
    }
    CCancelAt estimate(300);
    CGcodeResult cancelled;
    EXPECT_FALSE(NvEstimateGcode(job, estimate, cancelled));
    EXPECT_TRUE(cancelled.bCancelled);
    EXPECT_EQ(cancelled.strWhy, "The time estimate was cancelled.");

    // A write that fails midway (the file size limit stops it).
    std::filesystem::remove(out);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    CNoGcodeProgress progress;
    CGcodeResult full;
    const bool written = NvWriteGcode(job, out, progress, full);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_FALSE(full.bCancelled);
    EXPECT_EQ(full.strWhy, NvWriteFailureSentence(EFBIG));
    ExpectOnly({"engraved.bmp"});

    // Images it cannot take.
    struct Bad {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* why;
    };
    std::vector<std::uint8_t> cut = ReadAll(image);
    cut.resize(cut.size() / 2);
    const std::string greyPath = dir.File("grey.bmp");
    CBmpFileImage greyImage(greyPath);
    ASSERT_TRUE(greyImage.InitHeader(4, 4, 8, 300) && greyImage.Create());
    const std::vector<std::uint8_t> grey = ReadAll(greyPath);
    std::filesystem::remove(greyPath);
    const std::vector<Bad> bad = {
        {"missing", {}, "The engraved image could not be read. The file does not exist."},
        {"not a picture", {'G', '2', '1'}, "The engraved image could not be read. It is no BMP file the program takes, or it is damaged."},
        {"grey", grey,
         "The engraved image has grey levels, not one bit a pixel: G-code is made from a thresholded engraved image."},
        {"cut short", cut, "The engraved image could not be read. It is no BMP file the program takes, or it is damaged."},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        const std::string path = dir.File("bad.bmp");
        std::filesystem::remove(path);
        if (!b.bytes.empty()) WriteAll(path, b.bytes);
        CGcodeJob badJob = job;
        badJob.strEngravedPath = path;
        CGcodeResult result;
        EXPECT_FALSE(NvWriteGcode(badJob, out, progress, result));
        EXPECT_EQ(result.strWhy, b.why);
        EXPECT_FALSE(NvEstimateGcode(badJob, progress, result));
        EXPECT_EQ(result.strWhy, b.why);
        EXPECT_FALSE(std::filesystem::exists(out));
        std::filesystem::remove(path);
    }
}

// Values that make no G-code are refused with their reason, before any
// file is made.
TEST_F(GcodeExportTest, ValuesThatMakeNoGcodeAreRefused)
{
    WriteEngraved(image, AllBlack(10, 2));
    struct Case {
        const char* name;
        float power, speed, dpi;
        CGrblSettings grbl;
        const char* why;
    };
    CGrblSettings sound = GrblMachine().m_grbl;
    CGrblSettings noAcceleration = sound;
    noAcceleration.m_fAcceleration = 0.0f;
    CGrblSettings farAway = sound;
    farAway.m_fOverscan = 100000.0f;
    CGrblSettings crawling = sound;   // $120 of 0.01 mm/sec^2: 185806 mm to reach 3657.6 mm/min
    crawling.m_fAcceleration = 0.01f;
    const std::vector<Case> cases = {
        {"speed 0", 80, 0, 254, sound, "The speed of the parameter set (0 % of 4 inches/sec) gives the laser no feed."},
        {"resolution 0", 80, 60, 0, sound,
         "The image's resolution is 0 dpi: G-code is made at more than 0 and at most 12700 dpi."},
        {"resolution too fine", 80, 60, 20000, sound,
         "The image's resolution is 20000 dpi: G-code is made at more than 0 and at most 12700 dpi."},
        {"GRBL values", 80, 60, 254, noAcceleration,
         "Its acceleration ($120) is 0 mm/sec^2: the full power, the acceleration and the maximum rate of a GRBL "
         "machine must be numbers above zero."},
        {"beyond GRBL's coordinates", 80, 60, 254, farAway,
         "The job reaches 100001 mm from the origin with an overscan of 100000 mm at each end of a line (the Overscan "
         "of the machine dialog), beyond the 99999.999 mm of G-code for GRBL."},
        {"an overscan from an acceleration far too low", 80, 60, 254, crawling,
         "The job reaches 185807.084 mm from the origin with an overscan of 185806.084 mm at each end of a line (the "
         "distance the head needs to reach 3657.6 mm/min at the acceleration ($120) of 0.01 mm/sec^2), beyond the "
         "99999.999 mm of G-code for GRBL."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMachine machine = GrblMachine();
        machine.m_grbl = c.grbl;
        const CGcodeJob job(image, machine, Params(c.power, c.speed, c.dpi));
        CNoGcodeProgress progress;
        CGcodeResult result;
        EXPECT_FALSE(NvWriteGcode(job, out, progress, result));
        EXPECT_EQ(result.strWhy, c.why);
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_FALSE(NvEstimateGcode(job, progress, result));
        EXPECT_EQ(result.strWhy, c.why);
    }
}

// A power that gives S0 burns nothing: no G-code is written, and the
// reason is said; the estimate, which burns nothing, still gives the time.
TEST_F(GcodeExportTest, APowerOfNothingIsRefusedWhereThereIsSomethingToBurn)
{
    WriteEngraved(image, AllBlack(10, 2));
    const std::vector<std::pair<float, const char*>> cases = {
        {0.0f, "The power of the parameter set is 0 %: the laser would burn nothing."},
        {std::nanf(""), "The power of the parameter set is nan %: the laser would burn nothing."},
    };
    for (const auto& [power, why] : cases) {
        SCOPED_TRACE(why);
        const CGcodeJob job(image, GrblMachine(), Params(power, 60, 254));
        CNoGcodeProgress progress;
        CGcodeResult result;
        EXPECT_FALSE(NvWriteGcode(job, out, progress, result));
        EXPECT_EQ(result.strWhy, why);
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_TRUE(NvEstimateGcode(job, progress, result)) << result.strWhy;
        EXPECT_GT(result.dSeconds, 0.0);
    }
}

// The feed is the set's speed of the machine's maximum speed in mm/min,
// never above $110; a machine that is not driven over GRBL takes GRBL's
// defaults ($30 1000, $110 500) whatever GRBL values it keeps. A power above
// 100 % burns at $30. Where $110 caps the feed, S goes down in the same
// proportion: each millimetre gets the energy (S / F) the set asks for, as
// the preview shows it. The header keeps the set's S and feed, and says the
// cap and the S used; the caller's sentence says the same.
TEST_F(GcodeExportTest, FeedAndPowerFollowTheSetAndTheMachine)
{
    SkipNoteOnce();
    WriteEngraved(image, OnePixel(3, 1, 1, 0));
    struct Case {
        const char* name;
        bool driven;
        float maxRate, fullPower, power;
        const char* powerLine;
        const char* speedLine;
        double feed;
        bool capped;
        double setS, usedS;   // usedS = setS x feed / 3657.6 where capped
        const char* said;
    };
    const std::vector<Case> cases = {
        {"below $110", true, 6000, 1000, 80, "(Power: 80% = S800 of $30=1000, dynamic M4)",
         "(Speed: 60% of 4 in/s = 3657.6 mm/min)", 3657.6, false, 800, 800, ""},
        {"capped", true, 3000, 255, 50, "(Power: 50% = S127.5 of $30=255, dynamic M4)",
         "(Speed: 60% of 4 in/s = 3657.6 mm/min, capped at $110=3000)", 3000, true, 127.5, 104.577,
         "The parameter set's speed of 3657.6 mm/min was capped at the machine's maximum rate ($110) of 3000 "
         "mm/min; the power was lowered in the same proportion, from S127.5 to S104.577, so each millimetre gets "
         "the energy the preview shows."},
        {"above 100 %", true, 6000, 1000, 150, "(Power: 100% = S1000 of $30=1000, dynamic M4)",
         "(Speed: 60% of 4 in/s = 3657.6 mm/min)", 3657.6, false, 1000, 1000, ""},
        {"no GRBL machine", false, 6000, 255, 80, "(Power: 80% = S800 of $30=1000, dynamic M4)",
         "(Speed: 60% of 4 in/s = 3657.6 mm/min, capped at $110=500)", 500, true, 800, 109.361,
         "The parameter set's speed of 3657.6 mm/min was capped at the machine's maximum rate ($110) of 500 "
         "mm/min; the power was lowered in the same proportion, from S800 to S109.361, so each millimetre gets "
         "the energy the preview shows.\n\nThe job is 0.3 mm wide, and the head runs an overscan of 3.472 mm at "
         "each end of a line (the distance the head needs to reach 500 mm/min at the acceleration ($120) of 10 "
         "mm/sec^2): each line travels 7.244 mm. If the laser's own acceleration ($120) is higher, enter it in the "
         "machine dialog (Acceleration ($120)), or give a shorter Overscan there."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMachine machine = GrblMachine(4.0f, c.maxRate);
        machine.m_grbl.m_bDriven = c.driven;
        machine.m_grbl.m_fFullPower = c.fullPower;
        machine.m_grbl.m_fOverscan = 0.2f;   // shorter than the 0.3 mm job: not said
        CGcodeJob job(image, machine, Params(c.power, 60, 254));
        CNoGcodeProgress progress;
        CGcodeResult result;
        ASSERT_TRUE(NvWriteGcode(job, out, progress, result)) << result.strWhy;
        const std::string text = ReadText(out);
        EXPECT_NE(text.find(std::string(c.powerLine) + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string(c.speedLine) + "\n"), std::string::npos) << text;
        const std::string used = "S" + NvThousandthsText(NvToThousandths(c.usedS));
        EXPECT_EQ(text.find("(Power used: " + used + " at the capped feed, the set's energy per mm)\n") !=
                      std::string::npos,
                  c.capped)
            << text;
        EXPECT_NE(text.find("\nX0.2" + used + "\n"), std::string::npos) << text;   // the burned pixel's run
        EXPECT_DOUBLE_EQ(result.dFeedAsked, 3657.6);
        EXPECT_EQ(result.dFeed, c.feed);
        EXPECT_EQ(result.bFeedCapped, c.capped);
        EXPECT_EQ(result.dPowerSetS, c.setS);
        EXPECT_EQ(result.dPowerS, c.usedS);
        EXPECT_FALSE(result.bPowerUnusable);
        // The energy per millimetre of the set, to S's rounding.
        EXPECT_NEAR(result.dPowerS / result.dFeed, result.dPowerSetS / result.dFeedAsked, 0.0005 / result.dFeed);
        EXPECT_EQ(NvGcodeResultText(result), c.said);
        EXPECT_NE(text.find("F" + NvThousandthsText(NvToThousandths(c.feed)) + "\n"), std::string::npos);
        EXPECT_EQ(CompactAndAccepted(out, dir.Path()), "");
    }
}

// Where the S a laser would burn with is below 1 % of $30 (no laser burns
// with it), the set does not suit the machine, capped or not: no G-code is
// written, and the sentence names what decides it (the laser's wattage and
// $110, the set's power and speed, the S and the floor) and what would
// work: the wattage or $110 at which the set, fitted again, keeps S at the
// floor, and the Speed (or Power) of the panel that does. The estimate
// still gives the time and the same sentence.
TEST_F(GcodeExportTest, ASetWhosePowerIsBelowTheFloorIsRefusedWithWhatWouldWork)
{
    WriteEngraved(image, Checkerboard(8, 2));
    struct Case {
        const char* name;
        bool driven;
        float maxSpeed, maxRate, power, speed;
        const char* why;   // empty: written with S10 of $30=1000
    };
    const std::vector<Case> cases = {
        // The shipped machine (40 W, 80 in/s, not driven over GRBL: GRBL's
        // $110 of 500 mm/min) with its set's 13 % at full speed: 121920
        // mm/min capped at 500, S129.859 becomes S0.533.
        {"not driven over GRBL, capped", false, 80, 500, 12.9859f, 100,
         "This parameter set does not suit the machine: with the laser's 40 W and GRBL's default maximum rate ($110) "
         "of 500 mm/min, the set's speed of 100 % (121920 mm/min) is capped at 500 mm/min, and its power of 12.986 % "
         "is lowered with it to S0.533, below 1 % of the full power ($30=1000, S10) and too little for a laser to "
         "burn with.\n\nThe set fits a laser of at most 2.1 W, or one whose maximum rate ($110) is at least 9400 "
         "mm/min. If the laser's own wattage or $110 differs from those above, enter its own in the machine dialog "
         "(Potencia del Láser; Maximum rate ($110) with Driven over GRBL checked): Image › Select Machine... for "
         "this session, and File › System Defaults › Select Machine... for new sessions. The set is fitted to them "
         "again and burns as the preview shows.\n\nOr lower Speed in the Interactive Parameters Panel to 5 % or "
         "less: the engraving then burns darker than this set (see the preview)."},
        // A GRBL laser of one speed at GRBL's $110 of 500 mm/min: nothing is
        // capped, and the panel's Speed changes nothing; its Power does.
        {"one speed at GRBL's defaults", true, 500.0f / 1524.0f, 500, 0.328f, 60,
         "This parameter set does not suit the machine: with the laser's 40 W and its maximum rate ($110) of 500 "
         "mm/min, the set's power of 0.328 % at its speed of 60 % (300 mm/min) gives S3.28, below 1 % of the full "
         "power ($30=1000, S10) and too little for a laser to burn with.\n\nThe set fits a laser of at most 13 W, "
         "or one whose maximum rate ($110) is at least 1530 mm/min. If the laser's own wattage or $110 differs from "
         "those above, enter its own in the machine dialog (Potencia del Láser; Maximum rate ($110)): Image › "
         "Select Machine... for this session, and File › System Defaults › Select Machine... for new sessions. The "
         "set is fitted to them again and burns as the preview shows.\n\nOr raise Power in the Interactive "
         "Parameters Panel to 1 % or more: the engraving then burns darker than this set (see the preview)."},
        // One floor, capped or not ($110 6000, $30 1000): S6.331 at 3.9 in/s
        // (5943.6 mm/min, not capped) and S6.391 at 4 in/s (6096 capped at
        // 6000) are both refused; S10 is written either way.
        {"below 1 %, not capped", true, 3.9f, 6000, 0.6331f, 100, "S6.331, below 1 % of the full power"},
        {"below 1 %, capped", true, 4, 6000, 0.64932f, 100, "is lowered with it to S6.391, below 1 % of the full"},
        {"just below 1 %, capped", true, 4, 3000, 2.0318f, 100, "is lowered with it to S9.999, below 1 %"},
        {"at 1 %, not capped", true, 3.9f, 6000, 1.0f, 100, ""},
        {"at 1 %, capped", true, 4, 3000, 2.032f, 100, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMachine machine = GrblMachine(c.maxSpeed, c.maxRate, 10.0f);
        machine.m_fPower = 40.0f;
        machine.m_grbl.m_bDriven = c.driven;
        machine.m_grbl.m_fOverscan = 0.0f;
        const CGcodeJob job(image, machine, Params(c.power, c.speed, 254));
        CNoGcodeProgress progress;
        CGcodeResult written, estimated;
        const bool wrote = NvWriteGcode(job, out, progress, written);
        ASSERT_TRUE(NvEstimateGcode(job, progress, estimated)) << estimated.strWhy;
        EXPECT_GT(estimated.dSeconds, 0.0);
        if (*c.why) {
            EXPECT_FALSE(wrote);
            EXPECT_NE(written.strWhy.find(c.why), std::string::npos) << written.strWhy;
            EXPECT_EQ(written.strWhy.rfind("This parameter set does not suit the machine: ", 0), 0u);
            EXPECT_FALSE(std::filesystem::exists(out));
            EXPECT_TRUE(estimated.bPowerUnusable);
            EXPECT_EQ(NvGcodeResultText(estimated), written.strWhy);
        } else {
            EXPECT_TRUE(wrote) << written.strWhy;
            EXPECT_FALSE(estimated.bPowerUnusable);
            EXPECT_NE(ReadText(out).find("S10F"), std::string::npos) << ReadText(out);
        }
        std::filesystem::remove(out);
    }
}

// An engraving that burns nothing is written whatever the set's power:
// none, one below what a laser burns with (capped or not): its rows are
// read before the power is judged.
TEST_F(GcodeExportTest, AnAllWhiteEngravingIsWrittenWhateverThePower)
{
    WriteEngraved(image, Blank(9, 4));
    // The power and the maximum speed: 60 % of 4 in/s is within $110, of
    // 100 in/s above it (capped).
    const std::vector<std::pair<float, float>> cases = {{0.0f, 4.0f}, {0.1f, 4.0f}, {0.1f, 100.0f}};
    for (const auto& [power, maxSpeed] : cases) {
        SCOPED_TRACE(power);
        SCOPED_TRACE(maxSpeed);
        const CGcodeJob job(image, GrblMachine(maxSpeed, 6000.0f), Params(power, 60, 254));
        CNoGcodeProgress progress;
        CGcodeResult result;
        ASSERT_TRUE(NvWriteGcode(job, out, progress, result)) << result.strWhy;
        EXPECT_TRUE(result.burned.bEmpty);
        EXPECT_NE(NvGcodeResultText(result).find("so the engraving burns nothing"), std::string::npos)
            << NvGcodeResultText(result);
        EXPECT_EQ(NvGcodeResultText(result).find("does not suit"), std::string::npos);
        const std::string text = ReadText(out);
        const std::string end = "G21G90\nM4S0\nM5\nG0X0Y0\n";
        EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
        std::filesystem::remove(out);
    }
}

// An overscan longer than the job's own width is said, with what it comes
// from: the acceleration ($120) and the feed, or the machine dialog's
// Overscan. One shorter than the job is not.
TEST_F(GcodeExportTest, AnOverscanLongerThanTheJobIsSaid)
{
    WriteEngraved(image, AllBlack(100, 2));   // 10 mm at 254 dpi
    struct Case {
        const char* name;
        float acceleration;
        std::optional<float> overscan;
        const char* said;
    };
    const std::vector<Case> cases = {
        // 6000 mm/min (100 mm/s) at GRBL's compiled-in 10 mm/s^2: 500 mm.
        {"from $120", 10.0f, std::nullopt,
         "The job is 10 mm wide, and the head runs an overscan of 500 mm at each end of a line (the distance the "
         "head needs to reach 6000 mm/min at the acceleration ($120) of 10 mm/sec^2): each line travels 1010 mm. If "
         "the laser's own acceleration ($120) is higher, enter it in the machine dialog (Acceleration ($120)), or "
         "give a shorter Overscan there."},
        {"given", 1000.0f, 12.5f,
         "The job is 10 mm wide, and the head runs an overscan of 12.5 mm at each end of a line (the Overscan of the "
         "machine dialog): each line travels 35 mm. Give a shorter Overscan in the machine dialog, or leave it "
         "empty to have it made from the speed and the acceleration ($120)."},
        {"shorter than the job", 1000.0f, std::nullopt, ""},   // 5 mm
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMachine machine = GrblMachine(6000.0f / 1524.0f, 6000.0f, c.acceleration);
        machine.m_grbl.m_fOverscan = c.overscan;
        const CGcodeJob job(image, machine, Params(50, 100, 254));
        CNoGcodeProgress progress;
        CGcodeResult result;
        ASSERT_TRUE(NvWriteGcode(job, out, progress, result)) << result.strWhy;
        EXPECT_FALSE(result.bFeedCapped);
        EXPECT_EQ(NvGcodeResultText(result), c.said);
        std::filesystem::remove(out);
    }
}

// The numbers of the G-code: thousandths with a point, no trailing zeros,
// whatever their sign and size.
TEST(GcodeText, NumbersAreWrittenExactlyWithoutTrailingZeros)
{
    const std::map<std::int64_t, std::string> cases = {
        {0, "0"},          {1, "0.001"},       {-1, "-0.001"},          {10, "0.01"},
        {100, "0.1"},      {1000, "1"},        {12000, "12"},           {12500, "12.5"},
        {12340, "12.34"},  {-12345, "-12.345"}, {99999999, "99999.999"}, {1000000000, "1000000"},
        {INT64_MIN, "-9223372036854775.808"}, {INT64_MAX, "9223372036854775.807"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(NvThousandthsText(value), text) << value;
    EXPECT_EQ(NvToThousandths(0.0215), 22);
    EXPECT_EQ(NvToThousandths(-0.0005), -1);
    EXPECT_EQ(NvGcodeTimeText(0.4), "0:00:00");
    EXPECT_EQ(NvGcodeTimeText(59.5), "0:01:00");
    EXPECT_EQ(NvGcodeTimeText(45296), "12:34:56");
    EXPECT_EQ(NvGcodeTimeText(std::nan("")), "0:00:00");
}
