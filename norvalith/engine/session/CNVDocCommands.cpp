// The session's command table: every command of the session menu, the
// primary toolbar, the session window's small toolbar, the interactive
// panel and the print preview's toolbar, bound by id with the rule that
// enables and checks it; and the handlers that belong to the table itself.
// The Final Process command and its resolution warning live here too.
#include "CNVDocCommands.h"

#include "CFinalProcessJob.h"
#include "CNVDocStrings.h"
#include "CStringTable.h"
#include "NvCommentText.h"
#include "NvFormat.h"
#include "NvMessageBox.h"
#include "NvPathHelpers.h"
#include "NvRound.h"

#include <memory>

namespace {

constexpr const char* kDpiMismatchText =
    "Norvalith has detected that the resolution of the Image (%d dpi) is not consistent\r\n"
    "with the resolution setting of the Engraver (%d dpi).\r\n\r\n"
    "For best results the resoution (dpi) of the Image should be either the same as the\r\n"
    "resolution (dpi) setting of the Engraver or an integer multiple of itself.  For example\r\n"
    "if you normally engrave at 250 dpi then you should set the Image resolution (dpi)\r\n"
    "to either 125, 250, 500, etc.\r\n\r\n"
    "Would you like to CONTINUE processing the image?";

std::string Text(int id) { return CStringTable::App().Get(id); }

// A text of the table, or the given one when the table has none.
std::string TextOr(int id, const char* fallback)
{
    std::string text;
    return CStringTable::App().Lookup(id, text) ? text : std::string(fallback);
}

bool HasPixels(const CDibImage* image) { return image && !image->IsEmpty(); }

// The next kind of a pane cycle: 0 after 3.
int NextKind(int kind) { return (kind < 0 || kind >= NV_IMAGE_SIMULATED) ? NV_IMAGE_ORIGINAL : kind + 1; }

// A plain file name for the mailed copy of a session: the title without a
// folder or drive part, with the session extension.
std::string MailCopyName(const std::string& title, const std::string& extension)
{
    std::string name;
    for (char c : title) {
        if (c == '/' || c == '\\' || c == ':') {
            name.clear();
            continue;
        }
        if (static_cast<unsigned char>(c) >= 32) name += c;
    }
    while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
    if (name.empty()) name = "Session";
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || name.substr(dot) != extension) name += extension;
    return name;
}

}  // namespace

bool CNVDoc::IsImageShown() const
{
    return HasPixels(m_panes.m_pPaneImage[0]) || HasPixels(m_panes.m_pPaneImage[1]);
}

bool CNVDoc::IsInPreview() const { return Frame().IsFirstPaneInPreview(); }

