// frmParamDescrip, the "Parameter Set Description Window": the small modal
// dialog in which the description of a parameter set being saved is typed
// (at most 100 characters). It opens with the current description; OK
// stores the text, padded with blanks, in ParamSetDescription. It has no
// close box: a close by the system runs the exit routine and stores
// nothing.
#pragma once

#include "CForm.h"

class CFrmParamDescrip : public CForm {
    Q_OBJECT
public:
    static constexpr int kMaxChars = 100;

    CFrmParamDescrip();

    void Load();
    // Shows the dialog modally; true when OK stored a description.
    static bool ShowModalDialog();

    void OkClicked();
    bool Confirmed() const { return m_confirmed; }

private:
    void KeepToLimit();

    bool m_confirmed = false;
};
