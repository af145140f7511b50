// The engraver panel, the preview views and the context help of the
// interactive process window, driven through its controls: typed values and
// bars with the reruns they cause, focus synchronisation and reset,
// polarity, mirror, the calibration mode, the spot picture; clicks, drags
// and the check boxes of the views; and help drops on the window.
#include "CFormLabel.h"
#include "CFormScrollBar.h"
#include "CHelpCarry.h"
#include "CPictureBox.h"
#include "CSSCheck.h"
#include "CSSOption.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "FormsBusy.h"
#include "FormsServices.h"
#include "ProcessEngraver.h"
#include "ProcessHelpTable.h"
#include "ProcessTestSupport.h"
#include "ProcessViews.h"
#include "ProcessZoom.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include <string>

using proctest::CProcessTest;

namespace {

class ProcessPanelTest : public CProcessTest {
protected:
    void SetUp() override
    {
        CProcessTest::SetUp();
        previousBeep = SetBeepHook([this] { ++beeps; });
    }
    void TearDown() override
    {
        SetBeepHook(std::move(previousBeep));
        CProcessTest::TearDown();
    }

    // Starts the window on a 160 x 120 photograph with the simulation on.
    CFrmProcess* Open(bool simulation = true)
    {
        Program().Session.CurrentParams.EngraveOn = simulation ? -1 : 0;
        Program().Session.CurrentParams.SynchOn = -1;
        Program().Session.CurrentParams.BigPicsOn = 0;
        Program().Session.CurrentParams.BigQualityOn = 0;
        CFrmProcess* f = StartOn(160, 120, 300);
        if (f) {
            engraver = f->findChild<CProcessEngraver*>();
            views = f->findChild<CProcessViews*>();
        }
        return f;
    }

    // Types a text into a box and releases a key, as the user would.
    static void Type(CFrmProcess* f, const char* box, const char* text)
    {
        auto* t = f->Ctl<CTextBox>(box);
        t->setText(QString::fromUtf8(text));
        QTest::keyRelease(t, Qt::Key_0);
    }
    static std::string Text(CFrmProcess* f, const char* name)
    {
        if (auto* t = f->Ctl<CTextBox>(name)) return t->text().toStdString();
        if (auto* p = f->Ctl<CSSPanel>(name)) return p->Caption().toStdString();
        return {};
    }
    static CFormScrollBar* Bar(CFrmProcess* f, const char* name) { return f->Ctl<CFormScrollBar>(name); }
    // Whether a colour lies on the picture within a pixel of (x, y).
    static bool ColourNear(const CPictureBox* box, double x, double y, const QColor& c)
    {
        const QImage shown = box->Composite();
        const QPoint d = box->ToDevice(x, y).toPoint();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (shown.valid(d.x() + dx, d.y() + dy) && shown.pixelColor(d.x() + dx, d.y() + dy) == c) return true;
        return false;
    }

    CProcessEngraver* engraver = nullptr;
    CProcessViews* views = nullptr;
    int beeps = 0;
    BeepHook previousBeep;
};

}  // namespace

// --- engraver panel ----------------------------------------------------------------------------------

