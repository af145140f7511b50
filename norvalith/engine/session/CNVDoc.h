// One engraving session: one photograph and the images made from it, the
// current, saved and session-file parameter sets, the machine and material,
// the session's options and view state, the histogram and tone table, and
// the session's temporary files.
//
// CNVDoc is a framework document (CDocument). It holds no widgets: its
// windows are reached through four role interfaces, one per window that
// answers (CNVDocWindows): the session window (panes, splitters, lower
// panel), the main frame (toolbars, status panes, preview state, printing),
// the dialogs and questions, and the progress of long work. Each left out
// takes its headless defaults, so every rule runs headless (tests give it
// fakes). The pane, zoom and coordinate-map state is its own class
// (CSessionPanes, m_panes), which the pane views bind to. The environment (CAppEnvironment)
// that provides defaults, folders and temp-file names is given at
// construction and must outlive the session.
//
// The session's key in temporary-file names is its session id, an integer
// given at construction and kept for the session's whole life.
//
// The members are the session's state and are public: the panels, views and
// commands read and change them directly. The code is split by topic:
// CNVDoc.cpp (life and parameter sets), CNVDocPanes.cpp (layout, fit,
// pane views, zoom, status), CNVDocPreview.cpp (preview pipeline),
// CNVDocEstimate.cpp (machine fit and engraving-time estimate),
// CNVDocImages.cpp (image import and export), CNVDocGcode.cpp (G-code for
// GRBL lasers).
#pragma once

#include "CAppEnvironment.h"
#include "CDibImage.h"
#include "CDocument.h"
#include "CLevelTable.h"
#include "CMachine.h"
#include "CMaterial.h"
#include "CJobProgressUi.h"
#include "CMainFrameUi.h"
#include "CSessionDialogsUi.h"
#include "CSessionPanes.h"
#include "CSessionWindowUi.h"
#include "CParameterSet.h"
#include "NvCommandIds.h"

#include <cstdint>
#include <memory>
#include <string>

class CMemoryPipelineImages;
class CView;
struct CGcodeJob;
struct CGcodeResult;

// Indices of CNVDoc::m_images; 0..3 are also the pane kinds.
enum NvImageIndex {
    NV_IMAGE_ORIGINAL = 0,
    NV_IMAGE_GRAY = 1,
    NV_IMAGE_ENGRAVED = 2,
    NV_IMAGE_SIMULATED = 3,
    NV_IMAGE_RESAMPLED = 4,     // resampled original; never shown directly
    NV_IMAGE_COUNT = 5
};

// Lower panel types (CNVDoc::m_nLowerPanel).
enum NvLowerPanel { NV_PANEL_INFO = 0, NV_PANEL_SUMMARY = 1, NV_PANEL_INTERACTIVE = 2 };


// The windows a session reaches, one role each; a null role takes the
// headless defaults.
struct CNVDocWindows {
    CSessionWindowUi* pWindow = nullptr;
    CMainFrameUi* pFrame = nullptr;
    CSessionDialogsUi* pDialogs = nullptr;
    CJobProgressUi* pJobs = nullptr;
};

class CNVDoc : public CDocument {
public:
    explicit CNVDoc(CAppEnvironment& env, const CNVDocWindows& windows = CNVDocWindows());
    ~CNVDoc() override;

    // --- environment, windows, identity -----------------------------------
    CAppEnvironment& Env() const { return m_env; }
    CSessionWindowUi& Window() const { return m_windows.pWindow ? *m_windows.pWindow : CSessionWindowUi::Headless(); }
    CMainFrameUi& Frame() const { return m_windows.pFrame ? *m_windows.pFrame : CMainFrameUi::Headless(); }
    CSessionDialogsUi& Dialogs() const
    {
        return m_windows.pDialogs ? *m_windows.pDialogs : CSessionDialogsUi::Headless();
    }
    CJobProgressUi& Jobs() const { return m_windows.pJobs ? *m_windows.pJobs : CJobProgressUi::Headless(); }
    // The dialogs are also the document's CDocumentUi.
    void SetWindows(const CNVDocWindows& windows);
    int GetSessionId() const { return m_nSessionId; }

