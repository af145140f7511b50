// The stage strip, the parameter bars and the histogram as a part of the
// interactive process window: the window makes it once in its constructor
// and calls its hooks; the controls and their handlers are CProcessPanels'.
#pragma once

#include "ProcessPart.h"

namespace nv2 {
class CProcessPanels;
}

class CStripPart : public CProcessPart {
public:
    explicit CStripPart(CFrmProcess& form);

    void DrawStageArrows() override;
    void ShowStageStates() override;
    bool ShowStagePanel() override;
    void PlotHist() override;
    void TrianglePlot() override;
    void ControlsLoaded() override;
    nv2::CProcessPanels& Panels() { return *m_panels; }

private:
    nv2::CProcessPanels* m_panels;   // a child of the window
};