TEST_F(ProcessPanelTest, TypedPowerAndSpeedGoOnTheirBarsAndRerunOnlyWhenTheyChange)
{
    CFrmProcess* f = Open();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(engraver, nullptr);
    const nv2::EngraverSettings& eng = f->Engine().Laser.Engraver;

    Bar(f, "vsbSpeed")->SetValue(5000);
    Bar(f, "hsbFocusX")->SetValue(0);
    Bar(f, "vsbPower")->SetValue(5050);
    EXPECT_EQ(eng.EngraverPower, 50.5f);
    EXPECT_EQ(Text(f, "txtPower"), "51");
    struct Case {
        const char* box;
        const char* typed;
        const char* shows;
        const char* bar;
        int barValue;
        int reruns;
    };
    const Case cases[] = {
        {"txtPower", "150", "50", "vsbPower", 5000, 1},   // 50.5 % to even
        {"txtPower", "50", "50", "vsbPower", 5000, 0},    // the bar already stands there
        {"txtPower", "-5", "50", "vsbPower", 5000, 0},
        {"txtPower", "4x", "50", "vsbPower", 5000, 0},    // bad: the bar's value back
        {"txtPower", "-", "-", "vsbPower", 5000, 0},      // a lone minus: nothing
        {"txtSpeed", "150", "100", "vsbSpeed", 10000, 1},
        {"txtSpeed", "0", "1", "vsbSpeed", 100, 1},
        {"txtSpeed", "-5", "1", "vsbSpeed", 100, 0},
        {"txtFocusX", "12345", "0", "hsbFocusX", 0, 0},
        {"txtFocusX", "150", "0", "hsbFocusX", 0, 0},
        {"txtFocusX", "-30", "-30", "hsbFocusX", -30, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        const int runs = f->ProcessRuns();
        Type(f, c.box, c.typed);
        EXPECT_EQ(Text(f, c.box), c.shows);
        EXPECT_EQ(Bar(f, c.bar)->Value(), c.barValue);
        EXPECT_EQ(f->ProcessRuns() - runs, c.reruns);
        EXPECT_EQ(f->State().FirstStage, 5);
    }
    EXPECT_EQ(eng.EngraverPower, 50.0f);
    EXPECT_EQ(eng.EngraverSpeed, 1.0f);
    EXPECT_EQ(eng.EngraverFocusX, -30.0f);

    // Power 0 leaves its text empty; the speed bar at its bottom means 1 %.
    Type(f, "txtPower", "0");
    EXPECT_EQ(Bar(f, "vsbPower")->Value(), 0);
    EXPECT_EQ(Text(f, "txtPower"), "");
    EXPECT_EQ(eng.EngraverPower, 0.0f);
    Bar(f, "vsbSpeed")->SetValue(0);
    EXPECT_EQ(eng.EngraverSpeed, 1.0f);
    EXPECT_EQ(Text(f, "txtSpeed"), "1");
}

TEST_F(ProcessPanelTest, TheUpArrowOfEachUprightBarRaisesItsValueAndTheThumb)
{
    CFrmProcess* f = Open();
    ASSERT_NE(f, nullptr);
    f->Ctl<CSSCheck>("chkFocusSynch")->SetValue(0);
    const nv2::EngraverSettings& eng = f->Engine().Laser.Engraver;
    struct Case {
        const char* bar;
        int start, step;
        const float* working;     // the engraver value the bar sets
        float scale;              // working value per bar unit
    };
    const Case cases[] = {
        {"vsbPower", 5000, 100, &eng.EngraverPower, 0.01f},
        {"vsbSpeed", 5000, 100, &eng.EngraverSpeed, 0.01f},
        {"vsbFocusY", 0, 1, &eng.EngraverFocusY, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        CFormScrollBar* bar = Bar(f, c.bar);
        bar->SetValue(c.start);
        const int thumb = ScrollBarPart(bar, QStyle::SC_ScrollBarSlider).top();
        QTest::mouseClick(bar, Qt::LeftButton, {}, ScrollBarPart(bar, QStyle::SC_ScrollBarSubLine).center());
        EXPECT_EQ(bar->Value(), c.start + c.step);
        EXPECT_FLOAT_EQ(*c.working, static_cast<float>(c.start + c.step) * c.scale);
        EXPECT_LT(ScrollBarPart(bar, QStyle::SC_ScrollBarSlider).top(), thumb);
        QTest::mouseClick(bar, Qt::LeftButton, {}, ScrollBarPart(bar, QStyle::SC_ScrollBarAddLine).center());
        EXPECT_EQ(bar->Value(), c.start);
        // A click on the track above the thumb: a large step up.
        QTest::mouseClick(bar, Qt::LeftButton, {}, ScrollBarPart(bar, QStyle::SC_ScrollBarSubPage).center());
        EXPECT_EQ(bar->Value(), c.start + bar->pageStep());
    }
    // At the top, 100 %: the up arrow goes no further.
    CFormScrollBar* power = Bar(f, "vsbPower");
    power->SetValue(10000);
    QTest::mouseClick(power, Qt::LeftButton, {}, ScrollBarPart(power, QStyle::SC_ScrollBarSubLine).center());
    EXPECT_EQ(power->Value(), 10000);
    EXPECT_EQ(Text(f, "txtPower"), "100");
}

TEST_F(ProcessPanelTest, FocusSynchronisesResetsAndNoOpChoicesDoNotRerun)
{
    CFrmProcess* f = Open();
    ASSERT_NE(f, nullptr);
    const nv2::EngraverSettings& eng = f->Engine().Laser.Engraver;
    auto* synch = f->Ctl<CSSCheck>("chkFocusSynch");
    synch->SetValue(0);
    Bar(f, "hsbFocusX")->SetValue(0);
    Bar(f, "vsbFocusY")->SetValue(0);

    // X to 40 with the focus synchronised: Y follows, one rerun.
    synch->SetValue(-1);
    int runs = f->ProcessRuns();
    Bar(f, "hsbFocusX")->SetValue(40);
    EXPECT_EQ(eng.EngraverFocusY, 40.0f);
    EXPECT_EQ(Bar(f, "vsbFocusY")->Value(), 40);
    EXPECT_EQ(Text(f, "txtFocusY"), "40");
    EXPECT_EQ(f->ProcessRuns() - runs, 1);
    EXPECT_EQ(f->State().LastFocusX, -1);

    // X 10, Y -20 moved last, then synchronised: both -20.
    synch->SetValue(0);
    Bar(f, "hsbFocusX")->SetValue(10);
    Bar(f, "vsbFocusY")->SetValue(-20);
    synch->SetValue(-1);
    EXPECT_EQ(eng.EngraverFocusX, -20.0f);
    EXPECT_EQ(Bar(f, "hsbFocusX")->Value(), -20);
    EXPECT_EQ(Text(f, "txtFocusX"), "-20");

    // The red zero resets both with one rerun; again, nothing.
    auto* reset = f->Ctl<CFormLabel>("lblResetFocus");
    runs = f->ProcessRuns();
    emit reset->Click();
    EXPECT_EQ(eng.EngraverFocusX, 0.0f);
    EXPECT_EQ(eng.EngraverFocusY, 0.0f);
    EXPECT_EQ(Bar(f, "hsbFocusX")->Value(), 0);
    EXPECT_EQ(Text(f, "txtFocusY"), "0");
    EXPECT_EQ(f->ProcessRuns() - runs, 1);
    emit reset->Click();
    EXPECT_EQ(f->ProcessRuns() - runs, 1);

    // The polarity already chosen, or the resolution in use: no rerun.
    runs = f->ProcessRuns();
    const std::uint8_t polarity = f->Engine().Work.PolarityByte;
    f->Ctl<CSSOption>("optPolarity", polarity == 0 ? 1 : 2)->SetValue(-1);
    EXPECT_EQ(f->ProcessRuns(), runs);
    f->Ctl<CSSOption>("optPolarity", 2)->SetValue(-1);
    EXPECT_EQ(f->Engine().Work.PolarityByte, 255);
    EXPECT_EQ(Program().PolarityByte, 255);
    EXPECT_EQ(f->ProcessRuns() - runs, polarity == 0 ? 1 : 0);
    auto* dpi = f->Ctl<QComboBox>("cmbDPI");
    ASSERT_EQ(dpi->count(), 2);
    runs = f->ProcessRuns();
    emit dpi->currentIndexChanged(dpi->currentIndex());
    EXPECT_EQ(f->ProcessRuns(), runs);
    dpi->setCurrentIndex(dpi->currentIndex() == 0 ? 1 : 0);
    EXPECT_EQ(f->ProcessRuns() - runs, 1);
    EXPECT_EQ(eng.EngraverDpi, static_cast<float>(dpi->currentText().toInt()));

    // With the simulation off nothing reruns.
    Program().Session.CurrentParams.EngraveOn = 0;
    if (auto* engrave = f->Ctl<CSSCheck>("chkEngrave")) {
        CBusyScope quiet;
        engrave->SetValue(0);
    }
    runs = f->ProcessRuns();
    Bar(f, "vsbPower")->SetValue(2500);
    EXPECT_EQ(eng.EngraverPower, 25.0f);
    EXPECT_EQ(f->ProcessRuns(), runs);
}

TEST_F(ProcessPanelTest, MirrorBeepsAndShowsItsMessageForASecond)
{
    CFrmProcess* f = Open();
    ASSERT_NE(f, nullptr);
    const int runs = f->ProcessRuns();
    f->Ctl<CSSOption>("optMirror", 2)->SetValue(-1);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(f->Engine().Work.MirrorFlag, -1);
    EXPECT_EQ(Text(f, "pnlMsg"), " OK - Mirror Flag Is On ");
    EXPECT_TRUE(f->Control("pnlMsg")->isVisibleTo(f));
    EXPECT_TRUE(f->MsgTimer().Enabled());
    f->MsgTimerTick();
    EXPECT_FALSE(f->Control("pnlMsg")->isVisibleTo(f));
    f->Ctl<CSSOption>("optMirror", 1)->SetValue(-1);
    EXPECT_EQ(Text(f, "pnlMsg"), " OK - Mirror Flag Is Off ");
    EXPECT_EQ(f->Engine().Work.MirrorFlag, 0);
    EXPECT_EQ(f->ProcessRuns(), runs);
}

TEST_F(ProcessPanelTest, TheCalibrationGestureTogglesTheModeAndKeepsItsValues)
{
    CFrmProcess* f = Open();
    ASSERT_NE(f, nullptr);
    CProgram& p = Program();
    p.Session.CurrentMaterial.CalibTable(1) = 5000.0f;   // beyond the bar
    p.Session.CurrentMaterial.SigmaTable(1) = 1.25f;
    nv2::CEngineState& e = f->Engine();
    e.Laser.Kenergy = e.Laser.Ksigma = 0.0f;

    engraver->CalibrationMouseUp(1, CProcessEngraver::kCalibrationShift);   // not the gesture
    engraver->CalibrationMouseUp(CProcessEngraver::kCalibrationButton, 0);
    EXPECT_EQ(p.CalibrationMode, 0);
    EXPECT_FALSE(f->Control("hsbKenergy")->isVisibleTo(f));

    // The gesture on the legend's ON swatch of the stage strip.
    auto* swatch = f->Ctl<CSSPanel>("pnlCalibrationMode");
    ASSERT_NE(swatch, nullptr);
    emit swatch->MouseUp(CProcessEngraver::kCalibrationButton, CProcessEngraver::kCalibrationShift, 5, 5);
    EXPECT_EQ(p.CalibrationMode, -1);
    EXPECT_EQ(e.Laser.CalibrationMode, -1);
    for (const char* name : {"hsbKenergy", "txtKenergy", "lblKenergy", "hsbKsigma", "txtKsigma", "lblKsigma",
                             "lblCalibrationMode"})
        EXPECT_TRUE(f->Control(name)->isVisibleTo(f)) << name;
    // The energy is held at the bar's end for showing only; the width moved
    // its bar, which took it over.
    EXPECT_EQ(Bar(f, "hsbKenergy")->Value(), 3000);
    EXPECT_EQ(e.Laser.Kenergy, 5000.0f);
    EXPECT_EQ(Text(f, "txtKenergy"), "5000");
    EXPECT_EQ(Bar(f, "hsbKsigma")->Value(), 125);
    EXPECT_EQ(e.Laser.Ksigma, 1.25f);
    EXPECT_EQ(Text(f, "txtKsigma"), "1.25");
    EXPECT_EQ(f->State().RefSpotSigmaX, e.Laser.SpotSigmaX);

    Bar(f, "hsbKsigma")->SetValue(200);
    EXPECT_EQ(e.Laser.Ksigma, 2.0f);
    EXPECT_EQ(Text(f, "txtKsigma"), "2.00");

    // Off and on again: the last values stay.
    engraver->CalibrationMouseUp(CProcessEngraver::kCalibrationButton, CProcessEngraver::kCalibrationShift);
    EXPECT_EQ(p.CalibrationMode, 0);
    EXPECT_FALSE(f->Control("lblCalibrationMode")->isVisibleTo(f));
    engraver->CalibrationMouseUp(CProcessEngraver::kCalibrationButton, CProcessEngraver::kCalibrationShift);
    EXPECT_EQ(e.Laser.Ksigma, 2.0f);
    EXPECT_EQ(e.Laser.Kenergy, 5000.0f);
}

TEST_F(ProcessPanelTest, TheSpotPictureShowsTheSpotUnderItsDotsAndEllipses)
{
    CFrmProcess* f = Open();
    ASSERT_NE(f, nullptr);
    auto* focus = f->Ctl<CPictureBox>("picFocus");
    nv2::CEngineState& e = f->Engine();
    e.Laser.SpotAmplitude = 0.9f;
    e.Laser.SpotSigmaX = e.Laser.SpotSigmaY = 0.8f;
    f->State().RefSpotSigmaX = f->State().RefSpotSigmaY = 1.6f;

    struct Case {
        int colorMode;
        QColor dot;
        bool darkCentre;
    };
    for (const Case c : {Case {1, QColor(Qt::black), true}, Case {2, QColor(Qt::white), false}}) {
        SCOPED_TRACE(c.colorMode);
        Program().Session.CurrentMaterial.ColorMode = static_cast<std::int16_t>(c.colorMode);
        f->Ctl<CSSCheck>("chkShowSpot")->SetValue(-1);
        engraver->ShowSpotClick();
        focus->Scale(-2.5, 2.5, 2.5, -2.5);
        EXPECT_EQ(focus->Point(1, 1), c.dot);                     // a dot of the grid
        const QColor centre = focus->Point(0.3, 0.3), edge = focus->Point(2.3, -2.3);
        if (c.darkCentre) EXPECT_LT(centre.lightness(), edge.lightness());
        else EXPECT_GT(centre.lightness(), edge.lightness());
        EXPECT_TRUE(ColourNear(focus, 1.6, 0, QColor(Qt::blue)));   // the reference ellipse
        EXPECT_TRUE(ColourNear(focus, 0.8, 0, QColor(Qt::red)));    // the current one
    }
    // Without the spot: only dots and ellipses on white.
    f->Ctl<CSSCheck>("chkShowSpot")->SetValue(0);
    engraver->DrawSpotOutline(0);
    EXPECT_EQ(focus->Point(0.3, 0.3), QColor(Qt::white));
    EXPECT_EQ(focus->Point(-2, 2), QColor(Qt::black));

    // A spot of width 0 draws (a point, bright on black for this material)
    // rather than dividing 0 by 0.
    e.Laser.SpotSigmaX = e.Laser.SpotSigmaY = 0.0f;
    f->Ctl<CSSCheck>("chkShowSpot")->SetValue(-1);
    engraver->ShowSpotClick();
    EXPECT_EQ(focus->Point(-1.5, 1.5), QColor(Qt::black));
    EXPECT_EQ(focus->Point(-2, 2), QColor(Qt::white));
}

// --- views ----------------------------------------------------------------------------------------------

namespace {

void Click(CPictureBox* view, int button, int shift, double x, double y)
{
    emit view->MouseDown(button, shift, x, y);
    emit view->MouseUp(button, shift, x, y);
}

}  // namespace

TEST_F(ProcessPanelTest, ClicksAndSquaresZoomTheViewsAndTheCaptionFollows)
{
    CFrmProcess* f = Open();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(views, nullptr);
    auto* left = f->Ctl<CPictureBox>("picLeft");
    auto* right = f->Ctl<CPictureBox>("picRight");
    const nv2::PreviewView& v = f->Pipeline().View;
    const nv2::ViewRect whole {1, 1, 160, 120, 1.40625f};
    ASSERT_EQ(v.RightViewRect, whole);
    EXPECT_EQ(Text(f, "pnlScale"), "Scale = 1.41");

    // A left click zooms one step in round the point.
    int runs = f->ProcessRuns();
    Click(right, 1, 0, 80, 60);
    EXPECT_EQ(v.RightViewRect, (nv2::ViewRect {24, 4, 112, 112, 225.0f / 112}));
    EXPECT_EQ(f->ProcessRuns() - runs, 1);
    EXPECT_EQ(f->State().FirstStage, 1);
    EXPECT_EQ(Text(f, "pnlScale"), "Scale = 2.0");
    EXPECT_EQ(f->Engine().Input.EffectiveDpi, 603);

    // The middle button, Shift and a click far outside change nothing.
    runs = f->ProcessRuns();
    Click(right, 4, 0, 80, 60);
    Click(right, 1, 1, 80, 60);
    Click(right, 1, 0, 1000, 60);
    EXPECT_EQ(f->ProcessRuns(), runs);

    // A right click goes out to the whole image: the start-up's copy.
    Click(left, 2, 0, 80, 60);
    EXPECT_EQ(v.RightViewRect, whole);
    EXPECT_TRUE(std::equal(f->Pipeline().Buffers.GrayIn.Row(1), f->Pipeline().Buffers.GrayIn.Row(1) + 225 * 225,
                           f->Pipeline().Buffers.UnprocessedCopy.Row(1)));

    // A square over 40 x 40 pixels zooms to 5.625 round its centre.
    emit right->MouseDown(1, 0, 40, 40);
    emit right->MouseMove(1, 0, 80, 70);
    EXPECT_EQ(f->State().DragEndX, 80.0f);
    EXPECT_EQ(f->State().DragEndY, 80.0f);
    EXPECT_EQ(right->Composite().pixelColor(right->ToDevice(60, 80).toPoint()), QColor(255, 255, 0));
    emit right->MouseUp(1, 0, 80, 70);
    EXPECT_EQ(v.RightViewRect, (nv2::ViewRect {40, 40, 40, 40, 5.625f}));
    EXPECT_EQ(f->State().ZoomDragging, 0);
    EXPECT_EQ(f->State().DragEndX, -1.0f);

    // A click on the picture area shows the whole image.
    emit f->Ctl<CSSPanel>("pnlPic")->Click();
    EXPECT_EQ(v.RightViewRect, whole);
}

TEST_F(ProcessPanelTest, UnsynchronisedImageInShowsTheWholeImageWithTheRegionFramed)
{
    CFrmProcess* f = Open();
    ASSERT_NE(f, nullptr);
    auto* left = f->Ctl<CPictureBox>("picLeft");
    auto* right = f->Ctl<CPictureBox>("picRight");
    const nv2::PreviewView& v = f->Pipeline().View;
    Click(right, 1, 0, 80, 60);
    const int runs = f->ProcessRuns();
    f->Ctl<CSSCheck>("chkSynch")->SetValue(0);
    EXPECT_EQ(f->ProcessRuns(), runs);                  // no rerun
    EXPECT_FALSE(f->MenuItem("mnuSynch")->isChecked());
    EXPECT_EQ(v.LeftViewDrawn, -1);
    EXPECT_EQ(Text(f, "pnlScale"), "Scales = 1.41   2.0");
    EXPECT_EQ(left->ScaleLeft(), 1);                    // the whole image
    const QColor yellow(255, 255, 0);
    EXPECT_EQ(left->Composite().pixelColor(left->ToDevice(24, 60).toPoint()), yellow);

    // A click on Image In moves the region there at the same scale.
    Click(left, 1, 0, 150, 110);
    EXPECT_EQ(v.RightViewRect, (nv2::ViewRect {49, 9, 112, 112, 225.0f / 112}));
    EXPECT_EQ(left->Composite().pixelColor(left->ToDevice(49, 60).toPoint()), yellow);

    // The grey read-out of the gray panel reads the whole image's copy.
    f->SetCurrentPanel(1);
    emit left->MouseMove(0, 0, 1.4, 119.8);
    EXPECT_EQ(Text(f, "txtGray"),
              nv2proc::GrayReadout({left->ScaleLeft(), left->ScaleTop(), left->ScaleWidth(), left->ScaleHeight()},
                                   160, 120, f->Pipeline().Buffers.UnprocessedCopy, 1.4, 119.8));
    EXPECT_EQ(Text(f, "txtGray").substr(0, 9), "(0 , 0)  ");
    emit left->MouseMove(0, 0, 170, 60);                // beside the image
    EXPECT_EQ(Text(f, "txtGray"), "");

    // The menu item sets the box back.
    f->MenuItem("mnuSynch")->trigger();
    EXPECT_NE(f->Ctl<CSSCheck>("chkSynch")->Value(), 0);
    EXPECT_EQ(v.Zoom.SynchViews, -1);
    EXPECT_EQ(Text(f, "pnlScale"), "Scale = 2.0");
}

TEST_F(ProcessPanelTest, BigViewsRedrawFromTheBuffersAndAre640ScreensRefused)
{
    CFrmProcess* f = Open();
    ASSERT_NE(f, nullptr);
    const nv2::PreviewView& v = f->Pipeline().View;
    auto* left = f->Ctl<CPictureBox>("picLeft");
    const int width = left->width();
    const int runs = f->ProcessRuns();
    f->Ctl<CSSCheck>("chkBigPics")->SetValue(-1);
    EXPECT_EQ(v.Zoom.BigPics, -1);
    EXPECT_EQ(v.Zoom.ZoomScale, 1.5f);
    EXPECT_GT(left->width(), width);
    EXPECT_TRUE(f->Control("chkBigQuality")->isVisibleTo(f));
    EXPECT_TRUE(f->MenuItem("mnuBigPics")->isChecked());
    EXPECT_EQ(f->ProcessRuns() - runs, 1);              // the display stage only
    EXPECT_EQ(f->State().FirstStage, 6);
    f->Ctl<CSSCheck>("chkBigQuality")->SetValue(-1);
    EXPECT_EQ(v.Zoom.BigQuality, -1);
    f->Ctl<CSSCheck>("chkBigPics")->SetValue(0);
    EXPECT_EQ(v.Zoom.ZoomScale, 1.0f);
    EXPECT_EQ(left->width(), width);

    {
        CScopedScreen small(640, 480);
        f->Ctl<CSSCheck>("chkBigPics")->SetValue(-1);
        EXPECT_EQ(v.Zoom.BigPics, 0);
        EXPECT_FALSE(f->Control("chkBigPics")->isVisibleTo(f));
        EXPECT_FALSE(f->MenuItem("mnuBigPics")->isVisible());
    }
}

// --- context help ------------------------------------------------------------------------------------------

TEST_F(ProcessPanelTest, EveryControlOfTheWindowAnswersAHelpDropAsTheTableSays)
{
    CFrmProcess* f = Open();
    ASSERT_NE(f, nullptr);
    const nv2help::HelpTable& table = nv2help::ProcessHelpTable();
    int checked = 0;
    for (QWidget* w : f->Controls()) {
        const std::string name = CForm::ControlName(w);
        if (name == "cmdQuest") continue;
        const int index = CForm::ControlIndex(w);
        SCOPED_TRACE(name + "(" + std::to_string(index) + ")");
        EXPECT_EQ(CForm::HelpNumberFor(w), nv2help::LookUpHelp(table, name, index));
        ++checked;
    }
    EXPECT_GT(checked, 60);

    // The whole way on the window: the "?" picked up and dropped.
    CHelpCarry* carry = CHelpCarry::Of(f->Control("cmdQuest"));
    ASSERT_NE(carry, nullptr);
    struct Case {
        const char* name;
        int index;
        std::optional<int> shows;
    };
    f->SetCurrentPanel(5);
    f->ShowStagePanel();
    f->HideInfo();
    const Case cases[] = {{"txtPower", -1, 3005}, {"vsbPower", -1, 3005}, {"optPolarity", 2, 3501},
                          {"lblEngSpecs", 3, 3513}, {"Label9", -1, std::nullopt}, {"pnlP", 5, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mousePress(f->Control("cmdQuest"), Qt::LeftButton);
        QWidget* target = f->Control(c.name, c.index);
        ASSERT_TRUE(target->isVisible());
        EXPECT_EQ(carry->DropAt(target->mapToGlobal(QPoint(2, 2))), c.shows);
    }
    ASSERT_EQ(help.calls.size(), 4u);
    EXPECT_EQ(help.calls[2].number, 3501);
    EXPECT_FALSE(help.calls[2].text.isEmpty());
}

// The red zero that resets the focus shows whole on either screen: inside
// its frame the digit's ink is as tall as the digit in the label's font
// (before, it was drawn from the top below an indent, and its lower half
// fell outside the box).
TEST_F(ProcessPanelTest, TheFocusResetZeroShowsWhole)
{
    for (const int width : {1024, 800}) {
        SCOPED_TRACE(width);
        CScopedScreen sized(width, width * 3 / 4);
        CFrmProcess* f = Open();
        ASSERT_NE(f, nullptr);
        auto* reset = f->Ctl<CFormLabel>("lblResetFocus");
        const QRect inside = reset->contentsRect();
        const int digit = QFontMetrics(reset->font()).tightBoundingRect(QStringLiteral("0")).height();
        EXPECT_LE(digit, inside.height());
        // The rows of the digit's dark ink on the red box.
        const QImage shown = reset->grab().toImage();
        int top = -1, bottom = -1;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (qRed(shown.pixel(x, y)) < 128) {
                    if (top < 0) top = y;
                    bottom = y;
                }
        ASSERT_GE(top, 0);
        EXPECT_GE(bottom - top + 1, digit - 1) << "rows " << top << " to " << bottom << " of " << inside.top()
                                               << " to " << inside.bottom();
        f->Unload();
        RunDeferredDeletes();
        CProgram& p = Program();
        p.Slots.CloseImage(p.InputSlot);
    }
}
