// The canvas and captions inside the plaque window opened from a real
// results pass.
#include "WindowsTestSupport.h"

#include "CFormLabel.h"
#include "CFrmCaption.h"
#include "CFrmEngrave.h"
#include "CFrmPlaque.h"
#include "CPictureBox.h"
#include "CSSCommand.h"
#include "CSSOption.h"
#include "CTextBox.h"
#include "CaptionRaster.h"
#include "PlaqueCaptions.h"
#include "PlaqueComposeParts.h"
#include "PlaqueFonts.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <filesystem>

namespace {

using wintest::CWindowsTest;

class PlaqueComposing : public CWindowsTest {
public:
    void SetUp() override
    {
        CWindowsTest::SetUp();
        SetWindowLoader(MainWindow::Results, [] { return CFrmEngrave::LoadNew(); });
        SetWindowLoader(MainWindow::Plaque, [] { return CFrmPlaque::LoadNew(); });
        m_previousFonts = plaque::SetFontSource([] { return std::vector<std::string> {"Sans Serif", "Serif"}; });
    }

    void TearDown() override
    {
        plaque::SetFontSource(std::move(m_previousFonts));
        CWindowsTest::TearDown();
    }

    // The plaque window after a pass over a generated 100 x 150 photo.
    CFrmPlaque* Open()
    {
        CFrmEngrave* results = Process(true, 100, 150, 0, 25);
        if (!results) return nullptr;
        results->PlaqueCommand();
        RunDeferredDeletes();
        return qobject_cast<CFrmPlaque*>(FindForm("frmPlaque"));
    }

    // The size panel's grid OK for a plaque of w x h pixels.
    static void GridPlaque(CFrmPlaque* w, int width, int height)
    {
        w->ResizeCommand();
        w->Ctl<CSSOption>("optPosition", 2)->SetValue(-1);
        w->Ctl<CTextBox>("txtWpixels")->setText(QString::number(width));
        w->Ctl<CTextBox>("txtHpixels")->setText(QString::number(height));
        w->GridOk();
    }

    static std::string CanvasPath() { return Program().Folders.TempFolder() + "TMP___05.TMP"; }

private:
    plaque::FontSource m_previousFonts;
};

TEST_F(PlaqueComposing, GridOkBuildsAndShowsTheCanvas)
{
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    GridPlaque(w, 140, 180);
    ASSERT_EQ(w->PlaqueResized, -1);
    CProgram& p = Program();
    const std::int16_t canvas = p.StageSlots[nv2::kStagePlaqueCanvas];
    ASSERT_GT(canvas, 0);
    EXPECT_EQ(p.Slots.Slot(canvas).Width, 140);
    EXPECT_EQ(p.Slots.Slot(canvas).Height, 180);
    EXPECT_EQ(p.Slots.Slot(canvas).BitCount, 24);
    EXPECT_EQ(std::filesystem::file_size(CanvasPath()), 54u + 420u * 180u);
    auto* box = w->Ctl<CPictureBox>("picPlaque");
    EXPECT_TRUE(box->isVisible());
    EXPECT_DOUBLE_EQ(box->ScaleLeft(), 1);
    EXPECT_DOUBLE_EQ(box->ScaleTop(), 180);
    EXPECT_DOUBLE_EQ(box->ScaleWidth(), 139);
    EXPECT_DOUBLE_EQ(box->ScaleHeight(), -179);

    // A second plaque replaces the first: one canvas file.
    GridPlaque(w, 160, 200);
    EXPECT_EQ(p.Slots.Slot(p.StageSlots[nv2::kStagePlaqueCanvas]).Width, 160);
    int canvases = 0;
    for (const auto& e : std::filesystem::directory_iterator(p.Folders.TempFolder()))
        canvases += e.path().filename() == "TMP___05.TMP";
    EXPECT_EQ(canvases, 1);
}

TEST_F(PlaqueComposing, ACanvasThatCannotBeWrittenIsReportedAndLeavesTheImage)
{
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    // The canvas's name is taken by a folder: the file cannot be created.
    std::filesystem::create_directories(CanvasPath());
    WriteAll(CanvasPath() + "/keep", std::vector<std::uint8_t>(1, 0));
    CMsgBoxScript script {IDOK};
    GridPlaque(w, 140, 180);
    ASSERT_EQ(script.Calls().size(), 1u);
    EXPECT_EQ(script.Calls()[0].caption, "Plaque Not Built");
    EXPECT_NE(script.Calls()[0].text.find("TMP___05.TMP"), std::string::npos);
    EXPECT_EQ(w->PlaqueResized, 0);
    EXPECT_EQ(Program().StageSlots[nv2::kStagePlaqueCanvas], 0);
    EXPECT_FALSE(w->Ctl<QWidget>("cmdOriginalSize")->isEnabled());
}

TEST_F(PlaqueComposing, CaptionsAddedOnThePlaqueKeepTheirPlaceAndRasterize)
{
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    GridPlaque(w, 140, 180);
    CShellTest::WhenShown("frmCaption", [](CForm* f) {
        auto* d = static_cast<CFrmCaption*>(f);
        EXPECT_EQ(d->Ctl<QListWidget>("lstFonts")->count(), 2);   // from the window's font loading
        d->Ctl<CMultiLineText>("txtCaption")->setPlainText("Plaque");
        d->Ctl<CTextBox>("txtSize")->setText("28");
        d->SizeKeyUp();
        d->Ctl<CSSCommand>("cmdFontOK")->SetValue(true);
    });
    emit w->Ctl<CSSCommand>("cmdAddText")->Click();
    CPlaqueCaptions* captions = PlaqueCaptionsOf(*w);
    ASSERT_TRUE(captions);
    ASSERT_EQ(w->CaptionCount, 1);
    EXPECT_EQ(w->SelectedCaption, 1);
    EXPECT_TRUE(w->Ctl<QWidget>("cmdDeleteCap")->isVisible());
    const PlaqueCaption c = captions->Caption(1);
    EXPECT_FLOAT_EQ(c.Left, (139 - c.Width) / 2);

    // A bigger plaque: the caption keeps its plaque coordinates.
    GridPlaque(w, 200, 240);
    ASSERT_EQ(w->PlaqueResized, -1);
    EXPECT_EQ(captions->Caption(1).Left, c.Left);
    EXPECT_EQ(captions->Caption(1).Top, c.Top);
    const QPointF at = w->Ctl<CPictureBox>("picPlaque")->ToDevice(c.Left, c.Top);
    EXPECT_NEAR(captions->Label(1)->x(), at.x(), 1);

    // The rasters for a finished build: one work file in TEMP, its box on
    // the plaque.
    CCaptionRasters rasters;
    std::string error;
    ASSERT_TRUE(RasterizePlaqueCaptions(*w, rasters, error)) << error;
    ASSERT_EQ(rasters.Count(), 1);
    EXPECT_EQ(rasters.FilePath(1), Program().Folders.TempFolder() + "CTMP__01.TMP");
    EXPECT_EQ(rasters.Box(1).TopRow, static_cast<int>(std::nearbyint(captions->Caption(1).Top + 3)));
    EXPECT_GT(rasters.Box(1).Width, 0);
    // The text drawn at image resolution fits the label's box: ink, and
    // none on the three spare rows at the top and bottom.
    int ink = 0;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rasters.Stride(1)));
    for (std::int32_t r = 1; r <= rasters.Rows(1); ++r) {
        rasters.ReadCaptionRow(1, r, row.data(), row.size());
        const int rowInk = static_cast<int>(
            std::count(row.begin(), row.begin() + rasters.Box(1).Width, static_cast<std::uint8_t>(0)));
        if (r <= 3 || r > rasters.Rows(1) - 3) {
            EXPECT_EQ(rowInk, 0) << "row " << r;
        }
        ink += rowInk;
    }
    EXPECT_GT(ink, 0);
    rasters.Release();
    EXPECT_FALSE(std::filesystem::exists(Program().Folders.TempFolder() + "CTMP__01.TMP"));

    // The image at its own size again: a new scale; the label follows its
    // plaque place once the view paints.
    w->OriginalSizeCommand();
    QApplication::processEvents();
    auto* box = w->Ctl<CPictureBox>("picPlaque");
    ASSERT_DOUBLE_EQ(box->ScaleWidth(), 99);
    const QPointF back = box->ToDevice(c.Left, c.Top);
    EXPECT_NEAR(captions->Label(1)->x(), back.x(), 1);
    EXPECT_NEAR(captions->Label(1)->y(), back.y(), 1);
}

