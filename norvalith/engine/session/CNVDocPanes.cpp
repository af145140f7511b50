// The session window's panes: layout, lower panel and toolbar states, the
// pane views, the image fitted into a pane, the display rectangle with the
// reload of its visible region, zoom and pan, and the texts of the main
// window's status panes. The geometry itself is CSessionPanes.
#include "CNVDoc.h"

#include "CNVDocStrings.h"
#include "CStringTable.h"
#include "CThreadJob.h"
#include "NvCp1252.h"
#include "NvFormat.h"
#include "NvPathHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>

namespace {

// One region of a session image's file, read fitted to a size.
struct CRegionRead {
    CRegionRead(std::string p, const CNvRect& r, int w, int h) : path(std::move(p)), region(r), width(w), height(h) {}

    std::string path;
    CNvRect region;
    int width = 0;
    int height = 0;
    CDibImage image;       // what was read
    bool ok = false;

    std::int64_t Pixels() const
    {
        return std::max<std::int64_t>(0, static_cast<std::int64_t>(region.right) - region.left) *
               std::max<std::int64_t>(0, static_cast<std::int64_t>(region.bottom) - region.top);
    }
    void Read(CProgressSink* progress)
    {
        DibHeaderBlock header;
        if (!CDibImage::ReadBmpHeader(path, header) || !image.OpenBmpFile(path)) return;
        ok = image.LoadRegion(region.left, region.top, region.right, region.bottom, width, height, false, progress);
        image.CloseBmpFile();
    }
};

// The progress of one read as its share of all the reads.
class CShareOfProgress : public CProgressSink {
public:
    CShareOfProgress(CProgressSink& whole, int from, int to) : m_whole(whole), m_nFrom(from), m_nTo(to) {}
    void ReportProgress(int position) override
    {
        const int at = m_nFrom + static_cast<int>(static_cast<std::int64_t>(m_nTo - m_nFrom) * position / 1000);
        if (at != m_nLast) m_whole.ReportProgress(m_nLast = at);
    }
    bool IsCancelRequested() override { return m_whole.IsCancelRequested(); }

private:
    CProgressSink& m_whole;
    int m_nFrom, m_nTo;
    int m_nLast = -1;
};

// The reads on a worker: each its share of the bar, by pixels.
class CRegionReadJob : public CThreadJob {
public:
    explicit CRegionReadJob(std::deque<CRegionRead>& reads) : m_reads(reads) {}
    ~CRegionReadJob() override { Wait(); }

    int Run() override
    {
        std::int64_t total = 0;
        for (const CRegionRead& r : m_reads) total += r.Pixels();
        std::int64_t done = 0;
        for (CRegionRead& r : m_reads) {
            const int from = total > 0 ? static_cast<int>(done * 1000 / total) : 0;
            done += r.Pixels();
            const int to = total > 0 ? static_cast<int>(done * 1000 / total) : 1000;
            CShareOfProgress share(*this, from, to);
            r.Read(&share);
            if (IsCancelled()) break;
        }
        ReportProgress(IsCancelled() ? kCancelled : kFinished, 0);
        return 0;
    }

private:
    std::deque<CRegionRead>& m_reads;
};

// Runs the reads: on the spot, or, for many pixels, on a worker in the
// progress dialog (the window keeps answering). A read that did not
// succeed, or did not run, has ok false.
void RunReads(CNVDoc& doc, std::deque<CRegionRead>& reads)
{
    std::int64_t pixels = 0;
    for (const CRegionRead& r : reads) pixels += r.Pixels();
    if (pixels <= doc.m_nLoadInBackgroundPixels) {
        for (CRegionRead& r : reads) r.Read(nullptr);
        return;
    }
    CRegionReadJob job(reads);
    job.m_strConfirmCaption = "Aborting Job...";
    job.m_strConfirmText = "Are you sure you would want to ABORT this job?";
    job.m_strCancellingCaption = "Cancelling Job...Please Wait";
    // The loading window's message line says what it waits for, as the
    // open of a photo's does.
    const CStringTable& texts = CStringTable::App();
    doc.Jobs().RunJobWithMessage(job, texts.Get(NvIds::LoadingTitle), texts.Get(NvIds::LoadingMessage));
}

const int kSecondPaneButtons[] = {NvCmd::Pane2Original, NvCmd::Pane2Gray, NvCmd::Pane2Simulated,
                                  NvCmd::Pane2Engraved, NvCmd::Pane2Cycle};

}  // namespace

