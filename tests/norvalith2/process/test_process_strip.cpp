// The stage strip, the parameter bars and fields, and the histogram with
// its level markers: the rules over fake windows, then the controls on a
// form laid out like the process window's.
#include "CEngineState.h"
#include "CForm.h"
#include "CFormLabel.h"
#include "CFormLayout.h"
#include "CFormScrollBar.h"
#include "CMsgBoxScript.h"
#include "CPictureBox.h"
#include "CPreviewPipeline.h"
#include "CSSCheck.h"
#include "CSSCommand.h"
#include "CSSOption.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "FormsBusy.h"
#include "GrabWidget.h"
#include "Nv2EngineFixtures.h"
#include "Nv2Strings.h"
#include "Nv2ToneStage.h"
#include "ProcessBars.h"
#include "ProcessHistogram.h"
#include "ProcessPanels.h"
#include "ProcessStrip.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

using namespace nv2;

namespace {

// ---------------------------------------------------------------------------
// The strip over plain values. Setting a check box runs its Click handler,
// and the preview holds BusyFlag while it runs, as in the window.

struct FakeStrip : IStageStripHost {
    // Plays the part of the program's BusyFlag: 0 is idle, -1 is held. The strip works on this
    // variable itself and not on a copy, so a test can raise it at any moment and the strip takes
    // notice.
    short busy = 0;
    std::int16_t panel = 2;
    CStageStrip strip {*this, busy};
    // Stages are numbered 1 to 5 and slot 0 stays unused. Buttons are numbered 1 to 7, with stage
    // s on button s + 1, so Threshold is stage 4 here and button 5 in the labels. Buttons 1 and 7,
    // Image In and Image Out, have no stage and no ON or OFF.
    bool checked[6] = {};
    bool shownOn[8] = {};
    std::string label[8] = {"", "", "OFF", "OFF", "OFF", "OFF", "OFF", ""};
    bool buttonsEnabled = true;
    bool info = false, readout = false, machine = true;
    std::vector<int> runs;
    std::vector<bool> enabledDuringRun;
    int refusals = 0;
    int panelShows = 0, trianglePlots = 0;

    bool StageChecked(int stage) const override { return checked[stage]; }
    void SetStageChecked(int stage, bool on) override
    {
        // Setting the value a box already holds raises no Click. Without this return a handler
        // that sets a box to its present state would start itself again.
        if (checked[stage] == on) return;
        // The new value is stored before the handler runs, because the handler asks StageChecked
        // for it.
        checked[stage] = on;
        if (stage == kSimulationStage)
            strip.EngraveClick();
        else
            strip.CheckClick(stage);
    }
    std::string ButtonLabel(int button) const override { return label[button]; }
    void ShowButton(int button, bool on) override
    {
        shownOn[button] = on;
        label[button] = on ? "ON" : "OFF";
    }
    void SetStageButtonsEnabled(bool e) override { buttonsEnabled = e; }
    std::int16_t CurrentPanel() const override { return panel; }
    void SetCurrentPanel(std::int16_t p) override { panel = p; }
    bool InfoVisible() const override { return info; }
    void SetInfoVisible(bool v) override { info = v; }
    void SetGrayReadoutVisible(bool v) override { readout = v; }
    void SetMachineVisible(bool v) override { machine = v; }
    void ShowStagePanel() override { ++panelShows; }
    void TrianglePlot() override { ++trianglePlots; }
    void RunProcess(int first) override
    {
        runs.push_back(first);
        // The state of the buttons is noted during the run, since the strip has switched them on
        // again by the time a test can look.
        enabledDuringRun.push_back(buttonsEnabled);
        busy = -1;   // the pipeline holds the flag and drops it at its end
        // The flag ends at 0 whatever it was before, so the strip cannot count on still holding it
        // after a rerun. This matters when one click sets off two runs, as when unticking
        // Threshold also unticks Simulation.
        busy = 0;
    }
    void LetEventsRun() override {}
    void RefuseSimulation() override { ++refusals; }

