// The stage strip, the parameter panels' bars and fields and the gray
// panel's histogram, bound to the controls of the interactive process
// window. The window makes one CProcessPanels right after its own controls
// (before it fits itself to the screen), calls AddControls, and calls the
// strip's procedures where its start-up, Resize, clock and parameter
// binding need them; everything else these controls do happens in their
// own handlers here.
#pragma once

#include "ProcessBars.h"
#include "ProcessHistogram.h"
#include "ProcessStrip.h"

#include <QObject>
#include <QPointF>

#include <memory>

class CForm;

namespace nv2 {

class CEngineState;
class CPreviewPipeline;

// What the panels need of the window (the window's strip part implements
// it; every call is there, the compiler sees to it).
class IProcessPanelHost {
public:
    virtual CEngineState& Engine() const = 0;                 // CurrentPanel, tone, pattern and screen cell
    virtual CPreviewPipeline* Pipeline() const = 0;           // nullptr while there is none
    virtual void SetFirstStage(int stage) = 0;                // the window's FirstStage
    virtual void Process() = 0;                               // the preview from FirstStage on
    virtual void DrawSpotOutline(int mode) = 0;               // the engraver panel's spot outline
    virtual QPointF PanelPlace(int panel) const = 0;          // PanelLeft(i), PanelTop of parameter panel i

protected:
    ~IProcessPanelHost() = default;
};

class CProcessPanels : public QObject,
                       private IStageStripHost,
                       private IParameterBarsHost,
                       private IHistogramHost {
public:
    CProcessPanels(CForm& form, IProcessPanelHost& host);
    ~CProcessPanels() override;

    // The strip's buttons and legend inside picFunctions, the contents of
    // pnlP(1) to pnlP(4) and the simulation switch chkEngrave in pnlP(5),
    // with their handlers.
    void AddControls();

    // The window's procedures of the strip.
    void EnableStageButtons(bool enable);
    void ShowStageStates();
    void DrawStageArrows();
    void ShowStagePanel();
    // The dotted frame round the selected stage's button (also redrawn by
    // the window's clock).
    void FrameStageButton();
    void PlotHist() { m_histogram->PlotHist(); }
    void TrianglePlot() override { m_histogram->TrianglePlot(); }

    CStageStrip& Strip() { return *m_strip; }
    CParameterBars& Bars() { return *m_bars; }
    CProcessHistogram& Histogram() { return *m_histogram; }

private:
    // IStageStripHost
    bool StageChecked(int stage) const override;
    void SetStageChecked(int stage, bool on) override;
    std::string ButtonLabel(int button) const override;
    void ShowButton(int button, bool on) override;
    void SetStageButtonsEnabled(bool enabled) override { EnableStageButtons(enabled); }
    std::int16_t CurrentPanel() const override;
    void SetCurrentPanel(std::int16_t panel) override;
    bool InfoVisible() const override;
    void SetInfoVisible(bool visible) override;
    void SetGrayReadoutVisible(bool visible) override;
    void SetMachineVisible(bool visible) override;
    void RunProcess(int firstStage) override;
    void LetEventsRun() override;
    void RefuseSimulation() override;

    // IParameterBarsHost
    int BarValue(Bar bar) const override;
    void SetBarValue(Bar bar, int value) override;
    std::string FieldText(Bar bar) const override;
    void SetFieldText(Bar bar, const std::string& text) override;
    bool StageOn(int stage) const override { return StageChecked(stage); }
    void SetSubPanels(bool diffusionVisible, bool patternVisible) override;
    std::int16_t* PatternParams() override;
    void BuildScreenCell() override;
    void SetFirstStage(int stage) override { m_calls.SetFirstStage(stage); }
    void Process() override { m_calls.Process(); }

    // IHistogramHost
    CEngineState& Engine() const override { return m_calls.Engine(); }
    CPreviewPipeline* Pipeline() const override { return m_calls.Pipeline(); }
    bool GrayOn() const override;

    void AddBarRows();
    void Connect();

    CForm& m_form;
    IProcessPanelHost& m_calls;
    std::unique_ptr<CStageStrip> m_strip;
    std::unique_ptr<CParameterBars> m_bars;
    CProcessHistogram* m_histogram;   // owned as a child QObject of the form
};

}  // namespace nv2
