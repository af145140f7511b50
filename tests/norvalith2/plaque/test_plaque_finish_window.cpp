// The finished plaque in the plaque window, opened from the results window
// over a generated photograph: Finished, the saves through the command row,
// Save Params, and the two prints through to a PDF file.
#include "PrintTestSupport.h"

#include "CFrmPlaque.h"
#include "CTextBox.h"
#include "CPictureBox.h"
#include "CSSCommand.h"
#include "CSSOption.h"
#include "GrabWidget.h"
#include "NvBytes.h"
#include "PlaqueCaptions.h"
#include "PlaqueComposeParts.h"
#include "PlaqueParts.h"
#include "PlaqueFonts.h"
#include "PrintImage.h"

#include <QImage>
#include <QTest>

#include <filesystem>

namespace fs = std::filesystem;
using namespace printtest;
using namespace plaque;

namespace {

class PlaqueFinishWindow : public CPrintTest {
public:
    void SetUp() override
    {
        CPrintTest::SetUp();
        SetWindowLoader(MainWindow::Plaque, [] { return CFrmPlaque::LoadNew(); });
        m_previousFonts = SetFontSource([] { return std::vector<std::string> {"Sans Serif", "Serif"}; });
    }
    void TearDown() override
    {
        SetFontSource(std::move(m_previousFonts));
        CPrintTest::TearDown();
    }

    // The plaque window after a pass over a 160 x 120 photograph.
    CFrmPlaque* Open()
    {
        CFrmEngrave* results = Process(true);
        if (!results) return nullptr;
        results->PlaqueCommand();
        RunDeferredDeletes();
        return qobject_cast<CFrmPlaque*>(FindForm("frmPlaque"));
    }

    // One caption of the second colour on the plaque.
    CPlaqueCaptions* AddCaption(CFrmPlaque* w)
    {
        CPlaqueCaptions* captions = PlaqueCaptionsOf(*w);
        if (!captions) return nullptr;
        PlaqueCaption c;
        c.Text = QStringLiteral("MMMM");
        c.FontName = QStringLiteral("Sans Serif");
        c.Bold = true;
        c.FontSize = 14;
        c.ColourChoice = 1;
        c.Left = 20;
        c.Top = 80;
        captions->Insert(c);
        return captions;
    }

    static void Press(CFrmPlaque* w, const char* command) { w->Ctl<CSSCommand>(command)->SetValue(true); }

private:
    FontSource m_previousFonts;
};

}  // namespace

TEST_F(PlaqueFinishWindow, FinishedPaintsTheCaptionsAndShowsTheEngravedPlaque)
{
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(AddCaption(w));
    const QImage before = w->Ctl<CPictureBox>("picPlaque")->Image();
    CMsgBoxScript boxes;
    Press(w, "cmdFinished");
    EXPECT_EQ(boxes.Calls().size(), 0u);
    for (const char* gone : {"cmdResize", "cmdAddText", "cmdFinished", "cmdOriginalSize"})
        EXPECT_FALSE(w->Control(gone)->isVisible()) << gone;
    for (const char* shown : {"cmdSaveSim", "cmdSaveBin", "cmdSaveParams", "cmdDisplayEither", "cmdPrintSim",
                              "cmdPrintEngrv", "cmdNewImage", "cmdExit"}) {
        EXPECT_TRUE(w->Control(shown)->isVisible()) << shown;
        EXPECT_TRUE(w->Control(shown)->isEnabled()) << shown;
    }
    EXPECT_TRUE(w->Control("picBinary")->isVisible());
    EXPECT_FALSE(w->Control("picPlaque")->isVisible());
    EXPECT_EQ(w->Ctl<CSSCommand>("cmdDisplayEither")->Caption(), QStringLiteral("Display Simulation"));
    // The label went into the plaque picture; the label itself is hidden.
    CPlaqueCaptions* captions = PlaqueCaptionsOf(*w);
    EXPECT_FALSE(captions->Label(1)->isVisible());
    EXPECT_NE(w->Ctl<CPictureBox>("picPlaque")->Image(), before);
    // The engraved plaque on the screen, its file gone; nothing saved.
    const QImage engraved = w->Ctl<CPictureBox>("picBinary")->Image();
    ASSERT_FALSE(engraved.isNull());
    int black = 0, white = 0;
    for (int y = 0; y < engraved.height(); ++y)
        for (int x = 0; x < engraved.width(); ++x) (qGray(engraved.pixel(x, y)) < 128 ? black : white)++;
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
    EXPECT_FALSE(fs::exists(Program().Slots.TempPath("TMP___06.TMP")));
    EXPECT_EQ(Program().StageSlots[nv2::kStagePlaqueEngraved], 0);
    EXPECT_EQ(CFrmPlaque::SaveStates().EngravedState, 1);
    EXPECT_TRUE(GrabWidget(w, "v2_plaque_finished_engraved"));
    Press(w, "cmdDisplayEither");
    EXPECT_TRUE(GrabWidget(w, "v2_plaque_finished_simulation"));
}