    // --- framework overrides ------------------------------------------------
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    // False when the user cancelled the save prompt (the session stays open).
    bool OnCloseDocument() override;
    // The save prompt ahead of closing, for closing every session at once:
    // false when the user cancelled it. Once answered, the close that
    // follows asks no more, unless ForgetCloseAnswer comes first (another
    // session's prompt was cancelled, and this one stays open).
    bool AskBeforeClose();
    void ForgetCloseAnswer() { m_bCloseAnswered = false; }

    // --- life and parameter sets (CNVDoc.cpp) -------------------------------
    void Reset();
    // True when the current set differs from the session-file set, or, when
    // there is none, from the saved set.
    bool ParametersChanged() const;
    // What closing asks about: the parameters changed, or a photo came into
    // the session after its file was last written or read.
    bool HasUnsavedWork() const { return ParametersChanged() || m_bPhotoUnsaved != 0; }
    // The material's set (with decode: its DATA decoded into the current
    // set), fitted to the machine and the histogram, becomes the saved set.
    // False when the DATA gives no whole parameter set: nothing changes and
    // the user is told.
    bool ApplyMaterial(bool decode);
    void ApplyAutoLevels(bool update);
    // The session-file set (else the saved set) becomes the current set;
    // its levels follow the photo's histogram when the session holds a
    // photo, and stay as stored when it holds none.
    void RestoreSavedParameters();
    // Imports m_strParamPath into the current set; a failure restores the
    // set exactly and shows message 5213.
    bool ImportParameters(bool showSuccess);
    void CopySessionFrom(const CNVDoc& other);
    // The framework's UpdateAllViews.
    void RefreshViews(CView* sender = nullptr, long hint = 0, void* object = nullptr);
    // The session's temporary file of the kind (TempFileKind), with folder.
    std::string GetTempFilePath(int kind) const;
    void DeleteExtractedImage();
    // The photograph's path as the user knows it: the image path, or, for
    // a photograph restored from a session file into the program's Temp
    // folder, the path the file stored for it (the session file's own when
    // it stored none). "" without a photograph.
    std::string GetUserImagePath() const;
    // The path is one of the program's own files (the restored photograph,
    // anything in the Temp folder).
    bool IsProgramImagePath(const std::string& path) const;
    // Opens the photograph as the session's image (CNVDocImages.cpp);
    // virtual so tests can stand in for the import.
    virtual bool OpenImage(const std::string& path);

    // --- image panes ------------------------------------------------------------
    // A pane view joins the session: the first becomes pane 0 (and the
    // session id joins the environment's list of open sessions), every
    // later one pane 1. The view also joins the document's views.
    void AddImagePane(CView* view);
    // A view that leaves the session also leaves its pane slot.
    void RemoveView(CView* view) override;
    // Points pane p at the image of its kind (null for a kind outside 0..3).
    void SetPaneImageToKind(int pane);

