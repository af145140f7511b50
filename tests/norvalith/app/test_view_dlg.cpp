// The interactive parameter panel on a session without a window: what an
// update shows, what typing, scrolling, clicking and dragging store, and how
// many previews each runs (the session window of PanelTestSupport counts
// them).
#include "PanelTestSupport.h"

#include "CFormBuilder.h"
#include "CIconButton.h"
#include "CStringTable.h"
#include "NvFormat.h"
#include "ShellTestSupport.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <cmath>

namespace {

// Typing into a box: select what it shows and type over it.
void TypeInto(QLineEdit* e, const char* text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, QString::fromLatin1(text));
}

// The pixel of a level on the levels control w pixels wide (its apex).
int LevelPixel(double level, int w) { return static_cast<int>(level / 255.0 * (w - 30)) + 15; }

// What the control reports for a slider at pixel x.
double ValueOfPixel(int x, int w) { return (x - 15) * 255.0 / (w - 32) - 1.0; }

// The centre of a track bar's thumb.
QPoint ThumbCentre(QSlider* bar)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.tickPosition = bar->tickPosition();
    opt.subControls = QStyle::SC_All;
    return bar->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, bar).center();
}

}  // namespace

TEST_F(PanelTest, AnUpdateShowsTheSessionsParametersSwitchesAndTexts)
{
    CParameterSet& p = m_doc->m_params;
    p.m_bGrayAdjust = 1;
    p.m_bEnhanceEdges = 0;
    p.m_bApplyScreen = 5;          // any non-zero switch is on
    p.m_nReversePolarity = 2;      // polarity is on only at 1
    m_doc->m_bShowProgress = 1;
    m_doc->m_bMaximizePower = 0;
    MakePanel();

    const std::pair<int, std::string> boxes[] = {
        {1009, "20"}, {1010, "50"}, {1011, "-10"}, {1012, "15"}, {1031, "40"}, {1032, "128"},
        {1019, "60"}, {1021, "80"}, {1033, "500"}, {1020, "250"},
        {1018, "20"}, {1017, "1.500"}, {1034, "230"},
    };
    for (const auto& [id, text] : boxes) EXPECT_EQ(Text(id), text) << id;
    const std::pair<int, int> tracks[] = {{1100, 20}, {1101, 50}, {1102, -10}, {1103, 15},
                                          {1104, 40}, {1105, 128}, {1106, 60}, {1107, 80}};
    for (const auto& [id, pos] : tracks) {
        auto* s = Item<QSlider>(id);
        EXPECT_EQ(s->value(), pos) << id;
        EXPECT_EQ(s->singleStep(), 10);
        EXPECT_EQ(s->pageStep(), 10);
    }
    EXPECT_EQ(Item<QSlider>(1105)->maximum(), 255);
    EXPECT_EQ(Item<QSlider>(1101)->minimum(), -100);

    const std::pair<int, bool> checks[] = {{1601, true},  {1602, false}, {1603, true}, {1605, false},
                                           {1005, false}, {1007, true},  {1024, true}, {1023, false}};
    for (const auto& [id, on] : checks) EXPECT_EQ(Item<QAbstractButton>(id)->isChecked(), on) << id;

    // Labels and captions come from the string table, without the
    // template's colons.
    const std::pair<int, const char*> texts[] = {
        {5505, "Black"},       {5513, "Threshold Level"}, {5517, "Machine DPI"}, {1007, "Progress On"},
        {1082, "Restore"},     {5528, "Maximize"},        {1024, "Speed"},       {1023, "Power"},
        {1002, "Preview"},     {5500, "Adjust Grayshade"},
    };
    for (const auto& [id, text] : texts) EXPECT_EQ(Text(id), text) << id;
    EXPECT_EQ(Item<QLineEdit>(1009)->maxLength(), 3);
    EXPECT_EQ(Item<QLineEdit>(1010)->maxLength(), 4);
    EXPECT_EQ(m_panel->GetDlgItem(1083)->toolTip().toStdString(), "Resest to default settings of Material");
    EXPECT_EQ(m_panel->GetDlgItem(1604)->toolTip().toStdString(), "Turn ON/OFF");
    EXPECT_FALSE(m_panel->GetDlgItem(1006)->isVisible());   // Show Mirror is kept hidden
    EXPECT_EQ(m_ui.previews, 0);

    // The levels control shows the session's levels (placed at their
    // pixels, read back through the control's own inverse).
    ASSERT_TRUE(m_panel->Levels().IsAlive());
    const int w = m_panel->Levels().GetWindow()->width();
    EXPECT_DOUBLE_EQ(m_panel->Levels().GetSlider(0), ValueOfPixel(LevelPixel(20, w), w));
    EXPECT_DOUBLE_EQ(m_panel->Levels().GetSlider(1), ValueOfPixel(LevelPixel(p.m_nMid, w), w));
    EXPECT_DOUBLE_EQ(m_panel->Levels().GetSlider(2), ValueOfPixel(LevelPixel(230, w), w));
}

