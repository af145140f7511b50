// frmProcess, the "Interactive Process Window": the user tunes the
// processing parameters on a 225 x 225 preview of the photograph (or of a
// zoomed region of it) before the whole image is processed. Two views,
// Image In and Image Out, above a strip of stage buttons; below it one of
// five parameter panels, the engraver panel or the image
// information, the command panel and the status bar.
//
// This class is the window as a whole: its layout, its load (start-up),
// the views' layout (SetUpPics), resize, the clock and message timers,
// RestoreGraphics, the info panel, the binding of the parameter record to
// the controls with the snapshot that tells whether anything changed, the
// parameter-set commands, and the ways out (Proceed, Exit, the close box,
// the Help menu). The panels' controls and their behaviour are parts of
// their own (ProcessPart.h), made by the constructor.
//
// Commands that leave the window or load, save or restore parameters are
// ignored until the load has finished: the load lets events run on its
// way, and acting then would work on buffers not yet filled.
#pragma once

#include "CForm.h"
#include "CPreviewPipeline.h"
#include "ParameterRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFormTimer;
class CMenuArray;
class CPictureBox;
class CProcessEngraver;
class CProcessViews;
class CStripPart;

namespace nv2 {
class CEngineState;
}

// The window's own values (they start afresh with every load).
struct ProcessFormState {
    // First stage Process reruns: 1 gray adjust, 2 enhance, 3 screen,
    // 4 threshold, 5 simulation, 6 redraw only.
    std::int16_t FirstStage = 0;
    float PanelLeft[6] = {};                 // 1..5: left edge of pnlP(i)
    float PanelTop = 0.0f;                   // top of the panels, pnlInfo, pnlCommands
    // The input image's palette as its file has it; the views draw the
    // grey buffers through a grey ramp whatever it holds.
    std::uint32_t InputPalette[256] = {};
    nv2::ParameterRecord SavedParams;        // snapshot for ParamsChanged
    int ParamMenuCount = 0;                  // recent entries mnuParam(1..n)
    float DragGamma = 0.0f;
    std::int16_t ZoomDragging = 0;
    float DragStartX = 0.0f, DragStartY = 0.0f;
    float DragEndX = 0.0f, DragEndY = 0.0f;
    std::int16_t LastFocusX = 0;
    float RefSpotAmplitude = 0.0f, RefSpotSigmaX = 0.0f, RefSpotSigmaY = 0.0f;
};

class CFrmProcess : public CForm {
    Q_OBJECT
public:
    CFrmProcess();
    ~CFrmProcess() override;

    // The window's loader: refuses a machine without a lens or a
    // resolution (with a message; nullptr), else makes the window and runs
    // its load, which shows it and runs the first preview.
    static CForm* LoadNew();
    // Whether the current machine can drive the laser model (a lens spot
    // size and a resolution, each positive).
    static bool MachineUsable();
    void Load();
    // True from construction until the load has run its first preview.
    bool StartingUp() const { return m_startingUp; }
    // Whether the commands act: not while the load runs, nor once Proceed
    // has begun to leave the window.
    bool AcceptsCommands() const { return !m_startingUp && !m_leaving; }

    // --- state ------------------------------------------------------------------
    ProcessFormState& State() { return m_state; }
    const ProcessFormState& State() const { return m_state; }
    nv2::CEngineState& Engine() const { return *m_engine; }
    // The preview: its buffers (InputCopy = Buffers.UnprocessedCopy) and
    // view state (ZoomRect = View.RightViewRect, InRect = View.LeftViewRect,
    // LeftOwnCopy = View.LeftViewDrawn, ZoomScale, BigPics, SynchViews...).
    // Exists from the load's buffer step until Proceed frees it.
    bool HasPipeline() const { return m_pipeline != nullptr; }
    nv2::CPreviewPipeline& Pipeline() const { return *m_pipeline; }
    CFormTimer& Clock() const { return *m_clock; }
    CFormTimer& MsgTimer() const { return *m_msgTimer; }
    CMenuArray& ParamMenu() const { return *m_mnuParam; }
    std::int16_t CurrentPanel() const;
    void SetCurrentPanel(std::int16_t panel);

    // The stage switches, screen choice and bars as the controls hold them.
    nv2::PreviewSettings Settings() const;
    // How often the preview ran, and BusyFlag as the last run found it.
    int ProcessRuns() const { return m_processRuns; }
    short BusyAtLastRun() const { return m_busyAtLastRun; }
    // Reruns the preview from State().FirstStage and draws both views and
    // the scale caption.
    void Process();

    // --- start-up and layout -------------------------------------------------------
    void SetUpPics();
    void OnResize();
    void RestoreGraphics();
    void ClockTick();
    void MsgTimerTick();
    void HideInfo();
    // The image information labels of pnlInfo.
    void ShowImageInfo();

    // --- the parts' procedures (ProcessPart.h) ----------------------------------------
    void DrawStageArrows();
    void ShowStageStates();
    void ShowStagePanel();
    void PlotHist();
    void TrianglePlot();
    void DrawSpotOutline(int flag);
    void FrameRightRegion();
    void ArmContextHelp();

    // --- parameter binding and sets ---------------------------------------------------
    void ParamsToControls();
    void UpdateProcessD();
    void SaveProcessD();
    // -1 when CurrentParams differs from the snapshot in a compared field.
    std::int16_t ParamsChanged() const;
    void ResetAlmostEverything();
    void Restore();
    void LoadParams();
    void LoadRecentParams(int index);
    void LastParams();
    void SaveParams();

    // --- leaving -------------------------------------------------------------------------
    void Proceed();
    void ExitCommand();

private:
    void BuildMenus();
    // The command panel and the File and Options menus (off while the
    // load runs).
    void EnableCommands(bool enable);
    void ConnectCommands();
    void FillMachineLists();
    void ShowGrayOrMachine();
    void DrawViews(bool left);
    void ComputeSpot(bool reference);
    // Steps of applying a set that Restore shares: panels, histogram,
    // spot, screen cell, and the whole preview anew.
    void ApplySet();
    void LoadSetAt(const std::string& path);

    ProcessFormState m_state;
    nv2::CEngineState* m_engine = nullptr;
    std::unique_ptr<nv2::CPreviewPipeline> m_pipeline;
    // The parts (ProcessPart.h): stage strip with bars and histogram,
    // engraver panel, views.
    std::unique_ptr<CStripPart> m_strip;
    std::unique_ptr<CProcessEngraver> m_engraver;
    std::unique_ptr<CProcessViews> m_views;
    CFormTimer* m_clock = nullptr;
    CFormTimer* m_msgTimer = nullptr;
    CMenuArray* m_mnuParam = nullptr;
    bool m_startingUp = true;
    bool m_leaving = false;
    int m_processRuns = 0;
    short m_busyAtLastRun = 0;
};
