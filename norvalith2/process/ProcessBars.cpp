/*
 * Runs the parameter bars from a table whose rows give each bar's controls, range, stage and rerun
 * condition. A typed text goes through JudgeTypedValue and, if it holds a number, is set on the
 * bar; a new bar value brings the host to BarChange, which writes the field, updates the screen
 * cell and reruns the preview. While the busy flag is -1 these reruns are held back, so the
 * controls can be filled in bulk.
 */
#include "ProcessBars.h"

#include "FormsNumberText.h"
#include "FormsTextRules.h"
#include "ProcessStrip.h"

namespace nv2 {

namespace {

// BarSpecOf indexes by the enum's value, so the rows must stay in the order of Bar.
const BarSpec kBars[kBarCount] = {
    {Bar::Smooth, "hsbSmooth", "txtSmooth", false, 0, 100, 1, kEnhanceStage, RerunWhen::StageOn, 0, 3028},
    {Bar::Strength, "hsbStrength", "txtStrength", false, -100, 100, 0, kEnhanceStage, RerunWhen::StageOn, 0, 3030},
    {Bar::EDdensity, "hsbEDdensity", "txtEDdensity", false, -100, 100, 1, kScreenStage, RerunWhen::StageOn, 0, 3046},
    {Bar::Noise, "hsbNoise", "txtNoise", false, 0, 100, 1, kScreenStage, RerunWhen::StageOn, 0, 3047},
    {Bar::Pattern, "hsbPattern", "txtPattern", false, 1, 300, 25, kScreenStage, RerunWhen::StageOn, 0, 3049},
    {Bar::BlackWidth, "hsbBlackWidth", "txtBlackWidth", true, 1, 100, 1, kScreenStage, RerunWhen::StageOn, 2, 3051},
    {Bar::GrayWidth, "hsbGrayWidth", "txtGrayWidth", true, 1, 100, 1, kScreenStage, RerunWhen::StageOn, 3, 3052},
    {Bar::Theta, "hsbTheta", "txtTheta", true, -90, 90, 0, kScreenStage, RerunWhen::StageOn, 4, 3050},
    {Bar::Screen, "hsbScreen", "txtScreen", false, 0, 100, 0, kThresholdStage, RerunWhen::Always, 0, 3031},
    {Bar::Thresh, "hsbThresh", "txtThresh", false, 0, 255, 0, kThresholdStage, RerunWhen::ThreshOn, 0, 3033},
};

}  // namespace

const BarSpec& BarSpecOf(Bar bar) { return kBars[static_cast<int>(bar)]; }
const BarSpec* BarSpecs() { return kBars; }

TypedResult JudgeTypedValue(Bar bar, const std::string& typed, int barValue)
{
    const BarSpec& spec = BarSpecOf(bar);
    std::string text = typed;
    TypedResult r;
    switch (CheckIntegerText(text)) {
    case kTextBad:
        r.rewrite = true;
        r.text = std::to_string(barValue);
        return r;
    case kTextEmpty:
        return r;
    default:
        break;
    }
    int v = CInt(Val(text));
    // With the Pattern bar at 25, a typed 0 gives 1 but 400 gives 25.
    if (bar == Bar::Pattern && v <= 0)
        v = 1;
    else if (v < spec.min || v > spec.max)
        v = barValue;
    r.rewrite = true;
    r.text = std::to_string(v);
    r.setBar = true;
    r.value = v;
    return r;
}

CParameterBars::CParameterBars(IParameterBarsHost& host, short& busyFlag) : m_host(host), m_busy(busyFlag) {}

void CParameterBars::BarChange(Bar bar)
{
    if (m_busy == -1) return;
    const BarSpec& spec = BarSpecOf(bar);
    const int value = m_host.BarValue(bar);
    m_host.SetFieldText(bar, std::to_string(value));
    // Elements count from 1, so BlackWidth (2) writes index 1. The cell is rebuilt before the
    // rerun below, which then starts with the new pattern.
    if (spec.patternElement > 0) {
        // The screen cell follows the pattern bars even while the screen is off.
        m_host.PatternParams()[spec.patternElement - 1] = static_cast<std::int16_t>(value);
        m_host.BuildScreenCell();
    }
    switch (spec.when) {
    case RerunWhen::StageOn:
        if (m_host.StageOn(spec.stage)) Rerun(spec.stage);
        break;
    case RerunWhen::Always:
        Rerun(spec.stage);
        break;
    case RerunWhen::ThreshOn:
        // The first stage is set even while the threshold stage is off; only the run waits for it.
        m_host.SetFirstStage(spec.stage);
        if (m_host.StageOn(kThresholdStage)) m_host.Process();
        break;
    }
}

void CParameterBars::Typed(Bar bar)
{
    const TypedResult r = JudgeTypedValue(bar, m_host.FieldText(bar), m_host.BarValue(bar));
    // The text is written even if the bar already holds the value, since then no BarChange follows
    // to tidy the field. In a pattern field this write re-enters Typed, which ends because the
    // second pass writes the same text.
    if (r.rewrite) m_host.SetFieldText(bar, r.text);
    if (r.setBar) m_host.SetBarValue(bar, r.value);
}

void CParameterBars::DitherClick(bool value)
{
    // The panels switch even while busy; only the rerun is held back.
    m_host.SetSubPanels(value, !value);
    if (m_busy != -1 && value) Rerun(kScreenStage);
}

void CParameterBars::PatternClick(bool value)
{
    m_host.SetSubPanels(!value, value);
    if (m_busy != -1 && m_host.StageOn(kScreenStage)) Rerun(kScreenStage);
}

void CParameterBars::PatternListClick(int listIndex)
{
    if (m_busy == -1 || listIndex < 0) return;
    // Pattern numbers start at 1, list positions at 0.
    m_host.PatternParams()[0] = static_cast<std::int16_t>(listIndex + 1);
    m_host.BuildScreenCell();
    Rerun(kScreenStage);
}

void CParameterBars::Rerun(int stage)
{
    m_host.SetFirstStage(stage);
    m_host.Process();
}

}  // namespace nv2