void CNVDoc::LayoutPanes(bool refresh)
{
    int width = 0, height = 0;
    if (!Window().GetSessionClientSize(width, height)) return;
    // The panel type indexes the environment's heights; a type outside the
    // three (from a damaged session file) takes the first.
    const int type = (m_nLowerPanel >= 0 && m_nLowerPanel <= 2) ? m_nLowerPanel : 0;
    const int lower = m_env.m_nLowerPanelHeight[type];
    int row;
    if (m_bHideLowerPanel)
        row = height - 5;
    else
        // A window too short for the whole panel (a small screen) keeps a
        // third of its height for the images; the panel scrolls in the rest.
        row = std::max({height - lower, height / 3, 20});
    int column = m_bSplitWindow ? width / 2 - 5 : width;
    if (column < 1) column = 1;
    Window().SetPaneSplitter(row, 20, column, 5);
    for (int p = 0; p < 2; ++p) {
        CNvRect rc;
        if (Window().GetPaneClientRect(p, rc)) m_panes.m_rcPane[p] = rc;
    }
    if (refresh) RefreshViews();
}

bool CNVDoc::SetLowerPanel(int type)
{
    if (type < NV_PANEL_INFO || type > NV_PANEL_INTERACTIVE) return false;
    if (!Window().HasSessionWindow()) return false;
    const CNvRect before = m_panes.m_rcPane[0];
    const int zoomSlider = m_panes.m_nZoomSliderPos;
    Window().SwitchLowerPanel(type);
    m_panes.m_nZoomSliderPos = zoomSlider;
    m_nLowerPanel = type;
    LayoutPanes(false);
    for (int id : kSecondPaneButtons) Window().ShowSessionToolbarButton(id, m_bSplitWindow != 0);
    Window().ShowSessionToolbarButton(NvCmd::Preview, m_bInteractive != 0);
    if (!(m_panes.m_rcPane[0] == before)) Window().RelayoutSessionWindow();
    RefreshViews();
    return true;
}

void CNVDoc::OnImageInfo() { SetLowerPanel(NV_PANEL_INFO); }

void CNVDoc::OnParameterInfo() { SetLowerPanel(m_bInteractive ? NV_PANEL_INTERACTIVE : NV_PANEL_SUMMARY); }

void CNVDoc::SetInteractiveMode(int flag)
{
    int checked = 0;
    if (Frame().GetPrimaryToolbarCheck(NvCmd::InteractiveMode, checked) && checked != flag) {
        m_bInteractive = flag;
        Frame().SetPrimaryToolbarCheck(NvCmd::InteractiveMode, flag);
    }
}

void CNVDoc::SetSplitWindow(int flag)
{
    int checked = 0;
    if (Frame().GetPrimaryToolbarCheck(NvCmd::SplitWindow, checked) && checked != flag) {
        m_bSplitWindow = flag;
        Frame().SetPrimaryToolbarCheck(NvCmd::SplitWindow, flag);
    }
    if (Window().HasSessionWindow())
        for (int id : kSecondPaneButtons) Window().ShowSessionToolbarButton(id, m_bSplitWindow != 0);
}

void CNVDoc::FitImageToPane(int pane, bool status)
{
    if (pane < 0 || pane > 1) return;
    const CDibImage* image = m_panes.m_pPaneImage[pane];
    if (!image || image->IsEmpty()) return;
    double scale = 0.0;
    const CNvRect fit = CSessionPanes::CalcFitRect(m_panes.m_rcPane[pane], m_nWidth, m_nHeight, scale);
    SetPaneView(pane, fit, nullptr, status);
    UpdateStatusPanes();
}

void CNVDoc::UpdateStatusPanes()
{
    std::string material = Cp1252ToUtf8(m_material.m_strName);
    if (m_bImported) {
        // A session file keeps that its set was imported, not from which
        // file: a reopened session names none.
        const std::string file = GetFileNamePart(AsciiLower(m_strParamPath));
        const std::string imported = CStringTable::App().Get(NvIds::Imported);
        material = file.empty() ? NvFormat("%s ==> %s", material.c_str(), imported.c_str())
                                : NvFormat("%s ==> %s (%s)", material.c_str(), imported.c_str(), file.c_str());
    }
    Frame().SetStatusPaneText(3, material);

    CNvPoint cursor = m_panes.m_ptCursor;
    if (!m_images[NV_IMAGE_ORIGINAL].IsEmpty()) PaneToImagePoint(0, cursor, true);
    Frame().SetStatusPaneText(4, NvFormat("(%d, %d) - Scale: %1.3f", cursor.x, cursor.y, m_panes.m_dPaneScale[0]));
}