TEST_F(PlaqueComposing, ACaptionDraggedOntoAControlShowsNoHelpWhereTheQuestionMarkDoes)
{
    CFrmPlaque* w = Open();
    ASSERT_TRUE(w);
    GridPlaque(w, 140, 180);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    CPlaqueCaptions* captions = PlaqueCaptionsOf(*w);
    ASSERT_TRUE(captions);
    PlaqueCaption text;
    text.Text = QStringLiteral("Drag");
    text.FontName = QStringLiteral("Sans Serif");
    text.FontSize = 12;
    text.Left = 20;
    text.Top = 150;
    const int k = captions->Insert(text);
    CFormLabel* label = captions->Label(k);
    ASSERT_TRUE(label);
    QWidget* quest = w->Control("cmdQuest", 1);   // the command row's "?"
    ASSERT_TRUE(quest);
    auto* view = w->Ctl<CPictureBox>("picPlaque");
    struct Case {
        QWidget* target;
        QPoint at;        // in the target
        bool moves;       // let go over the plaque picture, the caption moves
    };
    const Case cases[] = {
        // Beside the caption on the plaque picture, and a command button.
        {view, view->mapFromGlobal(label->mapToGlobal(QPoint(label->width() + 10, label->height() + 10))), true},
        {w->Control("cmdAddText"), QPoint(5, 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target->objectName().toStdString());
        ASSERT_TRUE(c.target->isVisible());
        const QPoint global = c.target->mapToGlobal(c.at);
        ASSERT_EQ(QApplication::widgetAt(global), c.target);
        const std::optional<int> number = CForm::HelpNumberFor(c.target);
        ASSERT_TRUE(number.has_value());
        help.calls.clear();

        // The "?" carried there shows the control's pop-up.
        QTest::mousePress(quest, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QTest::mouseRelease(quest, Qt::LeftButton, Qt::NoModifier, quest->mapFromGlobal(global));
        ASSERT_EQ(help.calls.size(), 1u);
        EXPECT_EQ(help.calls[0].number, *number);
        help.calls.clear();

        // A caption pressed, carried and let go there: no pop-up.
        const float left = captions->Caption(k).Left;
        QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(4, 3));
        QMouseEvent move(QEvent::MouseMove, label->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(label, &move);
        QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, label->mapFromGlobal(global));
        QApplication::processEvents();
        EXPECT_EQ(captions->Caption(k).Left != left, c.moves);
        EXPECT_EQ(captions->Dragging(), 0);
        EXPECT_TRUE(help.calls.empty());
    }
}

}  // namespace