TEST_F(PanelTest, TypedNumbersAreClampedForStorageAndTheBoxKeepsTheText)
{
    m_doc->m_bAutoPreview = 1;   // typing never previews, even so
    MakePanel();
    struct Case {
        int box, track;
        const char* typed;
        std::int32_t CParameterSet::*field;
        int stored;
    };
    const Case cases[] = {
        {1009, 1100, "150", &CParameterSet::m_nExtent, 100},
        {1009, 1100, "-", &CParameterSet::m_nExtent, 0},
        {1009, 1100, "7x", &CParameterSet::m_nExtent, 7},
        {1010, 1101, "-150", &CParameterSet::m_nStrength, -100},
        {1011, 1102, "-35", &CParameterSet::m_nEdDensity, -35},
        {1012, 1103, "-5", &CParameterSet::m_nNoiseGain, 0},
        {1032, 1105, "300", &CParameterSet::m_nThreshold, 255},
    };
    for (const Case& c : cases) {
        TypeInto(Item<QLineEdit>(c.box), c.typed);
        EXPECT_EQ(m_doc->m_params.*c.field, c.stored) << c.typed;
        EXPECT_EQ(Item<QSlider>(c.track)->value(), c.stored) << c.typed;
        EXPECT_EQ(Text(c.box), c.typed);
    }
    EXPECT_EQ(m_ui.previews, 0);

    // The next update writes the stored value back.
    m_doc->RefreshViews();
    EXPECT_EQ(Text(1009), "7");
    EXPECT_EQ(Text(1032), "255");
}

// A value typed out of its bar's range is stored clamped; once the typing
// ends (Enter, or the box loses the focus) the box shows what was stored.
TEST_F(PanelTest, AValueOutOfRangeShowsItsStoredValueOnceTypingEnds)
{
    MakePanel();
    struct Case {
        int box;
        const char* typed;
        bool enter;          // else the focus moves on
        const char* shown;
    };
    const Case cases[] = {
        {1009, "150", true, "100"}, {1010, "-150", true, "-100"}, {1032, "300", false, "255"},
        {1012, "-5", false, "0"},   {1011, "-", true, "0"},       {1011, "-35", true, "-35"},
    };
    for (const Case& c : cases) {
        auto* box = Item<QLineEdit>(c.box);
        TypeInto(box, c.typed);
        EXPECT_EQ(Text(c.box), c.typed);
        if (c.enter)
            QTest::keyClick(box, Qt::Key_Return);
        else
            Item<QLineEdit>(c.box == 1009 ? 1010 : 1009)->setFocus();
        EXPECT_EQ(Text(c.box), c.shown) << c.typed;
    }
    // Enter previews with what the box now shows.
    EXPECT_EQ(m_doc->m_params.m_nExtent, 100);
    EXPECT_EQ(m_doc->m_params.m_nThreshold, 255);
}

