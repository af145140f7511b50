// The engraving results window over a generated photograph and the cherry
// material: the pass on load, the captions and scale, cycling, the unsaved
// image questions, saving through the window and zooming with the mouse.
#include "WindowsTestSupport.h"

#include "CFormTimer.h"
#include "CFrmEngrave.h"
#include "CHelpService.h"
#include "CPictureBox.h"
#include "CSSCommand.h"
#include "CSSPanel.h"
#include "FormsServices.h"
#include "GrabWidget.h"
#include "InfoReport.h"
#include "Navigation.h"
#include "NvBytes.h"
#include "PrintImage.h"

#include <QAction>
#include <QListWidget>

#include <filesystem>
#include <cstdlib>
#include <fstream>

using namespace wintest;

namespace {

class ResultsWindow : public CWindowsTest {
public:
    void SetUp() override
    {
        CWindowsTest::SetUp();
        SetWindowLoader(MainWindow::Results, [] { return CFrmEngrave::LoadNew(); });
        m_previousBeep = SetBeepHook([this] { ++beeps; });
    }

    void TearDown() override
    {
        SetBeepHook(std::move(m_previousBeep));
        CWindowsTest::TearDown();
    }

    std::string StatusText(CFrmEngrave* w) const
    {
        return w->Ctl<CSSPanel>("pnlStatImg")->Caption().toStdString();
    }

