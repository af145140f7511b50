// What a session asks of its session window: the splitters and image panes,
// the lower panel with its interactive parameter form, and the window's
// small toolbar. The session window implements it; the defaults describe a
// session without a window (nothing is laid out or drawn), so every session
// rule runs headless.
//
// All calls come on the user-interface thread.
#pragma once

#include "NvGeometry.h"

class CSessionWindowUi {
public:
    virtual ~CSessionWindowUi();

    // False when the session has no window (then nothing is laid out).
    virtual bool HasSessionWindow() { return false; }
    // The session window's client size; false without a window.
    virtual bool GetSessionClientSize(int& width, int& height);
    // Sets the image row of the outer splitter (height and minimum) and the
    // first column of the inner splitter (width and minimum) and lets both
    // splitters lay themselves out again.
    virtual void SetPaneSplitter(int rowHeight, int rowMinimum, int columnWidth, int columnMinimum);
    // Client rectangle of image pane 0 or 1; false when that pane view does
    // not exist.
    virtual bool GetPaneClientRect(int pane, CNvRect& rect);
    // Invalidates image pane 0 or 1 (erasing its background when asked).
    virtual void InvalidatePane(int /*pane*/, bool /*erase*/) {}
    // The session window lays itself out again (a size message, restored,
    // zero size).
    virtual void RelayoutSessionWindow() {}

    // Replaces the lower panel by the form of the type (0 information, 1
    // parameter summary, 2 interactive parameters).
    virtual void SwitchLowerPanel(int /*type*/) {}
    // The session window shows the interactive parameter panel.
    virtual bool HasInteractivePanel() { return false; }
    // Sends a command to that panel (its check boxes toggle their option).
    virtual void SendPanelCommand(int /*id*/) {}
    // Sets a check box or radio button of that panel.
    virtual void CheckPanelButton(int /*id*/, int /*checked*/) {}

    // Shows or hides a button of the session window's small toolbar.
    virtual void ShowSessionToolbarButton(int /*id*/, bool /*show*/) {}
    // Check state of a button of that toolbar.
    virtual void SetSessionToolbarCheck(int /*id*/, int /*checked*/) {}

    // The shared interface with every default, for sessions without a window.
    static CSessionWindowUi& Headless();
};
