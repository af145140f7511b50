// frmStart: the invisible start-up window. Its load is the program's set-up
// (StartUp.h); it becomes visible only to carry the message about a display
// of 256 colours or fewer, captioned with what to change.
#pragma once

#include "CForm.h"

class CFrmStart : public CForm {
    Q_OBJECT
public:
    CFrmStart();
};
