// The plaque window: the size and placement arithmetic (standard sizes, file
// sizes, the size boxes' typing rules, the grid and free placement records,
// the bevel check, the font notice's progress), then the window itself,
// opened from the results window over a generated photograph: its start-up,
// the unsaved-image checks, New Image, the size panel and its OK commands.
#include "WindowsTestSupport.h"

#include "CFormLabel.h"
#include "CFrmCaption.h"
#include "CFrmEngrave.h"
#include "CFrmPlaque.h"
#include "CHelpService.h"
#include "CPictureBox.h"
#include "CSSCheck.h"
#include "CSSCommand.h"
#include "CSSOption.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "GrabWidget.h"
#include "Navigation.h"
#include <QApplication>
#include "PlaqueCaptions.h"
#include "PlaqueComposeParts.h"
#include "PlaqueFonts.h"
#include "PlaqueHelpTables.h"
#include "PlaqueParts.h"
#include "PlaquePlacement.h"
#include "PlaqueSizes.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <cmath>

using namespace wintest;
using namespace plaque;

namespace {

// --- sizes --------------------------------------------------------------------------------------

TEST(PlaqueSizes, StandardSizesAndTheirCaptions)
{
    const auto& s = StdPlaqueSizes();
    EXPECT_EQ(s[0].Width, 4);
    EXPECT_EQ(s[0].Height, 6);
    EXPECT_EQ(s[4].Width, 8);
    EXPECT_EQ(s[4].Height, 10);
    EXPECT_EQ(s[5].Width, 6);
    EXPECT_EQ(s[5].Height, 4);
    EXPECT_EQ(s[9].Width, 10);
    EXPECT_EQ(s[9].Height, 8);
    EXPECT_EQ(StdSizeCaption(1), "  4 x 6");
    EXPECT_EQ(StdSizeCaption(10), "  10 x 8");
}

TEST(PlaqueSizes, FileBytesByDepth)
{
    EXPECT_EQ(PlaqueFileBytes(1200, 1800, 24), 54.0f + 3600.0f * 1800.0f);
    EXPECT_EQ(PlaqueFileBytes(1001, 1, 24), 54.0f + 3004.0f);     // rows of 3004 bytes
    EXPECT_EQ(PlaqueFileBytes(1001, 2, 8), 1078.0f + 2 * 1004.0f);
    EXPECT_EQ(PlaqueFileBytes(33, 3, 1), 62.0f + 3 * 8.0f);       // 5 bytes of bits, stored as 8
    EXPECT_EQ(PlaqueFileBytes(100, 100, 4), 0.0f);
    // A size no 32-bit count could hold still counts right.
    EXPECT_EQ(PlaqueFileBytes(30000, 30000, 24), 54.0f + 90000.0f * 30000.0f);
    EXPECT_EQ(MegabytesText(1200, 1800), "6.180");
}

TEST(PlaqueSizes, NextStandardSize)
{
    struct Case {
        std::int32_t w, h;
        float dpi;
        int entry;
    };
    const Case cases[] = {
        {1000, 1500, 300, 1},     // 3.33 x 5 inches: 4 x 6
        {1200, 1800, 300, 2},     // exactly 4 x 6: 5 x 7 (strictly larger)
        {1500, 1500, 300, 8},     // square 5 x 5: among the landscape sizes, 8 x 6
        {1500, 1000, 300, 6},     // landscape 5 x 3.33: 6 x 4
        {2400, 3300, 300, 0},     // portrait 8 x 11: none
        {3000, 2000, 300, 0},     // landscape 10 x 6.67: none
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextStandardSize(c.w, c.h, c.dpi), c.entry) << c.w << " x " << c.h;
}

TEST(PlaqueSizes, TypingKeepsTheAxisInStep)
{
    struct Case {
        bool inches;
        const char* typed;
        const char* partnerAfter;
    };
    // At 300 dpi. Only the partner changes, whatever the value: nothing is
    // refused while it is typed.
    const Case cases[] = {
        {true, "2", "600"},
        {true, " 2.5 ", "750"},
        {true, "25", "7500"},                 // beyond 24 inches: judged once complete
        {true, "1500", "450000"},
        {true, "abc", ""},                    // not a number: no size to follow
        {true, "", ""},
        {true, "0", ""},                      // "#####" shows nothing for 0
        {true, "99999999999", ""},            // no size at all
        {false, "900", "3.00"},
        {false, "7200", "24.00"},
        {false, "7201", "24.00"},
        {false, "-5", ""},
        {false, "", ""},
    };
    for (const Case& c : cases) {
        AxisBoxes axis;
        axis.Inches = c.inches ? c.typed : "x";
        axis.Pixels = c.inches ? "x" : c.typed;
        if (c.inches) TypedInches(axis, 300);
        else TypedPixels(axis, 300);
        EXPECT_EQ(c.inches ? axis.Inches : axis.Pixels, c.typed) << c.typed;
        EXPECT_EQ(c.inches ? axis.Pixels : axis.Inches, c.partnerAfter) << c.typed;
    }
}

TEST(PlaqueSizes, ACompleteValueIsJudgedWithTheAllowedRange)
{
    struct Case {
        const char* typed;
        bool inches, width;
        float dpi;
        const char* kept;      // the text after the check (trimmed)
        const char* message;   // empty when the value passes
    };
    const std::string at300 = "must be from 1 to 7200 pixels (at most 24.00 inches at 300 dpi).";
    const std::string at1000 = "must be from 1 to 16384 pixels (at most 16.38 inches at 1000 dpi).";
    const Case cases[] = {
        {"24", true, true, 300, "24", ""},
        {" 6 ", true, false, 300, "6", ""},
        {"", true, true, 300, "", ""},                     // no value: the OK refuses it
        {"7200", false, true, 300, "7200", ""},
        {"0.6", false, true, 300, "0.6", ""},              // one pixel
        {"24.01", true, true, 300, "24.01", "A plaque width of 24.01 inches is out of range.  The width "},
        {"7201", false, false, 300, "7201", "A plaque height of 7201 pixels is out of range.  The height "},
        {"0", false, true, 300, "0", "A plaque width of 0 pixels is out of range.  The width "},
        {"0.001", true, false, 300, "0.001", "A plaque height of 0.001 inches is out of range.  The height "},
        {"abc", true, false, 300, "abc", "The plaque height \"abc\" is not a number.  The height "},
        {"-5", false, true, 300, "-5", "The plaque width \"-5\" is not a number.  The width "},
        {"16384", false, true, 1000, "16384", ""},
        {"16.38", true, true, 1000, "16.38", ""},
        {"16385", false, true, 1000, "16385", "A plaque width of 16385 pixels is out of range.  The width "},
        {"20", true, false, 1000, "20", "A plaque height of 20 inches is out of range.  The height "},
    };
    for (const Case& c : cases) {
        std::string text = c.typed, message = "old";
        const bool passes = CheckTypedSize(text, c.inches, c.width, c.dpi, message);
        EXPECT_EQ(passes, *c.message == 0) << c.typed;
        EXPECT_EQ(text, c.kept) << c.typed;
        const std::string expected = *c.message ? c.message + (c.dpi == 300 ? at300 : at1000) : "";
        EXPECT_EQ(message, expected) << c.typed;
    }
}

TEST(PlaqueSizes, PixelBoxesAtOkAndTheFileSizeLabel)
{
    struct Case {
        const char* text;
        bool ok;
        std::int32_t pixels;
    };
    const Case cases[] = {
        {"1200", true, 1200}, {" 16384 ", true, 16384}, {"1.4", true, 1}, {"+7", true, 7},
        {"", false, 0},       {"0", false, 0},          {"0.4", false, 0}, {"abc", false, 0},
        {"12a", false, 0},    {"16385", false, 0},      {"-5", false, 0},  {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        std::int32_t v = 0;
        EXPECT_EQ(ReadPlaquePixels(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.pixels) << c.text;
        }
    }
    // The file size of the size the boxes show, or nothing when they show
    // none.
    EXPECT_EQ(NewFileSizeText("1200", "1800"), "6.180");
    EXPECT_EQ(NewFileSizeText(" 1200 ", "1799.6"), "6.180");
    for (const auto& [w, h] : {std::pair {"", "1800"}, std::pair {"16385", "10"}, std::pair {"12a", "10"},
                               std::pair {"10", "0.4"}, std::pair {"10", "-3"}})
        EXPECT_EQ(NewFileSizeText(w, h), "") << w << " x " << h;
}

// --- placement ----------------------------------------------------------------------------------

void ExpectInvariants(const PlacementRecord& r, std::int32_t PW, std::int32_t PH, const std::string& what)
{
    if (r.LastSourceRow < r.FirstSourceRow) return;   // wholly off: all fill
    EXPECT_EQ(r.PadLeft + (r.LastSourceColumn - r.FirstSourceColumn + 1) + r.PadRight, PW) << what;
    EXPECT_EQ(r.PadBottom + (r.LastSourceRow - r.FirstSourceRow + 1) + r.PadTop, PH) << what;
}

TEST(PlaquePlacement, GridCentreOnALargerPlaque)
{
    PlacementRecord r;
    ASSERT_TRUE(PlaceOnGrid(1200, 1000, 1000, 800, 512, 512, 5, r));
    EXPECT_EQ(r.PadLeft, 101);
    EXPECT_EQ(r.PadRight, 99);
    EXPECT_EQ(r.PadBottom, 101);
    EXPECT_EQ(r.PadTop, 99);
    EXPECT_EQ(r.TextureColLeft, 412);
    EXPECT_EQ(r.TextureRowBottom, 412);
    EXPECT_EQ(r.TextureColRight, 489);
    EXPECT_EQ(r.TextureRowTop, 289);
    ExpectInvariants(r, 1200, 1000, "centre");
}

TEST(PlaquePlacement, GridCasesTable)
{
    struct Case {
        const char* what;
        std::int32_t PW, PH, W, H;
        int key;
        std::int32_t padLeft, padRight, firstCol, lastCol, padBottom, padTop, firstRow, lastRow, texColLeft;
    };
    const Case cases[] = {
        {"centre d = 1", 1001, 800, 1000, 800, 5, 1, 0, 1, 1000, 0, 0, 1, 800, 512},
        {"centre d = 2", 1002, 800, 1000, 800, 5, 2, 0, 1, 1000, 0, 0, 1, 800, 511},
        {"centre crop", 600, 800, 1000, 800, 5, 0, 0, 201, 800, 0, 0, 1, 800, 201},
        {"cell 9 crop", 600, 500, 1000, 800, 9, 0, 0, 401, 1000, 0, 0, 301, 800, 401},
        {"cell 1 larger", 1200, 1000, 1000, 800, 1, 0, 200, 1, 1000, 0, 200, 1, 800, 1},
        {"cell 3 larger", 1200, 1000, 1000, 800, 3, 200, 0, 1, 1000, 0, 200, 1, 800, 313},
        {"cell 7 larger", 1200, 1000, 1000, 800, 7, 0, 200, 1, 1000, 200, 0, 1, 800, 1},
        {"first column 512", 1000, 800, 2022, 800, 5, 0, 0, 512, 1511, 0, 0, 1, 800, 512},
        {"first column 513", 1000, 800, 2024, 800, 5, 0, 0, 513, 1512, 0, 0, 1, 800, 1},
    };
    for (const Case& c : cases) {
        PlacementRecord r;
        ASSERT_TRUE(PlaceOnGrid(c.PW, c.PH, c.W, c.H, 512, 512, c.key, r)) << c.what;
        EXPECT_EQ(r.PadLeft, c.padLeft) << c.what;
        EXPECT_EQ(r.PadRight, c.padRight) << c.what;
        EXPECT_EQ(r.FirstSourceColumn, c.firstCol) << c.what;
        EXPECT_EQ(r.LastSourceColumn, c.lastCol) << c.what;
        EXPECT_EQ(r.PadBottom, c.padBottom) << c.what;
        EXPECT_EQ(r.PadTop, c.padTop) << c.what;
        EXPECT_EQ(r.FirstSourceRow, c.firstRow) << c.what;
        EXPECT_EQ(r.LastSourceRow, c.lastRow) << c.what;
        EXPECT_EQ(r.TextureColLeft, c.texColLeft) << c.what;
        ExpectInvariants(r, c.PW, c.PH, c.what);
    }
    // A plaque of the image's own size: no fill, the whole image, in every cell.
    for (int key = 1; key <= 9; ++key) {
        PlacementRecord r;
        ASSERT_TRUE(PlaceOnGrid(300, 200, 300, 200, 64, 64, key, r));
        EXPECT_EQ(r.PadLeft + r.PadRight + r.PadBottom + r.PadTop, 0) << key;
        EXPECT_EQ(r.FirstSourceColumn, 1);
        EXPECT_EQ(r.LastSourceColumn, 300);
        EXPECT_EQ(r.FirstSourceRow, 1);
        EXPECT_EQ(r.LastSourceRow, 200);
    }
    // Any other key leaves the record as it was.
    PlacementRecord r;
    r.PadLeft = 77;
    EXPECT_FALSE(PlaceOnGrid(300, 200, 100, 100, 64, 64, 0, r));
    EXPECT_FALSE(PlaceOnGrid(300, 200, 100, 100, 64, 64, 10, r));
    EXPECT_EQ(r.PadLeft, 77);
}

TEST(PlaquePlacement, FreePlacementCropsOneSideAndFillsTheOther)
{
    // A 1200 x 1000 plaque shown in a frame of 1200 x 1000 twips: one twip
    // is (almost) one plaque pixel; the image is 1000 x 800.
    const double fw = 1199, fh = 999;
    struct Case {
        const char* what;
        double left, top;
        std::int32_t padLeft, padRight, firstCol, lastCol, padBottom, padTop, firstRow, lastRow;
    };
    const Case cases[] = {
        {"top left", 0, 0, 0, 200, 1, 1000, 200, 0, 1, 800},
        {"centred", 100, 100, 100, 100, 1, 1000, 100, 100, 1, 800},
        {"over the left edge", -50, 100, 0, 250, 51, 1000, 100, 100, 1, 800},
        {"over the top edge", 100, -30, 100, 100, 1, 1000, 230, 0, 1, 770},
        {"over the right and bottom", 400, 400, 400, 0, 1, 800, 0, 400, 201, 800},
    };
    for (const Case& c : cases) {
        PlacementRecord r;
        PlaceFree(1200, 1000, 1000, 800, 512, 512, fw, fh, c.left, c.top, r);
        EXPECT_EQ(r.PadLeft, c.padLeft) << c.what;
        EXPECT_EQ(r.PadRight, c.padRight) << c.what;
        EXPECT_EQ(r.FirstSourceColumn, c.firstCol) << c.what;
        EXPECT_EQ(r.LastSourceColumn, c.lastCol) << c.what;
        EXPECT_EQ(r.PadBottom, c.padBottom) << c.what;
        EXPECT_EQ(r.PadTop, c.padTop) << c.what;
        EXPECT_EQ(r.FirstSourceRow, c.firstRow) << c.what;
        EXPECT_EQ(r.LastSourceRow, c.lastRow) << c.what;
        ExpectInvariants(r, 1200, 1000, c.what);
    }
    // Wholly off the plaque: all fill.
    PlacementRecord r;
    PlaceFree(1200, 1000, 1000, 800, 512, 512, fw, fh, 1300, 0, r);
    EXPECT_EQ(r.PadLeft, 1200);
    EXPECT_EQ(r.PadBottom, 1000);
    EXPECT_EQ(r.PadRight + r.PadTop, 0);
    EXPECT_EQ(r.FirstSourceRow, 1);
    EXPECT_EQ(r.LastSourceRow, 0);
    EXPECT_EQ(r.FirstSourceColumn, 0);
    EXPECT_EQ(r.LastSourceColumn, 0);
    // A plaque beyond 16-bit positions still places right.
    PlaceFree(40000, 1000, 1000, 800, 512, 512, 39999, 999, 39000, 100, r);
    EXPECT_EQ(r.PadLeft, 39000);
    EXPECT_EQ(r.PadRight, 0);
    EXPECT_EQ(r.LastSourceColumn, 1000);
}

TEST(PlaquePlacement, ATextureOfNoSizeCountsAsOnePixel)
{
    // A material picture of no width or height: every placement is the one
    // for a texture of one pixel, whose phases continue past the image.
    for (int key = 1; key <= 9; ++key) {
        PlacementRecord none, one;
        ASSERT_TRUE(PlaceOnGrid(300, 200, 100, 100, 0, 0, key, none)) << key;
        ASSERT_TRUE(PlaceOnGrid(300, 200, 100, 100, 1, 1, key, one));
        EXPECT_EQ(none, one) << key;
    }
    PlacementRecord none, one;
    PlaceFree(1200, 1000, 1000, 800, 0, 0, 1199, 999, 100, 100, none);
    PlaceFree(1200, 1000, 1000, 800, 1, 1, 1199, 999, 100, 100, one);
    EXPECT_EQ(none, one);
    EXPECT_EQ(one.TextureColLeft, 2);
    EXPECT_EQ(one.TextureRowTop, 1);
}

TEST(PlaquePlacement, BevelWidthCheck)
{
    // 0.5 inch at 300 dpi = 150 pixels: exactly half of a 300-pixel side.
    EXPECT_TRUE(BevelFitsGrid(300, 0.5f, 300, 400));
    EXPECT_TRUE(BevelFitsFree(300, 0.5f, 300, 400));
    EXPECT_FALSE(BevelFitsGrid(300, 0.51f, 300, 400));
    EXPECT_FALSE(BevelFitsFree(300, 0.51f, 300, 400));
    EXPECT_TRUE(BevelFitsGrid(300, 0, 300, 400));
    EXPECT_FALSE(BevelFitsGrid(300, -0.1f, 300, 400));
    EXPECT_FALSE(BevelFitsFree(300, -0.1f, 300, 400));
    EXPECT_FALSE(BevelFitsFree(300, 1e30f, 300, 400));
    // A bevel that is not a number is refused by both checks.
    EXPECT_FALSE(BevelFitsGrid(300, std::nanf(""), 300, 400));
    EXPECT_FALSE(BevelFitsFree(300, std::nanf(""), 300, 400));
}

TEST(PlaquePlacement, PictureFitAndPreviewLayout)
{
    // 96 % of 15240 x 9825 twips at 15 twips a pixel: 975 x 629 pixels.
    const TwipsBox b = FitPlaqueRect(15240, 555, 9825, 15, 15, 1000, 500);
    EXPECT_NEAR(b.Width, 975 * 15, 1e-6);
    EXPECT_NEAR(b.Height, 487.5 * 15, 1e-6);
    EXPECT_NEAR(b.Left, (15240 - b.Width) / 2, 1e-6);
    EXPECT_NEAR(b.Top, 555 + (9825 - b.Height) / 2, 1e-6);
    const PreviewLayout l = LayoutPreview(15240, 10380, 1200, 1000, 600, 500, 15, 15);
    EXPECT_NEAR(l.Frame.Height, 0.8 * 10380, 1e-6);
    EXPECT_NEAR(l.Picture.Width * 2, l.Frame.Width, 1e-6);
    EXPECT_NEAR(l.Picture.Left, l.Frame.Width / 4, 1e-6);
}

// --- fonts --------------------------------------------------------------------------------------

TEST(PlaqueFonts, ProgressNeverPassesOneHundred)
{
    auto run = [](int count) {
        std::vector<std::string> fonts;
        for (int i = 0; i < count; ++i) fonts.push_back("Font " + std::to_string(count - i));
        std::vector<int> shown;
        FillCaptionLists(fonts, [&](int p) { shown.push_back(p); });
        return shown;
    };
    EXPECT_EQ(run(200), (std::vector<int> {0, 20, 40, 60, 80}));
    EXPECT_EQ(run(212), (std::vector<int> {0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(run(1), (std::vector<int> {0}));
    EXPECT_EQ(run(2), (std::vector<int> {0, 20}));
    EXPECT_EQ(run(7), (std::vector<int> {0, 20, 40, 60, 80, 100, 100}));   // 120 capped at 100
    EXPECT_EQ(FontProgressStep(7), 1);
    EXPECT_EQ(FontProgressPercent(6, 1), 100);
    EXPECT_TRUE(run(0).empty());
    const CaptionFontLists& l = CaptionLists();
    EXPECT_EQ(l.Sizes, (std::vector<std::string> {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24",
                                                  "26", "28", "36", "48", "72"}));
    EXPECT_EQ(l.Styles, (std::vector<std::string> {"Regular", "Italic", "Bold", "Bold Italic"}));
}

TEST(PlaqueFonts, ListIsSortedAndTheFirstEntriesChosen)
{
    FillCaptionLists({"times", "Arial", "courier"}, {});
    const CaptionFontLists& l = CaptionLists();
    EXPECT_EQ(l.Fonts, (std::vector<std::string> {"Arial", "courier", "times"}));
    EXPECT_EQ(l.Font, "Arial");
    EXPECT_EQ(l.Style, "Regular");
    EXPECT_EQ(l.Size, "8");
    EXPECT_EQ(l.FontCount, 3);
}

// --- the window ---------------------------------------------------------------------------------

// The window's parts with the canvas build and the two saves recorded and
// answered as a test sets them (each unset one is the window's own).
class CRecordingParts : public CPlaqueParts {
public:
    CRecordingParts(CFrmPlaque& window) : CPlaqueParts(window, *PlaqueCaptionsOf(window)) {}

    bool BuildCanvas(const PlaqueGeometry& g) override
    {
        if (!builds) return CPlaqueParts::BuildCanvas(g);
        builds->push_back(g);
        return built;
    }
    bool SaveEngraved() override
    {
        if (!saves) return CPlaqueParts::SaveEngraved();
        ++engravedSaves;
        return engravedSaveWorks;
    }
    bool SaveSimulation() override
    {
        if (!saves) return CPlaqueParts::SaveSimulation();
        ++simSaves;
        return simSaveWorks;
    }

    std::vector<PlaqueGeometry>* builds = nullptr;   // the builds, recorded here
    bool built = true;
    bool saves = false, engravedSaveWorks = true, simSaveWorks = true;
    int engravedSaves = 0, simSaves = 0;
};

class PlaqueWindow : public CWindowsTest {
public:
    void SetUp() override
    {
        CWindowsTest::SetUp();
        SetWindowLoader(MainWindow::Results, [] { return CFrmEngrave::LoadNew(); });
        SetWindowLoader(MainWindow::Plaque, [] { return CFrmPlaque::LoadNew(); });
        m_previousFonts = SetFontSource([this] {
            ++fontReads;
            return fonts;
        });
    }

    void TearDown() override
    {
        SetFontSource(std::move(m_previousFonts));
        CWindowsTest::TearDown();
    }

    // The results window after a pass over a generated photo and the cherry
    // material; its plaque command opens the plaque window.
    CFrmPlaque* Open(int width = 100, int height = 150, int dpi = 25)
    {
        CFrmEngrave* results = Process(true, width, height, 0, dpi);
        if (!results) return nullptr;
        results->PlaqueCommand();
        RunDeferredDeletes();
        return qobject_cast<CFrmPlaque*>(FindForm("frmPlaque"));
    }

    // Parts that record the canvas builds (into builds) and answer built.
    void FakeCanvas(CFrmPlaque* w, bool built = true)
    {
        auto parts = std::make_unique<CRecordingParts>(*w);
        parts->builds = &builds;
        parts->built = built;
        w->UseParts(std::move(parts));
    }

    static std::string Text(CFrmPlaque* w, const char* name)
    {
        return w->Ctl<CTextBox>(name)->text().toStdString();
    }

    std::vector<std::string> fonts {"Arial", "Courier", "Times"};
    int fontReads = 0;
    std::vector<PlaqueGeometry> builds;

private:
    FontSource m_previousFonts;
};

TEST_F(PlaqueWindow, OpensFromTheResultsWindowWithTheSimulationFitted)
{
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Caption().left(18), QStringLiteral("Text/Resize Window"));
    EXPECT_EQ(FindForm("frmEngrave"), nullptr);
    auto* pic = w->Ctl<CPictureBox>("picPlaque");
    EXPECT_TRUE(pic->isVisible());
    // Fitted: the shape of the 100 x 150 image, within the band.
    const CFitRect r = CForm::TwipsRect(pic);
    EXPECT_NEAR(r.width / r.height, 100.0 / 150.0, 0.02);
    // A picture smaller than the band is shown at its own size.
    EXPECT_NEAR(r.height, 150 * 15, 1);
    EXPECT_EQ(pic->ScaleLeft(), 1);
    EXPECT_EQ(pic->ScaleTop(), 150);
    // Composing: the main commands on, the output commands hidden, Orig.
    // Size off until a plaque is built.
    EXPECT_TRUE(w->Ctl<QWidget>("cmdResize")->isEnabled());
    EXPECT_TRUE(w->Ctl<QWidget>("cmdFinished")->isVisible());
    EXPECT_FALSE(w->Ctl<QWidget>("cmdSaveSim")->isVisible());
    EXPECT_FALSE(w->Ctl<QWidget>("cmdOriginalSize")->isEnabled());
    EXPECT_FALSE(w->MenuItem("mnuSaveSim")->isEnabled());
    EXPECT_FALSE(w->MenuItem("mnuDisplayEither", 1)->isVisible());
    EXPECT_TRUE(w->Menu("mnuTools")->menuAction()->isEnabled());
    EXPECT_EQ(w->PlacementKey, 5);
    EXPECT_EQ(w->Geometry.BevelWidth, 0.25f);
    EXPECT_EQ(w->Ctl<CSSCheck>("chkBevel")->Value(), -1);
    EXPECT_EQ(w->Ctl<CSSOption>("optPosition", 1)->Value(), -1);
    EXPECT_EQ(w->MenuItem("mnuHelpItem", 2)->text(), QStringLiteral("\"Text/Resize\" Window"));
    EXPECT_EQ(w->Ctl<CSSOption>("optPlqSize", 7)->Caption(), QStringLiteral("  7 x 5"));
    // The second fill colour of a one-colour material is black.
    EXPECT_EQ(w->FillColor(1), QColor(0, 0, 0));
    const auto& mc = Program().Material.MaterialColor;
    EXPECT_EQ(w->FillColor(0), QColor(mc[2], mc[1], mc[0]));
    EXPECT_TRUE(GrabWidget(w, "plaque_window"));
}

TEST_F(PlaqueWindow, FontsAreReadOncePerRunAndKeepTheChoice)
{
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(fontReads, 1);
    EXPECT_EQ(Program().FontsLoaded, -1);
    EXPECT_FALSE(w->Ctl<QWidget>("pnlLoadFonts")->isVisible());
    EXPECT_EQ(CaptionLists().Font, "Arial");
    // The caption dialog chose another font; a second opening keeps it.
    CaptionLists().Font = "Times";
    CaptionLists().Size = "14";
    w->Unload();
    RunDeferredDeletes();
    ASSERT_TRUE(CFrmPlaque::LoadNew());
    EXPECT_EQ(fontReads, 1);
    EXPECT_EQ(CaptionLists().Font, "Times");
    EXPECT_EQ(CaptionLists().Size, "14");
}

TEST_F(PlaqueWindow, OneOrTwoFontsLoadSafely)
{
    fonts = {"Only"};
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(CaptionLists().Fonts, std::vector<std::string> {"Only"});
    EXPECT_LE(w->Ctl<CSSPanel>("pnlStatus")->FloodPercent(), 100);
}

TEST_F(PlaqueWindow, CheckForSavesTable)
{
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    struct Case {
        const char* what;
        std::int16_t engraved, sim;
        std::vector<int> answers;
        bool engravedSaveWorks, simSaveWorks;
        int flag;
        std::vector<std::string> titles;
        int engravedSaves, simSaves;
    };
    const std::string E = "Engraved Image NOT saved", S = "Simulation Image NOT saved";
    const Case cases[] = {
        {"both unsaved, No No", 1, 1, {IDNO, IDNO}, true, true, 0, {E, S}, 0, 0},
        {"Cancel at the first", 1, 1, {IDCANCEL}, true, true, -1, {E}, 0, 0},
        {"Cancel at the second", 1, 1, {IDNO, IDCANCEL}, true, true, -1, {E, S}, 0, 0},
        {"Yes Yes, both saved", 1, 1, {IDYES, IDYES}, true, true, 0, {E, S}, 1, 1},
        {"Yes, save cancelled", 1, 1, {IDYES}, false, true, -1, {E}, 1, 0},
        {"simulation only, Yes, save failed", 0, 1, {IDYES}, true, false, -1, {S}, 0, 1},
        {"saved before: nothing asked", 2, 2, {}, true, true, 0, {}, 0, 0},
        {"none made: nothing asked", 0, 0, {}, true, true, 0, {}, 0, 0},
        {"engraved only, No", 1, 2, {IDNO}, true, true, 0, {E}, 0, 0},
    };
    for (const Case& c : cases) {
        auto parts = std::make_unique<CRecordingParts>(*w);
        CRecordingParts& saves = *parts;
        saves.saves = true;
        saves.engravedSaveWorks = c.engravedSaveWorks;
        saves.simSaveWorks = c.simSaveWorks;
        w->UseParts(std::move(parts));
        const int& engravedSaves = saves.engravedSaves;
        const int& simSaves = saves.simSaves;
        CFrmPlaque::SaveStates().EngravedState = c.engraved;
        CFrmPlaque::SaveStates().SimState = c.sim;
        CMsgBoxScript script;
        for (int a : c.answers) script.Answer(a);
        EXPECT_EQ(w->CheckForSaves(1), c.flag) << c.what;
        ASSERT_EQ(script.Calls().size(), c.titles.size()) << c.what;
        for (std::size_t i = 0; i < c.titles.size(); ++i) EXPECT_EQ(script.Calls()[i].caption, c.titles[i]) << c.what;
        EXPECT_EQ(engravedSaves, c.engravedSaves) << c.what;
        EXPECT_EQ(simSaves, c.simSaves) << c.what;
    }
    // The closing words follow the way out.
    CFrmPlaque::SaveStates().EngravedState = 1;
    CMsgBoxScript script {IDCANCEL};
    EXPECT_EQ(w->CheckForSaves(2), -1);
    EXPECT_EQ(script.Calls()[0].text,
              "You have NOT saved the Engraved Image.  Do you want to save that image before selecting a new image?");
}

TEST_F(PlaqueWindow, AComposedPlaqueIsAskedAboutUntilItIsSavedAsItStands)
{
    CFrmPlaque* w = Open(100, 150, 25);
    ASSERT_TRUE(w);
    // Both result images were saved in the results window.
    CFrmPlaque::SaveStates().EngravedState = 2;
    CFrmPlaque::SaveStates().SimState = 2;
    const std::string E = "Engraved Image NOT saved", S = "Simulation Image NOT saved";
    const auto asked = [w](int wherefrom, std::initializer_list<int> given) {
        CMsgBoxScript script(given);
        const int flag = w->CheckForSaves(wherefrom);
        std::vector<std::string> titles;
        for (const auto& call : script.Calls()) titles.push_back(call.caption);
        return std::make_pair(flag, titles);
    };
    using Asked = std::pair<int, std::vector<std::string>>;
    EXPECT_FALSE(w->Composed());
    EXPECT_EQ(asked(1, {}), (Asked {0, {}}));

    // Resized: both images are asked about, Exit and New Image alike.
    FakeCanvas(w);
    w->ResizeCommand();
    w->GridOk();
    ASSERT_EQ(w->PlaqueResized, -1);
    EXPECT_TRUE(w->Composed());
    EXPECT_EQ(asked(1, {IDNO, IDNO}), (Asked {0, {E, S}}));
    EXPECT_EQ(asked(2, {IDCANCEL}), (Asked {-1, {E}}));
    {
        CMsgBoxScript script {IDCANCEL};
        w->ExitCommand();
        EXPECT_EQ(script.Calls().size(), 1u);
        EXPECT_EQ(ends, 0);
        w->NewImageCommand();
        EXPECT_EQ(script.Calls().size(), 2u);
        EXPECT_EQ(FindForm("frmPlaque"), w);
    }

    // Saved as the engraved image: only the simulation is asked about.
    auto parts = std::make_unique<CRecordingParts>(*w);
    CRecordingParts& saves = *parts;
    saves.saves = true;
    w->UseParts(std::move(parts));
    EXPECT_EQ(asked(1, {IDYES, IDNO}), (Asked {0, {E, S}}));
    EXPECT_EQ(saves.engravedSaves, 1);
    EXPECT_EQ(asked(1, {IDNO}), (Asked {0, {S}}));
    // A caption added since: asked again; saved as both, nothing is asked.
    PlaqueCaption caption;
    caption.Text = QStringLiteral("In memory");
    caption.FontName = QStringLiteral("Arial");
    caption.FontSize = 12;
    caption.Left = 10;
    caption.Top = 140;
    PlaqueCaptionsOf(*w)->Insert(caption);
    EXPECT_EQ(asked(1, {IDYES, IDYES}), (Asked {0, {E, S}}));
    EXPECT_EQ(saves.engravedSaves, 2);
    EXPECT_EQ(saves.simSaves, 1);
    EXPECT_EQ(asked(1, {}), (Asked {0, {}}));
    // A save that did not happen leaves the plaque unsaved.
    PlaqueCaptionsOf(*w)->Insert(caption);
    saves.engravedSaveWorks = false;
    EXPECT_EQ(asked(1, {IDYES}), (Asked {-1, {E}}));
    EXPECT_TRUE(w->ComposedUnsaved(true));

    // With no result image of that kind, nothing to ask about it.
    CFrmPlaque::SaveStates().SimState = 0;
    EXPECT_EQ(asked(1, {IDNO}), (Asked {0, {E}}));
}

TEST_F(PlaqueWindow, ExitAndTheCloseBoxAskFirst)
{
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    CFrmPlaque::SaveStates().EngravedState = 1;
    CFrmPlaque::SaveStates().SimState = 1;
    {
        // The close box runs Exit: Cancel keeps the window.
        CMsgBoxScript script {IDCANCEL};
        w->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(script.Calls().size(), 1u);
        EXPECT_EQ(ends, 0);
        EXPECT_EQ(FindForm("frmPlaque"), w);
    }
    {
        // Yes with no save installed (or one the user cancels) stays too.
        CMsgBoxScript script {IDYES};
        w->ExitCommand();
        EXPECT_EQ(ends, 0);
    }
    {
        CMsgBoxScript script {IDNO, IDNO};
        CFrmPlaque::ExitFromCaptionDialog();
        EXPECT_EQ(script.Calls().size(), 2u);
        EXPECT_EQ(ends, 1);
    }
}

TEST_F(PlaqueWindow, ClosingTheCaptionDialogRunsThePlaquesExit)
{
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    CFrmPlaque::SaveStates().EngravedState = 1;
    CFrmCaption& dialog = CFrmCaption::Instance();
    dialog.Show();
    // The dialog's close box, a close the program did not make: the
    // plaque's Exit asks about the unsaved image, and Cancel keeps it.
    CMsgBoxScript script {IDCANCEL};
    dialog.close();
    QCoreApplication::processEvents();
    ASSERT_EQ(script.Calls().size(), 1u);
    EXPECT_EQ(script.Calls()[0].caption, "Engraved Image NOT saved");
    EXPECT_EQ(script.Calls()[0].text,
              "You have NOT saved the Engraved Image.  Do you want to save that image before exiting?");
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(FindForm("frmPlaque"), w);
}

TEST_F(PlaqueWindow, MinimizeMessagesLeavesWithoutAsking)
{
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    CFrmPlaque::SaveStates().EngravedState = 1;
    Program().Session.MinimizeMessages = -1;
    CMsgBoxScript script;
    w->ExitCommand();
    EXPECT_TRUE(script.Calls().empty());
    EXPECT_EQ(ends, 1);
}

TEST_F(PlaqueWindow, NewImageRestoresThePolarityAndAsksForAnImage)
{
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    CFrmPlaque::SaveStates().EngravedState = 2;
    CFrmPlaque::SaveStates().SimState = 2;
    EXPECT_EQ(w->EntryPolarity, 0);
    // The fill choice of the second colour holds PolarityByte meanwhile.
    CFrmPlaque::SetPolarityByte(255);
    w->LoadControl("lblText", 2);
    w->LoadControl("lblText", 3);
    w->CaptionCount = 3;
    answers.clear();   // the open-image dialog is cancelled
    w->NewImageCommand();
    RunDeferredDeletes();
    EXPECT_EQ(CFrmPlaque::PolarityByte(), 0);
    EXPECT_EQ(FindForm("frmPlaque"), nullptr);
    EXPECT_TRUE(FindForm("frmImage"));
    EXPECT_EQ(Program().InputSlot, 0);
    EXPECT_EQ(Program().StageSlots[nv2::kStageSimulation], 0);
    ASSERT_FALSE(requests.empty());   // the open-image dialog was shown
}

TEST_F(PlaqueWindow, DisplayToggleAndItsMenu)
{
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    auto* command = w->Ctl<CSSCommand>("cmdDisplayEither");
    w->DisplayEitherCommand();
    EXPECT_EQ(command->Caption(), QStringLiteral("Display Simulation"));
    EXPECT_TRUE(w->Ctl<QWidget>("picBinary")->isVisible());
    EXPECT_FALSE(w->Ctl<QWidget>("picPlaque")->isVisible());
    EXPECT_TRUE(w->MenuItem("mnuDisplayEither", 1)->isChecked());
    // The engraved entry while the engraved image is shown keeps it shown.
    w->DisplayEitherMenu(1);
    EXPECT_TRUE(w->Ctl<QWidget>("picBinary")->isVisible());
    EXPECT_EQ(command->Caption(), QStringLiteral("Display Simulation"));
    EXPECT_TRUE(w->MenuItem("mnuDisplayEither", 1)->isChecked());
    w->DisplayEitherMenu(2);
    EXPECT_TRUE(w->Ctl<QWidget>("picPlaque")->isVisible());
    EXPECT_TRUE(w->MenuItem("mnuDisplayEither", 2)->isChecked());
    EXPECT_FALSE(w->MenuItem("mnuDisplayEither", 1)->isChecked());
}

TEST_F(PlaqueWindow, ToolbarHiddenInAnEarlierVisitStartsHidden)
{
    Program().ToolbarVisible[4] = 0;
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->Ctl<QWidget>("pnlCommands")->isVisible());
    EXPECT_EQ(w->MenuItem("mnuViewToolBar")->text(), QStringLiteral("Show ToolBar"));
    w->ToolBarCommand();
    EXPECT_TRUE(w->Ctl<QWidget>("pnlCommands")->isVisible());
    EXPECT_EQ(w->MenuItem("mnuViewToolBar")->text(), QStringLiteral("Hide ToolBar"));
    EXPECT_EQ(Program().ToolbarVisible[4], 1);
}

TEST_F(PlaqueWindow, SizePanelProposesTheNextStandardSize)
{
    // 100 x 150 at 25 dpi: exactly 4 x 6 inches, so 5 x 7 is proposed.
    CFrmPlaque* w = Open(100, 150, 25);
    ASSERT_TRUE(w);
    w->ResizeCommand();
    EXPECT_TRUE(w->Ctl<QWidget>("pnlSize")->isVisible());
    EXPECT_FALSE(w->Menu("mnuFile")->menuAction()->isEnabled());
    EXPECT_EQ(Text(w, "txtWpixels"), "125");
    EXPECT_EQ(Text(w, "txtHpixels"), "175");
    EXPECT_EQ(Text(w, "txtWinches"), "5.00");
    EXPECT_EQ(Text(w, "txtHinches"), "7.00");
    EXPECT_EQ(w->Ctl<CFormLabel>("lblorigWpixels")->Caption(), QStringLiteral("100"));
    EXPECT_EQ(w->Ctl<CFormLabel>("lblorigWinches")->Caption(), QStringLiteral("4.00"));
    EXPECT_EQ(w->Ctl<CFormLabel>("lbldpi")->Caption(), QStringLiteral("25"));
    EXPECT_EQ(w->Ctl<CSSOption>("optPlqSize", 2)->Value(), -1);
    EXPECT_TRUE(GrabWidget(w, "plaque_size_panel"));
    EXPECT_EQ(w->Ctl<CFormLabel>("lblNewFsize")->Caption().toStdString(), MegabytesText(125, 175));
    // A standard size truncates; typing keeps the axis in step.
    w->Ctl<CSSOption>("optPlqSize", 9)->SetValue(-1);
    EXPECT_EQ(Text(w, "txtWpixels"), "225");
    EXPECT_EQ(Text(w, "txtHinches"), "7.00");
    w->Ctl<CTextBox>("txtWinches")->setText(QStringLiteral("2"));
    w->SizeBoxTyped("txtWinches");
    EXPECT_EQ(Text(w, "txtWinches"), "2");
    EXPECT_EQ(Text(w, "txtWpixels"), "50");
    // OK with an empty box is refused with a message; the panel stays.
    w->Ctl<CTextBox>("txtWinches")->clear();
    w->Ctl<CTextBox>("txtWpixels")->clear();
    {
        CMsgBoxScript script {IDOK};
        w->Ctl<CSSOption>("optPosition", 2)->SetValue(-1);
        w->GridOk();
        ASSERT_EQ(script.Calls().size(), 1u);
        EXPECT_EQ(script.Calls()[0].caption, BadPlaqueSizeTitle());
        EXPECT_EQ(script.Calls()[0].text, BadPlaqueSizeText());
    }
    EXPECT_TRUE(w->Ctl<QWidget>("pnlSize")->isVisible());
    w->SizePanelCancel();
    EXPECT_FALSE(w->Ctl<QWidget>("pnlSize")->isVisible());
    EXPECT_TRUE(w->Menu("mnuFile")->menuAction()->isEnabled());
}

// A size typed into the New Size boxes: the other box of its axis and the
// file size follow every key, and the value is judged once it is complete
// (Tab, Enter or OK); a refused one is said with the sizes allowed, and
// the axis shows its current size again.
TEST_F(PlaqueWindow, ATypedSizeIsJudgedWhenCompleteAndTheFileSizeFollowsTheBoxes)
{
    // 300 x 300 pixels at 30 dpi, 10 x 10 inches: no standard size is
    // larger, so the New Size boxes propose the picture's own size.
    CFrmPlaque* w = Open(300, 300, 30);
    ASSERT_TRUE(w);
    FakeCanvas(w);
    w->ResizeCommand();
    w->Ctl<CSSOption>("optPosition", 2)->SetValue(-1);
    ASSERT_EQ(Text(w, "txtHinches"), "10.00");
    ASSERT_EQ(Text(w, "txtHpixels"), "300");
    QApplication::setActiveWindow(w);
    const auto fileSize = [w] { return w->Ctl<CFormLabel>("lblNewFsize")->Caption().toStdString(); };
    // "MBytes" stands after a size only: no "File Size:  MBytes" without one.
    const auto unitShown = [w] { return w->Ctl<CFormLabel>("lblNsizeCaps", 8)->isVisibleTo(w); };
    const auto box = [w](const char* name) { return w->Ctl<CTextBox>(name); };
    const auto allowed = [](const std::string& side) {
        return "  The " + side + " must be from 1 to 720 pixels (at most 24.00 inches at 30 dpi).";
    };
    CMsgBoxScript script;

    // 1500 inches typed into the height: each key is followed, none refused.
    box("txtHinches")->setFocus(Qt::TabFocusReason);
    box("txtHinches")->selectAll();
    QTest::keyClicks(box("txtHinches"), QStringLiteral("15"));
    EXPECT_EQ(Text(w, "txtHpixels"), "450");
    EXPECT_EQ(fileSize(), MegabytesText(300, 450));
    EXPECT_TRUE(unitShown());
    QTest::keyClicks(box("txtHinches"), QStringLiteral("00"));
    EXPECT_EQ(Text(w, "txtHinches"), "1500");
    EXPECT_EQ(Text(w, "txtHpixels"), "45000");
    EXPECT_EQ(fileSize(), "");   // no plaque of that size can be made
    EXPECT_FALSE(unitShown());
    EXPECT_TRUE(script.Calls().empty());

    enum class Done { Tab, Enter, Ok };
    struct Case {
        const char* box;
        const char* typed;
        Done done;
        std::string message;                 // empty: nothing said
        const char* inches;                  // the axis afterwards
        const char* pixels;
        std::string size;                    // the File Size afterwards
    };
    const Case cases[] = {
        // Tab completes it: refused, said, and the height is 10 inches again.
        {"txtHinches", nullptr, Done::Tab,
         "A plaque height of 1500 inches is out of range." + allowed("height"), "10.00", "300",
         MegabytesText(300, 300)},
        {"txtHinches", "6", Done::Tab, "", "6", "180", MegabytesText(300, 180)},
        {"txtWpixels", "abc", Done::Enter, "The plaque width \"abc\" is not a number." + allowed("width"), "10.00",
         "300", MegabytesText(300, 180)},
        {"txtWpixels", "721", Done::Enter, "A plaque width of 721 pixels is out of range." + allowed("width"),
         "10.00", "300", MegabytesText(300, 180)},
        {"txtWinches", "0", Done::Ok, "A plaque width of 0 inches is out of range." + allowed("width"), "10.00",
         "300", MegabytesText(300, 180)},
        {"txtHpixels", " 720 ", Done::Tab, "", "24.00", "720", MegabytesText(300, 720)},
        // An emptied box is no size: nothing to say yet, no file size.
        {"txtHinches", "", Done::Tab, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + (c.typed ? c.typed : "1500"));
        CTextBox* typed = box(c.box);
        if (c.typed) {
            typed->setFocus(Qt::TabFocusReason);
            typed->selectAll();
            QTest::keyClick(typed, Qt::Key_Backspace);
            QTest::keyClicks(typed, QString::fromUtf8(c.typed));
        }
        const std::size_t before = script.Calls().size();
        if (c.done == Done::Tab) QTest::keyClick(typed, Qt::Key_Tab);
        else if (c.done == Done::Enter) QTest::keyClick(typed, Qt::Key_Return);
        else w->GridOk();
        const bool refused = !c.message.empty();
        ASSERT_EQ(script.Calls().size(), before + (refused ? 1 : 0));
        if (refused) {
            EXPECT_EQ(script.Calls().back().caption, BadPlaqueSizeTitle());
            EXPECT_EQ(script.Calls().back().text, c.message);
            EXPECT_EQ(QApplication::focusWidget(), typed);   // ready for another value
        }
        const bool width = c.box[3] == 'W';
        EXPECT_EQ(Text(w, width ? "txtWinches" : "txtHinches"), c.inches);
        EXPECT_EQ(Text(w, width ? "txtWpixels" : "txtHpixels"), c.pixels);
        EXPECT_EQ(fileSize(), c.size);
        EXPECT_EQ(unitShown(), !c.size.empty());
        EXPECT_TRUE(builds.empty());
    }
    // An empty box at OK is refused as before; a good size is built.
    w->GridOk();
    ASSERT_EQ(script.Calls().size(), 5u);
    EXPECT_EQ(script.Calls().back().text, BadPlaqueSizeText());
    box("txtHinches")->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(box("txtHinches"), QStringLiteral("12"));
    w->GridOk();
    EXPECT_EQ(script.Calls().size(), 5u);
    ASSERT_EQ(builds.size(), 1u);
    EXPECT_EQ(builds[0].PlaqueWidth, 300);
    EXPECT_EQ(builds[0].PlaqueHeight, 360);
}

TEST_F(PlaqueWindow, GridOkBuildsAndACancelLeavesThePlaqueAsBuilt)
{
    CFrmPlaque* w = Open(100, 150, 25);
    ASSERT_TRUE(w);
    FakeCanvas(w);
    w->ResizeCommand();
    w->Ctl<CSSOption>("optPosition", 2)->SetValue(-1);
    EXPECT_EQ(w->Ctl<CSSOption>("optPosition", 1)->Value(), 0);
    EXPECT_TRUE(w->Ctl<QWidget>("cmdNewSize")->isVisible());
    EXPECT_FALSE(w->Ctl<QWidget>("cmdSpecOK")->isVisible());
    w->Ctl<CSSOption>("optMatT2", 1)->SetValue(-1);
    w->GridOk();
    ASSERT_EQ(builds.size(), 1u);
    EXPECT_EQ(builds[0].PlaqueWidth, 125);
    EXPECT_EQ(builds[0].PlaqueHeight, 175);
    EXPECT_EQ(builds[0].Fill, 255);
    EXPECT_EQ(builds[0].Placement.PadLeft, 13);
    EXPECT_EQ(builds[0].Placement.PadRight, 12);
    EXPECT_EQ(w->PlaqueResized, -1);
    EXPECT_EQ(w->Geometry, builds[0]);
    EXPECT_EQ(CFrmPlaque::PolarityByte(), 255);
    EXPECT_TRUE(w->Ctl<QWidget>("cmdOriginalSize")->isEnabled());
    const PlaqueGeometry built = w->Geometry;

    // Reopened: the plaque's size is current and proposed, the options stay.
    w->ResizeCommand();
    EXPECT_EQ(w->Ctl<CFormLabel>("lblWpixels")->Caption(), QStringLiteral("125"));
    EXPECT_EQ(Text(w, "txtHpixels"), "175");

    // Cancel at the clip question.
    w->Ctl<CTextBox>("txtWpixels")->setText(QStringLiteral("50"));
    {
        CMsgBoxScript script {IDCANCEL};
        w->GridOk();
        ASSERT_EQ(script.Calls().size(), 1u);
        EXPECT_EQ(script.Calls()[0].caption, "Plaque Will Be Clipped");
    }
    // A negative bevel.
    w->Ctl<CTextBox>("txtWpixels")->setText(QStringLiteral("300"));
    w->Ctl<CTextBox>("txtBevel")->setText(QStringLiteral("-1"));
    w->Ctl<CSSOption>("optMatT2", 0)->SetValue(-1);
    {
        CMsgBoxScript script {IDOK};
        w->GridOk();
        ASSERT_EQ(script.Calls().size(), 1u);
        EXPECT_EQ(script.Calls()[0].caption, "Bad Bevel Width");
    }
    // A build that fails.
    w->Ctl<CTextBox>("txtBevel")->setText(QStringLiteral(".25"));
    FakeCanvas(w, false);
    w->GridOk();
    EXPECT_EQ(builds.size(), 2u);
    // The free preview cancelled.
    FakeCanvas(w);
    w->ResizeCommand();
    w->Ctl<CSSOption>("optPosition", 1)->SetValue(-1);
    w->Ctl<CTextBox>("txtWpixels")->setText(QStringLiteral("400"));
    w->FreeOk();
    EXPECT_TRUE(w->Ctl<QWidget>("picFrame")->isVisible());
    EXPECT_EQ(w->PendingGeometry().PlaqueWidth, 400);
    w->FreePlacementCancel();
    EXPECT_EQ(builds.size(), 2u);
    // After each: the size, bevel and fill of the built canvas. (The fake
    // failed build left the fake canvas "gone", so the plaque went back to
    // the image; its geometry is still the built one's.)
    EXPECT_EQ(w->Geometry, built);
    EXPECT_EQ(w->Geometry.BevelWidth, 0.25f);
    EXPECT_EQ(w->Geometry.Fill, 255);
    EXPECT_EQ(CFrmPlaque::PolarityByte(), 255);
}

TEST_F(PlaqueWindow, BevelOfExactlyHalfIsAccepted)
{
    CFrmPlaque* w = Open(100, 150, 25);
    ASSERT_TRUE(w);
    FakeCanvas(w);
    w->ResizeCommand();
    w->Ctl<CSSOption>("optPosition", 2)->SetValue(-1);
    // 200 x 200 pixels at 25 dpi: half is 100 pixels = 4 inches.
    w->Ctl<CTextBox>("txtWpixels")->setText(QStringLiteral("200"));
    w->Ctl<CTextBox>("txtHpixels")->setText(QStringLiteral("200"));
    w->Ctl<CTextBox>("txtBevel")->setText(QStringLiteral("4"));
    CMsgBoxScript script;
    w->GridOk();
    EXPECT_TRUE(script.Calls().empty());
    ASSERT_EQ(builds.size(), 1u);
    EXPECT_EQ(builds[0].BevelWidth, 4.0f);
    // Without the check there is no guide.
    w->ResizeCommand();
    w->Ctl<CSSCheck>("chkBevel")->SetValue(0);
    w->GridOk();
    ASSERT_EQ(builds.size(), 2u);
    EXPECT_EQ(builds[1].BevelWidth, 0.0f);
}

// The bevel guide of a 4 x 6 inch plaque cut from a 512 x 512 picture at
// 72 dpi, shown scaled on the 1024 x 768 screen: the guide's pixels are
// those where the view differs from the same plaque shown without it.
TEST_F(PlaqueWindow, TheBevelGuideFollowsThePlaquesEdges)
{
    CFrmPlaque* w = Open(512, 512, 72);
    ASSERT_TRUE(w);
    auto* view = w->Ctl<CPictureBox>("picPlaque");
    const auto build = [&](bool guide) {
        w->ResizeCommand();
        w->Ctl<CSSOption>("optPosition", 2)->SetValue(-1);
        w->Ctl<CSSOption>("optPlqSize", 1)->SetValue(-1);
        w->Ctl<CSSCheck>("chkBevel")->SetValue(guide ? -1 : 0);
        CMsgBoxScript clipping {IDOK};
        w->GridOk();
        return view->Image();
    };
    const QImage with = build(true);
    ASSERT_EQ(w->PlaqueResized, -1);
    ASSERT_EQ(w->Geometry.PlaqueWidth, 288);
    ASSERT_EQ(w->Geometry.PlaqueHeight, 432);
    const QImage without = build(false);
    ASSERT_EQ(with.size(), without.size());
    const int W = with.width(), H = with.height();
    ASSERT_GT(W, 288);   // shown larger than the plaque
    // The guide's pixels along the middle row (columns) or column (rows).
    const auto guide = [&](bool across) {
        std::vector<int> at;
        for (int i = 0; i < (across ? W : H); ++i) {
            const int x = across ? i : W / 2, y = across ? H / 2 : i;
            if (with.pixel(x, y) != without.pixel(x, y)) at.push_back(i);
        }
        return at;
    };
    // The inner line g = 18 plaque pixels inside each edge: 18 / (PW - 1)
    // of the view's width, 18 / (PH - 1) of its height.
    for (const bool across : {true, false}) {
        const int n = across ? W : H;
        const std::vector<int> at = guide(across);
        const int inner = static_cast<int>(std::floor(18.0 * n / (across ? 287 : 431)));
        const std::vector<int> expected {0, 1, 2, inner - 1, inner, n - inner - 1, n - inner, n - 3, n - 2, n - 1};
        EXPECT_EQ(at, expected) << (across ? "across" : "down") << " " << n;
    }
}

TEST_F(PlaqueWindow, FreePlacementFromTheDraggedPreview)
{
    CFrmPlaque* w = Open(100, 150, 25);
    ASSERT_TRUE(w);
    FakeCanvas(w);
    w->ResizeCommand();
    w->Ctl<CTextBox>("txtWpixels")->setText(QStringLiteral("200"));
    w->Ctl<CTextBox>("txtHpixels")->setText(QStringLiteral("300"));
    w->FreeOk();
    EXPECT_TRUE(w->Ctl<QWidget>("picPlaque2")->isVisible());
    EXPECT_FALSE(w->Ctl<QWidget>("pnlSpec")->isVisible());
    EXPECT_TRUE(GrabWidget(w, "plaque_free_preview"));
    // Centred: equal fill on both sides (the rounding may move one pixel).
    w->FreePlacementOk();
    ASSERT_EQ(builds.size(), 1u);
    const PlacementRecord& centred = builds[0].Placement;
    EXPECT_NEAR(centred.PadLeft, 50, 1);
    EXPECT_NEAR(centred.PadBottom, 75, 1);
    ExpectInvariants(centred, 200, 300, "centred");
    // Grabbed at its top left and dropped on the frame's top left corner.
    w->ResizeCommand();
    w->FreeOk();
    auto* preview = w->Ctl<CPictureBox>("picPlaque2");
    w->PreviewGrabbed(preview->ScaleLeft(), preview->ScaleTop());
    w->PreviewDroppedOnFrame(0, 0);
    w->FreePlacementOk();
    ASSERT_EQ(builds.size(), 2u);
    EXPECT_EQ(builds[1].Placement.PadLeft, 0);
    EXPECT_EQ(builds[1].Placement.PadTop, 0);
    EXPECT_EQ(builds[1].Placement.PadRight, 100);
    // A drop outside the frame does not move it; the centring buttons do.
    w->ResizeCommand();
    w->FreeOk();
    const CFitRect before = CForm::TwipsRect(preview);
    w->PreviewGrabbed(preview->ScaleLeft(), preview->ScaleTop());
    w->PreviewDroppedOnFrame(-10, 5);
    EXPECT_EQ(CForm::TwipsRect(preview).left, before.left);
    w->PreviewDroppedOnFrame(0, 0);
    w->CentrePreviewHorizontally();
    EXPECT_NEAR(CForm::TwipsRect(preview).left, before.left, 15);
    EXPECT_NEAR(CForm::TwipsRect(preview).top, 0, 15);
}

TEST_F(PlaqueWindow, SizePanelFitsOnSmallerScreens)
{
    for (const auto& [width, height] : {std::pair {1024, 768}, std::pair {800, 600}, std::pair {640, 480}}) {
        CScopedScreen small(width, height);
        CFrmPlaque* w = Open();
        ASSERT_TRUE(w);
        // The caption-centring commands show their arrow pictures on the
        // smaller screens, the layout's arrows of text at 1024.
        for (const char* name : {"cmdHcap", "cmdVcap"}) {
            const auto* command = w->Ctl<CSSCommand>(name);
            EXPECT_EQ(command->Picture().isNull(), width == 1024) << name << " at " << width;
            EXPECT_EQ(command->Caption().isEmpty(), width != 1024) << name << " at " << width;
        }
        // A caption added (and selected) shows them.
        WhenShown("frmCaption", [](CForm* f) {
            f->Ctl<CMultiLineText>("txtCaption")->setPlainText(QStringLiteral("Plaque"));
            f->Ctl<CSSCommand>("cmdFontOK")->SetValue(true);
        });
        emit w->Ctl<CSSCommand>("cmdAddText")->Click();
        EXPECT_TRUE(w->Ctl<QWidget>("cmdHcap")->isVisible());
        EXPECT_TRUE(GrabWidget(w, ("plaque_caption_commands_" + std::to_string(width)).c_str()));
        w->ResizeCommand();
        w->Ctl<CSSOption>("optPosition", 2)->SetValue(-1);
        EXPECT_EQ(w->Ctl<CSSOption>("optPosition", 1)->Value(), 0);
        // Every group and command of the panel lies inside it.
        const QRect panel = w->Ctl<QWidget>("pnlSpec")->rect();
        for (QWidget* c : w->Ctl<QWidget>("pnlSpec")->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!CForm::IsControl(c) || !c->isVisible()) continue;
            EXPECT_TRUE(panel.contains(c->geometry())) << c->objectName().toStdString() << " at " << width;
        }
        // The size panel leaves the status bar in view, and what it holds
        // (the free placement's commands too) lies inside it.
        QWidget* size = w->Ctl<QWidget>("pnlSize");
        EXPECT_LE(size->geometry().bottom(), w->Ctl<QWidget>("pnlStatImg")->geometry().top() - 1) << width;
        for (QWidget* c : size->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!CForm::IsControl(c)) continue;
            EXPECT_TRUE(size->rect().contains(c->geometry())) << c->objectName().toStdString() << " at " << width;
        }
        EXPECT_TRUE(GrabWidget(w, width == 1024 ? "plaque_size_panel_1024"
                                                : width == 800 ? "plaque_size_panel_800" : "plaque_size_panel_640"));
        CForm::UnloadAllForms();
        RunDeferredDeletes();
    }
}

TEST_F(PlaqueWindow, EveryNumberADropCanShowHasItsText)
{
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(CHelpService::Instance().LoadPopups(Program().PopupHelpFile));
    EXPECT_EQ(w->HelpNumber(), 5000);
    EXPECT_TRUE(CHelpService::Instance().HasPopup(5000));
    int answering = 0;
    for (QWidget* c : w->Controls()) {
        const std::optional<int> n = CForm::HelpNumberFor(c);
        if (!n) continue;
        ++answering;
        EXPECT_TRUE(CHelpService::Instance().HasPopup(*n)) << c->objectName().toStdString() << " " << *n;
    }
    EXPECT_GE(answering, 40);
    // The labels answer for their group.
    EXPECT_EQ(CForm::HelpNumberFor(w->Control("lblBevel")), 5011);
    EXPECT_EQ(CForm::HelpNumberFor(w->Control("txtWpixels")), 5506);
    EXPECT_EQ(CForm::HelpNumberFor(w->Control("lblPlace", 3)), 5509);
    EXPECT_EQ(CForm::HelpNumberFor(w->Control("optPosition", 2)), 5009);
    EXPECT_EQ(CForm::HelpNumberFor(w->Control("pnlStatMat")), 5501);
    // Every control the window's help table names is in the layout.
    std::vector<std::string> missing;
    nv2help::ApplyHelpTable(*w, nv2help::PlaqueHelpTable(), &missing);
    EXPECT_TRUE(missing.empty()) << missing.front();
    // The caption labels and the picture-less background answer as the table says.
    EXPECT_EQ(CForm::HelpNumberFor(w->Control("lblText", 1)), 5007);
}

TEST_F(PlaqueWindow, APlaqueIsBuiltFinishedAndShown)
{
    // With the window's own parts: the canvas is built for the grid OK, and
    // Finished shows the engraved plaque with the output commands.
    CFrmPlaque* w = Open(300, 200, 100);
    ASSERT_TRUE(w);
    w->ResizeCommand();
    w->Ctl<CSSOption>("optPosition", 2)->SetValue(-1);
    w->GridCellChosen(7);
    w->Ctl<CSSOption>("optMatT2", 1)->SetValue(-1);
    w->GridOk();
    ASSERT_EQ(w->PlaqueResized, -1);
    // 3 x 2 inches: the next standard size is 6 x 4 inches.
    EXPECT_EQ(w->Geometry.PlaqueWidth, 600);
    EXPECT_EQ(w->Geometry.PlaqueHeight, 400);
    EXPECT_EQ(w->Geometry.Placement.PadBottom, 200);
    EXPECT_EQ(w->Geometry.Placement.PadLeft, 0);
    EXPECT_TRUE(w->Ctl<QWidget>("picPlaque")->isVisible());
    EXPECT_TRUE(w->Ctl<QWidget>("cmdOriginalSize")->isEnabled());
    EXPECT_TRUE(GrabWidget(w, "plaque_canvas"));
    CMsgBoxScript script;
    w->Ctl<CSSCommand>("cmdFinished")->SetValue(true);
    EXPECT_TRUE(w->Ctl<QWidget>("cmdSaveBin")->isVisible());
    EXPECT_TRUE(w->Ctl<QWidget>("picBinary")->isVisible());
    EXPECT_EQ(w->Ctl<CSSCommand>("cmdDisplayEither")->Caption(), QStringLiteral("Display Simulation"));
    EXPECT_TRUE(GrabWidget(w, "plaque_finished"));
}

TEST_F(PlaqueWindow, OriginalSizeGoesBackToTheImage)
{
    CFrmPlaque* w = Open(100, 150, 25);
    ASSERT_TRUE(w);
    w->OriginalSizeCommand();   // nothing built: nothing happens
    EXPECT_EQ(w->PlaqueResized, 0);
    FakeCanvas(w);
    w->ResizeCommand();
    w->Ctl<CSSOption>("optPosition", 2)->SetValue(-1);
    w->GridOk();
    ASSERT_EQ(w->PlaqueResized, -1);
    w->OriginalSizeCommand();
    EXPECT_EQ(w->PlaqueResized, 0);
    EXPECT_FALSE(w->Ctl<QWidget>("cmdOriginalSize")->isEnabled());
    EXPECT_FALSE(w->MenuItem("mnuOrigSize")->isEnabled());
    EXPECT_TRUE(w->Ctl<QWidget>("picPlaque")->isVisible());
}

}  // namespace