    static std::vector<std::uint8_t> Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    int beeps = 0;

private:
    BeepHook m_previousBeep;
};

TEST_F(ResultsWindow, PassShowsTheSimulationWithItsScale)
{
    CFrmEngrave* w = Process(true);
    ASSERT_TRUE(w);
    const nv2::PassResults& r = Program().Engine->Results;
    ASSERT_TRUE(r.Completed);
    EXPECT_EQ(w->ImageCount(), 3);
    EXPECT_EQ(w->ShownImage(), 3);
    EXPECT_TRUE(w->Picture(3).isVisible());
    EXPECT_FALSE(w->Picture(1).isVisible());
    EXPECT_EQ(r.EngravedState, 1);
    EXPECT_EQ(r.SimState, 1);
    // A 160 x 120 photo fits its box whole: scale 1.
    EXPECT_EQ(StatusText(w), "Simulation Image    scale  =  1.0");
    EXPECT_EQ(w->Ctl<CSSCommand>("cmdSave")->Caption().toStdString(), "Save Simulation");
    EXPECT_TRUE(w->MenuItem("mnuCycle", 3)->isChecked());
    EXPECT_TRUE(w->MenuItem("mnuSaveImage", 3)->isVisible());
    EXPECT_TRUE(w->Ctl<QWidget>("cmdSave")->isEnabled());
    EXPECT_TRUE(w->Ctl<QWidget>("pnlWait")->isVisible());
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(Program().StageSlots[nv2::kStageOriginal], Program().InputSlot);
    // The completion panel hides after 1.5 s.
    CFormTimer::UseManualClock(true);
    w->FinishTimer().SetEnabled(true);
    CFormTimer::AdvanceManualClock(1500);
    EXPECT_FALSE(w->Ctl<QWidget>("pnlWait")->isVisible());
    CFormTimer::UseManualClock(false);
    EXPECT_TRUE(GrabWidget(w, "v2_results_simulation"));
}

TEST_F(ResultsWindow, CyclingFollowsTheImageCount)
{
    struct Case {
        bool simulation;
        int button;
        std::vector<int> sequence;   // shown image after each press, from the pass's image
    };
    const Case cases[] = {
        {true, 1, {1, 2, 3, 1}},
        {true, 2, {2, 1, 3, 2}},
        {false, 1, {2, 1, 2}},
        {false, 2, {2, 1, 2}},
        {true, 4, {3, 3}},           // other buttons change nothing
    };
    for (const Case& k : cases) {
        CFrmEngrave* w = Process(k.simulation);
        ASSERT_TRUE(w);
        if (!k.simulation) {
            EXPECT_EQ(w->ImageCount(), 2);
            EXPECT_EQ(w->ShownImage(), 1);
            EXPECT_EQ(StatusText(w).rfind("Original (Input) Image    scale  =  ", 0), 0u);
            EXPECT_FALSE(w->MenuItem("mnuCycle", 3)->isVisible());
            EXPECT_FALSE(w->MenuItem("mnuSaveImage", 3)->isVisible());
            EXPECT_FALSE(w->MenuItem("mnuPrintImage", 3)->isVisible());
        }
        for (int expected : k.sequence) {
            w->CycleImages(k.button);
            EXPECT_EQ(w->ShownImage(), expected) << "simulation " << k.simulation << " button " << k.button;
            EXPECT_TRUE(w->Picture(expected).isVisible());
        }
        CForm::UnloadAllForms();
        RunDeferredDeletes();
    }
}

TEST_F(ResultsWindow, SavingTheEngravedImageWritesOneBitAndRecordsIt)
{
    CFrmEngrave* w = Process(true, 10, 6, -1);
    ASSERT_TRUE(w);
    w->ShowImage(2);
    const std::string out = data.File("engraved.bmp");
    {
        CMsgBoxScript script {IDNO};        // not flipped
        answers.push_back(out);
        EXPECT_TRUE(w->SaveCommand());
        ASSERT_EQ(script.Calls().size(), 1u);
        EXPECT_EQ(script.Calls()[0].caption, "Flip the Image Left to Right ?");
        EXPECT_NE(script.Calls()[0].text.find("\"CHERRY\"\r\n\r\n"), std::string::npos);
    }
    EXPECT_EQ(requests.back().title, "Specify Name of Engraved Image to be Saved");
    const std::vector<std::uint8_t> b = Read(out);
    ASSERT_EQ(b.size(), 62u + 4 * 6);
    EXPECT_EQ(nv::GetU32(b.data() + 10), 62u);
    const nv2::PassResults& r = Program().Engine->Results;
    EXPECT_EQ(r.EngravedState, 2);
    EXPECT_EQ(r.EngravedName, out);
    EXPECT_EQ(r.EngravedFileSize, 86);
    EXPECT_EQ(Program().Session.ImageFolder, FolderOfPath(out));

    // Again: asked first; the existing file asks to be overwritten (with
    // "file" spelt right); its own input name is refused in another case.
    {
        CMsgBoxScript script {IDYES, IDNO};
        answers.push_back(out);
        EXPECT_FALSE(w->SaveCommand());
        ASSERT_EQ(script.Calls().size(), 2u);
        EXPECT_EQ(script.Calls()[0].text,
                  "The Engraved Image has already been saved.  Do you want to save it again?");
        EXPECT_EQ(script.Calls()[1].text,
                  "The File " + out + " already exists.  Do you want to overwrite this existing file?");
    }
    {
        CMsgBoxScript script {IDYES, IDOK};
        answers.push_back(data.File("PHOTO.BMP"));
        EXPECT_FALSE(w->SaveCommand());
        ASSERT_EQ(script.Calls().size(), 2u);
        EXPECT_EQ(script.Calls()[1].text, "The Engraved Image cannot be given the same name as the Original Image");
        EXPECT_EQ(script.Calls()[1].caption, "Original Image Already Has This Name !");
    }
    // The original through a link to it: refused, the photo untouched.
    std::filesystem::create_symlink(photo, data.File("alias.bmp"));
    const std::vector<std::uint8_t> before = Read(photo);
    w->ShowImage(1);
    {
        CMsgBoxScript script {IDYES, IDOK};
        answers.push_back(data.File("alias.bmp"));
        EXPECT_FALSE(w->SaveCommand());
        ASSERT_EQ(script.Calls().size(), 2u);
        EXPECT_EQ(script.Calls()[1].text, "The Original Image already has this name.");
    }
    EXPECT_EQ(Read(photo), before);
    // An empty file of the chosen name is replaced without the question.
    WriteAll(data.File("empty.bmp"), {});
    w->ShowImage(3);
    {
        CMsgBoxScript script;
        answers.push_back(data.File("empty.bmp"));
        EXPECT_TRUE(w->SaveCommand());
        EXPECT_TRUE(script.Calls().empty());
    }
    EXPECT_EQ(Program().Engine->Results.SimState, 2);
}

// Saving one result image over the file the other was saved to says so in
// place of the overwrite question; No keeps the file, Yes replaces it and
// the other image counts as unsaved again: the print and the report no
// longer name the file as its, and leaving asks about it. The file is
// known however its name is spelt; another file whose name differs only in
// letter case is not it.
TEST_F(ResultsWindow, SavingOverTheOtherImagesFileSaysSoAndUnsavesIt)
{
    struct Case {
        int first;               // 2 engraved, 3 simulation: saved first to x.bmp
        const char* second;      // the name the other image is then saved to
        bool replaces;           // the name is x.bmp's
    };
    const Case cases[] = {
        {2, "x.bmp", true},
        {3, "sub/../x.bmp", true},
        {2, "link.bmp", true},   // a link to x.bmp
        {3, "X.BMP", false},
    };
    for (const Case& c : cases) {
        CFrmEngrave* w = Process(true);
        ASSERT_TRUE(w);
        const int other = 5 - c.first;
        const char* const kinds[4] = {"", "", "Engraved", "Simulation"};
        const std::string first = kinds[c.first], second = kinds[other];
        std::filesystem::remove_all(data.File("sub"));
        std::filesystem::create_directory(data.File("sub"));
        for (const char* name : {"x.bmp", "X.BMP", "link.bmp"}) std::filesystem::remove(data.File(name));
        const std::string x = data.File("x.bmp");
        w->ShowImage(c.first);
        answers.push_back(x);
        {
            CMsgBoxScript script;
            ASSERT_TRUE(w->SaveCommand());
            EXPECT_TRUE(script.Calls().empty());
        }
        std::filesystem::create_symlink(x, data.File("link.bmp"));
        const std::vector<std::uint8_t> firstFile = Read(x);
        const std::string target = data.File(c.second);
        w->ShowImage(other);
        nv2::PassResults& r = Program().Engine->Results;
        const auto firstState = [&r, &c] { return c.first == 2 ? r.EngravedState : r.SimState; };
        if (c.replaces) {
            const std::string question = "The File " + target + " holds the " + first +
                                         " Image you saved.  Saving the " + second + " Image over it leaves the " +
                                         first + " Image NOT saved.  Do you want to overwrite this file?";
            {
                CMsgBoxScript script {IDNO};
                answers.push_back(target);
                EXPECT_FALSE(w->SaveCommand()) << c.second;
                ASSERT_EQ(script.Calls().size(), 1u) << c.second;
                EXPECT_EQ(script.Calls()[0].text, question);
                EXPECT_EQ(script.Calls()[0].caption, "File Holds the Saved " + first + " Image");
            }
            EXPECT_EQ(Read(x), firstFile) << c.second;
            EXPECT_EQ(firstState(), 2) << c.second;
            {
                CMsgBoxScript script {IDYES};
                answers.push_back(target);
                EXPECT_TRUE(w->SaveCommand()) << c.second;
                ASSERT_EQ(script.Calls().size(), 1u) << c.second;
                EXPECT_EQ(script.Calls()[0].text, question);
            }
            EXPECT_NE(Read(x), firstFile) << c.second;
            EXPECT_EQ(firstState(), 1) << c.second;
            EXPECT_EQ(c.first == 2 ? r.EngravedName : r.SimName, "") << c.second;
            EXPECT_EQ(c.first == 2 ? r.EngravedFileSize : r.SimFileSize, 0) << c.second;
        } else {
            CMsgBoxScript script;
            answers.push_back(target);
            EXPECT_TRUE(w->SaveCommand()) << c.second;
            EXPECT_TRUE(script.Calls().empty()) << c.second;
            EXPECT_EQ(Read(x), firstFile) << c.second;
            EXPECT_EQ(firstState(), 2) << c.second;
        }
        EXPECT_EQ(other == 2 ? r.EngravedState : r.SimState, 2) << c.second;
        EXPECT_EQ(other == 2 ? r.EngravedName : r.SimName, target) << c.second;
        w->ShowImage(c.first);
        EXPECT_EQ(w->PrintedPage().FileLine, c.replaces ? "IMAGE NOT SAVED" : x) << c.second;
        const ReportFacts facts = ProgramReportFacts();
        EXPECT_EQ((c.first == 2 ? facts.Engraved : facts.Simulation).State, c.replaces ? 1 : 2) << c.second;
        // Leaving asks about the replaced image again.
        {
            CMsgBoxScript script {IDCANCEL};
            w->NewImageCommand();
            if (c.replaces) {
                ASSERT_EQ(script.Calls().size(), 1u) << c.second;
                EXPECT_EQ(script.Calls()[0].caption, first + " Image NOT saved");
            } else {
                EXPECT_TRUE(script.Calls().empty()) << c.second;
            }
        }
        CForm::UnloadAllForms();
        RunDeferredDeletes();
    }
}

TEST_F(ResultsWindow, MirrorQuestionOnlyWithTheMirrorFlag)
{
    struct Case {
        std::int16_t mirror;
        std::int16_t minimize;
        std::size_t questions;
        bool flipped;
    };
    const Case cases[] = {{0, 0, 0, false}, {-1, 0, 1, true}, {-1, -1, 0, true}};
    for (const Case& k : cases) {
        CFrmEngrave* w = Process(false, 10, 2, k.mirror);
        ASSERT_TRUE(w);
        Program().Session.MinimizeMessages = k.minimize;
        w->ShowImage(2);
        const std::string out = data.File("m.bmp");
        std::filesystem::remove(out);
        CMsgBoxScript script {IDYES};
        answers.push_back(out);
        EXPECT_TRUE(w->SaveCommand());
        EXPECT_EQ(script.Calls().size(), k.questions);
        // The photo's row 1 rises left to right; flipped, the packed row
        // differs from the unflipped one unless it is symmetric.
        const std::vector<std::uint8_t> b = Read(out);
        ASSERT_EQ(b.size(), 62u + 8);
        const std::uint8_t first = b[62];
        const QImage image(QString::fromStdString(out));
        ASSERT_FALSE(image.isNull());
        (void)first;
        const std::int16_t slot = Program().StageSlots[nv2::kStageEngraved];
        std::vector<std::uint8_t> row(static_cast<std::size_t>(Program().Slots.Slot(slot).RowStride));
        std::int16_t status = 0;
        Program().Slots.GetImageRow(Program().Slots.Slot(slot).FileNumber, 1, row, status);
        const std::uint8_t polarity = Program().Engine->Work.PolarityByte;
        for (int j = 0; j < 10; ++j) {
            const int source = k.flipped ? 9 - j : j;
            EXPECT_EQ(qGray(image.pixel(j, 1)), row[static_cast<std::size_t>(source)] == polarity ? 0 : 255);
        }
        CForm::UnloadAllForms();
        RunDeferredDeletes();
        Program().Session.MinimizeMessages = 0;
    }
}

TEST_F(ResultsWindow, UnsavedImagesAreAskedAboutBeforeLeaving)
{
    CFrmEngrave* w = Process(true);
    ASSERT_TRUE(w);
    // Cancel at the first question: nothing more, the window stays.
    {
        CMsgBoxScript script {IDCANCEL};
        w->ExitCommand();
        EXPECT_EQ(script.Calls().size(), 1u);
        EXPECT_EQ(script.Calls()[0].text,
                  "You have NOT saved the Engraved Image.  Do you want to save that image before exiting?");
        EXPECT_EQ(ends, 0);
    }
    // Yes, then the save dialog cancelled: the window stays.
    {
        CMsgBoxScript script {IDYES};
        w->NewImageCommand();
        EXPECT_EQ(script.Calls().size(), 1u);
        EXPECT_EQ(script.Calls()[0].text, "You have NOT saved the Engraved Image.  Do you want to save that image "
                                          "before selecting a new image?");
        EXPECT_EQ(w->ShownImage(), 2);
        EXPECT_EQ(FindForm("frmEngrave"), w);
    }
    // No, No: two questions, then the program ends.
    {
        CMsgBoxScript script {IDNO, IDNO};
        w->ExitCommand();
        ASSERT_EQ(script.Calls().size(), 2u);
        EXPECT_EQ(script.Calls()[1].caption, "Simulation Image NOT saved");
        EXPECT_EQ(ends, 1);
    }
}

TEST_F(ResultsWindow, AFailedSaveIsToldAndKeepsTheStateAndTheWindow)
{
    CFrmEngrave* w = Process(true);
    ASSERT_TRUE(w);
    w->ShowImage(2);
    const nv2::PassResults& r = Program().Engine->Results;
    const std::string folder = Program().Session.ImageFolder;
    // A folder that does not exist: the file cannot be made.
    const std::string bad = data.File("no such folder/e.bmp");
    {
        CMsgBoxScript script {IDOK};
        answers.push_back(bad);
        EXPECT_FALSE(w->SaveCommand());
        ASSERT_EQ(script.Calls().size(), 1u);
        EXPECT_EQ(script.Calls()[0].text, "The File " + bad +
                                              " could not be written: the folder does not exist.  The image has not "
                                              "been saved.");
        EXPECT_EQ(script.Calls()[0].caption, "Image Not Saved");
    }
    EXPECT_EQ(r.EngravedState, 1);
    EXPECT_EQ(r.EngravedName, "");
    EXPECT_EQ(Program().Session.ImageFolder, folder);
    EXPECT_FALSE(std::filesystem::exists(data.File("no such folder")));

    // Yes to saving before exiting, and that save fails: the window stays,
    // with nothing more asked.
    {
        CMsgBoxScript script {IDYES, IDOK};
        answers.push_back(bad);
        w->ExitCommand();
        ASSERT_EQ(script.Calls().size(), 2u);
        EXPECT_EQ(script.Calls()[0].caption, "Engraved Image NOT saved");
        EXPECT_EQ(script.Calls()[1].caption, "Image Not Saved");
    }
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(FindForm("frmEngrave"), w);
    EXPECT_EQ(r.EngravedState, 1);
}

TEST_F(ResultsWindow, MinimizeMessagesAsksNothingAndReprocessNeverAsks)
{
    CFrmEngrave* w = Process(true);
    ASSERT_TRUE(w);
    std::vector<MainWindow> moved;
    SetWindowLoader(MainWindow::Process, [&moved]() -> CForm* {
        moved.push_back(MainWindow::Process);
        return nullptr;
    });
    const std::string stage = Program().Slots.Slot(Program().StageSlots[nv2::kStageSimulation]).FilePath;
    ASSERT_TRUE(std::filesystem::exists(stage));
    {
        CMsgBoxScript script;
        w->ReprocessCommand();
        EXPECT_TRUE(script.Calls().empty());
    }
    EXPECT_EQ(moved.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(stage));
    EXPECT_NE(Program().InputSlot, 0);
    CForm::UnloadAllForms();
    RunDeferredDeletes();

    w = Process(true);
    ASSERT_TRUE(w);
    Program().Session.MinimizeMessages = -1;
    CMsgBoxScript script;
    w->ExitCommand();
    EXPECT_TRUE(script.Calls().empty());
    EXPECT_EQ(ends, 1);
}

TEST_F(ResultsWindow, MouseZoomsAllThreePicturesTogether)
{
    // 400 x 300 fits the design box whole at 1.
    CFrmEngrave* w = Process(true, 400, 300);
    ASSERT_TRUE(w);
    EXPECT_FLOAT_EQ(w->ViewScale(), 1.0f);
    // A right click at the whole image beeps and changes nothing.
    const int before = beeps;
    w->PictureMouseDown(3, 2, 0, 200, 150);
    w->PictureMouseUp(3, 2, 0, 200, 150);
    EXPECT_EQ(beeps, before + 1);
    EXPECT_FLOAT_EQ(w->ViewScale(), 1.0f);
    EXPECT_EQ(w->ZoomedFlag(), 1);
    // A left click doubles; the region is half the image about the point.
    w->PictureMouseDown(3, 1, 0, 100, 100);
    w->PictureMouseUp(3, 1, 0, 100, 100);
    EXPECT_FLOAT_EQ(w->ViewScale(), 2.0f);
    EXPECT_DOUBLE_EQ(w->Region().X0, 1);
    EXPECT_DOUBLE_EQ(w->Region().X1, 200);
    EXPECT_EQ(StatusText(w), "Simulation Image    scale  =  2.0");
    // Cycling shows the same region at the same scale.
    w->CycleImages(1);
    EXPECT_EQ(w->ShownImage(), 1);
    EXPECT_EQ(StatusText(w), "Original (Input) Image    scale  =  2.0");
    EXPECT_DOUBLE_EQ(w->Picture(1).ScaleLeft(), 1);
    // A middle-button click does nothing.
    w->PictureMouseDown(1, 4, 0, 100, 100);
    w->PictureMouseUp(1, 4, 0, 100, 100);
    EXPECT_FLOAT_EQ(w->ViewScale(), 2.0f);
    // A horizontal drag draws no band; its release is a click (to 4).
    w->PictureMouseDown(1, 1, 0, 50, 100);
    w->PictureMouseMove(1, 1, 0, 150, 100);
    EXPECT_FALSE(w->BandDrawn());
    w->PictureMouseUp(1, 1, 0, 150, 100);
    EXPECT_FLOAT_EQ(w->ViewScale(), 4.0f);
    // The panel click fits the whole image again; a band then zooms to it.
    w->FitVisiblePicture();
    EXPECT_FLOAT_EQ(w->ViewScale(), 1.0f);
    w->PictureMouseDown(1, 1, 0, 100, 100);
    w->PictureMouseMove(1, 1, 0, 200, 120);
    ASSERT_TRUE(w->BandDrawn());
    w->PictureMouseUp(1, 1, 0, 200, 120);
    EXPECT_FALSE(w->BandDrawn());
    EXPECT_GT(w->ViewScale(), 3.9f);
    EXPECT_LE(w->ViewScale(), 16.0f);
    // With Shift held nothing happens.
    const float scale = w->ViewScale();
    w->PictureMouseDown(1, 1, 1, 150, 150);
    w->PictureMouseUp(1, 1, 1, 150, 150);
    EXPECT_FLOAT_EQ(w->ViewScale(), scale);
}

TEST_F(ResultsWindow, ThePrintedPageCountsEveryShownColumn)
{
    // Actual Size prints the shown columns at the image's resolution, so
    // the count must include both the region's first and last column.
    CFrmEngrave* w = Process(true, 400, 300);
    ASSERT_TRUE(w);
    w->ShowImage(2);
    PrintedPicture page = w->PrintedPage();
    EXPECT_DOUBLE_EQ(page.ShownColumns, 400);
    EXPECT_DOUBLE_EQ(page.ImageDpi, 300);
    EXPECT_EQ(page.Title, "Engraved Image");
    EXPECT_EQ(page.FileLine, "IMAGE NOT SAVED");
    w->PictureMouseDown(2, 1, 0, 100, 100);
    w->PictureMouseUp(2, 1, 0, 100, 100);
    ASSERT_FLOAT_EQ(w->ViewScale(), 2.0f);
    page = w->PrintedPage();
    EXPECT_DOUBLE_EQ(page.ShownColumns, 200);
    // At 300 dpi on a 600 dpi page each shown column takes two printer
    // pixels, whatever the picture's size on the screen.
    const PrintedPageLayout plan = PlanPrintedPage(5100, 6600, 600, page, kPrintActualSize);
    EXPECT_NEAR(plan.Width, 2 * 200, 1e-6);
}

TEST_F(ResultsWindow, ToolbarSwitchKeepsTheZoom)
{
    CFrmEngrave* w = Process(true, 400, 300);
    ASSERT_TRUE(w);
    w->PictureMouseDown(3, 1, 0, 200, 150);
    w->PictureMouseUp(3, 1, 0, 200, 150);
    ASSERT_FLOAT_EQ(w->ViewScale(), 2.0f);
    w->ToolBarCommand();
    EXPECT_FALSE(w->Ctl<QWidget>("pnlCommands")->isVisible());
    EXPECT_EQ(w->MenuItem("mnuViewToolBar")->text(), QStringLiteral("Show ToolBar"));
    EXPECT_FLOAT_EQ(w->ViewScale(), 2.0f);
    w->ToolBarCommand();
    EXPECT_TRUE(w->Ctl<QWidget>("pnlCommands")->isVisible());
}

}  // namespace