    // --- panes (CNVDocPanes.cpp; their geometry is CSessionPanes) -------------
    void LayoutPanes(bool refresh);
    bool SetLowerPanel(int type);
    void OnImageInfo();
    void OnParameterInfo();
    void SetInteractiveMode(int flag);
    void SetSplitWindow(int flag);
    void FitImageToPane(int pane, bool status);
    // The display-rectangle update of a pane (CSessionPanes::SetView on the
    // session's image), the visible regions reloaded, the panes redrawn:
    // zoom rectangle (where the whole image lies in pane coordinates),
    // optional point to centre on, preview flag for the region reloads.
    void SetPaneView(int pane, const CNvRect& zoom, const CNvPoint* point, bool preview);
    // Reloads the session images for the visible rectangle of the pane
    // (m_panes.m_rcFit) from the region of the image (image coordinates): from the
    // result files, or, in Interactive Mode, the original at full resolution
    // (within the working budget, InteractiveWorkingSize) with the preview
    // run on it when asked, else, after a Final Process, its result files.
    // Reads of many pixels run on a worker in the progress dialog.
    void LoadVisibleRegions(int pane, const CNvRect& region, bool preview);
    // The size Interactive Mode reads a region of rw x rh image pixels at
    // for a visible rectangle of vw x vh: the region itself while it has at
    // most max(minPixels, kInteractivePaneFactor x vw x vh) pixels, else
    // the region scaled down to that many (aspect kept, at least one row
    // and one column), so the working images follow the pane, not the
    // photo.
    static constexpr int kInteractivePaneFactor = 16;
    static void InteractiveWorkingSize(int rw, int rh, int vw, int vh, std::int64_t minPixels, int& width,
                                       int& height);
    std::int64_t m_nInteractiveMinPixels = 4000000;
    // Region reads of more pixels than this (summed over the images read)
    // run on a worker in the progress dialog, so the window answers and
    // shows how far the read is.
    std::int64_t m_nLoadInBackgroundPixels = 16000000;
    // A read of the panes' regions, or of a new photograph, is running (its
    // progress dialog answers the window's events meanwhile); a refit then
    // waits for its end.
    bool IsReadingPanes() const { return m_nPaneReads > 0; }
    // A pane point in the session image's coordinates (clip: outside the
    // image gives the origin).
    void PaneToImagePoint(int pane, CNvPoint& point, bool clip) const
    {
        m_panes.PaneToImagePoint(pane, point, clip, m_nWidth, m_nHeight);
    }
    void UpdateStatusPanes();
    int GetBitsPerPixel(bool byKind) const;
    std::string GetSizeText(bool inMemory) const;
    // The size texts for any size and resolution (the report shows the
    // original's as well as the current image's); a resolution of 0 counts as 1.
    static std::string SizePixelsText(int width, int height);
    static std::string SizeInchesText(int width, int height, int dpiX, int dpiY);
    // "%d W x %d H (pix)" of the image's width and height.
    std::string GetSizePixelsText() const;
    // "%1.3f W x %1.3f H (in)": width and height over the horizontal and
    // vertical resolution (a resolution of 0 counts as 1).
    std::string GetSizeInchesText() const;
    // Pixel bytes of the source: height x (bpp / 8) x width, in 64 bits.
    static std::int64_t CalcSourceBytes(int width, int height, int bitsPerPixel);
    // The original file size as a 32-bit field stores it: m_nOrigFileSize,
    // or m_nSourceBytes when that is 0, saturated at 4294967295.
    std::uint32_t GetStoredFileSize() const;

    // --- preview (CNVDocPreview.cpp) ---------------------------------------------
    // Short strips: the screen starts once the first strip is grey, and the
    // run ends one strip's mix and burn after the screen, so a preview waits
    // less at both ends.
    static constexpr int kPreviewStripRows = 16;
    void OnPreview();
    void RunPreview(CDibImage& work);
    // RunPreview reading its grey picture from input: work (and copy, when
    // given) laid out as input become copies of it strip by strip as the
    // run reads it, then work takes the run's outputs as RunPreview's does.
    // False when the images are not laid out alike or the run did not end
    // done (the copies may then be partial).
    bool RunPreviewOf(const CDibImage& input, CDibImage& work, CDibImage* copy);
    // After a run of the pipeline (preview, Final Process, large image):
    // a noise pattern that could not be read is told to the user, once
    // until a run reads it again.
    void NotePatternRead(bool unreadable);