void CNVDoc::RegisterCommands()
{
    CDocument::RegisterCommands();
    using namespace NvCmd;
    const auto always = [](CCmdUI& ui) { ui.Enable(true); };
    const auto notInPreview = [this](CCmdUI& ui) { ui.Enable(!IsInPreview()); };
    const auto imageShows = [this](CCmdUI& ui) { ui.Enable(IsImageShown()); };
    const auto checked = [](CCmdUI& ui, bool on) {
        ui.Enable(true);
        ui.SetCheck(on ? CCmdUI::Checked : CCmdUI::Unchecked);
    };

    // Printing and the report preview, on the first pane's view.
    AddCommand(FilePrint, [this] { OnFilePrint(); }, notInPreview);
    AddCommand(FilePrintDirect, [this] { OnFilePrintDirect(); }, notInPreview);
    AddCommand(FilePrintPreview, [this] { OnFilePrintPreview(); }, notInPreview);
    AddCommand(DisplayInfo, [this] { OnFilePrintPreview(); }, notInPreview);
    AddCommand(EngraversComments, [this] { OnEngraversComments(); }, always);

    // Large images.
    AddCommand(OpenLargeImage, [this] { OnOpenLargeImage(); }, always);
    AddCommand(ProcessLargeImage, [this] { OnProcessLargeImage(); },
               [this](CCmdUI& ui) { ui.Enable(m_bLargeImage != 0); });

    // Machine, material, parameters.
    AddCommand(NvCmd::SelectMachine, [this] { OnSelectMachine(); }, always);
    AddCommand(NvCmd::SelectMaterial, [this] { OnSelectMaterial(); }, always);
    AddCommand(NvCmd::ExportParameters, [this] { OnExportParameters(); }, always);
    AddCommand(NvCmd::ImportParameters, [this] { OnImportParameters(); }, always);

    // Mail: the framework's rule, enabled when the desktop has a mail client.
    AddCommand(FileSendMail, [this] { OnFileSendMail(); }, [this](CCmdUI& ui) { ui.Enable(Frame().HasMailClient()); });

    // Images.
    AddCommand(NvCmd::ResizeImage, [this] { OnResizeImage(); }, imageShows);
    AddCommand(SaveImages, [this] { OnSaveImages(); }, imageShows);
    // The G-code takes the engraved image, as the engraved image's exports do.
    AddCommand(NvCmd::ExportGcode, [this] { OnExportGcode(); }, [this](CCmdUI& ui) { ui.Enable(m_bFinalDone != 0); });
    AddCommand(FinalProcess, [this] { OnFinalProcess(); },
               [this](CCmdUI& ui) { ui.Enable(IsImageShown() && !IsInPreview()); });
    AddCommand(ProcessImage, [this] { OnProcessImage(); }, imageShows);

    // Window and mode.
    AddCommand(SplitWindow, [this] { OnSplitWindow(); }, notInPreview);
    AddCommand(InteractiveMode, [this] { OnInteractiveMode(); }, notInPreview);
    AddCommand(InteractiveModeMenu, [this] { OnInteractiveMode(); },
               [checked, this](CCmdUI& ui) { checked(ui, m_bInteractive != 0); });
    AddCommand(ZoomToFit, [this] { OnZoomToFit(); }, [this](CCmdUI& ui) {
        const bool preview = IsInPreview();
        ui.Enable(HasPixels(m_panes.m_pPaneImage[0]) && !preview);
        Frame().SetMainWindowPreviewState(preview);
    });
    const auto previewRule = [this](CCmdUI& ui) { ui.Enable(m_bInteractive != 0 && IsImageShown()); };
    AddCommand(PreviewButton, [this] { OnPreview(); }, previewRule);
    AddCommand(Preview, [this] { OnPreview(); }, previewRule);

    // Lower panel.
    const auto hiddenRule = [checked, this](CCmdUI& ui) { checked(ui, m_bHideLowerPanel != 0); };
    AddCommand(HideLowerPanel, [this] { OnHideLowerPanel(); }, hiddenRule);
    AddCommand(HideLowerPanelButton, [this] { OnHideLowerPanel(); }, hiddenRule);
    AddCommand(ImageInfo, [this] { OnImageInfo(); },
               [checked, this](CCmdUI& ui) { checked(ui, m_nLowerPanel == NV_PANEL_INFO); });
    AddCommand(ParameterInfo, [this] { OnParameterInfo(); }, [checked, this](CCmdUI& ui) {
        checked(ui, m_nLowerPanel == NV_PANEL_SUMMARY || m_nLowerPanel == NV_PANEL_INTERACTIVE);
    });

    // Session options.
    AddCommand(AutoPreview, [this] { OnAutoPreview(); },
               [checked, this](CCmdUI& ui) { checked(ui, m_bAutoPreview != 0); });
    AddCommand(ShowProgressBar, [this] { OnShowProgressBar(); },
               [checked, this](CCmdUI& ui) { checked(ui, m_bShowProgress != 0); });
    AddCommand(MaximizePower, [this] { OnMaximizePower(); },
               [checked, this](CCmdUI& ui) { checked(ui, m_bMaximizePower != 0); });
    AddCommand(MaximizeSpeed, [this] { OnMaximizeSpeed(); },
               [checked, this](CCmdUI& ui) { checked(ui, m_bMaximizePower == 0); });
    AddCommand(SaveImageWithSession, [this] { OnSaveImageWithSession(); },
               [checked, this](CCmdUI& ui) { checked(ui, m_bSaveImageWithSession != 0); });

    // Images of the first pane (F6 .. F9) and its cycle. While the original
    // or grayscale choice or the cycle is enabled, the small toolbar shows
    // the first pane's kind.
    const auto pane1Checks = [this] {
        for (int k = NV_IMAGE_ORIGINAL; k <= NV_IMAGE_SIMULATED; ++k)
            Window().SetSessionToolbarCheck(Pane1Original + k, m_panes.m_nPaneKind[0] == k ? 1 : 0);
    };
    const auto pane1Source = [this, pane1Checks](CCmdUI& ui) {
        const bool on = m_panes.m_pPaneImage[0] != nullptr && HasPixels(&m_images[NV_IMAGE_ORIGINAL]);
        ui.Enable(on);
        if (on) pane1Checks();
    };
    const auto pane1Result = [this](int kind) {
        return [this, kind](CCmdUI& ui) { ui.Enable(m_panes.m_pPaneImage[0] != nullptr && HasPixels(&m_images[kind])); };
    };
    AddCommand(Pane1Original, [this] { OnPane1Image(NV_IMAGE_ORIGINAL); }, pane1Source);
    AddCommand(Pane1Gray, [this] { OnPane1Image(NV_IMAGE_GRAY); }, pane1Source);
    AddCommand(Pane1Engraved, [this] { OnPane1Image(NV_IMAGE_ENGRAVED); }, pane1Result(NV_IMAGE_ENGRAVED));
    AddCommand(Pane1Simulated, [this] { OnPane1Image(NV_IMAGE_SIMULATED); }, pane1Result(NV_IMAGE_SIMULATED));
    AddCommand(Pane1Cycle, [this] { OnCyclePane1(); }, pane1Source);

    // Images of the second pane (Ctrl+F6 .. Ctrl+F9) and its cycle; the
    // small toolbar shows the second pane's kind only while split.
    const auto pane2Source = [this](CCmdUI& ui) {
        const bool source = m_panes.m_pPaneImage[0] != nullptr && HasPixels(&m_images[NV_IMAGE_ORIGINAL]);
        ui.Enable(source && m_bSplitWindow != 0);
        if (!source) return;
        for (int k = NV_IMAGE_ORIGINAL; k <= NV_IMAGE_SIMULATED; ++k)
            Window().SetSessionToolbarCheck(Pane2Original + k, (m_bSplitWindow && m_panes.m_nPaneKind[1] == k) ? 1 : 0);
    };
    const auto pane2Result = [this](int kind) {
        return [this, kind](CCmdUI& ui) {
            ui.Enable(m_panes.m_pPaneImage[1] != nullptr && m_bSplitWindow != 0 && HasPixels(&m_images[kind]));
        };
    };
    AddCommand(Pane2Original, [this] { OnPane2Image(NV_IMAGE_ORIGINAL); }, pane2Source);
    AddCommand(Pane2Gray, [this] { OnPane2Image(NV_IMAGE_GRAY); }, pane2Source);
    AddCommand(Pane2Engraved, [this] { OnPane2Image(NV_IMAGE_ENGRAVED); }, pane2Result(NV_IMAGE_ENGRAVED));
    AddCommand(Pane2Simulated, [this] { OnPane2Image(NV_IMAGE_SIMULATED); }, pane2Result(NV_IMAGE_SIMULATED));
    AddCommand(Pane2Cycle, [this] { OnCyclePane2(); }, pane2Source);
}

