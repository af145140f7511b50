// The one interface through which a session document (CNVDoc) reaches the
// screen: everything a document shows (message boxes, file dialogs, the wait
// cursor, via CDocumentUi) plus what a session shows: the progress window of
// work on the user-interface thread, its session window's panes, splitters
// and toolbar, the main window's dialog-bar buttons and status panes.
//
// Each session window gives its document one object (CNVDoc::SetUi). The
// defaults describe a session without windows: no progress window, no
// session window, no main window, nothing drawn. Every session rule
// therefore runs headless; tests derive a fake that records the calls and
// answers with the sizes it is given.
//
// All calls come on the user-interface thread.
#pragma once

#include "CDocumentUi.h"
#include "CScreenInfo.h"
#include "NvProgress.h"

#include <memory>
#include <string>

struct NVEXPORTIMAGEINFO;
struct NVRESAMPLEINFO;

// The question box with the check box "Don't show this message again."
// (CDlgMessageBoxDontShow): its texts in, the check box's state in and out.
struct CDontShowRequest {
    std::string strCaption;
    std::string strMessage;
    std::string strDontShowText;
    std::string strOkText;          // button 1
    std::string strCancelText;      // button 2; "" = no second button
    int nWidth = 300;
    int nHeight = 130;
    int bDontShow = 0;
};

// A point in pane client or image coordinates.
struct CNvPoint {
    int x = 0;
    int y = 0;
    bool operator==(const CNvPoint& o) const { return x == o.x && y == o.y; }
};

class CNVDocUi : public CDocumentUi {
public:
    ~CNVDocUi() override;

    // --- progress -------------------------------------------------------
    // A progress window over the main window, modal to its owner, range 0 to
    // 1000 with step 1, showing the message, with the focus; it lives as
    // long as the returned object. Null: no window (the work runs without
    // one).
    virtual std::unique_ptr<CProgressSink> CreateProgress(const std::string& title, const std::string& message);

    // --- dialog library and question boxes --------------------------------
    // The resample dialog (NVDLGResample) and the export-image dialog
    // (NVDLGExportImage) on the caller's record: 1 when the user confirmed
    // (the record then holds the choice), 2 when cancelled. Default: 2.
    virtual int ResampleDialog(NVRESAMPLEINFO& /*info*/) { return 2; }
    virtual int ExportImageDialog(NVEXPORTIMAGEINFO& /*info*/) { return 2; }
    // The question box with its check box: IDOK for button 1, IDCANCEL for
    // button 2 (also Escape). Default: the plain message box (OK, or Yes
    // and No), the check box left as it was.
    virtual int MessageBoxDontShow(CDontShowRequest& request);

    // --- session window ---------------------------------------------------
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
    // Replaces the lower panel by the form of the type (0 information, 1
    // parameter summary, 2 interactive parameters).
    virtual void SwitchLowerPanel(int /*type*/) {}
    // The session window lays itself out again (a size message, restored,
    // zero size).
    virtual void RelayoutSessionWindow() {}
    // Shows or hides a button of the session window's small toolbar.
    virtual void ShowSessionToolbarButton(int /*id*/, bool /*show*/) {}
    // Invalidates image pane 0 or 1 (erasing its background when asked).
    virtual void InvalidatePane(int /*pane*/, bool /*erase*/) {}

    // --- main window ------------------------------------------------------
    // Check state of a check button of the main window's primary toolbar;
    // false when there is no such button (no main window).
    virtual bool GetPrimaryToolbarCheck(int id, int& checked);
    // Sets and repaints that button's check state.
    virtual void SetPrimaryToolbarCheck(int /*id*/, int /*checked*/) {}
    // Text of a pane of the main window's status bar (UTF-8); ignored
    // without a main window.
    virtual void SetStatusPaneText(int /*pane*/, const std::string& /*text*/) {}

    // The shared interface with every default, for sessions without windows.
    static CNVDocUi& Headless();
};
