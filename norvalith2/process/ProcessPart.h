// A piece of the interactive process window built in files of its own (the
// stage strip with the parameter bars and the histogram, the engraver
// panel, the preview views). The window makes each part once, right after
// its own controls exist (CFrmProcess's constructor), keeps it as a member
// of its own type and calls its procedures directly.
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
    CProcessPart(const CProcessPart&) = delete;
    CProcessPart& operator=(const CProcessPart&) = delete;

protected:
    ~CProcessPart() = default;
    CFrmProcess& Form() const { return m_form; }

private:
    CFrmProcess& m_form;
};