    // --- image import and export (CNVDocImages.cpp) ------------------------------
    // Reads the photograph and writes it to dest as an uncompressed 32-bit
    // BMP (resized to width x height at dpi when all three are non-zero)
    // and, with makeGray, as the 8-bit grayscale BMP (the session's
    // TEMP_GRAY file, or grayDest) while counting m_histogram. bpp receives the depth
    // of the photograph's pixel format. True when every file was written.
    bool ImportImageFile(const std::string& source, const std::string& dest, int& bpp, bool makeGray, int width,
                         int height, int dpi, CProgressSink* progress, const std::string& grayDest = std::string());
    // Replaces the session's image by the photograph (resized: the session's
    // photograph at the new size). A failure leaves the session as it was.
    bool ResizeImage(int width, int height, int dpi);
    // The size a session file asks its photo, just opened at its own size,
    // to be resampled to: in each direction the photo's own or one the
    // Resize Image dialog could ask for. Any other is refused (false): the
    // photo stays as it is, and its own size and resolution become the
    // session's original ones too.
    bool AcceptStoredSize(int width, int height);
    // After a session file is read: its photograph again (the copy the
    // file held, or the file it names), at the size and resolution the
    // session had when it was saved; then the saved set is restored
    // (RestoreSavedParameters). What came of the photograph: none in the
    // session, loaded, not loaded (Unreadable: the session holds none
    // now), cancelled in its progress dialog, or loaded at its own size
    // (SizeRefused: a stored size it cannot be resampled to; ResizeFailed:
    // ImportFailureText says why).
    enum class EStoredPhoto { None, Loaded, Unreadable, Cancelled, SizeRefused, ResizeFailed };
    EStoredPhoto ReopenStoredPhoto();
    // Why the last import of a photograph failed, as the decoder said it;
    // message 5086 when it gave no reason.
    std::string ImportFailureText() const;
    // Why the last import of a photograph failed, and what it warned of
    // (a picture that may be incomplete, the first page of several), as the
    // decoder said it; "" when nothing.
    std::string m_strImportError;
    std::string m_strImportWarning;
    // The last import's picture may be incomplete (m_strImportWarning says
    // why): the window shows it with that warning; the command line exports
    // nothing from it.
    bool m_bImportIncomplete = false;
    // The last OpenImage or ResizeImage was cancelled by the user (in its
    // progress dialog): the session is as it was, and nothing is reported.
    bool m_bImportCancelled = false;
    // An image of width x height fitted to the first pane's rectangle, or,
    // while the pane has no size yet, to the work area (never 0 pixels wide
    // or high). False for an empty image.
    static bool FitToPane(const CNvRect& pane, const CNvRect& workArea, int width, int height, CNvRect& fit,
                          double& scale);
    // The values of the parameter set that the last session file read had
    // to bring into the panel's ranges (shown when the file has opened).
    CRangeChanges m_readRangeChanges;
    // The note that tells which values of a file were brought into the
    // panel's ranges ("" for none).
    static std::string RangeChangesText(const CRangeChanges& changes);
    void OnResizeImage();
    // Writes the source image file to dest in the format of ext (tif or
    // tiff, bmp, jpg, jpeg or jpe, png; in any case), mirrored as asked.
    // False, nothing written, for any other extension or a failed read or
    // write; the reason (a type that cannot be written and the types that
    // can, a full disk, ...) is then in m_strExportError.
    std::string m_strExportError;
    bool ExportImage(const std::string& dest, const std::string& source, const std::string& ext,
                     bool mirrorHorizontal, bool mirrorVertical);
    // Why an export to path would destroy a file of the user's: path is the
    // session's photograph or its session file, by name or through a link,
    // a linked folder or a hard link (NvIsSameFile). The refusal names that
    // file (and path, where it names it another way); "" when path is
    // neither. Every export of the session (the images, the G-code, the
    // parameters) asks it after its save dialog and writes nothing where
    // it answers.
    std::string ExportOverwriteRefusal(const std::string& path) const;
    // The same rule for a save of the session (Save, Save As, Save a Copy
    // As): a name that leads to the session's photograph is refused in the
    // same words ("The save would write over ..."); the session file is
    // what a save writes.
    std::string SaveRefusal(const std::string& path) const override;
    // Save Images: each chosen image to a file named in a save dialog; a
    // name ExportOverwriteRefusal refuses is said and the next image is
    // asked for.
    void OnSaveImages();
    // The title Save Images suggests names after: the photograph's file
    // title; for a photograph restored from a session file, the title of
    // the photograph as first opened (else the session file's).
    std::string GetImageTitle() const;

