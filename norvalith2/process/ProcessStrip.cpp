/*
 * Turns clicks on the strip and on the stage check boxes into panel selection, stage switching and
 * preview reruns, all through the host, and works out the geometry of the strip's arrows and
 * frame. The busy flag is shared by reference: while it is -1 the three click entries return at
 * once, so check boxes set from code do not start reruns of their own.
 */
#include "ProcessStrip.h"

#include "CForm.h"

#include <QString>

namespace nv2 {

namespace {

constexpr int kLeftButton = 1;

bool LabelSaysOn(const std::string& label)
{
    // The whole label must match, so a label with added blanks reads as off.
    return QString::fromStdString(label).compare(QLatin1String(kStageOnText), Qt::CaseInsensitive) == 0;
}

}  // namespace

CStageStrip::CStageStrip(IStageStripHost& host, short& busyFlag) : m_host(host), m_busy(busyFlag)
{
}

void CStageStrip::MouseUp(int button, int mouseButton)
{
    if (m_busy == -1 || button < kButtonImageIn || button >= kButtonImageOut) return;   // Image Out does nothing
    // Claimed before any host call, because Switch sets check boxes whose Click handlers would
    // otherwise run the preview as well. Every branch must reach the reset at the end; returning
    // early would leave the strip ignoring clicks.
    m_busy = -1;
    if (button == kButtonImageIn) {
        // Toggles the image information; hiding it brings back what the
        // selected panel shows beside it.
        const bool shown = m_host.InfoVisible();
        // shown is the state before this click. With the gray panel selected and the information
        // visible, the readout comes back and the information goes away; the next click reverses
        // both.
        if (m_host.CurrentPanel() == kGrayStage) {
            m_host.SetGrayReadoutVisible(shown);
            m_host.SetMachineVisible(false);
        } else {
            m_host.SetMachineVisible(shown);
            m_host.SetGrayReadoutVisible(false);
        }
        m_host.SetInfoVisible(!shown);
    } else if (mouseButton == kLeftButton) {
        // Selecting a panel never reruns the preview.
        m_host.SetCurrentPanel(static_cast<std::int16_t>(button - 1));
        m_host.ShowStagePanel();
        if (button == kGrayStage + 1) {
            m_host.TrianglePlot();
            m_host.SetGrayReadoutVisible(true);
            m_host.SetMachineVisible(false);
        } else {
            m_host.SetGrayReadoutVisible(false);
            m_host.SetMachineVisible(true);
            m_host.SetInfoVisible(false);
        }
    } else {
        Switch(button);
    }
    m_busy = 0;
}

void CStageStrip::Switch(int button)
{
    const int stage = button - 1;
    // The button flips by its label and the check box below by its own state, so the two agree
    // afterwards only if they agreed before. Simulation may not show on while thresholding is off.
    if (LabelSaysOn(m_host.ButtonLabel(button)))
        m_host.ShowButton(button, false);
    else if (stage != kSimulationStage || m_host.StageChecked(kThresholdStage))
        m_host.ShowButton(button, true);

    switch (stage) {
    case kGrayStage:
    case kEnhanceStage:
    case kScreenStage:
        m_host.SetStageChecked(stage, !m_host.StageChecked(stage));
        break;
    case kThresholdStage:
        m_host.SetStageChecked(stage, !m_host.StageChecked(stage));
        // Read after the toggle, so this is the new state: switching thresholding off takes the
        // simulation with it.
        if (!m_host.StageChecked(stage)) {
            m_host.SetStageChecked(kSimulationStage, false);
            m_host.ShowButton(kSimulationStage + 1, false);
        }
        break;
    case kSimulationStage:
        if (m_host.StageChecked(kSimulationStage)) {
            m_host.SetStageChecked(kSimulationStage, false);
        } else if (m_host.StageChecked(kThresholdStage)) {
            m_host.SetStageChecked(kSimulationStage, true);
        } else {
            m_host.RefuseSimulation();
            return;   // nothing switched, nothing rerun
        }
        break;
    default:
        return;
    }
    // The buttons stay disabled for the length of the rerun.
    m_host.SetStageButtonsEnabled(false);
    m_host.RunProcess(stage);
    m_host.SetStageButtonsEnabled(true);
}

void CStageStrip::CheckClick(int stage)
{
    if (m_busy == -1 || stage < kGrayStage || stage > kThresholdStage) return;
    // The box has already changed when its handler runs, so only the button has to follow it.
    const bool on = m_host.StageChecked(stage);
    m_host.ShowButton(stage + 1, on);
    if (stage == kThresholdStage && !on) {
        // Without thresholding there is nothing to simulate; when the
        // simulation was on its own box reruns from the simulation first.
        m_host.SetStageChecked(kSimulationStage, false);
        m_host.ShowButton(kSimulationStage + 1, false);
    }
    m_host.LetEventsRun();
    m_host.RunProcess(stage);
}

void CStageStrip::EngraveClick()
{
    if (m_busy == -1) return;
    // Held so that clearing the box below does not enter this handler again; both ways out release
    // it.
    m_busy = -1;
    const bool on = m_host.StageChecked(kSimulationStage);
    if (on && !m_host.StageChecked(kThresholdStage)) {
        m_host.RefuseSimulation();
        m_host.SetStageChecked(kSimulationStage, false);
        m_host.LetEventsRun();
        m_host.ShowButton(kSimulationStage + 1, false);
        m_busy = 0;
        return;
    }
    m_host.ShowButton(kSimulationStage + 1, on);
    m_host.RunProcess(kSimulationStage);
    m_busy = 0;
}

void CStageStrip::ShowStageStates()
{
    for (int stage = kGrayStage; stage <= kSimulationStage; ++stage)
        m_host.ShowButton(stage + 1, m_host.StageChecked(stage));
}

std::vector<StripLine> StageArrowLines(const QRectF b[7], double scaleHeight)
{
    std::vector<StripLine> lines;
    const double y = b[0].top() + b[0].height() / 2;
    for (int i = 0; i < 6; ++i) {
        // The shaft spans the gap between two buttons, and the head strokes lean about 30 degrees
        // from it, 1.732 being close to the root of 3. A gap of 100 gives d = 15, so each stroke
        // runs back 26 and 15 up or down.
        const double x1 = b[i].left() + b[i].width();
        const double x2 = b[i + 1].left();
        const double d = (x2 - x1) * 0.15;
        lines.push_back({{x1, y}, {x2, y}});
        lines.push_back({{x2, y}, {x2 - 1.732 * d, y - d}});
        lines.push_back({{x2, y}, {x2 - 1.732 * d, y + d}});
    }
    const QRectF& enhance = b[2];
    const QRectF& threshold = b[4];
    const double xa = enhance.left() + enhance.width() / 2;
    const double xb = threshold.left() + threshold.width() / 2;
    const double yt = enhance.top() + enhance.height();
    // The bypass drops 40 percent of the height the button leaves free. With a picture height of
    // 1000 and a button height of 500 it lies 200 below the button, and the head strokes use o =
    // 50.
    const double yb = yt + (scaleHeight - enhance.height()) * 0.4;
    lines.push_back({{xa, yt}, {xa, yb}});
    lines.push_back({{xb, yt}, {xb, yb}});
    lines.push_back({{xa, yb}, {xb, yb}});
    const double o = (yb - yt) * 0.25;
    lines.push_back({{xb, yt}, {xb - o, yt + 1.732 * o}});
    lines.push_back({{xb, yt}, {xb + o, yt + 1.732 * o}});
    return lines;
}

QRectF StageFrameRect(const QRectF& button, double t)
{
    // The right and bottom edges end 3 pixels outside the button, since 7 less the 4 of the offset
    // remain. At t = 15, a button from 100 to 300 gets a frame from 40 to 345.
    return {button.left() - 4 * t, button.top() - 4 * t, button.width() + 7 * t, button.height() + 7 * t};
}

QRectF ControlRect(const QWidget* control)
{
    const CFitRect r = CForm::TwipsRect(control);
    return {r.left, r.top, r.width, r.height};
}

}  // namespace nv2
