// The information report: durations, the report's lines and layout on the
// recording surface (printer and window, both modes, no input, landscape,
// diffusion or pattern lines, results and estimates), a report longer than
// its page, and the program's report with its side effects.
#include "PrintTestSupport.h"

#include "CRecordingSurface.h"
#include "FormsNumberText.h"
#include "InfoReport.h"
#include "Nv2Strings.h"
#include "Nv2ToneStage.h"
#include "ResultsEngine.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace printtest;
using Entry = CRecordingSurface::Entry;
using Op = CRecordingSurface::Op;

namespace {

// The record a report is made of: a 1024 x 768 photo at 300 dpi, error
// diffusion, the results of a pass with an unsaved engraved image and a
// saved simulation.
ReportFacts Facts()
{
    ReportFacts f;
    f.VersionText = "Norvalith Version 2.11";
    f.VersionDate = "November 14, 2000";
    f.SessionStart = 50000;
    f.Now = 53725;
    f.Date = "05-Mar-24";
    f.Time = "02:07 PM";
    f.HasInput = true;
    f.InputPath = "/photos/dog.bmp";
    f.ImageWidth = 1024;
    f.ImageHeight = 768;
    f.InputBitCount = 8;
    f.ImageDpi = 300;
    f.InputFileSize = 787510;
    nv2::ParameterRecord& r = f.Params;
    r.GrayOn = -1;
    r.SharpOn = -1;
    r.ScreenOn = 0;
    r.DitherOn = -1;
    r.Levels(1) = 12;
    r.Levels(2) = 128;
    r.Levels(3) = 240;
    r.Gamma = 1.2f;
    r.SmoothExtent = 10;
    r.SharpStrength = 20;
    r.NoiseGain = 20;
    r.EDdensity = 5;
    r.PatternDpi = 60;
    r.PatternParams(1) = 2;
    r.PatternParams(2) = 50;
    r.PatternParams(3) = 40;
    r.PatternParams(4) = 45;
    r.ScreenPercent = 75;
    r.ThreshOn = -1;
    r.ThreshLevel = 127;
    r.PowerPercent = 60;
    r.SpeedPercent = 50;
    r.EngraveDpi = 300;
    r.LensSpot = 0.005f;
    r.LaserWatts = 40;
    r.Polarity = 1;
    r.MirrorOn = -1;
    f.MaterialType = "Hardwood            ";
    f.MaterialName = "Cherry";
    f.MachineName = "Arcwright AW-40     ";
    f.MaxSpeed = 40;
    f.TurnTime = 0.06f;
    f.Engraved = ReportResultImage {1, "", 0, 1024, 768, 1, 98366};
    f.Simulation = ReportResultImage {2, "/photos/dog sim.bmp", 2359350, 1024, 768, 24, 2359350};
    f.Estimate.Valid = true;
    f.Estimate.HorzMinutes = 5;
    f.Estimate.HorzSeconds = 0;
    f.Estimate.VertMinutes = 7;
    f.Estimate.VertSeconds = 31.6f;
    f.TimeEstimateOption = -1;
    f.ProcessTime = 61;
    return f;
}

std::vector<Entry> Of(const CRecordingSurface& s, Op op)
{
    std::vector<Entry> out;
    for (const Entry& e : s.Entries())
        if (e.op == op) out.push_back(e);
    return out;
}

std::vector<std::string> TextsOf(const CRecordingSurface& s)
{
    std::vector<std::string> out;
    for (const QString& t : s.Texts()) out.push_back(t.toStdString());
    return out;
}

// The first text entry equal to text (or starting with it).
std::optional<Entry> Find(const CRecordingSurface& s, const std::string& text, bool prefix = false)
{
    for (const Entry& e : Of(s, Op::Text)) {
        const std::string t = e.text.toStdString();
        if (t == text || (prefix && t.rfind(text, 0) == 0)) return e;
    }
    return std::nullopt;
}

bool Has(const CRecordingSurface& s, const std::string& text) { return Find(s, text).has_value(); }

// The text written right after the first text equal to label.
std::string After(const CRecordingSurface& s, const std::string& label)
{
    const auto texts = TextsOf(s);
    const auto at = std::find(texts.begin(), texts.end(), label);
    return at == texts.end() || at + 1 == texts.end() ? std::string("<none>") : *(at + 1);
}

class PrintReportTest : public CPrintTest {};

TEST(InfoReportWords, FormatDurationAndElapsedSeconds)
{
    Nv2AddProgramStrings();
    const std::pair<float, const char*> cases[] = {
        {3725, "1 hour 2 mins. 5 secs."}, {60, "1 min. "},     {61, "1 min. 1 sec."}, {7200, "2 hours "},
        {2.5f, "2 secs."},                {3.5f, "4 secs."},   {0, "Unknown"},
        {-30, "Unknown"},                 {3600 + 1, "1 hour 1 sec."}, {1200, "20 mins. "},
        // Timed, but shorter than half a second; nothing timed at all.
        {0.4f, "Less than 1 sec."}, {0.5f, "Less than 1 sec."}, {1e-6f, "Less than 1 sec."}, {0.51f, "1 sec."},
        {-0.2f, "Unknown"}, {std::nanf(""), "Unknown"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatDuration(seconds), text) << seconds;

    float start = 86000;
    EXPECT_EQ(ElapsedSeconds(100, start), 500);
    EXPECT_EQ(start, -400);
    start = 100;
    EXPECT_EQ(ElapsedSeconds(160, start), 60);
    EXPECT_EQ(start, 100);
    EXPECT_EQ(OnOffText(-1), "On");
    EXPECT_EQ(OnOffText(1), "On");
    EXPECT_EQ(OnOffText(0), "Off");
}

TEST(InfoReportWords, ScreenWidthsUseTheNearestDesign)
{
    const std::pair<int, double> fonts[] = {{1024, 12}, {800, 10}, {640, 8}, {1280, 12}, {1920, 12},
                                            {900, 10},  {960, 12}, {720, 10}, {700, 8},  {320, 8}};
    for (const auto& [width, size] : fonts) EXPECT_EQ(ReportScreenFontSize(width, 15), size) << width;
    EXPECT_EQ(ReportScreenFontSize(1024, 12), 12 * 12 / 15.0);
}

TEST_F(PrintReportTest, FullReportOnPaper)
{
    CRecordingSurface paper;   // a letter page, portrait: 12240 x 15840 twips
    const double W = 12240, TH = 240;   // "W" at 10 points
    DrawInfoReport(paper, nullptr, 2, Facts());
    const auto texts = TextsOf(paper);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Norvalith Report");
    EXPECT_EQ(texts.back(), "Engraver's Comments");

    // Header: version, duration, date and time, the date ending at 0.91 W.
    EXPECT_TRUE(Has(paper, "Session Duration:  1 hour 2 mins. 5 secs."));
    const auto date = Find(paper, "05-Mar-24");
    ASSERT_TRUE(date);
    const double dw = 11 * 10 * 9;   // the wider of the two (bold 10 points, 9 characters)
    EXPECT_NEAR(date->rect.left(), (1 - 1.5 * 0.06) * W - dw, 0.5);
    EXPECT_TRUE(Has(paper, "Version Date: November 14, 2000"));

    // The input image: bare numbers, sizes in inches and MBytes.
    EXPECT_EQ(After(paper, "Image Path: "), "/photos/dog.bmp");
    EXPECT_TRUE(Has(paper, "No. of Pixels    1024 "));
    EXPECT_TRUE(Has(paper, "Dots/Inch (dpi)    300 "));
    EXPECT_TRUE(Has(paper, "Image Size   3.41 in.  x  2.56 in."));
    EXPECT_TRUE(Has(paper, "File Size      0.751 MBytes"));

    // Columns at 0.09 W, 0.363 W and 0.637 W.
    const auto pixels = Find(paper, "No. of Pixels", true), dpi = Find(paper, "Dots/Inch", true),
               bits = Find(paper, "Bits/Pixel", true);
    ASSERT_TRUE(pixels && dpi && bits);
    EXPECT_NEAR(pixels->rect.left(), 0.09 * W, 0.5);
    EXPECT_NEAR(dpi->rect.left(), (0.09 + 0.82 / 3) * W, 0.5);
    EXPECT_NEAR(bits->rect.left(), (0.09 + 2 * 0.82 / 3) * W, 0.5);

    // Parameters: the record's levels and the gamma they give, diffusion.
    EXPECT_EQ(After(paper, "Material Type:   "), "Hardwood            ");
    EXPECT_EQ(After(paper, "Engraving Material: "), "Cherry");
    EXPECT_TRUE(Has(paper, "     Black      12 "));
    EXPECT_TRUE(Has(paper, "     White      240 "));
    const std::int16_t levels[3] = {12, 128, 240};
    EXPECT_TRUE(Has(paper, "     Gamma   " + FormatNumber(nv2::GammaFromLevels(levels), "#0.00")));
    EXPECT_TRUE(Has(paper, "     Error Diffusion Dither   On"));
    EXPECT_TRUE(Has(paper, "     ED Density      5 "));
    EXPECT_FALSE(Has(paper, "     Pattern Dither   On"));
    EXPECT_TRUE(Has(paper, "     Image Weight    25 %"));
    EXPECT_TRUE(Has(paper, "     Polarity       Neg."));
    EXPECT_TRUE(Has(paper, "     Mirrored      Yes"));
    EXPECT_TRUE(Has(paper, "Laser Engraver:  Arcwright AW-40     "));
    EXPECT_TRUE(Has(paper, "Lens                  0.005 inches"));
    EXPECT_TRUE(Has(paper, "Actual Speed    20.0 inches/sec."));
    EXPECT_TRUE(Has(paper, "Turn Time         0.060 sec./turn"));

    // Results: unsaved engraved image with its stage file, saved simulation.
    EXPECT_TRUE(Has(paper, "Engraved Image: Unsaved"));
    EXPECT_TRUE(Has(paper, " 1024 x  768 x  1 bits       0.094 MBytes"));
    EXPECT_TRUE(Has(paper, "Simulation:        /photos/dog sim.bmp"));
    EXPECT_TRUE(Has(paper, " 1024 x  768 x  24 bits     2.250 MBytes"));
    EXPECT_TRUE(Has(paper, "Est. Horiz. Engrave Time  5 min   sec"));
    EXPECT_TRUE(Has(paper, "Est. Vert.   Engrave Time  7 min  32 sec"));
    EXPECT_TRUE(Has(paper, " Norvalith Process Time  1 min. 1 sec."));
    const auto result = Find(paper, " 1024 x  768 x  1 bits", true);
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->rect.left(), ((0.09 + 2 * 0.82 / 3) * W + (0.09 + 0.41) * W) / 2, 0.5);

    // Boxes: 4 printer pixels wide; the header's is a whole rectangle; all
    // rules lie within the margins.
    const auto lines = Of(paper, Op::Line);
    ASSERT_FALSE(lines.empty());
    for (const Entry& l : lines) {
        EXPECT_EQ(l.lineWidth, 4);
        EXPECT_GE(std::min(l.rect.left(), l.rect.right()), 0.06 * W - 0.5);
        EXPECT_LE(std::max(l.rect.left(), l.rect.right()), 0.94 * W + 0.5);
    }
    // The comments heading two text heights below the last box.
    const auto heading = Find(paper, "Engraver's Comments");
    double lowest = 0;
    for (const Entry& l : lines) lowest = std::max({lowest, l.rect.top(), l.rect.bottom()});
    EXPECT_NEAR(heading->rect.top(), lowest + 2 * TH, 0.5);
    EXPECT_EQ(Of(paper, Op::NewPage).size(), 0u);
}

// A path wider than the report's box (a photo deep in folders, a
// parameter set's path) is shortened in the middle, as the printed picture
// page shortens its lines: the start of its folders, "…" and the name of
// its file, ending within the box.
TEST_F(PrintReportTest, APathWiderThanTheBoxIsShortenedInTheMiddle)
{
    const double W = 12240;
    std::string folders = "/home/engraver";
    for (int i = 0; i < 30; ++i) folders += "/folder " + std::to_string(i);
    ReportFacts f = Facts();
    f.InputPath = folders + "/portrait of the dog.bmp";
    f.ParamSetName = "Cherry photo";
    f.ParamSetPath = folders + "/cherry photo.prm";
    CRecordingSurface paper;
    DrawInfoReport(paper, nullptr, 2, f);
    for (const auto& [label, end] : {std::pair {"Image Path: ", "/portrait of the dog.bmp"},
                                     std::pair {"Path:   ", "/cherry photo.prm"}}) {
        SCOPED_TRACE(label);
        const std::string shown = After(paper, label);
        EXPECT_EQ(shown.rfind("/home/engraver/folder 0/", 0), 0u) << shown;
        EXPECT_NE(shown.find("\u2026"), std::string::npos) << shown;
        EXPECT_TRUE(shown.size() > std::string(end).size() &&
                    shown.compare(shown.size() - std::string(end).size(), std::string::npos, end) == 0)
            << shown;
        const auto entry = Find(paper, shown);
        ASSERT_TRUE(entry);
        EXPECT_LE(entry->rect.right(), 0.94 * W);
    }
    // One that fits stays whole.
    CRecordingSurface short_;
    DrawInfoReport(short_, nullptr, 2, Facts());
    EXPECT_EQ(After(short_, "Image Path: "), "/photos/dog.bmp");
}

// The gamma reads as the process window's gamma field showed it for the
// same levels: a gamma within 0.02 of 1 (what whole mid levels give for a
// gamma of 1, e.g. 0.99 for 3, 126, 250) reads 1.00.
TEST_F(PrintReportTest, TheGammaReadsAsTheProcessWindowShowedIt)
{
    struct Case {
        std::int16_t black, mid, white;
        float gamma;              // the record's own, read when the levels are image dependent
        const char* shown;
    };
    const Case cases[] = {
        {3, 126, 250, 1.0f, "1.00"},   {12, 128, 240, 1.0f, "1.04"}, {10, 150, 200, 1.0f, "2.98"},
        {-1, 0, 0, 0.9907f, "1.00"},   {-1, 0, 0, 1.019f, "1.00"},   {-1, 0, 0, 0.979f, "0.98"},
        {-1, 0, 0, 1.2f, "1.20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.black) + " " + std::to_string(c.mid) + " " + std::to_string(c.white) + " " +
                     std::to_string(c.gamma));
        ReportFacts f = Facts();
        f.Params.Levels(1) = c.black;
        f.Params.Levels(2) = c.mid;
        f.Params.Levels(3) = c.white;
        f.Params.Gamma = c.gamma;
        CRecordingSurface paper;
        DrawInfoReport(paper, nullptr, 2, f);
        const std::vector<std::string> texts = TextsOf(paper);
        const auto gamma = std::find_if(texts.begin(), texts.end(),
                                        [](const std::string& t) { return t.rfind("     Gamma   ", 0) == 0; });
        ASSERT_NE(gamma, texts.end());
        EXPECT_EQ(*gamma, std::string("     Gamma   ") + c.shown);
    }
}

TEST_F(PrintReportTest, InputsReportPatternsAndNoInput)
{
    ReportFacts f = Facts();
    f.HasInput = false;
    f.Params.DitherOn = 0;
    f.Params.Levels(1) = -1;
    f.ParamSetName = "mywood";
    f.ParamSetDescription = "Two lines\r\nof description";
    CRecordingSurface paper;
    const ReportEffects effects = DrawInfoReport(paper, nullptr, 1, f);
    EXPECT_FALSE(effects.LevelsTaken);
    EXPECT_EQ(TextsOf(paper).front(), "Norvalith Inputs");
    EXPECT_FALSE(Has(paper, "Input Image"));
    EXPECT_FALSE(Has(paper, "Process Results"));
    EXPECT_FALSE(Has(paper, "Engraved Image: Unsaved"));
    EXPECT_TRUE(Has(paper, "     Black      Image Dependent"));
    EXPECT_TRUE(Has(paper, "     Gamma   1.20"));
    EXPECT_TRUE(Has(paper, "     Pattern Dither   On"));
    EXPECT_TRUE(Has(paper, "     Pattern             Straight Lines"));
    EXPECT_TRUE(Has(paper, "     Angle              45"));
    EXPECT_FALSE(Has(paper, "     Error Diffusion Dither   On"));
    EXPECT_EQ(After(paper, "Named Parameter Set:   "), "mywood");
    EXPECT_FALSE(Has(paper, "Path:   "));     // a name without a path
    EXPECT_TRUE(Has(paper, "          Two lines"));
    EXPECT_TRUE(Has(paper, "          of description"));
    // The Process Parameters title follows the header box.
    const auto title = Find(paper, "Process Parameters");
    const auto version = Find(paper, "Version Date: ", true);
    ASSERT_TRUE(title && version);
    EXPECT_NEAR(title->rect.top(), version->rect.bottom() + 2 * 240, 0.5);
    // Mode 1: the comments heading two text heights below the engraver box.
    const auto heading = Find(paper, "Engraver's Comments");
    const auto turn = Find(paper, "Turn Time", true);
    ASSERT_TRUE(heading && turn);
    EXPECT_NEAR(heading->rect.top(), turn->rect.bottom() + 3 * 240, 0.5);
}

TEST_F(PrintReportTest, EstimatesNotCalculatedAndLandscape)
{
    ReportFacts f = Facts();
    f.TimeEstimateOption = 0;
    f.ProcessTime = 0;
    CRecordingSurface page(15840, 12240);   // landscape: no margins
    DrawInfoReport(page, nullptr, 2, f);
    EXPECT_TRUE(Has(page, "Est. Horiz. Engrave Time  --  Not Calculated"));
    EXPECT_TRUE(Has(page, "Est. Vert.   Engrave Time  --  Not Calculated"));
    EXPECT_TRUE(Has(page, " Norvalith Process Time  Unknown"));
    const auto title = Find(page, "Norvalith Report");
    ASSERT_TRUE(title);
    EXPECT_NEAR(title->rect.top(), 240, 0.5);                      // y = TH
    const auto date = Find(page, "05-Mar-24"), time = Find(page, "02:07 PM");
    EXPECT_NEAR(std::max(date->rect.right(), time->rect.right()), 15840, 0.5);
    const auto version = Find(page, "Norvalith Version 2.11");
    EXPECT_NEAR(version->rect.left(), 0, 0.5);
}

TEST_F(PrintReportTest, WindowTitleOnTheFormBodyOnTheSlate)
{
    struct Case {
        int width;
        double base;
    };
    for (const Case c : {Case {1024, 12}, Case {800, 10}, Case {640, 8}, Case {1280, 12}}) {
        CScopedScreen sized(c.width, c.width * 3 / 4);
        CRecordingSurface window(13875, 10935), slate(13275, 12447);
        window.SetPrinter(false);
        slate.SetPrinter(false);
        for (int mode : {1, 2}) {
            window.ClearRecord();
            slate.ClearRecord();
            DrawInfoReport(window, &slate, mode, Facts());
            const auto wt = TextsOf(window);
            ASSERT_EQ(wt.size(), 6u) << c.width;    // title, version, duration, date, version date, time
            EXPECT_EQ(wt[0], mode == 1 ? "Norvalith Inputs" : "Norvalith Report");
            EXPECT_EQ(Of(window, Op::Line).size(), 0u);
            EXPECT_EQ(Find(window, wt[0])->fontSize, c.base + 4) << c.width;
            EXPECT_FALSE(Has(slate, "Engraver's Comments"));
            EXPECT_EQ(Find(slate, "Input Image")->fontSize, c.base + 2);
            EXPECT_EQ(Has(slate, "Process Results"), mode == 2);
            // Rules across the slate: after the input section, and after
            // the engraver lines only in mode 2.
            const auto rules = Of(slate, Op::Line);
            EXPECT_EQ(rules.size(), mode == 2 ? 2u : 1u);
            for (const Entry& r : rules) {
                EXPECT_EQ(r.lineWidth, 1);
                EXPECT_NEAR(r.rect.left(), 0, 0.5);
                EXPECT_NEAR(r.rect.right(), 13275, 0.5);
            }
        }
    }
}

TEST_F(PrintReportTest, LongReportContinuesOnANewPage)
{
    ReportFacts f = Facts();
    f.ParamSetName = "long";
    f.ParamSetPath = "/params/long.prm";
    // A short portrait page: margins of 0.06 x 8000 = 480 twips.
    const double bottom = 9000 - 480;
    CRecordingSurface page(8000, 9000);
    DrawInfoReport(page, nullptr, 2, f);
    const auto breaks = Of(page, Op::NewPage);
    EXPECT_GE(breaks.size(), 1u);
    // Every text lies within the margins; nothing is lost.
    for (const Entry& t : Of(page, Op::Text)) {
        EXPECT_GE(t.rect.top(), 0);
        EXPECT_LE(t.rect.bottom(), bottom + 0.5) << t.text.toStdString();
    }
    CRecordingSurface tall(8000, 30000);
    DrawInfoReport(tall, nullptr, 2, f);
    EXPECT_EQ(Of(tall, Op::NewPage).size(), 0u);
    EXPECT_EQ(TextsOf(page), TextsOf(tall));
    // A box cut by the page goes on under a top rule on the next page.
    bool ruleAtTop = false;
    for (const Entry& l : Of(page, Op::Line))
        ruleAtTop = ruleAtTop || (std::abs(l.rect.top() - 480) < 0.5 && std::abs(l.rect.bottom() - 480) < 0.5);
    EXPECT_TRUE(ruleAtTop);
    // A comment line at the foot of a page goes to the next.
    page.SetCurrentY(bottom - 100);
    PrintReportLine(page, 1620, QStringLiteral("a comment line"));
    EXPECT_EQ(Of(page, Op::NewPage).size(), breaks.size() + 1);
    EXPECT_NEAR(Find(page, "a comment line")->rect.top(), 480, 0.5);
    EXPECT_NEAR(Find(page, "a comment line")->rect.left(), 1620, 0.5);
}

// A pass of a small photograph takes well under half a second; the report
// of the results window still gives its time.
TEST_F(PrintReportTest, TheReportOfARunShowsTheTimeItTook)
{
    ASSERT_TRUE(Process(false));
    const float seconds = ProgramReportFacts().ProcessTime;
    EXPECT_GT(seconds, 0.0f);
    CRecordingSurface paper;
    PrintReport(paper, 2);
    const auto line = Find(paper, " Norvalith Process Time  ", true);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text.toStdString(), " Norvalith Process Time  " + FormatDuration(seconds));
    EXPECT_NE(line->text.toStdString(), " Norvalith Process Time  Unknown");
}

TEST_F(PrintReportTest, ProgramReportKeepsItsSideEffects)
{
    CProgram& p = Program();
    p.Session.CurrentParams.Levels(1) = 20;
    p.Session.CurrentParams.Levels(2) = 120;
    p.Session.CurrentParams.Levels(3) = 230;
    PassEngine();
    p.Engine->Tone.Levels[0] = 0;
    // Started at 23:50, now 00:10.
    p.SessionStart = 23 * 3600 + 50 * 60;
    CScopedFormsClock tenPast([] { return CFormsDateTime {2024, 3, 6, 0, 10, 0, 0}; });
    CRecordingSurface paper;
    PrintReport(paper, 1);
    EXPECT_TRUE(Has(paper, "Session Duration:  20 mins. "));
    EXPECT_EQ(p.SessionStart, 23 * 3600 + 50 * 60 - 86400);
    EXPECT_EQ(p.Engine->Tone.Levels[0], 20);
    EXPECT_EQ(p.Engine->Tone.Levels[2], 230);
    EXPECT_FALSE(Has(paper, "Input Image"));    // no image open
    EXPECT_TRUE(Has(paper, "Norvalith Version 2.11"));
}

}  // namespace