// Every track bar's label ends short of its bar (the text measured in the
// label's own font), so no label touches its slider.
TEST_F(PanelTest, SliderLabelsKeepClearOfTheirBars)
{
    MakePanel();
    const std::pair<int, int> rows[] = {{5508, 1100}, {5509, 1101}, {5510, 1102}, {5511, 1103},
                                        {5512, 1104}, {5513, 1105}, {5526, 1106}, {5527, 1107}};
    for (const auto& [labelId, trackId] : rows) {
        auto* label = Item<QLabel>(labelId);
        QWidget* track = m_panel->GetDlgItem(trackId);
        ASSERT_NE(track, nullptr) << trackId;
        const QString text = label->text();
        // The widest line of the label as it wraps.
        int widest = 0;
        const QRect lines = label->fontMetrics().boundingRect(label->contentsRect(), Qt::TextWordWrap, text);
        widest = label->wordWrap() ? lines.width() : label->fontMetrics().horizontalAdvance(text);
        EXPECT_LE(label->x() + widest + 2, track->x()) << text.toStdString();
        // And the text is not cut off by its own box.
        EXPECT_LE(widest, label->contentsRect().width()) << text.toStdString();
    }
}

TEST_F(PanelTest, PowerAndSpeedBecomeTheWholeNumbersTheyShow)
{
    m_doc->m_params.m_fPowerPercent = 37.6f;
    m_doc->m_params.m_fSpeedPercent = 12.4f;
    MakePanel();
    EXPECT_EQ(Text(1019), "38");
    EXPECT_EQ(m_doc->m_params.m_fPowerPercent, 38.0f);
    EXPECT_EQ(Item<QSlider>(1106)->value(), 37);   // truncated before the box stored 38
    EXPECT_EQ(Text(1021), "12");
    EXPECT_EQ(m_doc->m_params.m_fSpeedPercent, 12.0f);
    m_doc->RefreshViews();
    EXPECT_EQ(Item<QSlider>(1106)->value(), 38);
}

TEST_F(PanelTest, EnterPreviewsEvenWithAutoPreviewOff)
{
    MakePanel();
    auto* box = Item<QLineEdit>(1009);
    TypeInto(box, "42");
    EXPECT_EQ(m_ui.previews, 0);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(m_ui.previews, 1);
    EXPECT_EQ(m_doc->m_params.m_nExtent, 42);
    // Other keys do not.
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(m_ui.previews, 1);
}

TEST_F(PanelTest, StepSwitchesStoreTheirStateAndPreviewExceptMirror)
{
    m_doc->m_bAutoPreview = 1;
    m_doc->m_params.m_bEnhanceEdges = 0;
    m_doc->m_params.m_bMirror = 0;
    m_doc->m_params.m_nReversePolarity = 0;
    MakePanel();

    QTest::mouseClick(Item<QAbstractButton>(1602), Qt::LeftButton);
    EXPECT_EQ(m_doc->m_params.m_bEnhanceEdges, 1);
    EXPECT_EQ(m_ui.previews, 1);
    QTest::mouseClick(Item<QAbstractButton>(1605), Qt::LeftButton);
    EXPECT_EQ(m_doc->m_params.m_nReversePolarity, 1);
    EXPECT_EQ(m_ui.previews, 2);
    // Mirroring never previews.
    QTest::mouseClick(Item<QAbstractButton>(1606), Qt::LeftButton);
    EXPECT_EQ(m_doc->m_params.m_bMirror, 1);
    EXPECT_EQ(m_ui.previews, 2);

    // Simulation needs the threshold: checking it checks Apply Threshold,
    // unchecking Apply Threshold unchecks it.
    m_doc->m_bAutoPreview = 0;
    m_doc->m_params.m_bApplyThreshold = 0;
    m_doc->m_params.m_bSimulation = 0;
    m_doc->RefreshViews();
    QTest::mouseClick(Item<QAbstractButton>(1607), Qt::LeftButton);
    EXPECT_EQ(m_doc->m_params.m_bSimulation, 1);
    EXPECT_EQ(m_doc->m_params.m_bApplyThreshold, 1);
    EXPECT_TRUE(Item<QAbstractButton>(1604)->isChecked());
    QTest::mouseClick(Item<QAbstractButton>(1604), Qt::LeftButton);
    EXPECT_EQ(m_doc->m_params.m_bApplyThreshold, 0);
    EXPECT_EQ(m_doc->m_params.m_bSimulation, 0);
    EXPECT_FALSE(Item<QAbstractButton>(1607)->isChecked());
    EXPECT_EQ(m_ui.previews, 2);
}