TEST_F(PlaqueFinishWindow, SavesThroughTheCommandRowAndSaveParams)
{
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(AddCaption(w));
    Press(w, "cmdFinished");
    fs::create_directories(data.File("out"));
    const std::string engraved = data.File("out/plaque.bmp");
    answers.push_back(engraved);
    CMsgBoxScript boxes;
    Press(w, "cmdSaveBin");
    EXPECT_EQ(requests.back().title, "Specify Name of Engraved Image to be Saved");
    std::vector<std::uint8_t> b = ReadAll(engraved);
    ASSERT_EQ(b.size(), 62u + 20 * 120);       // 160 pixels: 20 bytes a row
    EXPECT_EQ(nv::GetU16(b.data() + 28), 1u);
    EXPECT_EQ(CFrmPlaque::SaveStates().EngravedState, 2);
    EXPECT_EQ(CFrmPlaque::SaveStates().EngravedName, engraved);
    EXPECT_EQ(Program().Session.ImageFolder, data.File("out/"));
    EXPECT_TRUE(w->Control("picBinary")->isVisible());
    EXPECT_TRUE(w->Control("cmdSaveBin")->isEnabled());
    // The caption burns (colour 1): a run of black bits in its rows.
    int blackBytes = 0;
    for (int row = 20; row <= 100; ++row)
        for (int j = 0; j < 20; ++j) blackBytes += b[static_cast<std::size_t>(62 + (row - 1) * 20 + j)] == 0;
    EXPECT_GT(blackBytes, 0);

    const std::string simulation = data.File("out/plaque-sim.bmp");
    answers.push_back(simulation);
    Press(w, "cmdSaveSim");
    b = ReadAll(simulation);
    ASSERT_EQ(b.size(), 54u + 480 * 120);
    EXPECT_EQ(CFrmPlaque::SaveStates().SimState, 2);
    EXPECT_TRUE(w->Control("picPlaque")->isVisible());
    EXPECT_EQ(boxes.Calls().size(), 0u);

    // Save Params: the parameter set of the plaque's run, 227 bytes.
    const std::string set = data.File("out/plaque.prm");
    answers.push_back(set);
    WhenShown("frmParamDescrip", [](CForm* f) {
        f->Ctl<CMultiLineText>("txtDescrip")->setPlainText(QStringLiteral("Plaque"));
        QTest::mouseClick(f->Control("cmdOK"), Qt::LeftButton);
    });
    Press(w, "cmdSaveParams");
    const std::vector<std::uint8_t> prm = ReadAll(set);
    ASSERT_EQ(prm.size(), 227u);
    EXPECT_EQ(std::string(prm.begin(), prm.begin() + 9), "NORVALITH");
    EXPECT_EQ(Program().Session.ParamSetName, "plaque");
}

