// The session report's page: its geometry, fonts and blocks at 300 and 600
// dpi, the texts of its items for the session's values, the wrapping of the
// engraver's comments, the date text, and the page as printed to a PDF
// file (its text read back with pdftotext, its picture looked at).
#include "NvReport.h"

#include "CDibImage.h"
#include "CDlgPrintSetup.h"
#include "NvTestSupport.h"

#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

CPrinterCaps Caps(int dpi)
{
    // A Letter sheet (8.5 x 11 in) with a sixth of an inch unprintable at
    // each edge.
    CPrinterCaps c;
    c.m_nLogPixelsX = c.m_nLogPixelsY = dpi;
    c.m_nPhysicalWidth = dpi * 17 / 2;
    c.m_nPhysicalHeight = dpi * 11;
    c.m_nPhysicalOffsetX = c.m_nPhysicalOffsetY = dpi / 6;
    c.m_nHorzRes = c.m_nPhysicalWidth - 2 * (dpi / 6);
    c.m_nVertRes = c.m_nPhysicalHeight - 2 * (dpi / 6);
    return c;
}

// Every character 100 units wide, lines 80 high.
CReportExtent FixedMeasure(const std::string& text)
{
    return CReportExtent{100 * static_cast<int>(text.size()), 80};
}

// Characters as wide as the parameter font's average (34 units at 600
// dpi), lines as high as its cell (80 at 600 dpi): about what Arial
// measures.
CReportMeasure AverageMeasure(int dpi)
{
    return [dpi](const std::string& text) {
        return CReportExtent{34 * dpi / 600 * static_cast<int>(text.size()), 80 * dpi / 600};
    };
}

std::tm Now()
{
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_wday = 1;
    t.tm_hour = 18;
    t.tm_min = 5;
    return t;
}

CReportSnapshot Sample()
{
    CReportSnapshot s;
    s.hasOriginal = s.hasSimulated = true;
    s.originalWidth = s.simulatedWidth = 300;
    s.originalHeight = s.simulatedHeight = 200;
    s.width = s.origWidth = 3000;
    s.height = s.origHeight = 2000;
    s.dpiX = s.dpiY = s.origDpiX = s.origDpiY = 300;
    s.origFileSize = 1234567;
    s.sourceBpp = 24;
    s.imagePath = s.originalName = "/photos/dog.jpg";
    s.comments = "Cherry, sanded to 320 grit.\r\nTwo passes.";
    s.gamma = 1.25f;
    s.black = 12;
    s.white = 240;
    s.extent = 50;
    s.strength = -20;
    s.noiseGain = 30;
    s.edDensity = 5;
    s.screenMix = 35;
    s.threshold = 127;
    s.powerPercent = 80.0f;
    s.speedPercent = 45.0f;
    s.grayAdjust = 1;
    s.applyScreen = 1;
    s.applyThreshold = 1;
    s.simulation = 1;
    s.machineMake = "Lumen";
    s.machineModel = "LX-40";
    s.machinePower = 40.0f;
    s.machineMaxSpeed = 80.0f;
    s.machineTurnTime = 0.125f;
    s.machineSpotSize = 0.005f;
    s.machineDpi = 600;
    s.materialType = "Wood";
    s.materialName = "Cherry";
    s.horzMinutes = 12;
    s.horzSeconds = 30.5;
    s.vertMinutes = 9;
    s.vertSeconds = 4.0;
    s.fileVersion = "3.0.12";
    return s;
}

const ReportTextItem* Find(const CReportLayout& layout, const std::string& text)
{
    for (const CReportPage& page : layout.pages)
        for (const ReportTextItem& item : page.items)
            if (item.text == text) return &item;
    return nullptr;
}

::testing::AssertionResult BoxIs(const CReportLayout& layout, const std::string& text, const CNvRect& e)
{
    const ReportTextItem* item = Find(layout, text);
    if (!item) return ::testing::AssertionFailure() << "no item \"" << text << "\"";
    const CNvRect& r = item->clip;
    if (r == e) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" at (" << r.left << ", " << r.top << ", " << r.right
                                         << ", " << r.bottom << ") instead of (" << e.left << ", " << e.top << ", "
                                         << e.right << ", " << e.bottom << ")";
}

// Wrapped lines compared, each said by its start and length where they
// differ (a line may be megabytes long).
::testing::AssertionResult LinesAre(const std::vector<std::string>& got, const std::vector<std::string>& want)
{
    if (got == want) return ::testing::AssertionSuccess();
    const auto said = [](const std::vector<std::string>& lines) {
        std::string out = std::to_string(lines.size()) + " lines:";
        for (std::size_t i = 0; i < lines.size() && i < 20; ++i)
            out += "\n  \"" + lines[i].substr(0, 60) + (lines[i].size() > 60 ? "...\" (" : "\" (") +
                   std::to_string(lines[i].size()) + " bytes)";
        return out;
    };
    return ::testing::AssertionFailure() << said(got) << "\ninstead of " << said(want);
}

}  // namespace

