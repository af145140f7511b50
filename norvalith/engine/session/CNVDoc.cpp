// The session's life (construction, new session, opening, closing) and the
// handling of its parameter sets.
#include "CNVDoc.h"

#include "CMemoryPipelineImages.h"
#include "CNVDocStrings.h"
#include "CStringTable.h"
#include "CView.h"
#include "NvCp1252.h"
#include "NvFormat.h"
#include "NvMessageBox.h"
#include "NvPathHelpers.h"

#include <atomic>

namespace {

// Session ids: unique for the life of the process, never reused, so the
// temporary files of a closed session can never be taken for a new one's.
int NextSessionId()
{
    // fetch_add returns the value before the step, so the first session gets 1 and the next 2;
    // being atomic, it cannot give two threads the same id.
    static std::atomic<int> next{1};
    return next.fetch_add(1);
}

const char kMaterialDataUnreadable[] =
    "The material \"%s\" holds no readable parameter set. The session keeps its material and parameters as "
    "they were.";

const char kRangesChanged[] =
    "Some values in the file lie outside the ranges the parameter panel allows. They have been brought into "
    "them:\n";

}  // namespace

CNVDoc::CNVDoc(CAppEnvironment& env, const CNVDocWindows& windows) : m_env(env), m_nSessionId(NextSessionId())
{
    NvAddSessionStrings();
    SetWindows(windows);
    // The histogram and the tone table are cleared here and not in Reset, so a later Reset leaves
    // both as they are.
    m_histogram.Reset();
    m_toneTable.Reset();
    Reset();
}

CNVDoc::~CNVDoc() = default;

// The dialogs pointer also goes to the base class, so the document's own prompts and the session's
// questions reach the same object.
void CNVDoc::SetWindows(const CNVDocWindows& windows)
{
    m_windows = windows;
    SetDocumentUi(windows.pDialogs);
}

// Clears the image facts, the time estimate and the view flags, and drops the session-file set.
// The current and saved sets, machine, material, m_images, m_strImagePath and m_strParamPath keep
// their values.
void CNVDoc::Reset()
{
    m_panes.Reset();
    m_nHorzMinutes = m_nVertMinutes = 0;
    m_dHorzSeconds = m_dVertSeconds = 0.0;
    m_bTimeEstimated = false;
    m_bGrblTimeEstimate = false;
    m_bLargeImage = 0;
    m_bLoadFailed = 0;
    m_bSessionFile = 1;
    m_nDpiX = m_nDpiY = 0;
    m_nSourceBytes = 0;
    m_nSourceBpp = 0;
    m_nWidth = m_nHeight = 0;
    m_bSplitWindow = 0;
    m_bAutoPreview = 0;
    m_bShowMirror = 0;
    m_bInteractive = 0;
    m_bImported = 0;
    m_bFinalDone = 0;
    m_bPhotoUnsaved = 0;
    m_bMaximizePower = 1;
    m_nLowerPanel = NV_PANEL_INFO;
    m_nOrigFileSize = 0;
    m_nOrigDpiX = m_nOrigDpiY = 0;
    m_nOrigWidth = m_nOrigHeight = 0;
    m_pFinalParams.reset();
    m_strExtractedImage.clear();
    m_strUserImagePath.clear();
}

bool CNVDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument()) return false;
    m_bLoadFailed = 0;
    m_machine = m_env.m_machine;
    m_material = m_env.m_material;
    m_params = m_env.m_defaultParameters;

    m_bShowProgress = m_env.m_bShowProgress;
    m_bAutoPreview = m_env.m_bAutoPreview;
    m_bMaximizePower = m_env.m_bMaximizePower;
    m_bShowMirror = m_env.m_bShowMirror;
    m_bSaveImageWithSession = m_env.m_bAlwaysSaveImage;
    m_bSplitWindow = m_env.m_bSplitWindow;
    m_bHideLowerPanel = m_env.m_bHideLowerPanel;
    // A new session never opens with the interactive panel; a view mode the
    // settings hold outside the three panel types counts as the information
    // panel.
    const int mode = m_env.m_nViewMode;
    // Summary and interactive (1 and 2) both give NV_PANEL_SUMMARY; 0 or a stray 7 gives
    // NV_PANEL_INFO.
    m_nLowerPanel = (mode == NV_PANEL_SUMMARY || mode == NV_PANEL_INTERACTIVE) ? NV_PANEL_SUMMARY : NV_PANEL_INFO;

    SetInteractiveMode(m_bInteractive);
    SetSplitWindow(m_bSplitWindow);

    // Taken once the defaults are in, so a fresh session without a session-file set does not count
    // as changed.
    m_savedParams = m_params;
    SetModifiedFlag(false);
    return true;
}