TEST(PlaquePrintPlan, FitAndActualSizeOfAPlaque)
{
    // A page of 5100 x 6600 printer pixels at 600 dpi: usable 4590 x 5280.
    struct Case {
        double bw, bh, columns, dpi;
        int choice;
        double k;
    };
    const Case cases[] = {
        {500, 200, 1500, 300, kPrintFitToPage, 4590.0 / 500},     // wide plaque: 90 % of the width
        {200, 500, 600, 300, kPrintFitToPage, 5280.0 / 500},      // tall plaque: 80 % of the height
        // Actual size: 600 plaque columns at 300 dpi on 300 screen pixels
        // print 2 x 2 = 4 printer pixels a screen pixel (the whole width
        // counted, not one column less).
        {300, 200, 600, 300, kPrintActualSize, 4.0},
        {300, 200, 6000, 300, kPrintActualSize, 4590.0 / 300},    // larger than the page: as Fit
    };
    for (const Case& c : cases) {
        PrintedPicture p;
        p.WidthPixels = c.bw;
        p.HeightPixels = c.bh;
        p.ShownColumns = c.columns;
        p.ImageDpi = c.dpi;
        const PrintedPageLayout page = PlanPrintedPage(5100, 6600, 600, p, c.choice);
        EXPECT_NEAR(page.K, c.k, 1e-9) << c.bw << " x " << c.bh;
        // Centred on the whole page, not on the usable part.
        EXPECT_NEAR(page.Left, (5100 - c.bw * c.k) / 2, 1e-6);
        EXPECT_NEAR(page.Top, (6600 - c.bh * c.k) / 2, 1e-6);
    }
    // Actual size equals Fit when the plaque does not fit the page.
    PrintedPicture big;
    big.WidthPixels = 300;
    big.HeightPixels = 200;
    big.ShownColumns = 6000;
    big.ImageDpi = 300;
    EXPECT_EQ(PlanPrintedPage(5100, 6600, 600, big, kPrintActualSize).K,
              PlanPrintedPage(5100, 6600, 600, big, kPrintFitToPage).K);
}

TEST_F(PlaqueFinishWindow, PrintsTheFinishedPlaqueOnOnePage)
{
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    Press(w, "cmdFinished");
    CMsgBoxScript boxes;
    WhenShown("frmPrint", [](CForm* f) { f->Ctl<CSSCommand>("cmdOK")->SetValue(true); });
    Press(w, "cmdPrintEngrv");
    EXPECT_EQ(w->PrintKind, 2);
    EXPECT_TRUE(w->Control("picBinary")->isVisible());
    EXPECT_EQ(w->Ctl<CSSCommand>("cmdDisplayEither")->Caption(), QStringLiteral("Display Simulation"));
    ASSERT_TRUE(fs::exists(pdf));
    if (HavePoppler()) {
        const std::string text = PdfText();
        EXPECT_NE(text.find("Engraved Image"), std::string::npos) << text;
        EXPECT_NE(text.find("IMAGE NOT SAVED"), std::string::npos) << text;
        EXPECT_TRUE(HoldsLine(text, "Created from:  " + photo + "     05-Mar-24  02:07 PM")) << text;
        EXPECT_EQ(PdfPages(), 1);
    }
    KeepPdf("v2_plaque_print_engraved");

    // Saved: the file line is the saved path.
    const std::string saved = data.File("Plaque Simulation.bmp");
    answers.push_back(saved);
    Press(w, "cmdSaveSim");
    ASSERT_EQ(CFrmPlaque::SaveStates().SimState, 2);
    fs::remove(pdf);
    WhenShown("frmPrint", [](CForm* f) { f->Ctl<CSSCommand>("cmdOK")->SetValue(true); });
    Press(w, "cmdPrintSim");
    EXPECT_EQ(w->PrintKind, 1);
    EXPECT_TRUE(w->Control("picPlaque")->isVisible());
    EXPECT_EQ(w->Ctl<CSSCommand>("cmdDisplayEither")->Caption(), QStringLiteral("Display Engraved"));
    ASSERT_TRUE(fs::exists(pdf));
    if (HavePoppler()) {
        const std::string text = PdfText();
        EXPECT_NE(text.find("Simulation Image"), std::string::npos) << text;
        EXPECT_TRUE(HoldsLine(text, saved)) << text;
        EXPECT_EQ(text.find("IMAGE NOT SAVED"), std::string::npos) << text;
        EXPECT_EQ(PdfPages(), 1);
    }
    KeepPdf("v2_plaque_print_simulation");
    // Cancel in the print-size window prints nothing and says nothing.
    fs::remove(pdf);
    WhenShown("frmPrint", [](CForm* f) { f->Ctl<CSSCommand>("cmdCancel")->SetValue(true); });
    Press(w, "cmdPrintEngrv");
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(boxes.Calls().size(), 0u);
    // A printer that cannot print is reported.
    pdf = data.File("no such folder/print.pdf");
    boxes.Answer(IDOK);
    WhenShown("frmPrint", [](CForm* f) { f->Ctl<CSSCommand>("cmdOK")->SetValue(true); });
    Press(w, "cmdPrintSim");
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, "Printing Failed");
    EXPECT_FALSE(fs::exists(pdf));
}

