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
// The dialog library's records (its C header); the session does not link the library.
#include "NvdgExports.h"

#include <memory>
#include <string>

class CThreadJob;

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

    // --- resample and export-image dialogs ---------------------------------
    // The resample dialog (NVDLGResample) and the export-image dialog
    // (NVDLGExportImage) on the caller's record: 1 when the user confirmed
    // (the record then holds the choice), 2 when cancelled. Default: 2.
    virtual int ResampleDialog(NVRESAMPLEINFO& /*info*/) { return 2; }
    virtual int ExportImageDialog(NVEXPORTIMAGEINFO& /*info*/) { return 2; }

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

    // --- session commands: print and preview, panel, toolbar checks, mail
    //     (CNVDocCommands.cpp) ------------------------------------------------
    // The first pane's view shows the print preview (its preview flag).
    virtual bool IsFirstPaneInPreview() { return false; }
    // Tells the main window whether the first pane is in print preview.
    virtual void SetMainWindowPreviewState(bool /*inPreview*/) {}
    // Printing of the session report by the first pane's view: with the
    // print dialog, or straight to the printer (direct).
    virtual void PrintFirstPane(bool /*direct*/) {}
    virtual void PrintPreviewFirstPane() {}
    // The engraver's comments dialog on a copy of the text (Windows-1252,
    // "\r\n" line breaks); true with the edited text on OK.
    virtual bool EditComments(std::string& /*comments*/) { return false; }
    // The active session window shows the interactive parameter panel.
    virtual bool HasInteractivePanel() { return false; }
    // Sends a command to that panel (its check boxes toggle their option).
    virtual void SendPanelCommand(int /*id*/) {}
    // Sets a check box or radio button of that panel.
    virtual void CheckPanelButton(int /*id*/, int /*checked*/) {}
    // Check state of a button of the session window's small toolbar.
    virtual void SetSessionToolbarCheck(int /*id*/, int /*checked*/) {}
    // The desktop has a mail client that takes a file as an attachment.
    virtual bool HasMailClient() { return false; }
    // A new mail message with the file attached; false when none started.
    virtual bool SendMail(const std::string& /*path*/) { return false; }
    // Runs the job (Final Process, Process Large Image) in the session's
    // modal progress dialog with the caption; the job carries the texts of
    // its cancel question. IDOK when the job finished, IDCANCEL after a
    // confirmed cancel, a failure, or a job that could not start. The job
    // has ended when this returns. Default without windows: the job runs
    // on its worker while this waits, with no one to ask about a cancel.
    virtual int RunJobWithProgress(CThreadJob& job, const std::string& caption);

    // --- machine and material selection, session files -------------------
    // The session message box with its "Don't show this message again."
    // check box (CDlgMessageBoxDontShow). The caller sets what the box
    // shows; the two check-box states come back as the user left them.
    // Texts are UTF-8; the defaults are the box's own.
    struct CDontShowBoxRequest {
        std::string strTitle;
        std::string strMessage;
        std::string strDontShowText;
        std::string strAlwaysText;
        std::string strOkText = "YES";        // button 1
        std::string strCancelText = "NO";     // button 2
        int bDontShow = 0;                    // in/out: check box 1027
        int bAlways = 0;                      // in/out: check box 1026
        int bShowDontShow = 1;
        int bShowAlways = 0;
        int bShowOk = 1;
        int bShowCancel = 1;
        int nWidth = 300;                     // window size in pixels
        int nHeight = 130;
    };
    // The dialog library's machine and material dialogs (NVDLGSelectMachine,
    // NVDLGSelectMaterial) on the caller's record, whose text buffers have
    // the sizes the library's exports require. The result is the dialog's:
    // NVDG_RESULT_OK (the record holds the choice) or NVDG_RESULT_CANCEL.
    // Without windows: cancelled, the record untouched.
    virtual int SelectMachine(NVMACHINEINFO* info);
    virtual int SelectMaterial(NVMATERIALINFO* info);
    // The session message box, modal. 1 for button 1 (yes, OK), 2 for
    // button 2 (no, Cancel, the close box). Without windows the question
    // goes to MessageBox with the buttons Yes and No (IDYES gives 1); the
    // check boxes stay as set.
    virtual int ShowDontShowBox(CDontShowBoxRequest& request);

    // The shared interface with every default, for sessions without windows.
    static CNVDocUi& Headless();
};