namespace {

// The shipped sample photograph (over a megapixel): the wait window shows
// while the pass prepares the images, and the window is grabbed for a look.
TEST_F(ResultsWindow, LargePhotoShowsTheWaitWindowAndIsGrabbed)
{
    CProgram& p = Program();
    p.Session.SimulationOption = -1;
    QPointer<CFrmImage> input = LoadInput();
    ASSERT_TRUE(input);
    answers.push_back(shelltest::kProgramDir + "SAMPLES/BIGPHOTO.BMP");
    input->OpenImageCommand();
    ASSERT_NE(p.InputSlot, 0);
    ASSERT_GT(static_cast<std::int64_t>(p.ImageWidth) * p.ImageHeight, 1000000);
    input->SelectMaterialCommand();
    input->Ctl<QListWidget>("lstMaterial")->setCurrentRow(ListRowOf("Cherry"));
    input->MaterialOk();
    input->AutoProcessCommand();
    RunDeferredDeletes();
    auto* w = qobject_cast<CFrmEngrave*>(FindForm("frmEngrave"));
    ASSERT_TRUE(w);
    ASSERT_TRUE(p.Engine->Results.Completed);
    // The wait window is made when the pass first shows it, and hidden at its end.
    CForm* wait = FindForm("frmWaitMsg");
    ASSERT_TRUE(wait);
    EXPECT_FALSE(wait->isVisible());
    EXPECT_EQ(w->ShownImage(), 3);
    EXPECT_LT(w->ViewScale(), 1.0f);
    EXPECT_TRUE(GrabWidget(w, "v2_results_bigphoto"));
    w->CycleImages(1);
    w->CycleImages(1);
    EXPECT_TRUE(GrabWidget(w, "v2_results_bigphoto_engraved"));
    w->PictureMouseDown(2, 1, 0, p.ImageWidth / 2.0, p.ImageHeight / 2.0);
    w->PictureMouseUp(2, 1, 0, p.ImageWidth / 2.0, p.ImageHeight / 2.0);
    EXPECT_TRUE(GrabWidget(w, "v2_results_bigphoto_zoomed"));
}

}  // namespace

