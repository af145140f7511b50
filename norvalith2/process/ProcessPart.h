// A piece of the interactive process window built in files of its own (the
// stage strip, the parameter bars, the histogram, the engraver panel, the
// preview views, ...). The window makes each part once, right after its
// own controls exist (CFrmProcess's constructor), and calls the part's
// hooks at the moments named below; every hook does nothing unless the
// part overrides it.
//
// A part adds its controls with form.AddControl (before the window is
// fitted to the screen, so they are fitted with it), connects their
// signals in its constructor, and reads and writes the window's state
// through CFrmProcess (State(), Pipeline(), Engine(), Process()).
//
// Handlers that change a parameter or a view return at once while
// BusyFlag (FormsBusy.h) is -1; they set State().FirstStage and call
// form.Process().
#pragma once

class CFrmProcess;

class CProcessPart {
public:
    explicit CProcessPart(CFrmProcess& form) : m_form(form) {}
    virtual ~CProcessPart() = default;
    CProcessPart(const CProcessPart&) = delete;
    CProcessPart& operator=(const CProcessPart&) = delete;

    // --- start-up, in the order the window's load calls them ----------------
    // Arrows between the stage buttons, drawn into the kept layer of
    // picFunctions.
    virtual void DrawStageArrows() {}
    // The stage buttons' colours and OFF/ON labels from the stage switches.
    virtual void ShowStageStates() {}
    // Places and shows the panel of CurrentPanel (hiding the others) and
    // frames its stage button. True when the part did it; without such a
    // part the window shows the panel itself.
    virtual bool ShowStagePanel() { return false; }
    // The histogram picture (raw or equalised) and the level markers with
    // the Black, White and Gamma fields.
    virtual void PlotHist() {}
    virtual void TrianglePlot() {}
    // The laser spot outline on the focus picture: flag 0 draws it afresh,
    // -1 redraws the transient outline. Returns at once while BusyFlag is -1.
    virtual void DrawSpotOutline(int /*flag*/) {}
    // The frame on Image In around the region Image Out shows (views not
    // synchronised).
    virtual void FrameRightRegion() {}
    // Arms the "?" button for context help. True when the part did it;
    // otherwise the window arms it with the forms layer's help carry.
    virtual bool ArmContextHelp() { return false; }

    // --- binding --------------------------------------------------------------
    // After ParamsToControls has set the controls from the record: the
    // part's own text fields and working values from its controls.
    virtual void ControlsLoaded() {}

    // --- leaving ----------------------------------------------------------------
    // Proceed is about to free the preview buffers and hide the panels.
    virtual void Leaving() {}

protected:
    CFrmProcess& Form() const { return m_form; }

private:
    CFrmProcess& m_form;
};
