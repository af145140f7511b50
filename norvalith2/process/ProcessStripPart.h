// The stage strip, the parameter bars and the histogram as a part of the
// interactive process window: the window makes it once in its constructor
// and calls its procedures; the controls and their handlers are
// CProcessPanels', which reach the window through this part.
#pragma once

#include "ProcessPanels.h"
#include "ProcessPart.h"

class CStripPart : public CProcessPart, private nv2::IProcessPanelHost {
public:
    explicit CStripPart(CFrmProcess& form);
    virtual ~CStripPart() = default;

    // Arrows between the stage buttons, drawn into the kept layer of
    // picFunctions.
    void DrawStageArrows();
    // The stage buttons' colours and OFF/ON labels from the stage switches.
    void ShowStageStates();
    // Places and shows the panel of CurrentPanel (hiding the others) and
    // frames its stage button.
    void ShowStagePanel();
    // The histogram picture (raw or equalised) and the level markers with
    // the Black, White and Gamma fields.
    void PlotHist();
    void TrianglePlot();
    // After ParamsToControls has set the controls from the record: the
    // histogram's fields and working values from its controls.
    void ControlsLoaded();
    nv2::CProcessPanels& Panels() { return *m_panels; }

private:
    // IProcessPanelHost: the window's engine, preview, first stage, spot
    // outline and panel places.
    nv2::CEngineState& Engine() const override;
    nv2::CPreviewPipeline* Pipeline() const override;
    void SetFirstStage(int stage) override;
    void Process() override;
    void DrawSpotOutline(int mode) override;
    QPointF PanelPlace(int panel) const override;

    nv2::CProcessPanels* m_panels;   // a child of the window
};