TEST(ReportLayout, GeometryFontsAndBlocksAt300And600Dpi)
{
    const struct {
        int dpi;
        CNvRect frame, boxA, boxB;
        CReportLayout::Font title, small, path, caption, parameter, heading;
        int g, colX;
        CNvRect titleBox, dateBox, inputCaption, line1Label, line7Value, heading1, row0, row9Label, heading2,
            e1, e7Value, commentsHeading;
        int commentTop;
        int rule1, rule2;
    } cases[] = {
        {600, {200, 350, 4700, 6200}, {200, 350, 2450, 2600}, {2450, 350, 4700, 2600},
         {160, 71}, {64, 31}, {64, 28}, {80, 42}, {80, 34}, {136, 57}, 17, 290,
         {0, 0, 4900, 290}, {2900, 260, 4700, 350}, {200, 2600, 2450, 2680},
         {290, 2731, 4700, 2812}, {650, 3234, 4700, 3315}, {200, 3330, 4700, 3495},
         {290, 3580, 4700, 3740}, {390, 4648, 4700, 4808}, {200, 4823, 4700, 4988},
         {290, 5073, 4700, 5233}, {940, 5600, 4700, 5760}, {3190, 5073, 4700, 5233},
         5073 + 144 + 51, 3345, 4823},
        {300, {100, 175, 2350, 3100}, {100, 175, 1225, 1300}, {1225, 175, 2350, 1300},
         {80, 35}, {32, 15}, {32, 14}, {40, 21}, {40, 17}, {68, 28}, 8, 145,
         {0, 0, 2450, 145}, {1450, 130, 2350, 175}, {100, 1300, 1225, 1340},
         {145, 1364, 2350, 1404}, {325, 1612, 2350, 1652}, {100, 1659, 2350, 1742},
         {145, 1782, 2350, 1862}, {195, 2294, 2350, 2374}, {100, 2381, 2350, 2464},
         {145, 2504, 2350, 2584}, {470, 2752, 2350, 2832}, {1595, 2504, 2350, 2584},
         2504 + 72 + 24, 1667, 2381},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        const CReportLayout L = NvLayoutReport(Caps(c.dpi), Sample(), Now(), AverageMeasure(c.dpi));
        // Letter holds the whole report on one page, unscaled.
        ASSERT_EQ(L.pages.size(), 1u);
        EXPECT_EQ(L.scale, 1.0);
        const CReportPage& P = L.pages[0];
        EXPECT_EQ(P.frame, c.frame);
        EXPECT_EQ(P.boxA, c.boxA);
        EXPECT_EQ(P.boxB, c.boxB);
        const std::pair<CReportLayout::Font, CReportLayout::Font> fonts[] = {
            {L.title, c.title}, {L.small, c.small}, {L.path, c.path},
            {L.caption, c.caption}, {L.parameter, c.parameter}, {L.heading, c.heading}};
        for (const auto& [got, want] : fonts) {
            EXPECT_EQ(got.height, want.height);
            EXPECT_EQ(got.width, want.width);
        }
        EXPECT_EQ(L.g, c.g);
        EXPECT_EQ(L.colX, c.colX);
        EXPECT_TRUE(BoxIs(L, "Norvalith Report", c.titleBox));
        EXPECT_TRUE(BoxIs(L, "Monday, December 14, 2026 (6:05 PM)", c.dateBox));
        EXPECT_TRUE(BoxIs(L, "Input Image", c.inputCaption));
        EXPECT_TRUE(BoxIs(L, "Original Image Path:", c.line1Label));
        EXPECT_TRUE(BoxIs(L, "17.17 MB (Uncompressed)", c.line7Value));
        EXPECT_TRUE(BoxIs(L, "Process Parameters", c.heading1));
        EXPECT_TRUE(BoxIs(L, "Material Type:   Wood", c.row0));
        EXPECT_TRUE(BoxIs(L, "Thresh Value:", c.row9Label));
        EXPECT_TRUE(BoxIs(L, "Engraver Specifications", c.heading2));
        EXPECT_TRUE(BoxIs(L, "Engraver Type:  Lumen (LX-40)", c.e1));
        EXPECT_TRUE(BoxIs(L, "0.125 sec/turn", c.e7Value));
        EXPECT_TRUE(BoxIs(L, "Engraver's Comments", c.commentsHeading));
        EXPECT_EQ(L.commentBlock.top, c.commentTop);
        ASSERT_EQ(P.lines.size(), 2u);
        EXPECT_EQ(P.lines[0].from.y, c.rule1);
        EXPECT_EQ(P.lines[1].from.y, c.rule2);
        EXPECT_EQ(P.lines[0].from.x, c.frame.left);
        EXPECT_EQ(P.lines[0].to.x, c.frame.right);

        // Fonts, formats and weights of the blocks.
        const struct {
            const char* text;
            CReportLayout::Font font;
            unsigned format;
            int weight;
            int underline;
        } styles[] = {
            {"Norvalith Report", c.title, 41, 700, 0},
            {"Monday, December 14, 2026 (6:05 PM)", c.small, 42, 700, 0},
            {"Norvalith Version:  3.0.12", c.small, 40, 700, 0},
            {"Simulation Image", c.caption, 41, 700, 0},
            {"Image Size:", c.path, 36, 700, 0},
            {"Process Parameters", c.heading, 41, 700, 0},
            {"Gray Adjust:  ON", c.parameter, 36, 700, 0},
            {"Black:", c.parameter, 36, 400, 0},
            {"Engraver's Comments", c.parameter, 36, 700, 1},
            {"Two passes.", c.parameter, 36, 400, 0},
        };
        for (const auto& st : styles) {
            const ReportTextItem* item = Find(L, st.text);
            ASSERT_NE(item, nullptr) << st.text;
            EXPECT_EQ(item->fontHeight, st.font.height) << st.text;
            EXPECT_EQ(item->fontWidth, st.font.width) << st.text;
            EXPECT_EQ(item->format, st.format) << st.text;
            EXPECT_EQ(item->weight, st.weight) << st.text;
            EXPECT_EQ(item->underline, st.underline) << st.text;
            EXPECT_EQ(item->face, "Arial");
        }
    }
}