namespace {

TEST_F(ResultsWindow, EveryNumberADropCanShowHasItsText)
{
    CFrmEngrave* w = Process(true);
    ASSERT_TRUE(w);
    ASSERT_TRUE(CHelpService::Instance().LoadPopups(Program().PopupHelpFile));
    EXPECT_TRUE(CHelpService::Instance().HasPopup(w->HelpNumber()));
    int answering = 0;
    for (QWidget* c : w->Controls()) {
        const std::optional<int> n = CForm::HelpNumberFor(c);
        if (!n) continue;
        ++answering;
        EXPECT_TRUE(CHelpService::Instance().HasPopup(*n)) << c->objectName().toStdString() << " " << *n;
    }
    EXPECT_GE(answering, 15);
}

}  // namespace

namespace {

TEST_F(ResultsWindow, APassWithNoInputImageLeavesTheWayBackOpen)
{
    CMsgBoxScript script;
    QPointer<CForm> f = CFrmEngrave::LoadNew();
    auto* w = qobject_cast<CFrmEngrave*>(f.data());
    ASSERT_TRUE(w);
    ASSERT_EQ(script.Calls().size(), 1u);
    EXPECT_NE(script.Calls()[0].text.find("no 8-bit input image"), std::string::npos);
    EXPECT_FALSE(Program().Engine->Results.Completed);
    EXPECT_EQ(w->ImageCount(), 0);
    EXPECT_TRUE(w->Ctl<QWidget>("cmdNewImage")->isEnabled());
    EXPECT_TRUE(w->Ctl<QWidget>("cmdExit")->isEnabled());
    EXPECT_FALSE(w->Ctl<QWidget>("cmdSave")->isEnabled());
    EXPECT_FALSE(w->SaveCommand());
    w->CycleImages(1);
    w->PictureMouseUp(1, 1, 0, 1, 1);
    EXPECT_EQ(w->ShownImage(), 0);
}

TEST_F(ResultsWindow, NewImageGoesBackToTheInputWindowAndAsksForAnImage)
{
    CFrmEngrave* w = Process(false);
    ASSERT_TRUE(w);
    const std::string engraved = Program().Slots.Slot(Program().StageSlots[nv2::kStageEngraved]).FilePath;
    Program().Engine->Results.EngravedState = 2;     // saved: nothing to ask
    const std::size_t before = requests.size();
    {
        CMsgBoxScript script;
        w->NewImageCommand();
        EXPECT_TRUE(script.Calls().empty());
    }
    RunDeferredDeletes();
    EXPECT_FALSE(FindForm("frmEngrave"));
    EXPECT_TRUE(FindForm("frmImage"));
    ASSERT_EQ(requests.size(), before + 1);         // the open-image dialog, at once
    EXPECT_FALSE(requests.back().save);
    EXPECT_EQ(Program().InputSlot, 0);
    EXPECT_FALSE(std::filesystem::exists(engraved));
}

}  // namespace