TEST_F(PanelTest, OptionBoxesAndTheMaximizeChoiceSetTheSessionSwitches)
{
    m_doc->m_bMaximizePower = 0;
    m_doc->m_bShowProgress = 0;
    MakePanel();
    QTest::mouseClick(Item<QAbstractButton>(1005), Qt::LeftButton);
    EXPECT_EQ(m_doc->m_bAutoPreview, 1);
    QTest::mouseClick(Item<QAbstractButton>(1007), Qt::LeftButton);
    EXPECT_EQ(m_doc->m_bShowProgress, 1);
    EXPECT_TRUE(Item<QAbstractButton>(1007)->isChecked());
    m_doc->m_bShowProgress = 0;   // no progress window in this test

    // Power chosen: the session switch, a refresh and one preview.
    QTest::mouseClick(Item<QRadioButton>(1023), Qt::LeftButton);
    EXPECT_EQ(m_doc->m_bMaximizePower, 1);
    EXPECT_EQ(m_ui.previews, 1);
    EXPECT_TRUE(Item<QRadioButton>(1023)->isChecked());
    QTest::mouseClick(Item<QRadioButton>(1024), Qt::LeftButton);
    EXPECT_EQ(m_doc->m_bMaximizePower, 0);

    // The session's own menu commands reach the panel's boxes.
    m_panel->SendPanelCommand(1005);
    EXPECT_EQ(m_doc->m_bAutoPreview, 0);
    EXPECT_FALSE(Item<QAbstractButton>(1005)->isChecked());
}

TEST_F(PanelTest, ResetButtonsCopyTheirFieldFromTheSavedSet)
{
    MakePanel();
    struct Case {
        int reset;
        std::int32_t CParameterSet::*pInt;
        float CParameterSet::*pFloat;
    };
    const Case cases[] = {
        {1085, &CParameterSet::m_nExtent, nullptr},     {1086, &CParameterSet::m_nStrength, nullptr},
        {1087, &CParameterSet::m_nEdDensity, nullptr},  {1088, &CParameterSet::m_nNoiseGain, nullptr},
        {1089, &CParameterSet::m_nScreenMix, nullptr},  {1090, &CParameterSet::m_nThreshold, nullptr},
        {1091, nullptr, &CParameterSet::m_fPowerPercent}, {1092, nullptr, &CParameterSet::m_fSpeedPercent},
    };
    for (const Case& c : cases) {
        const CParameterSet saved = m_doc->m_savedParams;
        CParameterSet changed = saved;
        changed.m_nExtent = 1;
        changed.m_nStrength = 2;
        changed.m_nEdDensity = 3;
        changed.m_nNoiseGain = 4;
        changed.m_nScreenMix = 5;
        changed.m_nThreshold = 6;
        changed.m_fPowerPercent = 7;
        changed.m_fSpeedPercent = 8;
        m_doc->m_params = changed;
        m_doc->RefreshViews();
        QTest::mouseClick(Item<QAbstractButton>(c.reset), Qt::LeftButton);
        CParameterSet expected = changed;
        if (c.pInt) expected.*c.pInt = saved.*c.pInt;
        else expected.*c.pFloat = saved.*c.pFloat;
        EXPECT_TRUE(m_doc->m_params == expected) << c.reset;
    }
    EXPECT_EQ(m_ui.previews, 0);   // auto preview is off

    // Restore: the whole saved set, the levels from the histogram again.
    m_doc->m_params.m_nExtent = 99;
    m_doc->m_params.m_bMirror = 1;
    QTest::mouseClick(Item<QAbstractButton>(1082), Qt::LeftButton);
    EXPECT_EQ(m_doc->m_params.m_nExtent, m_doc->m_savedParams.m_nExtent);
    EXPECT_EQ(m_doc->m_params.m_bMirror, m_doc->m_savedParams.m_bMirror);
    EXPECT_EQ(Text(1009), std::to_string(m_doc->m_savedParams.m_nExtent));

    // Reset to Session: the set of the last Final Process becomes the saved
    // set and the current one.
    m_doc->m_pFinalParams = std::make_unique<CParameterSet>(m_doc->m_savedParams);
    m_doc->m_pFinalParams->m_nThreshold = 77;
    QTest::mouseClick(Item<QAbstractButton>(1081), Qt::LeftButton);
    EXPECT_EQ(m_doc->m_savedParams.m_nThreshold, 77);
    EXPECT_EQ(m_doc->m_params.m_nThreshold, 77);
    EXPECT_EQ(Text(1032), "77");
}