    // --- G-code for GRBL lasers (CNVDocGcode.cpp) ---------------------------------
    // The G-code job of the engraved one-bit image the last Final Process
    // wrote (the pixels the BMP and TIFF exports hold): the session's
    // machine (one not driven over GRBL takes GRBL's defaults), its current
    // parameter set, mirrored as the export dialog starts, and the names of
    // the session and the material for the header.
    CGcodeJob GcodeJob() const;
    // Writes the G-code of GcodeJob to path on a worker in the progress
    // dialog, whose Cancel stops it. False when no file was written (a file
    // that was at path stays as it was): m_strExportError then says why
    // (the write's cause, the cancel). True with what the export did in
    // m_strGcodeNote (NvGcodeResultText: the feed capped at $110 and the
    // power lowered with it, an engraving that burns nothing; empty when
    // there is nothing to say). The second form also gives what the writer
    // gave back (lines, outlines, estimate, feed and power).
    bool ExportGcode(const std::string& path);
    bool ExportGcode(const std::string& path, CGcodeResult& result);
    std::string m_strGcodeNote;
    // File > Export > G-code...: the save dialog, then ExportGcode; a
    // failure or a cancel is said with its reason, and so is a name
    // ExportOverwriteRefusal refuses (nothing is written); a written file's
    // note in an information box. Enabled once a Final Process has made the
    // engraved image.
    void OnExportGcode();

    // --- machine fit and estimate (CNVDocEstimate.cpp) --------------------------
    void SyncMachineToParameters();
    // The engraving time of the engravable image after a Final Process.
    // For a machine driven over GRBL it is the time of the G-code's own
    // moves on that machine (NvEstimateGcode of GcodeJob): the horizontal
    // figures hold it, and m_bGrblTimeEstimate is set (GRBL scans rows
    // only); any other machine keeps the estimate by rows and by columns.
    void EstimateEngravingTime();
    // The estimate of the session's machine once it has changed: made again
    // for the engraved image there is, "not computed" without one or when it
    // cannot be made, never the earlier machine's.
    void EstimateForNewMachine();

    // --- session commands: pane zoom and pan (CNVDocPanes.cpp), the command
    //     table (CNVDocCommands.cpp, ids in NvCommandIds.h), Final Process,
    //     large images (CNVDocLarge.cpp) -----------------------------------------
    // The zoom operations of the pane of the view (the first pane for the
    // first pane's view, else the second); nothing for a pane without an
    // image with pixels. They work at the last cursor position
    // (m_panes.m_ptCursor).
    void CenterOnPoint(const CView* view);
    void ZoomIn(const CView* view);
    void ZoomOut(const CView* view);
    // The drag rectangle in pane client coordinates, corners in any order.
    void ZoomToRect(const CView* view, const CNvRect& drag);

    // The command table: every session command with its enable and check
    // rule, bound by id (CCmdTarget). Runs once, before the first lookup.
    void RegisterCommands() override;
    // The first pane's image, or else the second pane's, has pixels.
    bool IsImageShown() const;
    // The first pane's view shows the print preview.
    bool IsInPreview() const;
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();
    void OnEngraversComments();
    // "&Email Session...": the session file (a copy in the Temp folder when
    // the session has no file or is modified) to the desktop's mail client.
    void OnFileSendMail();
    void OnProcessImage();
    void OnSplitWindow();
    void OnInteractiveMode();
    void OnZoomToFit();
    void OnImportParameters();
    void OnHideLowerPanel();
    void OnAutoPreview();
    void OnShowProgressBar();
    void OnMaximizePower();
    void OnMaximizeSpeed();
    void OnSaveImageWithSession();
    void OnPane1Image(int kind);
    void OnPane2Image(int kind);
    void OnCyclePane1();
    void OnCyclePane2();

    // Final Process. The resolution rule: machine and image dpi truncated;
    // a mismatch when the larger is not a multiple of the smaller; never for
    // a resolution below 1 (nothing to compare).
    static bool ResolutionMismatch(float machineDpi, float imageDpi);
    // The resolution warning while its alert is on; false when the user
    // answered NO.
    bool ConfirmResolution();
    void OnFinalProcess();