// The plaque's two saves to one file, in either order: the second says
// that the file holds the first image; No keeps it, Yes replaces it and the
// first image counts as unsaved again, so Print names no file for it and
// New Image asks about it.
TEST_F(PlaqueFinishWindow, SavingOverTheOtherPlaquesFileSaysSoAndUnsavesIt)
{
    for (const bool engravedFirst : {true, false}) {
        CFrmPlaque* w = Open();
        ASSERT_TRUE(w);
        Press(w, "cmdFinished");
        fs::remove_all(data.File("sub"));
        fs::create_directory(data.File("sub"));
        const std::string x = data.File("x.bmp");
        fs::remove(x);
        const std::string first = engravedFirst ? "Engraved" : "Simulation";
        const std::string second = engravedFirst ? "Simulation" : "Engraved";
        const char* const saveFirst = engravedFirst ? "cmdSaveBin" : "cmdSaveSim";
        const char* const saveSecond = engravedFirst ? "cmdSaveSim" : "cmdSaveBin";
        const nv2::PassResults& r = CFrmPlaque::SaveStates();
        const auto firstState = [&r, engravedFirst] { return engravedFirst ? r.EngravedState : r.SimState; };

        CMsgBoxScript boxes;
        answers.push_back(x);
        Press(w, saveFirst);
        ASSERT_EQ(firstState(), 2);
        ASSERT_TRUE(boxes.Calls().empty());
        const std::vector<std::uint8_t> firstFile = ReadAll(x);
        // The same file by another spelling.
        const std::string target = data.File("sub/../x.bmp");
        const std::string question = "The File " + target + " holds the " + first + " Image you saved.  Saving the " +
                                     second + " Image over it leaves the " + first +
                                     " Image NOT saved.  Do you want to overwrite this file?";
        boxes.Answer(IDNO);
        answers.push_back(target);
        Press(w, saveSecond);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, question);
        EXPECT_EQ(boxes.Calls()[0].caption, "File Holds the Saved " + first + " Image");
        EXPECT_EQ(ReadAll(x), firstFile);
        EXPECT_EQ(firstState(), 2);

        boxes.Answer(IDYES);
        answers.push_back(target);
        Press(w, saveSecond);
        ASSERT_EQ(boxes.Calls().size(), 2u);
        EXPECT_EQ(boxes.Calls()[1].text, question);
        EXPECT_NE(ReadAll(x), firstFile);
        EXPECT_EQ(firstState(), 1);
        EXPECT_EQ(engravedFirst ? r.SimState : r.EngravedState, 2);
        EXPECT_EQ(engravedFirst ? r.SimName : r.EngravedName, target);

        // The first image's print names no file.
        fs::remove(pdf);
        WhenShown("frmPrint", [](CForm* f) { f->Ctl<CSSCommand>("cmdOK")->SetValue(true); });
        Press(w, engravedFirst ? "cmdPrintEngrv" : "cmdPrintSim");
        ASSERT_TRUE(fs::exists(pdf));
        if (HavePoppler()) {
            const std::string text = PdfText();
            EXPECT_NE(text.find(first + " Image"), std::string::npos) << text;
            EXPECT_NE(text.find("IMAGE NOT SAVED"), std::string::npos) << text;
            EXPECT_EQ(text.find("x.bmp"), std::string::npos) << text;
        }
        // New Image asks about it again.
        boxes.Answer(IDCANCEL);
        w->NewImageCommand();
        ASSERT_EQ(boxes.Calls().size(), 3u);
        EXPECT_EQ(boxes.Calls()[2].caption, first + " Image NOT saved");
        EXPECT_EQ(FindForm("frmPlaque"), w);
        EXPECT_EQ(boxes.Unexpected(), 0);
        CForm::UnloadAllForms();
        RunDeferredDeletes();
    }
}