int CNVDoc::GetBitsPerPixel(bool byKind) const
{
    if (byKind) {
        const CDibImage* shown = m_panes.m_pPaneImage[0];
        if (shown == &m_images[NV_IMAGE_GRAY]) return 8;
        if (shown == &m_images[NV_IMAGE_ENGRAVED]) return 1;
        if (shown == &m_images[NV_IMAGE_SIMULATED]) return 24;
    }
    return m_nSourceBpp;
}

std::string CNVDoc::GetSizeText(bool inMemory) const
{
    if (inMemory) {
        const int bpp = GetBitsPerPixel(true);
        std::uint64_t bytes = 0;
        if (m_nWidth > 0 && m_nHeight > 0 && bpp > 0)
            bytes = static_cast<std::uint64_t>(m_nWidth) * static_cast<std::uint64_t>(m_nHeight) *
                    static_cast<std::uint64_t>(bpp) / 8u;
        return FormatFileSize(bytes);
    }
    if (m_nWidth == 0) return "0";
    return FormatFileSize(m_nSourceBytes > 0 ? static_cast<std::uint64_t>(m_nSourceBytes) : 0u);
}

std::string CNVDoc::SizePixelsText(int width, int height) { return NvFormat("%d W x %d H (pix)", width, height); }

std::string CNVDoc::SizeInchesText(int width, int height, int dpiX, int dpiY)
{
    return NvFormat("%1.3f W x %1.3f H (in)", static_cast<double>(width) / (dpiX != 0 ? dpiX : 1),
                    static_cast<double>(height) / (dpiY != 0 ? dpiY : 1));
}

std::string CNVDoc::GetSizePixelsText() const { return SizePixelsText(m_nWidth, m_nHeight); }

std::string CNVDoc::GetSizeInchesText() const { return SizeInchesText(m_nWidth, m_nHeight, m_nDpiX, m_nDpiY); }

std::int64_t CNVDoc::CalcSourceBytes(int width, int height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0) return 0;
    return static_cast<std::int64_t>(height) * (bitsPerPixel / 8) * static_cast<std::int64_t>(width);
}

std::uint32_t CNVDoc::GetStoredFileSize() const
{
    const std::int64_t size = m_nOrigFileSize != 0 ? m_nOrigFileSize : m_nSourceBytes;
    if (size <= 0) return 0;
    return size >= 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
}

void CNVDoc::SetPaneView(int pane, const CNvRect& zoom, const CNvPoint* point, bool preview)
{
    if (pane < 0 || pane > 1) return;
    CNvRect region;
    if (m_panes.SetView(pane, m_nWidth, m_nHeight, zoom, point, region)) LoadVisibleRegions(pane, region, preview);
    Window().InvalidatePane(0, true);
    if (m_bSplitWindow) Window().InvalidatePane(1, true);
}

void CNVDoc::InteractiveWorkingSize(int rw, int rh, int vw, int vh, std::int64_t minPixels, int& width,
                                    int& height)
{
    width = rw;
    height = rh;
    if (rw <= 0 || rh <= 0) return;
    const std::int64_t visible = static_cast<std::int64_t>(std::max(vw, 0)) * std::max(vh, 0);
    const std::int64_t budget = std::max<std::int64_t>({minPixels, kInteractivePaneFactor * visible, 1});
    const std::int64_t pixels = static_cast<std::int64_t>(rw) * rh;
    if (pixels <= budget) return;
    const double f = std::sqrt(static_cast<double>(budget) / static_cast<double>(pixels));
    width = std::clamp(static_cast<int>(rw * f + 1e-9), 1, rw);
    height = std::clamp(static_cast<int>(rh * f + 1e-9), 1, rh);
    // A line of a photo: one row (or column) of as many pixels as fit.
    if (height == 1) width = static_cast<int>(std::min<std::int64_t>(rw, budget));
    if (width == 1) height = static_cast<int>(std::min<std::int64_t>(rh, budget));
}