    // Large images: an 8-bit grey BMP processed from its file. Opening one
    // in a session that holds a photograph replaces the photograph
    // (ForgetPhoto): the panes show nothing, and the size, resolution,
    // histogram and status are the large image's.
    void OnOpenLargeImage();
    void OnProcessLargeImage();
    // "<folder of the input><title of the input> (ENGR).bmp".
    static std::string GetLargeImageOutputPath(const std::string& input);

    // --- machine and material selection, parameter export, session files ------
    //     (CNVDocSelect.cpp, CNVDocSerialize.cpp)
    // Select Machine (command 32774): the machine dialog on the session's
    // machine, read-only for the database; OK loads the chosen make and
    // model from the database with the dialog's values over it and fits the
    // parameters to it. The saved set stays what it was.
    void OnSelectMachine();
    // Select Material (command 1003): the material dialog; OK loads the
    // chosen material and applies its parameter set (the saved set stays
    // what it was) and clears the imported flag.
    void OnSelectMaterial();
    // Export Parameters (command 1001): the current set to a .nvp file
    // chosen in a save dialog (".nvp" added to a name without extension);
    // a name ExportOverwriteRefusal refuses is said, and nothing written.
    void OnExportParameters();
    // The session file (.nvs): storing writes the current layout; loading
    // reads the current or the older layout. A file of another signature
    // shows "File Error: Invalid File Format or File Corruption!" and sets
    // m_bLoadFailed; a session file that is damaged or cut short anywhere
    // throws CArchiveException, which the framework's open reports as
    // "Unexpected file format.", or, for a file that ends too early, as
    // ReadFailureCause says; either way the session stays as it was.
    // A photograph that cannot be read is left out of the save (an empty
    // extension and no image data), and OnSaveDocument says so once the
    // file is written; a readable photograph that cannot be compressed
    // throws CArchiveException (the save fails, the old file stays).
    void Serialize(CArchive& archive) override;
    // A session file that ends too early (CArchiveException::endOfFile) is
    // said to be cut short; any other stream error is the framework's
    // "Unexpected file format.".
    std::string ReadFailureCause(const CArchiveException& error) const override;
    // A failed save also keeps the saved and session-file parameter sets
    // as they were before it.
    bool OnSaveDocument(const std::string& path) override;
    // A save of the session (Save, Save As, the close prompt's Yes). A
    // session with a photo saved while "Save Image with this Session" is
    // off is asked once, while its alert is on, whether to keep the photo
    // in the file after all (YES turns the option on); the check box turns
    // the alert off. A copy written for mail is no save and asks nothing.
    bool DoSave(const std::string& path, bool replace = true) override;
    // The rest of a session file after its signature, current and older
    // layout. The whole file is read and checked before the session
    // changes; damage throws CArchiveException with the session untouched.
    void ReadSession(CArchive& archive);
    void ReadLegacySession(CArchive& archive);
    // Where the image embedded in a session file is restored: a name of
    // this session's own in the program's Temp folder: "__", the session
    // file's title in lower case (at most 64 bytes), ".", the session id,
    // "." and the extension in lower case. The extension must be a plain
    // one (the reader checks it).
    std::string GetRestoredImagePath(const std::string& sessionFilePath, const std::string& extension) const;

