// What a session asks of the main window: the check buttons of its primary
// toolbar, its status panes, the print preview state and printing of the
// session report, and the desktop's mail client. The main frame implements
// it; the defaults describe a session without a main window (no buttons, no
// status bar, nothing printed, no mail).
//
// All calls come on the user-interface thread.
#pragma once

#include <string>

class CMainFrameUi {
public:
    virtual ~CMainFrameUi();

    // Check state of a check button of the primary toolbar; false when
    // there is no such button (no main window).
    virtual bool GetPrimaryToolbarCheck(int id, int& checked);
    // Sets and repaints that button's check state.
    virtual void SetPrimaryToolbarCheck(int /*id*/, int /*checked*/) {}
    // Text of a pane of the status bar (UTF-8); ignored without a main
    // window.
    virtual void SetStatusPaneText(int /*pane*/, const std::string& /*text*/) {}

    // The first pane's view shows the print preview (its preview flag).
    virtual bool IsFirstPaneInPreview() { return false; }
    // Tells the main window whether the first pane is in print preview.
    virtual void SetMainWindowPreviewState(bool /*inPreview*/) {}
    // Printing of the session report by the first pane's view: with the
    // print dialog, or straight to the printer (direct).
    virtual void PrintFirstPane(bool /*direct*/) {}
    virtual void PrintPreviewFirstPane() {}

    // The desktop has a mail client that takes a file as an attachment.
    virtual bool HasMailClient() { return false; }
    // A new mail message with the file attached; false when none started.
    virtual bool SendMail(const std::string& /*path*/) { return false; }

    // The shared interface with every default, for sessions without a main window.
    static CMainFrameUi& Headless();
};
