// The main window's small tool bar (tool-bar resource 128): New Session,
// Open Session, Save Session, Print and About, with its pictures from
// bitmaps 180 (normal) and 181 (disabled), masked with red 99, green 194,
// blue 107. It docks on any side or floats.
//
// The environment's "show small toolbar" switch follows what the user does
// with the bar: docking a floating bar sets it to whether the bar is
// visible, and the main window's bar menu (the only way to close a bar
// here, floating or not) sets it to the bar's new state.
#pragma once

#include "CToolBar.h"

class CAppEnvironment;

class CSmallToolBar : public CToolBar {
    Q_OBJECT

public:
    static constexpr int kBarId = 101;
    static constexpr int kResourceId = 128;
    static constexpr int kBitmap = 180;
    static constexpr int kBitmapDisabled = 181;

    explicit CSmallToolBar(CAppEnvironment& env, QWidget* parent = nullptr);

    static const std::vector<int>& Buttons();

    // The buttons and their pictures; false when they cannot be made.
    bool Create();

    // The bar floated when it was made or after its last completed move.
    int m_bWasFloating = 0;

private:
    CAppEnvironment& m_env;
};