TEST(ReportLayout, ItemTextsFollowTheSession)
{
    CReportSnapshot s = Sample();
    const CReportLayout L = NvLayoutReport(Caps(600), s, Now(), AverageMeasure(600));
    // Values beside their labels, at label + u(650) in their groups.
    const char* const texts[] = {
        "Engraving Material:   Cherry", "Edge Enhance:  OFF", "Screen:  ON", "Image/Screen Mix:  OFF",
        "Simulation:  ON", "Engraving Time Estimate:", "12", "240", "1.25", "50 %", "-20 %", "30 %", "5",
        "35 %", "65 %", "80 %", "45 %", "12 min 30.5 sec", "9 min 4.0 sec", "ON", "POS", "127", "NO",
        "40 watts", "600 dots/inch", "0.005 inches", "80.0 inches/sec", "36.0 inches/sec", "/photos/dog.jpg",
        "3000 W x 2000 H (pix)", "10.000 W x 6.667 H (in)", "300 Dots/Inch (DPI)", "1205.63 KB (Actual File Size)",
        "Bits/Pixel:   24", "Image Weight:", "Actual Speed:", "Cherry, sanded to 320 grit.", "Two passes."};
    for (const char* t : texts) EXPECT_NE(Find(L, t), nullptr) << t;
    // The image path equals the original's: line 2 has only its label;
    // not resized: no second column.
    EXPECT_NE(Find(L, "Image Path:"), nullptr);
    int paths = 0;
    for (const ReportTextItem& item : L.pages[0].items) paths += item.text == "/photos/dog.jpg";
    EXPECT_EQ(paths, 1);
    EXPECT_EQ(Find(L, "Resized Image:"), nullptr);
    EXPECT_EQ(Find(L, "(Uncompressed)"), nullptr);

    // Resized (smaller, other dpi), another path, negative polarity,
    // mirrored, switches of any non-zero value, and a photo whose pixel
    // bytes pass 4 GiB.
    s.width = 1500;
    s.height = 1000;
    s.dpiX = s.dpiY = 150;
    s.imagePath = "/tmp/resized.bmp";
    s.reversePolarity = 2;
    s.mirror = 1;
    s.enhanceEdges = -1;
    s.origWidth = 60000;
    s.origHeight = 60000;
    s.sourceBpp = 32;
    s.screenMix = 0;
    const CReportLayout R = NvLayoutReport(Caps(600), s, Now(), AverageMeasure(600));
    const char* const resized[] = {"/tmp/resized.bmp", "Resized Image:", "1500 W x 1000 H (pix)",
                                   "10.000 W x 6.667 H (in)", "150 Dots/Inch (DPI)", "5859.38 KB (Uncompressed)",
                                   "13.41 GB (Uncompressed)", "NEG", "YES", "Edge Enhance:  ON", "100 %", "0 %"};
    for (const char* t : resized) EXPECT_NE(Find(R, t), nullptr) << t;
    const ReportTextItem* second = Find(R, "Resized Image:");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->clip.left, R.colX + 1450);

    // No images: empty fit rectangles, the boxes and captions stay.
    s.hasOriginal = s.hasSimulated = false;
    const CReportLayout E = NvLayoutReport(Caps(600), s, Now(), AverageMeasure(600));
    EXPECT_EQ(E.pages[0].fitA, CNvRect{});
    EXPECT_EQ(E.pages[0].fitB, CNvRect{});
    EXPECT_NE(Find(E, "Input Image"), nullptr);
    EXPECT_NE(Find(E, "Simulation Image"), nullptr);
    // A 300 x 200 image fills its box's width, centred down it.
    EXPECT_EQ(L.pages[0].fitA, (CNvRect{200, 350 + 375, 2450, 350 + 375 + 1500}));
}

// "Actual Speed:" is the speed the job runs at: the machine's maximum at
// the set's speed percentage, the figure the engraving-time estimate uses;
// for a GRBL laser the G-code's feed (which $110 caps), in both units.
TEST(ReportLayout, ActualSpeedIsTheMaximumAtTheSpeedPercentage)
{
    struct Case {
        float maxSpeed, percent;
        double gcodeFeed;
        const char* shown;
    };
    const Case cases[] = {
        {80.0f, 45.0f, 0.0, "36.0 inches/sec"}, {80.0f, 100.0f, 0.0, "80.0 inches/sec"},
        {64.0f, 33.0f, 0.0, "21.1 inches/sec"}, {25.0f, 0.0f, 0.0, "0.0 inches/sec"},
        {0.0f, 50.0f, 0.0, "0.0 inches/sec"},   {120.0f, 7.5f, 0.0, "9.0 inches/sec"},
        {80.0f, 5.0f, 500.0, "0.3 inches/sec (F500 mm/min)"},
        {3.937008f, 60.0f, 3600.0, "2.4 inches/sec (F3600 mm/min)"},
    };
    for (const Case& c : cases) {
        CReportSnapshot s = Sample();
        s.machineMaxSpeed = c.maxSpeed;
        s.speedPercent = c.percent;
        s.gcodeFeed = c.gcodeFeed;
        const CReportLayout L = NvLayoutReport(Caps(300), s, Now(), AverageMeasure(300));
        ASSERT_EQ(L.pages.size(), 1u);
        const std::vector<ReportTextItem>& items = L.pages[0].items;
        const auto label = std::find_if(items.begin(), items.end(),
                                        [](const ReportTextItem& i) { return i.text == "Actual Speed:"; });
        ASSERT_NE(label, items.end());
        ASSERT_NE(label + 1, items.end());
        // The value follows its label on the same row.
        EXPECT_EQ((label + 1)->text, c.shown) << c.maxSpeed << " x " << c.percent << " %";
        EXPECT_EQ((label + 1)->clip.top, label->clip.top);
    }
}