// A plaque print names a file only when the plaque itself was saved to it
// as that image and has not changed since: the results window's saves of
// the 160 x 120 images do not hold a plaque with a caption or another size,
// nor the plaque the window never saved.
TEST_F(PlaqueFinishWindow, APrintNamesOnlyAFileThePlaqueItselfWasSavedTo)
{
    enum class Compose { Nothing, Caption, Resize, SavedThenResized };
    const std::pair<Compose, const char*> cases[] = {
        {Compose::Nothing, "nothing composed"},
        {Compose::Caption, "a caption"},
        {Compose::Resize, "a resize"},
        {Compose::SavedThenResized, "a caption saved as the engraved plaque, then a resize"},
    };
    for (const auto& [compose, what] : cases) {
        SCOPED_TRACE(what);
        CFrmEngrave* results = Process(true);
        ASSERT_TRUE(results);
        const std::string engravedFile = data.File("results-engraved.bmp");
        const std::string simulationFile = data.File("results-simulation.bmp");
        const std::string earlyFile = data.File("plaque-early.bmp");
        const std::string plaqueFile = data.File("plaque-engraved.bmp");
        for (const std::string& file : {engravedFile, simulationFile, earlyFile, plaqueFile}) fs::remove(file);
        CMsgBoxScript boxes;
        for (const auto& [image, path] : {std::pair {2, engravedFile}, std::pair {3, simulationFile}}) {
            results->ShowImage(image);
            answers.push_back(path);
            ASSERT_TRUE(results->SaveCommand());
        }
        ASSERT_EQ(CFrmPlaque::SaveStates().EngravedState, 2);
        ASSERT_EQ(CFrmPlaque::SaveStates().SimState, 2);
        results->PlaqueCommand();
        RunDeferredDeletes();
        auto* w = qobject_cast<CFrmPlaque*>(FindForm("frmPlaque"));
        ASSERT_TRUE(w);

        if (compose == Compose::Caption || compose == Compose::SavedThenResized) {
            ASSERT_TRUE(AddCaption(w));
        }
        if (compose == Compose::SavedThenResized) {
            answers.push_back(earlyFile);
            ASSERT_TRUE(w->SaveEngraved());   // as the unsaved-image question of Exit saves it
            ASSERT_EQ(CFrmPlaque::SaveStates().EngravedName, earlyFile);
        }
        if (compose == Compose::Resize || compose == Compose::SavedThenResized) {
            w->ResizeCommand();
            w->Ctl<CTextBox>("txtWpixels")->setText(QStringLiteral("200"));
            w->Ctl<CTextBox>("txtHpixels")->setText(QStringLiteral("160"));
            w->GridOk();
            ASSERT_EQ(w->PlaqueResized, -1);
        }
        Press(w, "cmdFinished");

        for (const char* print : {"cmdPrintEngrv", "cmdPrintSim"}) {
            SCOPED_TRACE(print);
            fs::remove(pdf);
            WhenShown("frmPrint", [](CForm* f) { f->Ctl<CSSCommand>("cmdOK")->SetValue(true); });
            Press(w, print);
            ASSERT_TRUE(fs::exists(pdf));
            ASSERT_TRUE(HavePoppler());
            const std::string text = PdfText();
            EXPECT_NE(text.find("IMAGE NOT SAVED"), std::string::npos) << text;
            EXPECT_EQ(text.find("results-"), std::string::npos) << text;
            EXPECT_EQ(text.find("plaque-early"), std::string::npos) << text;
        }
        // Saved as it stands: the engraved print names the plaque's file;
        // the simulation, not saved from here, still names none.
        answers.push_back(plaqueFile);
        ASSERT_TRUE(w->SaveEngraved());
        for (const char* print : {"cmdPrintEngrv", "cmdPrintSim"}) {
            SCOPED_TRACE(print);
            fs::remove(pdf);
            WhenShown("frmPrint", [](CForm* f) { f->Ctl<CSSCommand>("cmdOK")->SetValue(true); });
            Press(w, print);
            ASSERT_TRUE(fs::exists(pdf));
            const std::string text = PdfText();
            const bool engraved = std::string(print) == "cmdPrintEngrv";
            EXPECT_EQ(HoldsLine(text, plaqueFile), engraved) << text;
            EXPECT_EQ(text.find("IMAGE NOT SAVED") != std::string::npos, !engraved) << text;
            EXPECT_EQ(text.find("results-"), std::string::npos) << text;
        }
        EXPECT_EQ(boxes.Unexpected(), 0);
        CForm::UnloadAllForms();
        RunDeferredDeletes();
    }
}

