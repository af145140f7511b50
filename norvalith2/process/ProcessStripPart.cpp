#include "ProcessStripPart.h"

#include "CFrmProcess.h"
#include "ProcessPanels.h"

CStripPart::CStripPart(CFrmProcess& form) : CProcessPart(form)
{
    nv2::ProcessPanelCalls calls;
    calls.Engine = [&form]() -> nv2::CEngineState& { return form.Engine(); };
    calls.Pipeline = [&form]() { return form.HasPipeline() ? &form.Pipeline() : nullptr; };
    calls.SetFirstStage = [&form](int stage) { form.State().FirstStage = static_cast<std::int16_t>(stage); };
    calls.Process = [&form] { form.Process(); };
    calls.DrawSpotOutline = [&form](int mode) { form.DrawSpotOutline(mode); };
    calls.PanelPlace = [&form](int panel) {
        return QPointF(form.State().PanelLeft[panel], form.State().PanelTop);
    };
    m_panels = new nv2::CProcessPanels(form, std::move(calls));
    m_panels->AddControls();
}

void CStripPart::DrawStageArrows() { m_panels->DrawStageArrows(); }
void CStripPart::ShowStageStates() { m_panels->ShowStageStates(); }

void CStripPart::ShowStagePanel() { m_panels->ShowStagePanel(); }

void CStripPart::PlotHist() { m_panels->PlotHist(); }
void CStripPart::TrianglePlot() { m_panels->TrianglePlot(); }

void CStripPart::ControlsLoaded() { m_panels->Histogram().ControlsLoaded(); }