TEST(ReportLayout, CommentsWrapAtTheWordThatCrossesTheLimit)
{
    // Words of 4 characters measure 400; the sixth crosses 2200.
    const auto words = [](int first, int count) {
        std::string text;
        for (int i = first; i < first + count; ++i) text += (i > first ? " w" : "w") + std::to_string(100 + i);
        return text;
    };
    const struct {
        const char* what;
        std::string comments;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty comments: one empty line", "", {""}},
        {"paragraphs at carriage returns, line feeds trimmed", "short\r\nsecond\r\n", {"short", "second", ""}},
        {"22 characters make exactly the limit", std::string(22, 'x'), {std::string(22, 'x')}},
        {"eight words: six, then two less the trailing blank", words(0, 8), {words(0, 6), words(6, 2)}},
        {"twelve words end on a full line: no empty line after", words(0, 12), {words(0, 6), words(6, 6)}},
        {"leading blanks of the last line go", words(0, 6) + "  w200", {words(0, 6), "w200"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NvWrapReportComments(c.comments, FixedMeasure), c.lines);
    }

    // Only 11 lines print, each 5g below the previous, in the block that is
    // centred under the heading; with more to come, the 11th says that the
    // rest does not fit.
    std::string many;
    for (int i = 0; i < 15; ++i) many += "line " + std::to_string(i) + "\r";
    CReportSnapshot s = Sample();
    s.comments = many;
    const CReportLayout L = NvLayoutReport(Caps(600), s, Now(), AverageMeasure(600));
    ASSERT_EQ(L.pages.size(), 1u);
    EXPECT_EQ(L.commentLines, 11);
    EXPECT_NE(Find(L, "line 9"), nullptr);
    EXPECT_EQ(Find(L, "line 10"), nullptr);
    const ReportTextItem* first = Find(L, "line 0");
    const ReportTextItem* second = Find(L, "line 1");
    const ReportTextItem* cut = Find(L, kReportCommentsCut);
    ASSERT_TRUE(first && second && cut);
    EXPECT_EQ(second->clip.top - first->clip.top, 5 * 17);
    EXPECT_EQ(cut->clip.top - first->clip.top, 10 * 5 * 17);
    // Widest line the note's, heading 19 x 34 wide at 3190: block centre =
    // heading centre.
    const int widest = 34 * static_cast<int>(std::string(kReportCommentsCut).size());
    EXPECT_EQ((first->clip.left + first->clip.right) / 2, (3190 + 3190 + 19 * 34) / 2);
    EXPECT_EQ(first->clip.right - first->clip.left, widest);

    // The limit is a width on paper: the preview's 300 dpi page wraps a
    // paragraph into the same lines as a 600 dpi printer.
    std::string paragraph;
    for (int i = 0; i < 40; ++i) paragraph += "word" + std::to_string(i) + " ";
    s.comments = paragraph;
    const auto lines = [&](int dpi) {
        const CReportLayout R = NvLayoutReport(Caps(dpi), s, Now(), AverageMeasure(dpi));
        std::vector<std::string> texts;
        for (const CReportPage& page : R.pages)
            for (const ReportTextItem& item : page.items)
                if (item.text.rfind("word", 0) == 0) texts.push_back(item.text);
        return texts;
    };
    const std::vector<std::string> at600 = lines(600);
    EXPECT_GE(at600.size(), 3u);
    EXPECT_EQ(lines(300), at600);
}

// Around the wrap width, with words no wider than a line: the blanks do
// not count, a word that crosses the limit stays on the line it crossed
// (even one exactly a line wide), and the next line starts after it.
TEST(ReportLayout, WordsNoWiderThanALineWrapAsTheyAlwaysHave)
{
    const std::string x21(21, 'x'), x22(22, 'x'), y22(22, 'y');
    const struct {
        const char* what;
        std::string comments;
        std::vector<std::string> lines;
    } cases[] = {
        {"a word exactly a line wide, alone", x22, {x22}},
        {"a word a character short of the limit and one more", x21 + " y", {x21 + " y"}},
        {"a word that reaches the limit and one that crosses it", x22 + " y", {x22 + " y"}},
        {"a word exactly a line wide crosses after another", "ab " + x22, {"ab " + x22}},
        {"the line after a crossing word starts with the next word", "ab " + x22 + " cd", {"ab " + x22, "cd"}},
        {"two words each a line wide share a line", x22 + " " + y22, {x22 + " " + y22}},
        {"each paragraph wraps on its own", x22 + " a\r\nb " + y22, {x22 + " a", "b " + y22}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(LinesAre(NvWrapReportComments(c.comments, FixedMeasure), c.lines));
    }
}

// A word wider than a whole line breaks at the wrap width between whole
// characters (never inside a UTF-8 sequence or a combining sequence): the
// line before it ends, each of its pieces but the last fills a line, and
// the last goes on as a word of its own. The wrap stops at the lines that
// print, the last of them saying that the rest does not fit, and reads no
// more than the start of the comments that the comments box holds:
// megabytes of stored comments are never measured, nor is a line past the
// one after the last that prints.
TEST(ReportLayout, AWordWiderThanALineBreaksAtTheWrapWidth)
{
    const std::string e = "\xC3\xA9", eAcute = "e\xCC\x81";  // é, and e with a combining acute
    const auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const std::string x22(22, 'x'), y22(22, 'y');
    std::vector<std::string> tenX22AndCut(kReportMaxCommentLines - 1, x22);
    tenX22AndCut.emplace_back(kReportCommentsCut);
    std::vector<std::string> elevenX22(kReportMaxCommentLines, x22);
    const struct {
        const char* what;
        std::string comments;
        std::vector<std::string> lines;
    } cases[] = {
        {"a character past a line", std::string(23, 'x'), {x22, "x"}},
        {"between words", "ab " + std::string(50, 'y') + " cd", {"ab", y22, y22, "yyyyyy cd"}},
        {"pieces exactly a line wide", "ab " + std::string(44, 'y'), {"ab", y22, y22}},
        {"a two-byte character is not split", "a" + times(e, 30), {"a" + times(e, 10), times(e, 11), times(e, 9)}},
        {"a combining sequence is not split", times(eAcute, 20), {times(eAcute, 7), times(eAcute, 7), times(eAcute, 6)}},
        {"exactly the lines that print", std::string(22 * kReportMaxCommentLines, 'x'), elevenX22},
        {"the lines that print and blank lines", std::string(22 * kReportMaxCommentLines, 'x') + "\r\n  \r\n\r\n",
         elevenX22},
        {"a character past the lines that print", std::string(22 * kReportMaxCommentLines + 1, 'x'), tenX22AndCut},
        {"4,000 characters", std::string(4000, 'x'), tenX22AndCut},
        {"5 MiB on one line", std::string(5 << 20, 'x'), tenX22AndCut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t longest = 0, total = 0;
        const CReportMeasure counting = [&](const std::string& text) {
            longest = std::max(longest, text.size());
            total += text.size();
            return FixedMeasure(text);
        };
        EXPECT_TRUE(LinesAre(NvWrapReportComments(c.comments, counting), c.lines));
        // At most the 4,000 characters the comments box holds, each of at
        // most four bytes; the word and its paragraph measured whole once
        // each, and the pieces of a dozen lines a few times over.
        EXPECT_LE(longest, 4u * 4000u);
        EXPECT_LE(total, 4u * 4000u);
    }

    // Paragraphs past the lines that print are not wrapped; the last line
    // that prints says so.
    std::string many;
    for (int i = 0; i < 15; ++i) many += "line " + std::to_string(i) + "\r\n";
    std::vector<std::string> lines;
    for (int i = 0; i < kReportMaxCommentLines - 1; ++i) lines.push_back("line " + std::to_string(i));
    lines.emplace_back(kReportCommentsCut);
    EXPECT_TRUE(LinesAre(NvWrapReportComments(many, FixedMeasure), lines));
}

// The report reads the comments' first 4,000 characters, as many as the
// comments box holds ("\r\n" one), and ends them between whole
// characters; where text is left out, a last line says so. Wrapped at a
// width that holds them all, they are one line a paragraph.
TEST(ReportLayout, TheReportReadsAsManyCharactersAsTheCommentsBoxHolds)
{
    const std::string a3998(3998, 'a'), a3999(3999, 'a'), a4000(4000, 'a'), cut = kReportCommentsCut;
    const struct {
        const char* what;
        std::string comments;
        std::vector<std::string> lines;
    } cases[] = {
        {"4,000 characters whole", a4000, {a4000}},
        {"the rest left out", a4000 + "bc", {a4000, cut}},
        {"blanks and line breaks left out are nothing to say", a4000 + " \r\n\t\r\n", {a4000}},
        {"characters, not bytes", a3999 + "\xC3\xA9" + "bc", {a3999 + "\xC3\xA9", cut}},
        {"a line break of two bytes is one", a3998 + "\r\nbc", {a3998, "b", cut}},
        {"a character and its mark go together", a3999 + "e\xCC\x81" + "bc", {a3999, cut}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(LinesAre(NvWrapReportComments(c.comments, FixedMeasure, 1 << 30), c.lines));
    }
}

// A comment of one word of 4,000 characters (a long paste) or of megabytes
// on one line (a session saved before the comments box held a page keeps
// them) prints as an ordinary comment does: on the page at its own scale,
// its lines within the frame, each broken piece no wider than the wrap
// width, the comments' start in order, and a last line that says the rest
// does not fit. The layout of megabytes finishes at once.
TEST(ReportLayout, LongCommentsPrintWithinTheFrameAtThePagesOwnScale)
{
    const CPrinterCaps caps = Caps(600);
    const CReportMeasure measure = NvReportMeasure(caps);
    std::string words;
    while (words.size() < (5u << 20)) words += "Cherry, sanded to 320 grit. ";
    const struct {
        const char* what;
        std::string comments;
        int lines;
        bool oneWord, cut;
    } cases[] = {
        {"an ordinary comment", Sample().comments, 2, false, false},
        {"a word of 4,000 characters", std::string(4000, 'W'), kReportMaxCommentLines, true, true},
        {"5 MiB on one line, one word", std::string(5u << 20, 'x'), kReportMaxCommentLines, true, true},
        {"5 MiB of words on one line", words, kReportMaxCommentLines, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CReportSnapshot s = Sample();
        s.comments = c.comments;
        const CReportLayout L = NvLayoutReport(caps, s, Now(), measure);
        ASSERT_EQ(L.pages.size(), 1u);
        EXPECT_EQ(L.scale, 1.0);
        EXPECT_EQ(L.commentLines, c.lines);
        // The comment lines are the report's last items.
        const CReportPage& P = L.pages[0];
        const std::size_t count = std::min(P.items.size(), static_cast<std::size_t>(L.commentLines));
        std::string printed;
        for (std::size_t i = P.items.size() - count; i < P.items.size(); ++i) {
            const ReportTextItem& line = P.items[i];
            const int width = measure(line.text).cx;
            EXPECT_GE(width, 0) << i << ": " << line.text.size() << " bytes";
            EXPECT_LE(width, line.clip.right - line.clip.left) << i << ": " << line.text.size() << " bytes";
            EXPECT_GE(line.clip.left, P.frame.left) << i;
            EXPECT_LE(line.clip.right, P.frame.right) << i;
            if (c.oneWord) {
                EXPECT_LE(width, kReportWrapWidth) << i;
            }
            if (c.cut && i + 1 == P.items.size())
                EXPECT_EQ(line.text, kReportCommentsCut);
            else
                printed += line.text;
        }
        if (c.oneWord) {
            EXPECT_TRUE(c.comments.compare(0, printed.size(), printed) == 0);
        }
    }
}

TEST(ReportLayout, DateText)
{
    std::tm t = Now();
    EXPECT_EQ(NvReportDateText(t), "Monday, December 14, 2026 (6:05 PM)");
    t.tm_hour = 0;
    t.tm_min = 30;
    EXPECT_EQ(NvReportDateText(t), "Monday, December 14, 2026 (12:30 AM)");
    t.tm_hour = 12;
    t.tm_min = 0;
    EXPECT_EQ(NvReportDateText(t), "Monday, December 14, 2026 (12:00 PM)");
}

namespace {

QString RunTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

void FillDib(CDibImage& dib, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    BmpInfoHeader info;
    info.width = w;
    info.height = h;
    info.bitCount = 24;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>((w * 3 + 3) / 4 * 4) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &bits[static_cast<std::size_t>(y) * ((w * 3 + 3) / 4 * 4) + 3 * x];
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    ASSERT_TRUE(dib.Create(info, nullptr, bits.data()));
}

}  // namespace

TEST(ReportPrint, APageAt600DpiHoldsEveryTextAndBothImages)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString pdf = QStringLiteral(NV_TEST_BINARY_DIR) + QStringLiteral("/grabs/report600.pdf");
    QDir().mkpath(QStringLiteral(NV_TEST_BINARY_DIR) + QStringLiteral("/grabs"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    const CPrinterCaps caps = GetPrinterCaps(printer);
    ASSERT_EQ(caps.m_nLogPixelsX, 600);

    CReportSnapshot s = Sample();
    std::string para;
    for (int i = 0; i < 40; ++i) para += "word" + std::to_string(i) + " ";
    s.comments = "First paragraph.\r\n" + para + "\r\nLast one.";
    CDibImage original, simulated;
    FillDib(original, 300, 200, 200, 40, 40);
    FillDib(simulated, 300, 200, 40, 40, 200);
    const CReportLayout L = NvLayoutReport(caps, s, Now(), NvReportMeasure(caps));
    EXPECT_GE(L.commentLines, 4);
    EXPECT_LE(L.commentLines, 11);
    ASSERT_EQ(L.pages.size(), 1u);
    {
        QPainter dc(&printer);
        NvDrawReport(dc, L, 0, &original, &simulated);
    }
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_FALSE(text.isEmpty());
    const QString simplified = text.simplified();
    for (const ReportTextItem& item : L.pages[0].items)
        EXPECT_TRUE(simplified.contains(QString::fromStdString(item.text).simplified())) << item.text;
    EXPECT_TRUE(simplified.contains(QStringLiteral("Norvalith Report")));
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    if (!info.isEmpty()) {
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))));
    }

    // The page as a picture: the images in their boxes, white around them.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) return;
    const QString stem = QStringLiteral(NV_TEST_BINARY_DIR) + QStringLiteral("/grabs/report600");
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, stem});
    const QImage page(stem + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    // At 60 dpi the printable area starts at a tenth of the device units.
    const auto at = [&](int x, int y) {
        const QPoint off(caps.m_nPhysicalOffsetX / 10, caps.m_nPhysicalOffsetY / 10);
        return page.pixelColor(QPoint(x / 10, y / 10) + off);
    };
    const CReportPage& P = L.pages[0];
    const QPoint a((P.fitA.left + P.fitA.right) / 2, (P.fitA.top + P.fitA.bottom) / 2);
    const QPoint b((P.fitB.left + P.fitB.right) / 2, (P.fitB.top + P.fitB.bottom) / 2);
    EXPECT_GT(at(a.x(), a.y()).red(), 150);
    EXPECT_LT(at(a.x(), a.y()).blue(), 100);
    EXPECT_GT(at(b.x(), b.y()).blue(), 150);
    EXPECT_LT(at(b.x(), b.y()).red(), 100);
    EXPECT_EQ(at(P.boxA.left + 40, P.boxA.top + 40), QColor(Qt::white));
    if (const char* shots = std::getenv("NV_SHOTS")) page.save(QString::fromUtf8(shots) + "/report600.png");
}

// A comment pasted as one word of 4,000 characters, printed: the page at
// its full size (the images in their boxes where an ordinary comment
// leaves them), the word's pieces one below the other under the
// comments' heading and the line that says the rest does not fit, each
// read back from the PDF file.
TEST(ReportPrint, ACommentOfOneLongWordPrintsInLinesOnAFullSizePage)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString grabs = QStringLiteral(NV_TEST_BINARY_DIR) + QStringLiteral("/grabs");
    QDir().mkpath(grabs);
    const QString pdf = grabs + QStringLiteral("/report-long-word.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    const CPrinterCaps caps = GetPrinterCaps(printer);
    ASSERT_EQ(caps.m_nLogPixelsX, 600);

    CReportSnapshot s = Sample();
    std::string word;
    while (word.size() < 4000) word += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    word.resize(4000);
    s.comments = "Pasted from the job sheet:\r\n" + word;
    CDibImage original, simulated;
    FillDib(original, 300, 200, 200, 40, 40);
    FillDib(simulated, 300, 200, 40, 40, 200);
    const CReportMeasure measure = NvReportMeasure(caps);
    const CReportLayout L = NvLayoutReport(caps, s, Now(), measure);
    ASSERT_EQ(L.pages.size(), 1u);
    EXPECT_EQ(L.scale, 1.0);
    ASSERT_EQ(L.commentLines, kReportMaxCommentLines);
    const CReportPage& P = L.pages[0];
    const std::vector<ReportTextItem> lines(P.items.end() - kReportMaxCommentLines, P.items.end());
    EXPECT_EQ(lines.front().text, "Pasted from the job sheet:");
    EXPECT_EQ(lines.back().text, kReportCommentsCut);
    {
        QPainter dc(&printer);
        NvDrawReport(dc, L, 0, &original, &simulated);
    }
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
    ASSERT_FALSE(text.isEmpty());
    for (const ReportTextItem& line : lines) {
        EXPECT_TRUE(text.contains(QString::fromStdString(line.text))) << line.text;
        EXPECT_LE(measure(line.text).cx, kReportWrapWidth) << line.text;
    }

    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) return;
    const QString stem = grabs + QStringLiteral("/report-long-word");
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, stem});
    const QImage page(stem + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    // At 60 dpi the printable area starts at a tenth of the device units.
    const QPoint off(caps.m_nPhysicalOffsetX / 10, caps.m_nPhysicalOffsetY / 10);
    const auto at = [&](int x, int y) { return page.pixelColor(QPoint(x / 10, y / 10) + off); };
    const QPoint a((P.fitA.left + P.fitA.right) / 2, (P.fitA.top + P.fitA.bottom) / 2);
    const QPoint b((P.fitB.left + P.fitB.right) / 2, (P.fitB.top + P.fitB.bottom) / 2);
    EXPECT_GT(at(a.x(), a.y()).red(), 150);
    EXPECT_LT(at(a.x(), a.y()).blue(), 100);
    EXPECT_GT(at(b.x(), b.y()).blue(), 150);
    EXPECT_LT(at(b.x(), b.y()).red(), 100);
    // Each comment line has ink in its box.
    for (const ReportTextItem& line : lines) {
        int ink = 0;
        for (int y = line.clip.top / 10; y < line.clip.bottom / 10; ++y)
            for (int x = line.clip.left / 10; x < line.clip.right / 10; ++x)
                ink += qGray(page.pixel(QPoint(x, y) + off)) < 128;
        EXPECT_GT(ink, 0) << line.text;
    }
    if (const char* shots = std::getenv("NV_SHOTS")) page.save(QString::fromUtf8(shots) + "/report-long-word.png");
}