// --- printing, comments, mail ---------------------------------------------

void CNVDoc::OnFilePrint() { Frame().PrintFirstPane(false); }

void CNVDoc::OnFilePrintDirect() { Frame().PrintFirstPane(true); }

void CNVDoc::OnFilePrintPreview() { Frame().PrintPreviewFirstPane(); }

void CNVDoc::OnEngraversComments()
{
    std::string comments = m_strComments;
    if (!Dialogs().EditComments(comments)) return;
    m_strComments = NvCommentText(comments);
    RefreshViews();
}

void CNVDoc::OnFileSendMail()
{
    if (!Frame().HasMailClient()) return;
    std::string path = GetPathName();
    if (path.empty() || IsModified() || !FileExists(path)) {
        // The session as it is now, written as a copy into this program
        // copy's own temporary folder, which goes when the copy ends.
        // Writing a copy is no save of the session: its modified state and
        // the sets the close prompt compares with stay as they were.
        const std::string extension = GetTemplateInfo().strFilterExt.empty()
                                          ? std::string(".nvs")
                                          : GetTemplateInfo().strFilterExt.substr(0, GetTemplateInfo().strFilterExt.find(';'));
        path = m_env.m_strTempFolder + "/" + MailCopyName(GetTitle(), extension);
        const bool modified = IsModified();
        const int photoUnsaved = m_bPhotoUnsaved;
        const CParameterSet saved = m_savedParams;
        std::unique_ptr<CParameterSet> finalParams;
        if (m_pFinalParams) finalParams = std::make_unique<CParameterSet>(*m_pFinalParams);
        const bool written = OnSaveDocument(path);
        SetModifiedFlag(modified);
        m_bPhotoUnsaved = photoUnsaved;
        m_savedParams = saved;
        m_pFinalParams = std::move(finalParams);
        if (!written) return;
    }
    Frame().SendMail(path);
}