    void Set(std::initializer_list<int> on)
    {
        // Written straight into the array and not through SetStageChecked, so that preparing a
        // case runs no Click handler and records no run. The labels then have to be brought into
        // line by ShowStageStates.
        for (int s : on) checked[s] = true;
        strip.ShowStageStates();
    }
};

TEST(StageStrip, SwitchClicksFollowTheTable)
{
    // The mouse values are 1 for left, 2 for right and 4 for middle. The button is one more than
    // the stage it switches, so {"middle on Enhance", 3, 4} ticks stage 2 and reruns from 2.
    struct Case {
        const char* what;
        int button, mouse;
        std::vector<int> before;              // stages ticked
        std::vector<bool> after;              // stages 1..5 ticked afterwards
        std::vector<int> runs;                // first stages rerun
        bool refused;
    };
    // Switching Threshold off with Simulation on gives the single run {4} here, although both
    // boxes are cleared. Unticking the Threshold box itself, tested further down, gives two runs,
    // 5 and then 4.
    const std::vector<Case> cases = {
        {"right on Adjust Gray, off", 2, 2, {}, {1, 0, 0, 0, 0}, {1}, false},
        {"right on Adjust Gray, on", 2, 2, {1}, {0, 0, 0, 0, 0}, {1}, false},
        {"middle on Enhance", 3, 4, {}, {0, 1, 0, 0, 0}, {2}, false},
        {"right on Screen", 4, 2, {4}, {0, 0, 1, 1, 0}, {3}, false},
        {"right on Threshold, off", 5, 2, {}, {0, 0, 0, 1, 0}, {4}, false},
        {"right on Threshold with Simulation on", 5, 2, {4, 5}, {0, 0, 0, 0, 0}, {4}, false},
        {"right on Simulation, Threshold off", 6, 2, {}, {0, 0, 0, 0, 0}, {}, true},
        {"right on Simulation, Threshold on", 6, 2, {4}, {0, 0, 0, 1, 1}, {5}, false},
        {"right on Simulation, on", 6, 2, {4, 5}, {0, 0, 0, 1, 0}, {5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeStrip f;
        for (int s : c.before) f.checked[s] = true;
        f.strip.ShowStageStates();
        // The stage check, the labels, the runs and the refusal all follow from this one call. For
        // a refused click the box must end unticked with nothing rerun.
        f.strip.MouseUp(c.button, c.mouse);
        for (int s = 1; s <= 5; ++s) {
            EXPECT_EQ(f.checked[s], c.after[s - 1]) << "stage " << s;
            // The buttons show what the boxes hold, green "ON" or white "OFF".
            EXPECT_EQ(f.label[s + 1], c.after[s - 1] ? "ON" : "OFF") << "button " << s + 1;
        }
        EXPECT_EQ(f.runs, c.runs);
        for (bool enabled : f.enabledDuringRun) EXPECT_FALSE(enabled);   // stage buttons off during the rerun
        EXPECT_TRUE(f.buttonsEnabled);
        EXPECT_EQ(f.busy, 0);
        EXPECT_EQ(f.refusals, c.refused ? 1 : 0);   // shown once
        EXPECT_EQ(f.panelShows, 0);   // switching never changes the panel
    }
}

TEST(StageStrip, LeftClicksSelectPanelsWithoutRerunning)
{
    // The fake starts on panel 2, so both clicks below have to change the panel. A left click on
    // button n shows panel n - 1: button 4 gives panel 3 and button 2 gives panel 1.
    FakeStrip f;
    f.info = true;
    f.strip.MouseUp(4, 1);   // Screen, stage off
    EXPECT_EQ(f.panel, 3);
    EXPECT_EQ(f.panelShows, 1);
    EXPECT_TRUE(f.machine);
    EXPECT_FALSE(f.readout);
    EXPECT_FALSE(f.info);    // any panel but the gray one hides the image information
    EXPECT_TRUE(f.runs.empty());
    EXPECT_FALSE(f.checked[3]);

    // Put back by hand because the click before cleared it; otherwise the check that the gray
    // panel leaves the information alone would prove nothing.
    f.info = true;
    f.strip.MouseUp(2, 1);   // Adjust Gray
    EXPECT_EQ(f.panel, 1);
    EXPECT_EQ(f.trianglePlots, 1);
    EXPECT_TRUE(f.readout);
    EXPECT_FALSE(f.machine);
    EXPECT_TRUE(f.info);     // left shown, with the gray read-out as well
    EXPECT_TRUE(f.runs.empty());
}

TEST(StageStrip, ImageInTogglesTheInformationAndImageOutDoesNothing)
{
    // These two buttons have no stage to switch, so the left, right and middle mouse buttons must
    // act alike on them.
    for (int mouse : {1, 2, 4}) {
        FakeStrip f;
        // A panel other than the gray one, so that closing the information brings back the
        // engraver panel. The same click on panel 1 brings back the gray read-out, as the last
        // case of this test shows.
        f.panel = 3;
        f.strip.MouseUp(7, mouse);   // Image Out: inert
        EXPECT_FALSE(f.info);
        EXPECT_TRUE(f.machine);
        EXPECT_EQ(f.panelShows, 0);

        f.strip.MouseUp(1, mouse);
        EXPECT_TRUE(f.info);
        EXPECT_FALSE(f.machine);
        f.strip.MouseUp(1, mouse);
        EXPECT_FALSE(f.info);
        EXPECT_TRUE(f.machine);      // the engraver panel comes back
        EXPECT_TRUE(f.runs.empty());
    }
    FakeStrip gray;
    gray.panel = 1;
    gray.info = true;
    gray.strip.MouseUp(1, 1);
    EXPECT_FALSE(gray.info);
    EXPECT_TRUE(gray.readout);       // on the gray panel the read-out comes back
    EXPECT_FALSE(gray.machine);
}

TEST(StageStrip, BusyWindowIgnoresTheStripAndTheBoxes)
{
    FakeStrip f;
    // The flag is held from outside the strip, as during a preview run, and must still be held at
    // the end: a handler that ignores an event must not clear a flag it did not set.
    f.busy = -1;
    f.strip.MouseUp(2, 2);
    f.strip.MouseUp(3, 1);
    // The box has changed already, as a real control's has when its Click arrives, but the ignored
    // handler leaves the label at OFF and reruns nothing.
    f.checked[1] = true;
    f.strip.CheckClick(1);
    f.strip.EngraveClick();
    EXPECT_TRUE(f.runs.empty());
    EXPECT_EQ(f.panel, 2);
    EXPECT_EQ(f.label[2], "OFF");
    EXPECT_EQ(f.busy, -1);
}

TEST(StageStrip, StageBoxesSwitchTheirButtonsAndRerun)
{
    {
        FakeStrip f;
        // The box is set first and the handler called second, the order in which a real check box
        // does it. CheckClick reads the new state from the host.
        f.checked[1] = true;
        f.strip.CheckClick(1);
        EXPECT_EQ(f.label[2], "ON");
        EXPECT_EQ(f.runs, std::vector<int>({1}));
    }
    {
        // Unticking Threshold unticks Simulation, whose own box reruns from 5
        // before Threshold's rerun from 4.
        FakeStrip f;
        f.Set({4, 5});
        f.checked[4] = false;
        // Clearing Threshold makes the strip clear stage 5 through SetStageChecked, which calls
        // EngraveClick from within this call. That inner run drops the busy flag, and the run from
        // 4 must still follow.
        f.strip.CheckClick(4);
        EXPECT_FALSE(f.checked[5]);
        EXPECT_EQ(f.label[5], "OFF");
        EXPECT_EQ(f.label[6], "OFF");
        EXPECT_EQ(f.runs, std::vector<int>({5, 4}));
    }
    {
        // Ticking Simulation without Threshold is refused once.
        FakeStrip f;
        f.checked[5] = true;
        // The refusal unticks the box, and that raises EngraveClick a second time from within the
        // first. The inner call must neither refuse again nor rerun, hence one refusal and no
        // runs.
        f.strip.EngraveClick();
        EXPECT_FALSE(f.checked[5]);
        EXPECT_EQ(f.label[6], "OFF");
        EXPECT_EQ(f.refusals, 1);
        EXPECT_TRUE(f.runs.empty());
        EXPECT_EQ(f.busy, 0);
    }
    {
        FakeStrip f;
        f.Set({4});
        f.checked[5] = true;
        f.strip.EngraveClick();
        EXPECT_EQ(f.label[6], "ON");
        EXPECT_EQ(f.runs, std::vector<int>({5}));
    }
}

TEST(StageStrip, ArrowsAndFrameGeometry)
{
    QRectF b[7];
    // Each button is 1635 wide and they are 1965 apart, which leaves a gap of 330: the first ends
    // at 1815 and the second starts at 2145. The middle of their height is 120 + 555 / 2 = 397.5.
    for (int i = 0; i < 7; ++i) b[i] = QRectF(180 + i * 1965, 120, 1635, 555);
    const std::vector<StripLine> lines = StageArrowLines(b, 1125);
    // Seven buttons have six gaps with three lines in each, a shaft and two head strokes. The
    // bypass adds five lines after them, so it takes the places 18 to 22.
    ASSERT_EQ(lines.size(), 6u * 3 + 5);
    // The first arrow: shaft from Image In's right edge to Adjust Gray, head
    // strokes 0.15 of the gap high and 1.732 times that long.
    EXPECT_EQ(lines[0].from, QPointF(1815, 397.5));
    EXPECT_EQ(lines[0].to, QPointF(2145, 397.5));
    // The head stroke is 0.15 x 330 = 49.5 high and runs back 1.732 x 49.5, about 85.7, from the
    // tip at 2145.
    EXPECT_NEAR(lines[1].to.x(), 2145 - 1.732 * 49.5, 1e-9);
    EXPECT_NEAR(lines[1].to.y(), 397.5 - 49.5, 1e-9);
    // The bypass leaves Enhance's bottom at its middle and rises into Threshold.
    const StripLine& down = lines[18];
    EXPECT_EQ(down.from, QPointF(180 + 2 * 1965 + 817.5, 675));
    // The bypass drops by 0.4 of the height left over when the button's 555 is taken from the
    // strip's 1125: 570 x 0.4 = 228, so it runs level at 903.
    EXPECT_DOUBLE_EQ(down.to.y(), 675 + (1125 - 555) * 0.4);
    // The fourth line of the bypass starts under the middle of the fifth button, Threshold,
    // passing by Screen.
    EXPECT_EQ(lines[21].from, QPointF(180 + 4 * 1965 + 817.5, 675));
    // With 15 as the unit, the frame stands out 4 units on the left and top and 3 on the right and
    // bottom: 100 - 60 = 40 for the left edge and 50 + 60 + 45 = 155 for the width.
    EXPECT_EQ(StageFrameRect(QRectF(100, 200, 50, 40), 15), QRectF(40, 140, 155, 145));
}

// ---------------------------------------------------------------------------
// The bars and their fields over plain values.

struct FakeBars : IParameterBarsHost {
    short busy = 0;
    CParameterBars bars {*this, busy};
    // Bars and fields set each other: a field moves its bar, and the bar writes its field. As with
    // real controls, setting an unchanged value or text raises no event, and that is what ends the
    // exchange.
    std::map<Bar, int> value;
    std::map<Bar, std::string> text;
    bool stageOn[6] = {};
    bool diffusion = true, pattern = false;
    std::int16_t params[6] = {1, 1, 1, 0, 0, 0};
    int cells = 0;
    // Remains 0 until a bar sets it, so a test can tell a stage that was never set from one that
    // was set without a rerun.
    int firstStage = 0;
    std::vector<int> runs;

    FakeBars()
    {
        // The maps are filled directly, so no change handler runs while the fake is being built.
        // Each field starts with the same number as its bar.
        for (int i = 0; i < kBarCount; ++i) {
            const BarSpec& s = BarSpecs()[i];
            value[s.bar] = s.designValue;
            text[s.bar] = std::to_string(s.designValue);
        }
    }
    int BarValue(Bar b) const override { return value.at(b); }
    void SetBarValue(Bar b, int v) override
    {
        if (value[b] == v) return;
        // Stored before BarChange is called, because the handler reads the value back through
        // BarValue.
        value[b] = v;
        bars.BarChange(b);
    }
    std::string FieldText(Bar b) const override { return text.at(b); }
    void SetFieldText(Bar b, const std::string& t) override
    {
        if (text[b] == t) return;
        text[b] = t;
        // Some fields answer to every change of their text, others only to a key released in them.
        // The bar's spec says which, and for the second kind a text set by the program raises
        // nothing here.
        if (BarSpecOf(b).fieldOnChange) bars.FieldChange(b);
    }
    bool StageOn(int s) const override { return stageOn[s]; }
    void SetSubPanels(bool d, bool p) override
    {
        diffusion = d;
        pattern = p;
    }
    std::int16_t* PatternParams() override { return params; }
    void BuildScreenCell() override { ++cells; }
    void SetFirstStage(int s) override { firstStage = s; }
    void Process() override { runs.push_back(firstStage); }

    void Type(Bar b, const std::string& t)
    {
        // Does what a user's typing does: the text is there first, then the one event this field
        // listens to. Unlike SetFieldText it raises the event even if the text is unchanged.
        text[b] = t;
        if (BarSpecOf(b).fieldOnChange)
            bars.FieldChange(b);
        else
            bars.FieldKeyUp(b);
    }
};

TEST(ParameterBars, TypedValuesForEveryField)
{
    // bar start 7 (within every range); typed -> field shown, bar value.
    struct Case {
        const char* typed;
        const char* shown;   // nullptr: the typed text stays
        int bar;
    };
    // Cases that depend on a field's own range. Pattern treats its two ends differently: 0 and -5
    // are raised to the lowest number, 1, while 400 is refused and the bar's 7 comes back. The
    // other fields refuse at both ends.
    const std::map<Bar, std::vector<Case>> own = {
        {Bar::Pattern, {{"0", "1", 1}, {"-5", "1", 1}, {"400", "7", 7}, {"150", "150", 150}}},
        {Bar::Theta, {{"-45", "-45", -45}, {"95", "7", 7}, {"150", "7", 7}}},
        {Bar::BlackWidth, {{"0", "7", 7}, {"150", "7", 7}}},
        {Bar::GrayWidth, {{"0", "7", 7}, {"150", "7", 7}}},
        {Bar::Thresh, {{"150", "150", 150}, {"256", "7", 7}}},
        {Bar::Smooth, {{"150", "7", 7}, {"-1", "7", 7}}},
        {Bar::Strength, {{"-100", "-100", -100}, {"150", "7", 7}}},
        {Bar::EDdensity, {{"150", "7", 7}}},
        {Bar::Noise, {{"150", "7", 7}}},
        {Bar::Screen, {{"150", "7", 7}, {"100", "100", 100}}},
    };
    for (int i = 0; i < kBarCount; ++i) {
        const Bar bar = BarSpecs()[i].bar;
        // Cases shared by the fields. A number out of range or with a letter in it is replaced by
        // the bar's value, blanks around a number are dropped, and a lone minus or an empty field
        // is left alone, since the user may still be typing.
        std::vector<Case> cases = {{"12345", "7", 7}, {"4x", "7", 7}, {"-", nullptr, 7}, {"", nullptr, 7},
                                   {" 12 ", "12", 12}};
        const auto extra = own.find(bar);
        // The result of find is used without a test for a missing entry, so a bar added to
        // BarSpecs also needs a row in the table above.
        cases.insert(cases.end(), extra->second.begin(), extra->second.end());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(BarSpecs()[i].fieldName) + " typed '" + c.typed + "'");
            FakeBars f;
            f.value[bar] = 7;
            f.text[bar] = "7";
            // With the stages on, a bar that moves reruns the preview whichever stage it belongs
            // to, and so the number of runs tells whether it moved.
            for (bool& on : f.stageOn) on = true;
            f.Type(bar, c.typed);
            EXPECT_EQ(f.text[bar], c.shown ? c.shown : c.typed);
            EXPECT_EQ(f.value[bar], c.bar);
            // Only a bar that moved reruns the preview.
            EXPECT_EQ(f.runs.size(), c.bar != 7 ? 1u : 0u);
        }
    }
}

TEST(ParameterBars, BarsRerunFromTheirStage)
{
    // A stageOff of 0 names no stage, so nothing is switched off. A firstStage of 0 means that the
    // bar did not touch the first stage at all.
    struct Case {
        Bar bar;
        int stageOff;       // the stage switched off
        std::vector<int> runs;
        int firstStage;
        int cells;
    };
    const std::vector<Case> cases = {
        {Bar::Smooth, 0, {2}, 2, 0},
        {Bar::Smooth, kEnhanceStage, {}, 0, 0},
        {Bar::Strength, kEnhanceStage, {}, 0, 0},
        {Bar::Noise, 0, {3}, 3, 0},
        {Bar::EDdensity, kScreenStage, {}, 0, 0},
        {Bar::Theta, kScreenStage, {}, 0, 1},       // the cell follows even with the screen off
        {Bar::BlackWidth, 0, {3}, 3, 1},
        {Bar::Screen, kThresholdStage, {4}, 4, 0},  // always reruns
        {Bar::Thresh, kThresholdStage, {}, 4, 0},   // sets the first stage, no rerun
        {Bar::Thresh, 0, {4}, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(BarSpecOf(c.bar).barName + std::string(" with stage off ") + std::to_string(c.stageOff));
        FakeBars f;
        for (bool& on : f.stageOn) on = true;
        f.stageOn[c.stageOff] = false;
        // The bar moves as if dragged, and its field must follow in every row, also in those where
        // the stage is off and nothing is rerun.
        f.SetBarValue(c.bar, 42);
        EXPECT_EQ(f.text[c.bar], "42");
        EXPECT_EQ(f.runs, c.runs);
        EXPECT_EQ(f.firstStage, c.firstStage);
        EXPECT_EQ(f.cells, c.cells);
    }
    FakeBars f;
    f.stageOn[kScreenStage] = true;
    f.SetBarValue(Bar::GrayWidth, 30);
    f.SetBarValue(Bar::Theta, -20);
    // The cell's gray width is kept in place 2 of the pattern values and its angle in place 3,
    // negative angles included.
    EXPECT_EQ(f.params[2], 30);
    EXPECT_EQ(f.params[3], -20);
    // While the window drives its controls nothing reacts.
    f.busy = -1;
    // The bar itself moves, but its handler returns without writing the field, which still shows
    // the design value 1.
    f.SetBarValue(Bar::Smooth, 50);
    EXPECT_EQ(f.text[Bar::Smooth], "1");
}

TEST(ParameterBars, ScreenChoiceAndPatternList)
{
    FakeBars f;   // every stage off
    f.bars.DitherClick(true);
    EXPECT_EQ(f.runs, std::vector<int>({3}));   // dither reruns with the screen off
    f.bars.PatternClick(true);
    EXPECT_TRUE(f.pattern);
    EXPECT_FALSE(f.diffusion);
    EXPECT_EQ(f.runs.size(), 1u);               // the pattern choice only while the screen is on
    f.stageOn[kScreenStage] = true;
    f.bars.PatternClick(false);
    EXPECT_EQ(f.runs.size(), 2u);
    f.bars.PatternListClick(3);
    // The list counts its rows from 0 and the patterns count from 1, so row 3 is stored as pattern
    // 4.
    EXPECT_EQ(f.params[0], 4);
    EXPECT_EQ(f.cells, 1);
    // A row of -1 means that nothing is selected. It is ignored: the runs stay at 3, the third
    // being that of the row chosen before.
    f.bars.PatternListClick(-1);
    EXPECT_EQ(f.runs.size(), 3u);
    f.busy = -1;
    f.bars.DitherClick(true);
    EXPECT_TRUE(f.diffusion);                   // the sub-panels follow even while busy
    EXPECT_EQ(f.runs.size(), 3u);
}

// ---------------------------------------------------------------------------
// The histogram arithmetic.

TEST(HistogramPicture, ScalingBands)
{
    std::int32_t counts[256], h[256];
    // Largest bin at most 8 x the mean: the largest reaches 100.
    std::fill(counts, counts + 256, 10);
    // The mean is 2600 / 256, about 10.2, and 50 is about 5 times that. Scaling the largest to 100
    // doubles every bin, so 10 becomes 20.
    counts[40] = 50;
    ScaleRawHistogram(counts, h);
    EXPECT_EQ(h[40], 100);
    EXPECT_EQ(h[0], 20);
    // Between 8 and 128 times: the mean at 60, peaks cut at 100.
    counts[40] = counts[41] = 1000;
    ScaleRawHistogram(counts, h);
    const double mean = (254 * 10 + 2000) / 256.0;
    EXPECT_EQ(h[0], static_cast<int>(std::lround(10 / static_cast<float>(mean) * 60.0)));
    EXPECT_EQ(h[40], 100);
    HistSegment seg[258];
    // 256 bins have 255 joins, and the curve has one more segment at each end. Segment i joins
    // bins i - 1 and i.
    ASSERT_EQ(RawCurveSegments(h, seg), 257);
    // A segment counts as cut when both its ends were cut. Segment 40 comes from bin 39, which was
    // not, and is drawn as usual.
    EXPECT_TRUE(seg[41].cut);        // the segment joining bins 40 and 41
    EXPECT_FALSE(seg[40].cut);
    // 128 times the mean or more: the largest reaches 100 again.
    std::fill(counts, counts + 256, 1);
    // The mean is 10255 / 256, about 40, and the peak is some 250 times that. Measured against the
    // peak a bin of 1 comes to 0.01 and so vanishes from the picture.
    counts[100] = 10000;
    ScaleRawHistogram(counts, h);
    EXPECT_EQ(h[100], 100);
    EXPECT_EQ(h[0], 0);
    // Nothing counted: a flat line.
    std::fill(counts, counts + 256, 0);
    // The mean is 0 here, so the scaling must not divide by it.
    ScaleRawHistogram(counts, h);
    EXPECT_EQ(*std::max_element(h, h + 256), 0);
}

TEST(HistogramPicture, EqualizedCurveJoinsOccupiedLevels)
{
    std::int32_t raw[256] = {}, e[256];
    std::uint8_t table[256];
    // The table sends the lower half of the levels to 50 and the upper half to 200. Bins 10 and 20
    // thus add up to 60 at level 50, and the 20 of bin 150 land at level 200, a third of that: 33.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i < 128 ? 50 : 200);
    raw[10] = 30;
    raw[20] = 30;
    raw[150] = 20;
    ScaleEqualizedHistogram(raw, table, e);
    EXPECT_EQ(e[50], 100);                      // 60 of 80: ratio 1.2, largest to 100
    EXPECT_EQ(e[200], 33);
    HistSegment seg[258];
    const int n = EqualizedCurveSegments(e, seg);
    // Empty levels are stepped over instead of pulling the curve to the base line. After the first
    // segment at the left edge come 0 to 50, 50 to 200 and 200 to 255.
    ASSERT_EQ(n, 4);
    EXPECT_EQ(seg[1].x1, 0);
    EXPECT_EQ(seg[1].x2, 50);
    EXPECT_EQ(seg[2].x2, 200);
    EXPECT_EQ(seg[3].x2, 255);
}

TEST(LevelMarkers, PressesPickTheNearestMarker)
{
    // Black and mid are closer together than the reach of a marker, so that some presses lie
    // within reach of both.
    const std::int16_t levels[3] = {100, 104, 200};
    struct Case {
        double x, y;
        int marker;
    };
    // A press counts from -16 to -5 in height and up to 7 to either side: 207 still takes the
    // marker at 200, 207.6 does not. At 103 mid is 1 away and black 3, so mid is taken.
    const Case cases[] = {
        {100, -16, 1},    {100, -5, 1},  {100, -16.5, 0}, {100, -4.5, 0}, {102, -10, 1},   // a tie goes to black
        {103, -10, 2},    {207, -10, 3}, {207.6, -10, 0}, {150, -10, 0},  {93, -12, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(MarkerAt(c.x, c.y, levels), c.marker) << c.x << ", " << c.y;
}

TEST(LevelMarkers, DragLimits)
{
    struct Case {
        const char* what;
        std::int16_t before[3];
        int marker;
        double x;
        std::int16_t black, white;   // mid checked apart
        bool moved;
    };
    // Black and white keep at least 20 between them. Black at 105 is refused with white at 120,
    // although it is still left of mid, and white at 255 is refused with black at 240.
    const Case cases[] = {
        {"black right of mid stays", {40, 100, 200}, 1, 120, 40, 200, false},
        {"black within white - 20", {40, 110, 120}, 1, 105, 40, 120, false},
        {"black moves", {40, 100, 200}, 1, 60.4, 60, 200, true},
        {"black below 0 holds at 0", {40, 100, 200}, 1, -30, 0, 200, true},
        {"white near black stays", {240, 245, 250}, 3, 255, 240, 250, false},
        {"white moves", {40, 100, 200}, 3, 230, 40, 230, true},
        {"mid on black stays", {40, 100, 200}, 2, 40, 40, 200, false},
        {"mid moves", {40, 100, 200}, 2, 150.5, 40, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int16_t l[3] = {c.before[0], c.before[1], c.before[2]};
        // Taken before the drag, because moving black or white places mid anew from this gamma.
        const float gamma = GammaFromLevels(l);
        EXPECT_EQ(DragMarker(c.marker, c.x, l, gamma), c.moved);
        EXPECT_EQ(l[0], c.black);
        EXPECT_EQ(l[2], c.white);
        if (c.moved && c.marker != 2) {
            // Mid is a whole number, so the gamma worked out from the moved levels comes close to
            // the old one but seldom hits it exactly.
            EXPECT_NEAR(GammaFromLevels(l), gamma, 0.05);   // the gamma is kept
        }
        if (c.marker == 2 && c.moved) {
            EXPECT_EQ(l[1], 150);
        }
    }
}

TEST(LevelMarkers, GammaTextAndAutoGray)
{
    EXPECT_EQ(GammaText(0.985f), "1.00");
    // Values within about .02 of 1 are shown as 1.00, where plain rounding would give 1.02 here.
    // 0.979 lies outside that band and keeps its own digits.
    EXPECT_EQ(GammaText(1.019f), "1.00");
    EXPECT_EQ(GammaText(0.979f), "0.98");
    EXPECT_EQ(GammaText(2.5f), "2.50");

    // Auto Gray keeps the gamma of the levels before it.
    const std::int16_t previous[3] = {0, 100, 255};
    const float gamma = GammaFromLevels(previous);
    // Black and white are the new points found in the image, while mid is still the old one.
    // Settling replaces mid with the gray that gives the earlier gamma between the new ends.
    std::int16_t l[3] = {30, 100, 220};
    EXPECT_TRUE(SettleAutoGrayLevels(l, previous, gamma));
    EXPECT_EQ(l[1], GrayFromGamma(l, gamma));
    EXPECT_NEAR(GammaFromLevels(l), gamma, 0.02);

    // Mid is put strictly between black and white.
    std::int16_t narrow[3] = {100, 0, 102};
    EXPECT_TRUE(SettleAutoGrayLevels(narrow, previous, 100.0f));
    EXPECT_EQ(narrow[1], 101);

    // A flat image: the 1 % and 99 % points coincide and the levels in force stay.
    for (int width : {0, 1}) {
        // With a width of 0 or 1 there is no whole number between the ends for mid. The call
        // reports false and puts all three earlier levels back, not just mid.
        std::int16_t flat[3] = {77, 100, static_cast<std::int16_t>(77 + width)};
        EXPECT_FALSE(SettleAutoGrayLevels(flat, previous, gamma));
        EXPECT_EQ(flat[0], 0);
        EXPECT_EQ(flat[1], 100);
        EXPECT_EQ(flat[2], 255);
        EXPECT_FALSE(std::isnan(GammaFromLevels(flat)));
    }
}

// ---------------------------------------------------------------------------
// The controls on a form laid out like the process window.

const CFormControlSpec kWindow[] = {
    {.name = "picFunctions", .kind = FormCtl::PictureBox, .left = 120, .top = 6000, .width = 14955, .height = 1155,
     .fontSize = 8.25f},
    {.name = "pnlP", .index = 1, .kind = FormCtl::Panel3D, .left = 3840, .top = 7320, .width = 7335, .height = 2715,
     .text = "Adjust Grayshade", .alignment = 6, .visible = false},
    {.name = "pnlP", .index = 2, .kind = FormCtl::Panel3D, .left = 3840, .top = 7260, .width = 7335, .height = 2715,
     .text = "Enhance Edges", .alignment = 6, .visible = false},
    {.name = "pnlP", .index = 3, .kind = FormCtl::Panel3D, .left = 3840, .top = 7260, .width = 7335, .height = 2715,
     .text = "Select and Apply Screen", .alignment = 6, .visible = false},
    {.name = "pnlP", .index = 4, .kind = FormCtl::Panel3D, .left = 3840, .top = 7260, .width = 7335, .height = 2715,
     .text = "Combine Image with Screen and Threshold", .alignment = 6, .visible = false},
    {.name = "pnlP", .index = 5, .kind = FormCtl::Panel3D, .left = 3540, .top = 7260, .width = 7935, .height = 2715,
     .text = "Simulate Engraving", .alignment = 6, .visible = false},
    {.name = "pnlMachine", .kind = FormCtl::Panel3D, .left = 300, .top = 7380, .width = 3015, .height = 2595},
    {.name = "pnlInfo", .kind = FormCtl::Panel3D, .left = 300, .top = 7440, .width = 3015, .height = 2595,
     .visible = false},
    {.name = "txtGray", .kind = FormCtl::TextBox, .left = 780, .top = 8700, .width = 2235, .height = 375,
     .visible = false},
    {.name = "lblGray", .kind = FormCtl::Label, .left = 960, .top = 8100, .width = 1815, .height = 540,
     .visible = false},
};

// The test is itself the panels' host: the panels ask it for the engine and preview and report
// runs and spot outlines to it. The controls, engine and preview are real; only the window around
// them is replaced.
struct PanelsFixture : ::testing::Test, IProcessPanelHost {
    CTempDir dir;
    // The engine is built on this session and the preview on the engine. Members are destroyed in
    // reverse order, so the session must stay above the engine and the engine above the preview.
    CSessionState session;
    std::unique_ptr<CEngineState> engine;
    std::unique_ptr<CPreviewPipeline> preview;
    CForm* form = nullptr;
    CProcessPanels* panels = nullptr;
    int firstStage = 0;
    std::vector<int> runs;
    std::vector<int> spots;

    void SetUp() override
    {
        Nv2AddProgramStrings();
        engine = std::make_unique<CEngineState>(CProgramFolders(dir.Path().string() + "/", dir.Path().string() + "/"),
                                                session);
        preview = std::make_unique<CPreviewPipeline>(*engine);
        form = new CForm(CFormSpec {.name = "frmProcess", .caption = "Interactive Process Window", .left = 60,
                                    .top = 585, .width = 15240, .height = 10830, .fontSize = 9.75f, .bold = true},
                         kWindow);
        panels = new CProcessPanels(*form, static_cast<IProcessPanelHost&>(*this));
        panels->AddControls();
        // The preview region is 225 x 225, which is 50625 pixels; the flat image in the histogram
        // test uses that total.
        preview->View.Zoom.RegionWidth = 225;
        preview->View.Zoom.RegionHeight = 225;
        // Rows and columns of the preview buffer count from 1.
        for (int r = 1; r <= 225; ++r)
            for (int x = 1; x <= 225; ++x) preview->Buffers.GrayIn.At(x, r) = PhotoPixel(r, x, 225, 225);
        // Has to follow the filling of the buffer, whose grays it counts. Auto Gray finds its
        // levels in this histogram.
        preview->FillPreviewHistogram();
        engine->Tone.Levels[0] = 20;
        engine->Tone.Levels[1] = 110;
        engine->Tone.Levels[2] = 230;
    }
    void TearDown() override
    {
        // The form goes while the engine and preview still exist, since the panels on it reach
        // both through this fixture and the members are destroyed only after TearDown.
        form->Unload();
        QCoreApplication::processEvents();
    }

    // What the window gives the panels: the test's engine and preview, the
    // runs and spot outlines recorded.
    CEngineState& Engine() const override { return *engine; }
    CPreviewPipeline* Pipeline() const override { return preview.get(); }
    void SetFirstStage(int s) override { firstStage = s; }
    void Process() override
    {
        // The first stage is noted as it stands at the call; the panels set it through
        // SetFirstStage beforehand.
        runs.push_back(firstStage);
        // Held until the function returns, so that events raised by controls during the run are
        // ignored and cannot start another run inside it.
        CBusyScope busy;   // as the window's preview run
        PreviewSettings s;
        s.Gray = Ctl<CSSCheck>("chkGray")->Value() != 0;
        s.Threshold = static_cast<std::int16_t>(Ctl<CFormScrollBar>("hsbThresh")->Value());
        preview->Process(firstStage, s);
    }
    void DrawSpotOutline(int mode) override { spots.push_back(mode); }
    // Panel 5 is 7935 wide and the others 7335. Starting 300 further left gives it the same
    // centre, 7507.5.
    QPointF PanelPlace(int i) const override { return QPointF(i == 5 ? 3540 : 3840, 7300); }
    template <class T>
    T* Ctl(const char* name, int index = -1)
    {
        return form->Ctl<T>(name, index);
    }
};

TEST_F(PanelsFixture, LabelClickIsAButtonClick)
{
    // The label lies on its button and would swallow the mouse, so a click on it has to be passed
    // on to the strip as a click on button 4.
    form->Show();
    auto* label = Ctl<CFormLabel>("lblF", 4);
    ASSERT_NE(label, nullptr);
    QTest::mouseClick(label, Qt::RightButton, {}, label->rect().center());
    // Check boxes hold -1 for ticked and 0 for unticked, not 1 and 0.
    EXPECT_EQ(Ctl<CSSCheck>("chkScreen")->Value(), -1);
    EXPECT_EQ(label->text(), "ON");
    EXPECT_EQ(runs, std::vector<int>({3}));
    auto* button = Ctl<CSSPanel>("pnlF", 4);
    EXPECT_EQ(button->BackColor(), QColor(0, 192, 0));
    QTest::mouseClick(button, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(Ctl<CSSCheck>("chkScreen")->Value(), 0);
    EXPECT_EQ(label->text(), "OFF");
    EXPECT_EQ(button->BackColor(), QColor(255, 255, 255));
    // Switching a stage off changes the picture as much as switching it on, so both clicks rerun
    // from 3.
    EXPECT_EQ(runs, std::vector<int>({3, 3}));

    // Left on the Simulation label shows the engraver panel and its spot.
    QTest::mouseClick(Ctl<CFormLabel>("lblF", 6), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(engine->Work.CurrentPanel, 5);
    EXPECT_TRUE(form->Control("pnlP", 5)->isVisibleTo(form));
    EXPECT_FALSE(form->Control("pnlP", 3)->isVisibleTo(form));
    EXPECT_EQ(spots, std::vector<int>({-1}));
    EXPECT_EQ(runs.size(), 2u);

    // The refusal, through the real box.
    CMsgBoxScript script({IDOK});
    QTest::mouseClick(Ctl<CFormLabel>("lblF", 6), Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_EQ(script.Calls().size(), 1u);
    EXPECT_EQ(script.Calls()[0].text, "Thresholding must be ON in order to Simulate Engraving.");
    EXPECT_EQ(script.Calls()[0].caption, "Turn Thresholding ON");
    EXPECT_EQ(Ctl<CSSCheck>("chkEngrave")->Value(), 0);
    // The refusal must give the flag back, or the strip would ignore every later click.
    EXPECT_EQ(BusyFlag, 0);
}

TEST_F(PanelsFixture, FieldsMoveBarsAndBarsRerunThePreview)
{
    // The smoothing bar reruns the preview only while Enhance is on. The run caused by the tick
    // itself is then cleared away.
    Ctl<CSSCheck>("chkSharp")->SetValue(-1);   // reruns from 2
    runs.clear();
    auto* field = Ctl<CTextBox>("txtSmooth");
    field->setText("40");
    // This field takes its value over when a key is released, so setting the text alone would not
    // move the bar.
    QTest::keyRelease(field, Qt::Key_0);
    EXPECT_EQ(Ctl<CFormScrollBar>("hsbSmooth")->Value(), 40);
    EXPECT_EQ(runs, std::vector<int>({2}));

    // The angle field reacts to every change of its text.
    Ctl<CTextBox>("txtTheta")->setText("-45");
    EXPECT_EQ(Ctl<CFormScrollBar>("hsbTheta")->Value(), -45);
    EXPECT_EQ(engine->Work.PatternParams[3], -45);
    Ctl<CTextBox>("txtTheta")->setText("95");
    // 95 is outside the range of the angle, and the field goes back to the bar's -45 at once.
    EXPECT_EQ(Ctl<CTextBox>("txtTheta")->text(), "-45");
    EXPECT_EQ(runs.size(), 1u);   // the screen is off

    // The threshold bar leaves the first stage at 4 without a rerun.
    Ctl<CFormScrollBar>("hsbThresh")->SetValue(128);
    // The stage is left at 4 although Threshold is off and nothing was rerun.
    EXPECT_EQ(firstStage, 4);
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(Ctl<CTextBox>("txtThresh")->text(), "128");

    Ctl<CSSOption>("optPattern")->SetValue(-1);
    EXPECT_FALSE(form->Control("pnlPattern")->isHidden());
    EXPECT_TRUE(form->Control("pnlDiffusion")->isHidden());
    Ctl<QComboBox>("cmbPatterns")->setCurrentIndex(2);
    // Row 2 of the list is pattern 3, as rows count from 0.
    EXPECT_EQ(engine->Work.PatternParams[0], 3);
    EXPECT_EQ(runs.back(), 3);
    EXPECT_EQ(Ctl<CSSOption>("optDither")->Value(), 0);
}

TEST_F(PanelsFixture, HistogramMarkersAutoGrayAndEqualisation)
{
    engine->Work.CurrentPanel = 1;
    panels->ShowStagePanel();
    // Draws the histogram and brings the level fields into line with the levels, which SetUp wrote
    // straight into the engine.
    panels->PlotHist();
    EXPECT_EQ(Ctl<CTextBox>("txtBlack")->text(), "20");
    EXPECT_EQ(Ctl<CTextBox>("txtWhite")->text(), "230");
    CProcessHistogram& h = panels->Histogram();

    // No drag while the gray stage is off.
    h.MouseDown(1, 20, -10);
    EXPECT_EQ(h.DraggedMarker(), 0);
    Ctl<CSSCheck>("chkGray")->SetValue(-1);
    runs.clear();
    // Two to the right of the marker is still within its reach. The drag then sets black to the
    // mouse's 50 itself and does not keep that offset.
    h.MouseDown(1, 22, -10);
    EXPECT_EQ(h.DraggedMarker(), 1);
    h.MouseMove(1, 50);
    EXPECT_EQ(engine->Tone.Levels[0], 50);
    EXPECT_EQ(Ctl<CTextBox>("txtBlack")->text(), "50");
    EXPECT_TRUE(runs.empty());   // the drag itself reruns nothing
    h.MouseUp(1);
    // The rerun waits for the release, so a drag over many levels costs one run.
    EXPECT_EQ(runs, std::vector<int>({1}));
    EXPECT_EQ(h.DraggedMarker(), 0);

    // Auto Gray keeps the gamma.
    const std::string gamma = Ctl<CTextBox>("txtGamma")->text().toStdString();
    Ctl<CSSCommand>("cmdAutoGray")->SetValue(true);
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_NE(engine->Tone.Levels[0], 50);
    // Both texts are rounded to two places and mid is a whole number, so the gammas agree only to
    // within a small margin.
    EXPECT_NEAR(std::stod(Ctl<CTextBox>("txtGamma")->text().toStdString()), std::stod(gamma), 0.03);

    Ctl<CSSCommand>("cmdHE")->SetValue(true);
    EXPECT_EQ(Ctl<CSSCommand>("cmdHE")->Caption(), "Hist Eq On");
    EXPECT_EQ(engine->Tone.HistEqFlag, -1);
    EXPECT_TRUE(form->Control("lbleqhist")->isVisibleTo(form));
    Ctl<CSSCommand>("cmdHE")->SetValue(true);
    EXPECT_EQ(Ctl<CSSCommand>("cmdHE")->Caption(), "Hist Eq Off");
    EXPECT_FALSE(form->Control("lbleqhist")->isVisibleTo(form));
    // Each press of the equalisation button reruns the preview, on and off alike: two runs from
    // before and two more.
    EXPECT_EQ(runs.size(), 4u);

    // A flat image: Auto Gray keeps the levels and reruns nothing.
    std::fill(std::begin(preview->Buffers.PreviewHistogram), std::end(preview->Buffers.PreviewHistogram), 0);
    // The whole count of the region, 225 x 225, stands in one bin, so the 1 % and 99 % points fall
    // on the same level and leave no room for mid.
    preview->Buffers.PreviewHistogram[128] = 50625;
    const std::int16_t before[3] = {engine->Tone.Levels[0], engine->Tone.Levels[1], engine->Tone.Levels[2]};
    Ctl<CSSCommand>("cmdAutoGray")->SetValue(true);
    EXPECT_EQ(engine->Tone.Levels[0], before[0]);
    EXPECT_EQ(engine->Tone.Levels[1], before[1]);
    EXPECT_EQ(engine->Tone.Levels[2], before[2]);
    EXPECT_EQ(runs.size(), 4u);
}

// Pictures of the strip and the gray panel for a person to look at
// (scripts/shots.sh; not a CTest test).
struct PanelsShots : PanelsFixture {};

TEST_F(PanelsShots, StripAndGrayPanel)
{
    const QString shots = ShotsFolder();
    form->Show();
    // The order matters: Simulation is refused while Threshold is off, and the refusal would open
    // a message box with nobody to answer it.
    Ctl<CSSCheck>("chkGray")->SetValue(-1);
    Ctl<CSSCheck>("chkThresh")->SetValue(-1);
    Ctl<CSSCheck>("chkEngrave")->SetValue(-1);
    engine->Tone.HistEqFlag = -1;
    // The flag was set directly and not with the button, so the table that belongs to it has to be
    // built here.
    preview->BuildEqualizeTable();
    panels->ShowStageStates();
    panels->DrawStageArrows();
    for (int panel = 1; panel <= 4; ++panel) {
        engine->Work.CurrentPanel = static_cast<std::int16_t>(panel);
        panels->ShowStagePanel();
        // The histogram belongs to the gray panel, so it is drawn only for that picture.
        if (panel == 1) panels->PlotHist();
        if (panel == 3) Ctl<CSSOption>("optDither")->SetValue(-1);
        // Lets waiting layout and paint events run, so that the picture shows the panel just
        // chosen.
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->grab().save(QString("%1/process_panel%2.png").arg(shots).arg(panel)));
    }
    Ctl<CSSOption>("optPattern")->SetValue(-1);
    // The loop ended on panel 4. The screen panel is shown once more, now with the pattern choice
    // in place of the diffusion one.
    engine->Work.CurrentPanel = 3;
    panels->ShowStagePanel();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(QString("%1/process_panel3_pattern.png").arg(shots)));
}

}  // namespace
