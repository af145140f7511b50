/*
 * Connects the process window to its strip panels in both directions: the window's calls go on to
 * the panels, and what the panels ask of their host is answered from the window's state, engine
 * and pipeline.
 */
#include "ProcessStripPart.h"

#include "CFrmProcess.h"

CStripPart::CStripPart(CFrmProcess& form) : CProcessPart(form)
{
    // The panels keep a reference to this part as their host.
    m_panels = new nv2::CProcessPanels(form, static_cast<nv2::IProcessPanelHost&>(*this));
    m_panels->AddControls();
}

void CStripPart::DrawStageArrows() { m_panels->DrawStageArrows(); }
void CStripPart::ShowStageStates() { m_panels->ShowStageStates(); }
void CStripPart::ShowStagePanel() { m_panels->ShowStagePanel(); }
void CStripPart::PlotHist() { m_panels->PlotHist(); }
void CStripPart::TrianglePlot() { m_panels->TrianglePlot(); }
void CStripPart::ControlsLoaded() { m_panels->Histogram().ControlsLoaded(); }

nv2::CEngineState& CStripPart::Engine() const { return Form().Engine(); }
// Asked first because Pipeline() is dereferenced as an object, while the panels expect nullptr for
// none.
nv2::CPreviewPipeline* CStripPart::Pipeline() const { return Form().HasPipeline() ? &Form().Pipeline() : nullptr; }
void CStripPart::SetFirstStage(int stage) { Form().State().FirstStage = static_cast<std::int16_t>(stage); }
void CStripPart::Process() { Form().Process(); }
void CStripPart::DrawSpotOutline(int mode) { Form().DrawSpotOutline(mode); }

QPointF CStripPart::PanelPlace(int panel) const
{
    return QPointF(Form().State().PanelLeft[panel], Form().State().PanelTop);
}