// --- window, mode, panel ------------------------------------------------------

void CNVDoc::OnSplitWindow()
{
    m_bSplitWindow = m_bSplitWindow ? 0 : 1;
    SetSplitWindow(m_bSplitWindow);
    m_env.m_bSplitWindow = m_bSplitWindow;
    if (m_bSplitWindow)
        SetPaneImageToKind(1);
    else
        m_panes.m_pPaneImage[1] = nullptr;
    SetLowerPanel(m_nLowerPanel);
    FitImageToPane(0, true);
}

void CNVDoc::OnInteractiveMode()
{
    m_bInteractive = m_bInteractive ? 0 : 1;
    SetInteractiveMode(m_bInteractive);
    if (m_bInteractive) {
        m_bHideLowerPanel = 0;
        OnParameterInfo();
    } else if (m_nLowerPanel == NV_PANEL_INFO) {
        OnImageInfo();
    } else {
        OnParameterInfo();
    }
    FitImageToPane(0, false);
}

void CNVDoc::OnZoomToFit() { FitImageToPane(0, true); }

void CNVDoc::OnHideLowerPanel()
{
    m_bHideLowerPanel = m_bHideLowerPanel ? 0 : 1;
    SetLowerPanel(m_nLowerPanel);
    FitImageToPane(0, true);
}

void CNVDoc::OnImportParameters()
{
    CFileDialogRequest request;
    request.bOpen = true;
    request.strTitle = Text(NvIds::ImportParametersTitle);
    request.strFilter = Text(NvIds::FilterParameters);
    request.flags = NvOfn::FileMustExist | NvOfn::HideReadOnly;
    if (!Dialogs().PromptFileName(request)) return;
    m_strParamPath = request.strFileName;
    if (!m_strParamPath.empty()) ImportParameters(true);
}

// --- options ------------------------------------------------------------------

void CNVDoc::OnAutoPreview()
{
    // The panel's own check box toggles the option, so box and option stay
    // in step.
    if (Window().HasInteractivePanel())
        Window().SendPanelCommand(NvCmd::PanelAutoPreview);
    else
        m_bAutoPreview = m_bAutoPreview ? 0 : 1;
}

void CNVDoc::OnShowProgressBar()
{
    if (Window().HasInteractivePanel())
        Window().SendPanelCommand(NvCmd::PanelShowProgress);
    else
        m_bShowProgress = m_bShowProgress ? 0 : 1;
}