TEST_F(PanelTest, LettingGoOfATrackBarPreviewsOnceWithAutoPreview)
{
    m_doc->m_bAutoPreview = 1;
    MakePanel();
    auto* bar = Item<QSlider>(1103);   // Noise Gain, 0..100
    const QPoint start = ThumbCentre(bar);
    Press(bar, start);
    for (int x = start.x() - 1; x >= 0; --x) Move(bar, {x, start.y()});
    EXPECT_EQ(m_ui.previews, 0);       // no preview while dragging
    Release(bar, {0, start.y()});
    EXPECT_EQ(m_ui.previews, 1);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(m_doc->m_params.m_nNoiseGain, 0);
    EXPECT_EQ(Text(1012), "0");

    // A key step ends its tracking at once.
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(m_doc->m_params.m_nNoiseGain, 10);
    EXPECT_EQ(m_ui.previews, 2);
}

// The real levels control, made by class id from the template, at its
// template size of 282 x 184 pixels.
TEST_F(PanelTest, DraggingTheBlackSliderSetsBlackMovesMidAndPreviewsOnceOnRelease)
{
    m_doc->m_bAutoPreview = 1;
    MakePanel();
    QWidget* control = m_panel->Levels().GetWindow();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->size(), QSize(282, 184));
    const int w = control->width(), y = control->height() - 15;
    const double midBefore = m_panel->Levels().GetSlider(1);
    const float gamma = m_doc->m_params.m_fGamma;

    const int from = LevelPixel(20, w);
    Press(control, {from, y});
    for (int x = from + 1; x <= from + 40; x += 4) Move(control, {x, y});
    EXPECT_EQ(m_panel->GetLastDraggedSlider(), 0);
    EXPECT_EQ(m_ui.previews, 0);
    Release(control, {from + 40, y});
    EXPECT_EQ(m_ui.previews, 1);
    EXPECT_EQ(m_panel->GetLastDraggedSlider(), -1);

    const CParameterSet& p = m_doc->m_params;
    const double value = m_panel->Levels().GetSlider(0);
    EXPECT_EQ(p.m_nBlack, static_cast<int>(value));
    EXPECT_GT(p.m_nBlack, 50);
    EXPECT_EQ(Text(1018), std::to_string(p.m_nBlack));
    EXPECT_EQ(p.m_fGamma, gamma);                       // black moves keep the gamma
    EXPECT_EQ(Text(1017), NvFormat("%1.3f", static_cast<double>(gamma)));
    EXPECT_EQ(p.m_nMid, MidpointFromGamma(gamma, p.m_nBlack, 230));
    EXPECT_NEAR(m_panel->Levels().GetSlider(1), p.m_nMid, 1.0);   // the mid slider followed
    EXPECT_GT(m_panel->Levels().GetSlider(1), midBefore);
    EXPECT_EQ(p.m_nWhite, 230);

    // Dragging mid changes the gamma and nothing else.
    const int mid = LevelPixel(m_panel->Levels().GetSlider(1), w);
    Press(control, {mid, y});
    Move(control, {mid + 12, y});
    Release(control, {mid + 12, y});
    EXPECT_EQ(m_ui.previews, 2);
    EXPECT_NE(p.m_fGamma, gamma);
    EXPECT_EQ(p.m_fGamma, static_cast<float>(GammaFromMidpoint(p.m_nBlack, p.m_nMid, p.m_nWhite)));
    EXPECT_EQ(Text(1017), NvFormat("%1.3f", static_cast<double>(p.m_fGamma)));
}