TEST_F(PlaqueFinishWindow, AResizedPlaqueIsSavedAtThePlaqueSizeWithItsFill)
{
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    // The 160 x 120 image centred on a 200 x 160 plaque with the texture.
    w->ResizeCommand();
    w->Ctl<CSSOption>("optPosition", 2)->SetValue(-1);
    w->Ctl<CTextBox>("txtWpixels")->setText(QStringLiteral("200"));
    w->Ctl<CTextBox>("txtHpixels")->setText(QStringLiteral("160"));
    w->GridOk();
    ASSERT_EQ(w->PlaqueResized, -1);
    Press(w, "cmdFinished");
    const std::string engraved = data.File("resized.bmp");
    const std::string simulation = data.File("resized-sim.bmp");
    answers.push_back(engraved);
    answers.push_back(simulation);
    CMsgBoxScript boxes;
    Press(w, "cmdSaveBin");
    Press(w, "cmdSaveSim");
    EXPECT_EQ(boxes.Calls().size(), 0u);
    const std::vector<std::uint8_t> b = ReadAll(engraved);
    ASSERT_EQ(b.size(), 62u + 28 * 160);            // 200 pixels: 25 bytes, stored as 28
    EXPECT_EQ(nv::GetI32(b.data() + 18), 200);
    EXPECT_EQ(nv::GetI32(b.data() + 22), 160);
    auto bit = [&b](int x, int y) { return (b[static_cast<std::size_t>(62 + (y - 1) * 28 + (x - 1) / 8)] >> (7 - (x - 1) % 8)) & 1; };
    // Texture fill is white (not burned); the image rows carry the engraved image.
    const PlacementRecord& at = w->Geometry.Placement;
    ASSERT_GT(at.PadLeft, 0);
    ASSERT_GT(at.PadBottom, 0);
    ASSERT_EQ(at.PadLeft + 160 + at.PadRight, 200);
    for (int x = 1; x <= 200; ++x) EXPECT_EQ(bit(x, 1), 1) << x;
    for (int y = at.PadBottom + 1; y <= at.PadBottom + 120; y += 17) {
        for (int x = 1; x <= at.PadLeft; ++x) EXPECT_EQ(bit(x, y), 1) << x << " " << y;
        for (int x = 201 - at.PadRight; x <= 200; ++x) EXPECT_EQ(bit(x, y), 1) << x << " " << y;
    }
    CProgram& p = Program();
    std::vector<std::uint8_t> row(160);
    std::int16_t status = 0;
    const std::int16_t stage = p.StageSlots[nv2::kStageEngraved];
    for (int r : {1, 60, 120}) {
        p.Slots.GetImageRow(p.Slots.Slot(stage).FileNumber, r, row, status);
        ASSERT_EQ(status, nv2::kImageDone);
        for (int j = 1; j <= 160; ++j)
            EXPECT_EQ(bit(at.PadLeft + j, at.PadBottom + r), row[j - 1] != 0 ? 1 : 0) << r << " " << j;
    }
    // The simulation plaque is the canvas: 24 bits at the plaque size.
    const std::vector<std::uint8_t> s = ReadAll(simulation);
    ASSERT_EQ(s.size(), 54u + 600 * 160);
    EXPECT_EQ(ReadAll(p.Folders.TempFolder() + "TMP___05.TMP").size(), s.size());
}

TEST_F(PlaqueFinishWindow, ASaveAskedForWhileComposingKeepsTheComposingView)
{
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    // The unsaved-image question of Exit saves through the part; cancelled
    // here, the window stays as it was.
    CMsgBoxScript boxes;
    EXPECT_FALSE(w->Parts().SaveEngraved());
    EXPECT_TRUE(w->Control("picPlaque")->isVisible());
    EXPECT_FALSE(w->Control("picBinary")->isVisible());
    EXPECT_FALSE(w->MenuItem("mnuDisplayEither", 1)->isVisible());
    EXPECT_TRUE(w->Control("cmdFinished")->isVisible());
    // Saved: the whole engraved image as the plaque, the view unchanged.
    const std::string out = data.File("composing.bmp");
    answers.push_back(out);
    EXPECT_TRUE(w->Parts().SaveEngraved());
    EXPECT_EQ(ReadAll(out).size(), 62u + 20 * 120);
    EXPECT_TRUE(w->Control("picPlaque")->isVisible());
    EXPECT_FALSE(w->Control("cmdSaveBin")->isVisible());
    EXPECT_EQ(boxes.Calls().size(), 0u);
}