void CNVDoc::OnMaximizePower()
{
    m_bMaximizePower = 1;
    if (Window().HasInteractivePanel()) {
        Window().CheckPanelButton(NvCmd::PanelPower, 1);
        Window().CheckPanelButton(NvCmd::PanelSpeed, 0);
    }
}

void CNVDoc::OnMaximizeSpeed()
{
    m_bMaximizePower = 0;
    if (Window().HasInteractivePanel()) {
        Window().CheckPanelButton(NvCmd::PanelPower, 0);
        Window().CheckPanelButton(NvCmd::PanelSpeed, 1);
    }
}

void CNVDoc::OnSaveImageWithSession() { m_bSaveImageWithSession = m_bSaveImageWithSession ? 0 : 1; }

// --- pane images ----------------------------------------------------------------

void CNVDoc::OnPane1Image(int kind)
{
    if (kind < NV_IMAGE_ORIGINAL || kind > NV_IMAGE_SIMULATED) return;
    if (m_panes.m_nPaneKind[0] != kind) {
        m_panes.m_pPaneImage[0] = &m_images[kind];
        Window().InvalidatePane(0, true);
        m_panes.m_nPaneKind[0] = kind;
    }
    RefreshViews();
}

void CNVDoc::OnPane2Image(int kind)
{
    if (kind < NV_IMAGE_ORIGINAL || kind > NV_IMAGE_SIMULATED) return;
    if (m_panes.m_nPaneKind[1] != kind) {
        m_panes.m_pPaneImage[1] = &m_images[kind];
        Window().InvalidatePane(1, true);
        m_panes.m_nPaneKind[1] = kind;
    }
}

namespace {

// The kind after the current one that has pixels, skipping at most two.
int CycledKind(const CNVDoc& doc, int kind)
{
    int next = NextKind(kind);
    if (doc.m_images[next].IsEmpty()) next = NextKind(next);
    if (doc.m_images[next].IsEmpty()) next = NextKind(next);
    return next;
}

}  // namespace

void CNVDoc::OnCyclePane1()
{
    m_panes.m_nPaneKind[0] = CycledKind(*this, m_panes.m_nPaneKind[0]);
    SetPaneImageToKind(0);
    Window().InvalidatePane(0, true);
    RefreshViews();
}

void CNVDoc::OnCyclePane2()
{
    m_panes.m_nPaneKind[1] = CycledKind(*this, m_panes.m_nPaneKind[1]);
    SetPaneImageToKind(1);
    Window().InvalidatePane(1, true);
}

// --- Final Process ----------------------------------------------------------------

bool CNVDoc::ResolutionMismatch(float machineDpi, float imageDpi)
{
    const int m = TruncToInt(machineDpi);
    const int i = TruncToInt(imageDpi);
    // A resolution below 1 dpi has no multiples to compare with (and would
    // divide by zero): no warning.
    if (m < 1 || i < 1) return false;
    return (m > i && m % i != 0) || (m < i && i % m != 0);
}

bool CNVDoc::ConfirmResolution()
{
    if (!m_env.m_bAlertDpiMismatch) return true;
    if (!ResolutionMismatch(m_params.m_fMachineDpi, m_params.m_fImageDpi)) return true;
    CSessionDialogsUi::CDontShowBoxRequest box;
    box.strTitle = Text(NvFrameworkIds::AppTitle);
    box.strMessage = NvFormat(kDpiMismatchText, TruncToInt(m_params.m_fImageDpi), TruncToInt(m_params.m_fMachineDpi));
    box.strDontShowText = TextOr(NvIds::DontShowAgain, "Don't show this message again.");
    box.bDontShow = 0;
    box.bShowDontShow = 1;
    box.bShowAlways = 0;
    box.nWidth = 425;
    box.nHeight = 250;
    if (Dialogs().ShowDontShowBox(box) != 1) return false;
    m_env.m_bAlertDpiMismatch = box.bDontShow ? 0 : 1;
    return true;
}