TEST_F(PanelTest, TheZoomSliderChangesOnlyTheStoredPixel)
{
    m_doc->m_bAutoPreview = 1;
    MakePanel();
    QWidget* control = m_panel->Levels().GetWindow();
    ASSERT_NE(control, nullptr);
    const CParameterSet before = m_doc->m_params;
    const int top = m_doc->m_panes.m_nZoomSliderPos;
    Press(control, {7, top});
    Move(control, {7, top + 30});
    Release(control, {7, top + 30});
    EXPECT_EQ(m_doc->m_panes.m_nZoomSliderPos, top + 30);
    EXPECT_TRUE(m_doc->m_params == before);
    EXPECT_EQ(m_ui.previews, 0);

    // A new panel (a switch of the lower pane) shows the stored zoom.
    m_ui.panel = nullptr;
    m_panel.reset();
    MakePanel();
    Press(m_panel->Levels().GetWindow(), {7, top + 30});   // the slider is where it was left
    Move(m_panel->Levels().GetWindow(), {7, top + 40});
    Release(m_panel->Levels().GetWindow(), {7, top + 40});
    EXPECT_EQ(m_doc->m_panes.m_nZoomSliderPos, top + 40);
}

// Levels the control reports beyond the ends of its scale, as on a wide or
// narrow control, stay within 0..255; without room between black and white
// the gamma stays as it was.
TEST_F(PanelTest, SliderValuesAreClampedAndTheGammaKeptWithoutRoom)
{
    MakePanel();
    CParameterSet& p = m_doc->m_params;
    struct Case {
        const char* what;
        double value;
        int index;
        int black, white;
    };
    const Case cases[] = {
        {"black just below 0", -0.4, 0, 0, 230},
        {"black far below 0", -7.9, 0, 0, 230},
        {"white past 255", 256.3, 2, 20, 255},
        {"white past 255 far", 300.0, 2, 20, 255},
    };
    for (const Case& c : cases) {
        p.m_nBlack = 20;
        p.m_nWhite = 230;
        m_doc->RefreshViews();
        m_panel->OnSliderMoved(c.value, 0, static_cast<std::uint16_t>(c.index));
        EXPECT_EQ(p.m_nBlack, c.black) << c.what;
        EXPECT_EQ(p.m_nWhite, c.white) << c.what;
        EXPECT_EQ(Text(1018), std::to_string(c.black)) << c.what;
        EXPECT_GE(p.m_nMid, 0) << c.what;
        EXPECT_LE(p.m_nMid, 255) << c.what;
    }

    // Black and white together: mid moves, the gamma stays finite and as it
    // was.
    p.m_nBlack = 100;
    p.m_nWhite = 100;
    p.m_fGamma = 1.25f;
    m_doc->RefreshViews();
    m_panel->OnSliderMoved(100.2, 0, 1);
    EXPECT_EQ(p.m_fGamma, 1.25f);
    EXPECT_EQ(Text(1017), "1.250");
    EXPECT_EQ(m_panel->GetLastDraggedSlider(), 1);
    // Another index changes nothing but the last slider.
    const CParameterSet before = p;
    m_panel->OnSliderMoved(12.0, 0, 7);
    EXPECT_TRUE(p == before);
    EXPECT_EQ(m_panel->GetLastDraggedSlider(), 7);
    EXPECT_EQ(m_ui.previews, 0);
}

// Without the levels control's class (nothing registered) the panel keeps an
// empty frame in its place and everything else works.
TEST_F(PanelTest, WithoutTheLevelsControlThePanelShowsAnEmptyFrameAndWorks)
{
    CScopedClassStore empty;   // a store with nothing in it
    m_doc->m_bAutoPreview = 1;
    MakePanel();
    EXPECT_FALSE(m_panel->Levels().IsAlive());
    EXPECT_NE(qobject_cast<QFrame*>(m_panel->GetDlgItem(2000)), nullptr);
    EXPECT_EQ(m_panel->Levels().GetSlider(0), -1.0);
    EXPECT_EQ(Text(1018), "20");
    TypeInto(Item<QLineEdit>(1009), "150");
    EXPECT_EQ(m_doc->m_params.m_nExtent, 100);
    QTest::mouseClick(Item<QAbstractButton>(1602), Qt::LeftButton);
    EXPECT_EQ(m_ui.previews, 1);
    m_doc->RefreshViews();
}

// A picture for a person to look at (scripts/shots.sh; not a CTest test).
class InteractivePanelShots : public PanelTest {};

TEST_F(InteractivePanelShots, ThePanel)
{
    MakePanel();
    const QImage shot = GrabAndSave(m_panel.get(), "panel_interactive");
    EXPECT_EQ(shot.size(), m_panel->size());
}