// Handles two kinds of open, chosen by m_bSessionFile. A session file goes through the base class.
// Otherwise path is not used: the photo in m_strImagePath is tried first, and the parameter file
// in m_strParamPath only when there is no photo or it does not open. That second kind returns true
// even when nothing came in; m_bOpenFailed tells the caller.
bool CNVDoc::OnOpenDocument(const std::string& path)
{
    // Kept because the open may change the flag before the file turns out to be unusable.
    const bool wasModified = IsModified();
    if (m_bSessionFile && !CDocument::OnOpenDocument(path)) {
        SetModifiedFlag(wasModified);       // a damaged file leaves the session as it was
        return false;
    }
    if (m_bLoadFailed) {
        SetModifiedFlag(wasModified);       // a refused file leaves the session as it was
        return false;
    }
    if (m_bSessionFile && !m_readRangeChanges.empty()) {
        Dialogs().MessageBox(RangeChangesText(m_readRangeChanges), NvMb::Ok | NvMb::IconInformation);
        m_readRangeChanges.clear();
    }
    if (!m_bSessionFile) {
        // Cleared first, so that a failure message below speaks of this open and not of an earlier
        // one.
        m_strImportError.clear();
        m_bOpenFailed = 0;
        m_bImportCancelled = false;
        if (!m_strImagePath.empty() && OpenImage(m_strImagePath)) {
            // Decoding the material replaces the current set, so the value OpenImage left here is
            // carried across it.
            const std::int32_t colorAdjusted = m_params.m_bColorAdjusted;
            // A material without a readable set leaves the set as it was,
            // fitted to the new image.
            if (!ApplyMaterial(true)) ApplyMaterial(false);
            m_params.m_bColorAdjusted = colorAdjusted;
            m_bPhotoUnsaved = 1;
            m_bAskedAboutPhoto = false;     // a new photo: the save may ask about it
            SetModifiedFlag(true);
        } else if (!m_strParamPath.empty() && ImportParameters(false)) {
            SetModifiedFlag(true);
        } else {
            m_bOpenFailed = 1;
            // A parameter file alone that failed has said so already; a
            // load the user cancelled says nothing.
            if (!m_bImportCancelled && (!m_strImagePath.empty() || m_strParamPath.empty()))
                Dialogs().MessageBox(ImportFailureText(), NvMb::Ok | NvMb::IconWarning);
        }
    }
    UpdateStatusPanes();
    return true;
}

// While m_pFinalParams exists, m_savedParams is not looked at. ApplyMaterial and ImportParameters
// update only the latter, so a set they bring in still counts as changed where it differs from the
// session file's.
bool CNVDoc::ParametersChanged() const
{
    return m_params != (m_pFinalParams ? *m_pFinalParams : m_savedParams);
}

bool CNVDoc::OnCloseDocument()
{
    // The parameters, and a photo that no session file holds yet, decide
    // whether closing asks about saving.
    if (!m_bCloseAnswered && !AskBeforeClose()) return false;
    // Files are deleted only after the prompt has been passed: a session whose close was cancelled
    // stays open and still needs them.
    DeleteExtractedImage();
    m_env.DeleteDocTempFiles(m_nSessionId);
    return CDocument::OnCloseDocument();
}

bool CNVDoc::AskBeforeClose()
{
    // The flag is worked out afresh from HasUnsavedWork, so a modified flag set for some other
    // reason does not bring up the prompt by itself.
    SetModifiedFlag(HasUnsavedWork());
    if (IsModified() && !SaveModified()) return false;
    // Set also when there was nothing to ask, so OnCloseDocument does not run the check a second
    // time.
    m_bCloseAnswered = true;
    return true;
}

// Sets the levels from the 256 histogram bins with the limits 0.01 and 0.99, then the mid from the
// gamma. The callers here pass false for update and redraw once their own changes are complete.
void CNVDoc::ApplyAutoLevels(bool update)
{
    m_params.SetAutoLevels(0.01f, 0.99f, m_histogram.Bins(), 256);
    m_params.SetMidFromGamma();
    if (update) RefreshViews();
}

