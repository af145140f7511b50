// The program's main windows: the one place that knows every kind. The
// program state is built over it (main.cpp), and the shell makes the
// windows through it (Navigation.h) without seeing them.
#pragma once

#include "Navigation.h"

class CProgramWindows final : public IMainWindowMaker {
public:
    // Each kind made and loaded by its own class's loader.
    CForm* LoadWindow(MainWindow kind) override;
};