namespace {

// Where a layout box lands on the device.
QRectF OnDevice(const CReportLayout& layout, const CNvRect& r)
{
    return QRectF(layout.originX + layout.scale * r.left, layout.originY + layout.scale * r.top,
                  layout.scale * (r.right - r.left), layout.scale * (r.bottom - r.top));
}

QString PageName(const QPageSize& size, QPageLayout::Orientation orientation)
{
    return size.name() + (orientation == QPageLayout::Landscape ? QStringLiteral(" landscape")
                                                                 : QStringLiteral(" portrait"));
}

}  // namespace

// Every paper the print setup offers (and a few a printer may add), in
// both orientations: every block of the report reaches the paper. Each
// text's box lies on the sheet and is wide enough for its text, no text
// overlaps another, the images' boxes lie on the sheet; the PDF's text
// holds every heading and the key values of every block, on as many pages
// as the layout has. Letter and A4 in portrait keep the one page.
TEST(ReportPrint, EveryBlockReachesThePaperOnEveryPaperSize)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    CTempDir dir;
    CReportSnapshot s = Sample();
    std::string para;
    for (int i = 0; i < 30; ++i) para += "word" + std::to_string(i) + " ";
    s.comments = "Cherry, sanded to 320 grit.\r\n" + para + "\r\nTwo passes.";
    const char* const required[] = {
        "Norvalith Report", "Input Image", "Simulation Image", "Original Image Path:", "/photos/dog.jpg",
        "Image Size:", "3000 W x 2000 H (pix)", "Bits/Pixel: 24", "1205.63 KB (Actual File Size)",
        "Process Parameters", "Material Type: Wood", "Engraving Material: Cherry", "Gamma:", "1.25",
        "Engraving Time Estimate:", "Horz Time:", "12 min 30.5 sec", "Vert Time:", "9 min 4.0 sec",
        "Thresh Value:", "Mirrored:", "Engraver Specifications", "Engraver Type: Lumen (LX-40)",
        "Actual Speed:", "36.0 inches/sec", "Turn Time:", "0.125 sec/turn", "Engraver's Comments",
        "Cherry, sanded to 320 grit.", "word29", "Two passes."};

    QList<QPageSize> sizes = CDlgPrintSetup::PaperSizes(QString());
    ASSERT_GE(sizes.size(), 8);
    for (QPageSize::PageSizeId more : {QPageSize::A6, QPageSize::Envelope10, QPageSize::Postcard})
        sizes.append(QPageSize(more));
    int n = 0;
    for (const QPageSize& size : sizes)
        for (QPageLayout::Orientation orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
            const QString name = PageName(size, orientation);
            SCOPED_TRACE(name.toStdString());
            const QString pdf = QString::fromStdString(dir.File("report" + std::to_string(n++) + ".pdf"));
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setResolution(300);
            printer.setPageSize(size);
            printer.setPageOrientation(orientation);
            const CPrinterCaps caps = GetPrinterCaps(printer);
            ASSERT_EQ(caps.m_nLogPixelsX, 300);
            const CReportMeasure measure = NvReportMeasure(caps);
            const CReportLayout L = NvLayoutReport(caps, s, Now(), measure);
            ASSERT_FALSE(L.pages.empty());

            // On the sheet, whole.
            const QRectF sheet(-caps.m_nPhysicalOffsetX, -caps.m_nPhysicalOffsetY, caps.m_nPhysicalWidth,
                               caps.m_nPhysicalHeight);
            for (const CReportPage& page : L.pages) {
                for (const ReportTextItem& item : page.items) {
                    const QRectF box = OnDevice(L, item.clip);
                    EXPECT_TRUE(sheet.contains(box)) << item.text;
                    EXPECT_LE(measure(item.text).cx, item.clip.right - item.clip.left) << item.text;
                }
                if (!page.boxA.IsZero()) {
                    EXPECT_TRUE(sheet.contains(OnDevice(L, page.boxA)));
                    EXPECT_TRUE(sheet.contains(OnDevice(L, page.boxB)));
                    EXPECT_GT(page.boxA.right - page.boxA.left, 0);
                }
            }
            if (orientation == QPageLayout::Portrait &&
                (size.id() == QPageSize::Letter || size.id() == QPageSize::A4)) {
                EXPECT_EQ(L.pages.size(), 1u);
                EXPECT_EQ(L.scale, 1.0);
            }
            // No text overlaps another. Where a text's ink goes in its
            // box: the boxes of a row's neighbours overlap, and the rows
            // are a line apart, so a line's leading may touch the next
            // (four fifths of its height count).
            const auto inked = [&](const ReportTextItem& t) {
                const CReportExtent e = measure(t.text);
                const double em = static_cast<double>(t.fontHeight) / L.parameter.height;
                const int w = static_cast<int>(e.cx * em), h = static_cast<int>(e.cy * em * 0.8);
                int left = t.clip.left, top = (t.clip.top + t.clip.bottom - h) / 2;
                if ((t.format & 3u) == 1u) left = (t.clip.left + t.clip.right - w) / 2;
                if ((t.format & 3u) == 2u) left = t.clip.right - w;
                if (t.format & 8u) top = t.clip.bottom - h;
                return QRect(left, top, w, h);
            };
            for (const CReportPage& page : L.pages) {
                std::vector<QRect> ink;
                for (const ReportTextItem& item : page.items) ink.push_back(item.text.empty() ? QRect() : inked(item));
                for (std::size_t i = 0; i < ink.size(); ++i)
                    for (std::size_t j = i + 1; j < ink.size(); ++j)
                        EXPECT_FALSE(ink[i].intersects(ink[j])) << page.items[i].text << " | " << page.items[j].text;
            }

            {
                QPainter dc(&printer);
                // The texts are what is read back: no pictures (their
                // boxes are checked above), which keeps the files small.
                ASSERT_TRUE(NvDrawReportPages(dc, printer, L, nullptr, nullptr));
            }
            const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
            for (const char* t : required) EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t;
            const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
            if (!info.isEmpty()) {
                EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(L.pages.size()))))
                    << info.toStdString();
            }
            if (const char* shots = std::getenv("NV_SHOTS"); shots && !QStandardPaths::findExecutable(
                                                                           QStringLiteral("pdftoppm")).isEmpty()) {
                const QString stem = QString::fromUtf8(shots) + QStringLiteral("/report-") +
                                     name.simplified().replace(u' ', u'-').replace(u'/', u'-');
                RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                                     pdf, stem});
            }
        }
}