bool CNVDoc::ApplyMaterial(bool decode)
{
    // A DATA text that gives no whole parameter set changes nothing: the
    // session keeps its set (and its caller its earlier material), and the
    // user is told.
    if (decode && !m_params.FromBase64(m_material.m_strData)) {
        // The converted name is a temporary that lives until the whole call has ended, so its
        // c_str() stays valid while NvFormat reads it.
        Dialogs().MessageBox(NvFormat(kMaterialDataUnreadable, Cp1252ToUtf8(m_material.m_strName).c_str()),
                             NvMb::Ok | NvMb::IconWarning);
        return false;
    }
    SyncMachineToParameters();
    ApplyAutoLevels(false);
    // Copied after the machine and level fits, so that the adjustments they make do not count as
    // changes against the saved set.
    m_savedParams = m_params;
    RefreshViews();
    UpdateStatusPanes();
    return true;
}

// One nonzero bin among the 256 is enough; the scan stops at the first.
bool CNVDoc::HasPhotoHistogram() const
{
    const std::uint32_t* bins = m_histogram.Bins();
    for (int i = 0; i < 256; ++i)
        if (bins[i] != 0) return true;
    return false;
}

// Without counted pixels the levels stay as stored, since there is nothing to derive new ones
// from.
void CNVDoc::FitLevelsToPhoto()
{
    if (HasPhotoHistogram()) ApplyAutoLevels(false);
}

void CNVDoc::RestoreSavedParameters()
{
    // With a session-file set, both the saved and the current set take its values; the level fit
    // that follows changes only the current one.
    if (m_pFinalParams) m_savedParams = *m_pFinalParams;
    m_params = m_savedParams;
    FitLevelsToPhoto();
    RefreshViews();
}

std::string CNVDoc::RangeChangesText(const CRangeChanges& changes)
{
    if (changes.empty()) return std::string();
    std::string text = kRangesChanged;
    // Each change becomes an indented line of its own: a value X stored as 12 and taken as 10
    // reads "X:  12  ->  10".
    for (const CRangeChange& c : changes) text += "\n     " + c.name + ":  " + c.stored + "  ->  " + c.taken;
    return text;
}

bool CNVDoc::ImportParameters(bool showSuccess)
{
    // ImportFile works on m_params in place, so a whole copy is kept to undo a read that fails
    // partway.
    const CParameterSet before = m_params;
    CRangeChanges changes;
    if (!m_params.ImportFile(m_strParamPath, &changes)) {
        m_params = before;
        Dialogs().MessageBox(CStringTable::App().Get(NvIds::ImportFailed), NvMb::Ok);
        return false;
    }
    if (showSuccess) Dialogs().MessageBox(CStringTable::App().Get(NvIds::ImportSucceeded), NvMb::Ok);
    // Shown even when showSuccess is false, because the set now differs from what the file holds.
    if (!changes.empty()) Dialogs().MessageBox(RangeChangesText(changes), NvMb::Ok | NvMb::IconInformation);
    m_bImported = 1;
    SyncMachineToParameters();
    ApplyAutoLevels(false);
    m_savedParams = m_params;
    RefreshViews();
    UpdateStatusPanes();
    return true;
}

