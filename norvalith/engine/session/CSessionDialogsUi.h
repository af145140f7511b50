// The dialogs and questions of a session: everything a document asks
// (message boxes, file dialogs, the wait cursor, via CDocumentUi) plus the
// dialog library's resample, export-image, machine and material dialogs,
// the engraver's comments and the session message box with its check
// boxes. The application implements it; the defaults answer without any
// window: dialogs are cancelled and questions go to MessageBox, so every
// session rule runs headless and tests answer with a fake.
//
// All calls come on the user-interface thread.
#pragma once

#include "CDocumentUi.h"
#include "NvdgExports.h"

#include <string>

class CSessionDialogsUi : public CDocumentUi {
public:
    ~CSessionDialogsUi() override;

    // The resample dialog (NVDLGResample) and the export-image dialog
    // (NVDLGExportImage) on the caller's record: 1 when the user confirmed
    // (the record then holds the choice), 2 when cancelled. Default: 2.
    virtual int ResampleDialog(NVRESAMPLEINFO& /*info*/) { return 2; }
    virtual int ExportImageDialog(NVEXPORTIMAGEINFO& /*info*/) { return 2; }

    // The dialog library's machine and material dialogs (NVDLGSelectMachine,
    // NVDLGSelectMaterial) on the caller's record, whose text buffers have
    // the sizes the library's exports require. The result is the dialog's:
    // NVDG_RESULT_OK (the record holds the choice) or NVDG_RESULT_CANCEL.
    // Without windows: cancelled, the record untouched.
    virtual int SelectMachine(NVMACHINEINFO* info);
    virtual int SelectMaterial(NVMATERIALINFO* info);

    // The engraver's comments dialog on a copy of the text (Windows-1252,
    // "\r\n" line breaks); true with the edited text on OK.
    virtual bool EditComments(std::string& /*comments*/) { return false; }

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
    // The session message box, modal. 1 for button 1 (yes, OK), 2 for
    // button 2 (no, Cancel, the close box). Without windows the question
    // goes to MessageBox with the buttons Yes and No (IDYES gives 1); the
    // check boxes stay as set.
    virtual int ShowDontShowBox(CDontShowBoxRequest& request);

    // The shared interface with every default, for sessions without windows.
    static CSessionDialogsUi& Headless();
};