    // --- state --------------------------------------------------------------------
    CSessionPanes m_panes;
    CParameterSet m_savedParams;
    std::unique_ptr<CParameterSet> m_pFinalParams;
    CDibImage m_images[NV_IMAGE_COUNT];
    std::string m_strExtractedImage;
    int m_nSourceBpp = 0;
    std::int64_t m_nSourceBytes = 0;       // 64 bits: photos past 4 GiB of pixels
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_bLoadFailed = 0;
    // The last open of a photograph or parameter file (OnOpenDocument of the
    // file dispatcher) brought nothing in: the session is as it was.
    int m_bOpenFailed = 0;
    int m_bLargeImage = 0;
    CParameterSet m_params;
    CMachine m_machine;
    CMaterial m_material;
    std::string m_strImagePath;
    std::string m_strOriginalName;
    // For a photograph restored from a session file: the path the file
    // stored for it, or the session file's path when it stored none
    // (GetUserImagePath).
    std::string m_strUserImagePath;
    std::string m_strParamPath;
    // The engraver's comments, as a comment keeps them (NvCommentText).
    std::string m_strComments;
    int m_nDpiX = 0;
    int m_nDpiY = 0;
    std::int64_t m_nOrigFileSize = 0;      // 64 bits; GetStoredFileSize for 32-bit fields
    int m_nOrigDpiX = 0;
    int m_nOrigDpiY = 0;
    int m_nOrigWidth = 0;
    int m_nOrigHeight = 0;
    int m_bSaveImageWithSession = 0;
    int m_bShowProgress = 1;
    int m_bAutoPreview = 0;
    int m_bMaximizePower = 1;
    int m_bShowMirror = 0;
    int m_bSessionFile = 1;
    int m_bSplitWindow = 0;
    int m_bFinalDone = 0;
    int m_bInteractive = 0;
    int m_bHideLowerPanel = 0;
    int m_bImported = 0;
    // A photo came into the session (the file dispatcher's open) and no
    // session file has been written or read since: closing asks about it
    // even when the parameters are as saved.
    int m_bPhotoUnsaved = 0;
    int m_nHorzMinutes = 0;
    int m_nVertMinutes = 0;
    double m_dHorzSeconds = 0.0;
    double m_dVertSeconds = 0.0;
    // The four figures above were computed for the session's image as it
    // is; a new image (or the photo at a new size) clears them to "not
    // computed" until EstimateEngravingTime succeeds for it.
    bool m_bTimeEstimated = false;
    // The estimate is the G-code's time on a GRBL machine, by rows only.
    bool m_bGrblTimeEstimate = false;
    int m_nLowerPanel = 0;
    CLevelTable m_histogram;
    CLevelTable m_toneTable;

private:
    bool m_bCloseAnswered = false;        // AskBeforeClose was answered
    // The one rule of ExportOverwriteRefusal and SaveRefusal: path leads to
    // the session's photograph (or, with sessionFile, to its session file);
    // writer names what would write ("export", "save").
    std::string OverwriteRefusal(const std::string& path, const char* writer, bool sessionFile) const;
    // OpenImage and ResizeImage: the photograph is read on a worker in the
    // progress dialog, and taken over once read.
    bool LoadSourceImage(const std::string& path, int width, int height, int dpi, bool resize);

    // The histogram counts a photo's pixels.
    bool HasPhotoHistogram() const;
    // Black, white and mid from the photo's histogram; a session without a
    // photo keeps its levels.
    void FitLevelsToPhoto();

    // Drops what the last preview and Final Process made (after a change
    // that makes them another material's burn): the engravable and
    // simulated images, the Final Process's files and done flag, the time
    // estimate; a pane that showed a result shows the grayscale image.
    void DropResults();

    // Drops the session's photograph: its in-memory images, the panes'
    // images and geometry, its temporary and restored files, its path,
    // original facts, results and time estimate.
    void ForgetPhoto();

    // Sets the pane's view as a zoom step asks and updates the status panes.
    void ApplyZoomStep(const CSessionPanes::CZoomStep& step);

    CAppEnvironment& m_env;
    CNVDocWindows m_windows;
    // Pane reads and photograph loads running (LoadVisibleRegions,
    // LoadSourceImage).
    int m_nPaneReads = 0;
    // The photograph a save left out because it could not be read; told to
    // the user once the save has succeeded.
    std::string m_strPhotoLeftOut;
    // The question about a photo the session file will not keep has been
    // asked for this session's photo (DoSave).
    bool m_bAskedAboutPhoto = false;
    // The unreadable noise pattern has been told (NotePatternRead).
    bool m_bPatternReported = false;
    // The preview's planes, kept from one preview to the next (a slider
    // drag previews again and again at the same size).
    std::unique_ptr<CMemoryPipelineImages> m_pPreviewImages;
    const int m_nSessionId;
};
