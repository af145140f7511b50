// frmWaitMsg, the small "Please Wait !" window the processing pass shows
// while it prepares the result images of a large photograph. It keeps its
// size, is centred, and a close the program did not ask for ends the
// program.
#pragma once

#include "CForm.h"

#include <string>

class CFrmWaitMsg : public CForm {
    Q_OBJECT
public:
    CFrmWaitMsg();
    // The window made on first use (loaded, hidden) and kept until unloaded.
    static CFrmWaitMsg& Instance();
    // The panel's caption and the window shown or hidden.
    void ShowMessage(bool visible, const std::string& caption);
};