namespace {
const char kFinalProcessFailed[] =
    "ERROR:  Final Process failed.  The session's temporary image files could not be read or written.";
}

CFinalProcessJob::CInput NvFinalProcessInput(const CNVDoc& doc,
                                             const std::string (&files)[CFinalProcessJob::kFileCount])
{
    CFinalProcessJob::CInput input;
    input.params = doc.m_params;
    input.strTexturePath = doc.m_material.GetImagePath(doc.Env().m_strMaterialFolder);
    input.strPatternPath = doc.Env().m_strPatternPath;
    for (int i = 0; i < CFinalProcessJob::kFileCount; ++i) input.astrFiles[i] = files[i];
    return input;
}

void NvSetFinalProcessTexts(CFinalProcessJob& job)
{
    job.m_strConfirmCaption = "Aborting Job...";
    job.m_strConfirmText = "Are you sure you would want to ABORT this job?";
    job.m_strCancellingCaption = "Cancelling Job...Please Wait";
}

void CNVDoc::OnFinalProcess()
{
    if (!ConfirmResolution()) return;
    m_env.DeleteDocWorkFiles(m_nSessionId);

    const int kinds[CFinalProcessJob::kFileCount] = {TEMP_GRAY,     TEMP_WORK1,     TEMP_WORK2,    TEMP_WORK3,
                                                     TEMP_ENGRAVED, TEMP_ENGRAVED8, TEMP_SIMULATED};
    std::string files[CFinalProcessJob::kFileCount];
    for (int i = 0; i < CFinalProcessJob::kFileCount; ++i) files[i] = GetTempFilePath(kinds[i]);
    CFinalProcessJob job(NvFinalProcessInput(*this, files));
    NvSetFinalProcessTexts(job);

    // The main pane: the second when split, else the first.
    const int pane = m_bSplitWindow ? 1 : 0;
    CDibImage& engraved = m_images[NV_IMAGE_ENGRAVED];
    CDibImage& simulated = m_images[NV_IMAGE_SIMULATED];
    const int result = Jobs().RunJobWithMessage(job, Text(NvIds::ProcessingTitle), Text(NvIds::ProcessingMessage));
    NotePatternRead(job.PatternUnreadable());
    if (result == IDOK) {
        m_savedParams = m_params;
        EstimateEngravingTime();
        m_bFinalDone = 1;
        // The panes show the results as written, read fitted to the pane
        // (in Interactive Mode too: no preview of the region over them).
        FitImageToPane(0, false);
        if (m_panes.m_nPaneKind[pane] == NV_IMAGE_ORIGINAL || m_panes.m_nPaneKind[pane] == NV_IMAGE_GRAY) {
            if (!simulated.IsEmpty())
                m_panes.m_nPaneKind[pane] = NV_IMAGE_SIMULATED;
            else if (!engraved.IsEmpty())
                m_panes.m_nPaneKind[pane] = NV_IMAGE_ENGRAVED;
        }
    } else {
        // A run that failed (a temporary file that could not be read or
        // written) is not a cancel the user chose: say so.
        if (job.Failed()) Dialogs().MessageBox(kFinalProcessFailed, NvMb::Ok | NvMb::IconWarning);
        // No partial result stays, on disk or in memory.
        m_env.DeleteDocWorkFiles(m_nSessionId);
        if (m_panes.m_nPaneKind[pane] == NV_IMAGE_ENGRAVED || m_panes.m_nPaneKind[pane] == NV_IMAGE_SIMULATED)
            m_panes.m_nPaneKind[pane] = NV_IMAGE_GRAY;
        if (!simulated.IsEmpty()) simulated.Clear();
        if (!engraved.IsEmpty()) engraved.Clear();
    }
    SetPaneImageToKind(pane);
    Window().InvalidatePane(pane, true);
}

void CNVDoc::OnProcessImage()
{
    OnFinalProcess();
    SetInteractiveMode(0);
    if (m_nLowerPanel != NV_PANEL_INFO) OnParameterInfo();
}