// Copies the session's facts and settings member by member. The pixel images, histogram, tone
// table and session id stay the target's own, so the paths and sizes taken over describe a photo
// whose pixels do not come along.
void CNVDoc::CopySessionFrom(const CNVDoc& other)
{
    if (&other == this) return;
    m_bShowProgress = other.m_bShowProgress;
    m_bAutoPreview = other.m_bAutoPreview;
    m_bShowMirror = other.m_bShowMirror;
    m_bSessionFile = other.m_bSessionFile;
    m_bSplitWindow = other.m_bSplitWindow;
    m_bInteractive = other.m_bInteractive;
    m_bHideLowerPanel = other.m_bHideLowerPanel;
    m_bImported = other.m_bImported;
    m_bPhotoUnsaved = other.m_bPhotoUnsaved;
    m_bSaveImageWithSession = other.m_bSaveImageWithSession;
    // Only the pane kinds, and the zoom slider at the end, are taken from m_panes: it also holds
    // pointers to the other session's views and images.
    m_panes.m_nPaneKind[0] = other.m_panes.m_nPaneKind[0];
    m_panes.m_nPaneKind[1] = other.m_panes.m_nPaneKind[1];
    m_material = other.m_material;
    m_machine = other.m_machine;
    m_params = other.m_params;
    m_savedParams = other.m_savedParams;
    // The set is copied by value into one this session owns, so later changes in either session do
    // not reach the other.
    if (other.m_pFinalParams) {
        if (!m_pFinalParams) m_pFinalParams = std::make_unique<CParameterSet>();
        *m_pFinalParams = *other.m_pFinalParams;
    }
    m_strImagePath = other.m_strImagePath;
    m_strOriginalName = other.m_strOriginalName;
    m_strUserImagePath = other.m_strUserImagePath;
    m_strParamPath = other.m_strParamPath;
    m_nSourceBpp = other.m_nSourceBpp;
    m_nSourceBytes = other.m_nSourceBytes;
    m_nDpiX = other.m_nDpiX;
    m_nDpiY = other.m_nDpiY;
    m_nWidth = other.m_nWidth;
    m_nHeight = other.m_nHeight;
    m_nOrigFileSize = other.m_nOrigFileSize;
    m_nOrigDpiX = other.m_nOrigDpiX;
    m_nOrigDpiY = other.m_nOrigDpiY;
    m_nOrigWidth = other.m_nOrigWidth;
    m_nOrigHeight = other.m_nOrigHeight;
    m_nHorzMinutes = other.m_nHorzMinutes;
    m_dHorzSeconds = other.m_dHorzSeconds;
    m_nVertMinutes = other.m_nVertMinutes;
    m_dVertSeconds = other.m_dVertSeconds;
    m_bTimeEstimated = other.m_bTimeEstimated;
    m_bGrblTimeEstimate = other.m_bGrblTimeEstimate;
    m_panes.m_nZoomSliderPos = other.m_panes.m_nZoomSliderPos;
}

void CNVDoc::RefreshViews(CView* sender, long hint, void* object) { UpdateAllViews(sender, hint, object); }

std::string CNVDoc::GetTempFilePath(int kind) const { return m_env.GetTempFilePath(kind, m_nSessionId, true); }

void CNVDoc::DeleteExtractedImage() { DeleteFileIfExists(m_strExtractedImage); }

bool CNVDoc::IsProgramImagePath(const std::string& path) const
{
    // Must come before the next test: without a restored photo m_strExtractedImage is empty too,
    // and the two would compare equal.
    if (path.empty()) return false;
    if (path == m_strExtractedImage) return true;
    std::string folder = m_env.m_strTempFolder;
    if (folder.empty()) return false;
    // The closing slash keeps sibling folders out: with /tmp/nv, the path /tmp/nv/a.bmp matches
    // and /tmp/nvx/a.bmp does not. The comparison is by text only, so links are not followed.
    if (folder.back() != '/') folder += '/';
    return path.compare(0, folder.size(), folder) == 0;
}

std::string CNVDoc::GetUserImagePath() const
{
    // An empty image path is no program path, so it is returned here and the fallbacks below are
    // not tried without a photo.
    if (!IsProgramImagePath(m_strImagePath)) return m_strImagePath;
    if (!m_strUserImagePath.empty()) return m_strUserImagePath;
    return m_strOriginalName.empty() ? GetPathName() : m_strOriginalName;
}

void CNVDoc::AddImagePane(CView* view)
{
    // A view that already holds a slot is ignored, so a repeated call cannot fill both slots with
    // it or add it to the document's views again.
    if (!view || view == m_panes.m_pPaneView[0] || view == m_panes.m_pPaneView[1]) return;
    if (!m_panes.m_pPaneView[0]) {
        m_panes.m_pPaneView[0] = view;
        m_env.m_sessionIds.push_back(m_nSessionId);
    } else {
        // A third view takes this slot from the second, which stays among the document's views.
        m_panes.m_pPaneView[1] = view;
    }
    AddView(view);
}

void CNVDoc::RemoveView(CView* view)
{
    // The loop variable is a reference to the slot itself, so the assignment clears the array and
    // no slot keeps pointing at a view that has left.
    for (CView*& pane : m_panes.m_pPaneView)
        if (pane == view) pane = nullptr;
    CDocument::RemoveView(view);
}

void CNVDoc::SetPaneImageToKind(int pane)
{
    if (pane < 0 || pane > 1) return;
    const int kind = m_panes.m_nPaneKind[pane];
    // The pointer leads into this session's own m_images, so the pane does not own it. Kinds 0 to
    // 3 give an image; 4, the resampled original, gives null just as -1 does.
    m_panes.m_pPaneImage[pane] = (kind >= 0 && kind <= NV_IMAGE_SIMULATED) ? &m_images[kind] : nullptr;
}