void CNVDoc::LoadVisibleRegions(int pane, const CNvRect& region, bool preview)
{
    const int vw = m_panes.m_rcFit[pane].right - m_panes.m_rcFit[pane].left;
    const int vh = m_panes.m_rcFit[pane].bottom - m_panes.m_rcFit[pane].top;
    CDibImage& original = m_images[NV_IMAGE_ORIGINAL];
    CDibImage& gray = m_images[NV_IMAGE_GRAY];
    CDibImage& engraved = m_images[NV_IMAGE_ENGRAVED];
    CDibImage& simulated = m_images[NV_IMAGE_SIMULATED];
    CDibImage& resampled = m_images[NV_IMAGE_RESAMPLED];
    const std::string originalPath = GetTempFilePath(TEMP_ORIGINAL);

    // The regions are read into images of their own (on a worker when
    // large) and taken over once read; an image whose file cannot be read
    // keeps what it holds.
    std::deque<CRegionRead> reads;
    struct CReading {
        int& count;
        explicit CReading(int& c) : count(c) { ++count; }
        ~CReading() { --count; }
    } reading(m_nPaneReads);
    const auto add = [&](const std::string& path, int w, int h) {
        reads.emplace_back(path, region, w, h);
        return reads.size() - 1;
    };
    const auto take = [&reads](std::size_t i, CDibImage& target) {
        if (!reads[i].ok) return false;
        target.TakePixels(reads[i].image);
        return true;
    };
    // Results the Final Process wrote, fitted to the visible rectangle.
    const auto addResults = [&] {
        return std::pair{add(GetTempFilePath(TEMP_SIMULATED), vw, vh), add(GetTempFilePath(TEMP_ENGRAVED8), vw, vh)};
    };

    if (!m_bInteractive) {
        const std::size_t o = add(originalPath, vw, vh);
        const auto [s, e] = addResults();
        RunReads(*this, reads);
        if (take(o, original)) {
            // The region was read in colour: the grayscale image is made grey
            // whatever its flag said of what it held before.
            gray.Copy(original);
            gray.MakeGray();
            gray.m_nGray = 1;
        }
        take(s, simulated);
        take(e, engraved);
        return;
    }

    // Interactive Mode: the region at full resolution within the working
    // budget; without a preview, the Final Process's results when it ran.
    const int rw = region.right - region.left;
    const int rh = region.bottom - region.top;
    int ww = rw, wh = rh;
    InteractiveWorkingSize(rw, rh, vw, vh, m_nInteractiveMinPixels, ww, wh);
    const std::size_t o = rw > 0 && rh > 0 ? add(originalPath, ww, wh) : SIZE_MAX;
    const bool results = !preview && m_bFinalDone;
    std::pair<std::size_t, std::size_t> r{SIZE_MAX, SIZE_MAX};
    if (results) r = addResults();
    RunReads(*this, reads);
    if (o != SIZE_MAX && take(o, original)) {
        resampled.Copy(original);
        original.Resize(vw, vh);
        gray.Copy(original);
        gray.MakeGray();
        gray.m_nGray = 1;
    }
    if (results) {
        take(r.first, simulated);
        take(r.second, engraved);
    }
    if (resampled.IsEmpty()) return;
    if (preview) {
        const int showProgress = m_bShowProgress;
        m_bShowProgress = 0;
        simulated.Copy(resampled);
        engraved.Copy(simulated);
        RunPreview(simulated);
        m_bShowProgress = showProgress;
    }
    // Sized to the visible rectangle (the results read from their files
    // have that size already).
    for (CDibImage* image : {&engraved, &simulated})
        if (!image->IsEmpty() && (!results || image->Width() != vw || image->Height() != vh)) image->Resize(vw, vh);
}

// ---------------------------------------------------------------------------
// Zoom and pan: the mouse actions of a pane view call these with the view;
// CSessionPanes works out the new zoom rectangle and SetPaneView moves the
// map and reloads only the visible region.

void CNVDoc::ApplyZoomStep(const CSessionPanes::CZoomStep& step)
{
    if (step.pane < 0) return;
    if (step.apply) SetPaneView(step.pane, step.zoom, step.centred ? &step.centre : nullptr, true);
    UpdateStatusPanes();
}

void CNVDoc::CenterOnPoint(const CView* view) { ApplyZoomStep(m_panes.CenterStep(view)); }

void CNVDoc::ZoomIn(const CView* view) { ApplyZoomStep(m_panes.ZoomStep(view, 0.25, true)); }

void CNVDoc::ZoomOut(const CView* view) { ApplyZoomStep(m_panes.ZoomStep(view, -0.125, false)); }

void CNVDoc::ZoomToRect(const CView* view, const CNvRect& drag) { ApplyZoomStep(m_panes.DragStep(view, drag)); }
