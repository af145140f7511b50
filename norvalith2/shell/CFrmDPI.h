// frmDPI, the "DPI Specification Window": asks for the resolution of the
// input image (CDpiDialogModel). The input window sets
// Program().DpiDialogMode (0 invalid resolution, 1 change) and shows it
// with ShowFor; the answer comes back in Program().ImageDpi and
// Program().DpiRejectFlag (0 OK, 1 CLOSE).
#pragma once

#include "CDpiDialogModel.h"
#include "CForm.h"

class CFrmDPI : public CForm {
    Q_OBJECT
public:
    CFrmDPI();

    void Load();
    static void ShowFor();

    const CDpiDialogModel& Model() const { return m_model; }
    void OkClicked();
    void CloseClicked();

private:
    // The user changed the box's text: the printed size follows; the value
    // waits to be judged.
    void BoxTyped();
    // The value typed is complete (Enter, the focus moved on, OK): a refused
    // one is said and the box shows the last resolution again, the focus
    // in it; false then. True when nothing typed waits to be judged.
    bool JudgeBox();
    // The focus left the box: judged now, unless it went out of the dialog
    // or to a button pressed with the mouse, whose click decides (OK judges
    // it, CLOSE drops it).
    void BoxLeft();
    void ShowSize();

    CDpiDialogModel m_model;
    bool m_unjudged = false;   // a typed value waits to be judged
};
