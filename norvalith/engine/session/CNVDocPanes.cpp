// The session window's panes: layout, lower panel and toolbar states, the
// image fitted into a pane, the display rectangle with its pane-to-image
// map, and the texts of the main window's status panes.
#include "CNVDoc.h"

#include "CNVDocStrings.h"
#include "CStringTable.h"
#include "NvCp1252.h"
#include "NvFormat.h"
#include "NvPathHelpers.h"
#include "NvRound.h"

#include <algorithm>
#include <cstdint>

namespace {

const int kSecondPaneButtons[] = {NvCmd::Pane2Original, NvCmd::Pane2Gray, NvCmd::Pane2Simulated,
                                  NvCmd::Pane2Engraved, NvCmd::Pane2Cycle};

std::int64_t Width(const CNvRect& r) { return static_cast<std::int64_t>(r.right) - r.left; }
std::int64_t Height(const CNvRect& r) { return static_cast<std::int64_t>(r.bottom) - r.top; }

std::string AsciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// One axis of a pane map: image = pane x scale + offset, through
// (paneA -> imageA) and (paneB -> imageB); scale 1 and offset 0 when the
// pane interval is empty. Single precision, from exact integer products.
void AxisMap(int imageA, int imageB, int paneA, int paneB, float& scale, float& offset)
{
    scale = 1.0f;
    offset = 0.0f;
    if (paneA == paneB) return;
    const double d = static_cast<double>(paneA) - paneB;
    scale = static_cast<float>((static_cast<double>(imageA) - imageB) / d);
    offset = static_cast<float>((static_cast<double>(imageB) * paneA - static_cast<double>(imageA) * paneB) / d);
}

}  // namespace

void CNVDoc::LayoutPanes(bool refresh)
{
    int width = 0, height = 0;
    if (!Ui().GetSessionClientSize(width, height)) return;
    // The panel type indexes the environment's heights; a type outside the
    // three (from a damaged session file) takes the first.
    const int type = (m_nLowerPanel >= 0 && m_nLowerPanel <= 2) ? m_nLowerPanel : 0;
    const int lower = m_env.m_nLowerPanelHeight[type];
    int row;
    if (m_bHideLowerPanel)
        row = height - 5;
    else
        row = (height - lower > 20) ? height - lower : 20;
    int column = m_bSplitWindow ? width / 2 - 5 : width;
    if (column < 1) column = 1;
    Ui().SetPaneSplitter(row, 20, column, 5);
    for (int p = 0; p < 2; ++p) {
        CNvRect rc;
        if (Ui().GetPaneClientRect(p, rc)) m_rcPane[p] = rc;
    }
    if (refresh) RefreshViews();
}

bool CNVDoc::SetLowerPanel(int type)
{
    if (type < NV_PANEL_INFO || type > NV_PANEL_INTERACTIVE) return false;
    CNVDocUi& ui = Ui();
    if (!ui.HasSessionWindow()) return false;
    const CNvRect before = m_rcPane[0];
    const int zoomSlider = m_nZoomSliderPos;
    ui.SwitchLowerPanel(type);
    m_nZoomSliderPos = zoomSlider;
    m_nLowerPanel = type;
    LayoutPanes(false);
    for (int id : kSecondPaneButtons) ui.ShowSessionToolbarButton(id, m_bSplitWindow != 0);
    ui.ShowSessionToolbarButton(NvCmd::Preview, m_bInteractive != 0);
    if (!(m_rcPane[0] == before)) ui.RelayoutSessionWindow();
    RefreshViews();
    return true;
}

void CNVDoc::OnImageInfo() { SetLowerPanel(NV_PANEL_INFO); }

void CNVDoc::OnParameterInfo() { SetLowerPanel(m_bInteractive ? NV_PANEL_INTERACTIVE : NV_PANEL_SUMMARY); }

void CNVDoc::SetInteractiveMode(int flag)
{
    int checked = 0;
    if (Ui().GetPrimaryToolbarCheck(NvCmd::InteractiveMode, checked) && checked != flag) {
        m_bInteractive = flag;
        Ui().SetPrimaryToolbarCheck(NvCmd::InteractiveMode, flag);
    }
}

void CNVDoc::SetSplitWindow(int flag)
{
    CNVDocUi& ui = Ui();
    int checked = 0;
    if (ui.GetPrimaryToolbarCheck(NvCmd::SplitWindow, checked) && checked != flag) {
        m_bSplitWindow = flag;
        ui.SetPrimaryToolbarCheck(NvCmd::SplitWindow, flag);
    }
    if (ui.HasSessionWindow())
        for (int id : kSecondPaneButtons) ui.ShowSessionToolbarButton(id, m_bSplitWindow != 0);
}

CNvRect CNVDoc::CalcFitRect(const CNvRect& pane, int width, int height, double& scale)
{
    const std::int64_t pw = Width(pane);
    const std::int64_t ph = Height(pane);
    // Nothing to fit, or nowhere to fit it: the empty rectangle, scale 0.
    if (pw <= 0 || ph <= 0 || pw > INT32_MAX || ph > INT32_MAX || width <= 0 || height <= 0) {
        scale = 0.0;
        return CNvRect{};
    }
    const double paneAspect = static_cast<double>(pw) / static_cast<double>(ph);
    const double imageAspect = static_cast<double>(width) / static_cast<double>(height);
    if (imageAspect > paneAspect) {
        const int fh = TruncToInt(static_cast<double>(height) / width * static_cast<double>(pw));
        const int top = static_cast<int>((ph - fh) / 2);
        scale = static_cast<double>(fh) / height;
        return CNvRect{0, top, static_cast<int>(pw), top + fh};
    }
    if (imageAspect < paneAspect) {
        const int fw = TruncToInt(static_cast<double>(width) / height * static_cast<double>(ph));
        const int left = static_cast<int>((pw - fw) / 2);
        scale = static_cast<double>(fw) / width;
        return CNvRect{left, 0, left + fw, static_cast<int>(ph)};
    }
    scale = static_cast<double>(pw) / width;
    return pane;
}

void CNVDoc::FitImageToPane(int pane, bool status)
{
    if (pane < 0 || pane > 1) return;
    const CDibImage* image = m_pPaneImage[pane];
    if (!image || image->IsEmpty()) return;
    double scale = 0.0;
    const CNvRect fit = CalcFitRect(m_rcPane[pane], m_nWidth, m_nHeight, scale);
    SetPaneView(pane, fit, nullptr, status);
    UpdateStatusPanes();
}

void CNVDoc::SetPaneMap(int pane, const CNvRect& image, const CNvRect& paneRect)
{
    if (pane < 0 || pane > 1) return;
    AxisMap(image.left, image.right, paneRect.left, paneRect.right, m_paneMap[pane], m_paneMap[2 + pane]);
    AxisMap(image.top, image.bottom, paneRect.top, paneRect.bottom, m_paneMap[4 + pane], m_paneMap[6 + pane]);
}

void CNVDoc::PaneToImagePoint(int pane, CNvPoint& point, bool clip) const
{
    if (pane < 0 || pane > 1) return;
    const int x = RoundHalfAway(point.x * static_cast<double>(m_paneMap[pane]) + m_paneMap[2 + pane]);
    const int y = RoundHalfAway(point.y * static_cast<double>(m_paneMap[4 + pane]) + m_paneMap[6 + pane]);
    if (clip && (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)) {
        point = CNvPoint{};
        return;
    }
    point = CNvPoint{x, y};
}

void CNVDoc::PaneToImageRect(int pane, CNvRect& rect) const
{
    if (pane < 0 || pane > 1) return;
    const double sx = m_paneMap[pane], ox = m_paneMap[2 + pane];
    const double sy = m_paneMap[4 + pane], oy = m_paneMap[6 + pane];
    rect.left = RoundHalfAway(rect.left * sx + ox);
    rect.right = RoundHalfAway(rect.right * sx + ox);
    rect.top = RoundHalfAway(rect.top * sy + oy);
    rect.bottom = RoundHalfAway(rect.bottom * sy + oy);
}

CNvPoint CNVDoc::GetDrawOrigin(const CView* view) const
{
    const int p = GetPaneIndex(view);
    return CNvPoint{m_rcFit[p].left - m_rcPane[p].left, m_rcFit[p].top - m_rcPane[p].top};
}

void CNVDoc::UpdateStatusPanes()
{
    CNVDocUi& ui = Ui();
    std::string material = Cp1252ToUtf8(m_material.m_strName);
    if (m_bImported)
        material = NvFormat("%s ==> %s (%s)", material.c_str(), CStringTable::App().Get(NvIds::Imported).c_str(),
                            GetFileNamePart(AsciiLower(m_strParamPath)).c_str());
    ui.SetStatusPaneText(3, material);

    CNvPoint cursor = m_ptCursor;
    if (!m_images[NV_IMAGE_ORIGINAL].IsEmpty()) PaneToImagePoint(0, cursor, true);
    ui.SetStatusPaneText(4, NvFormat("(%d, %d) - Scale: %1.3f", cursor.x, cursor.y, m_dPaneScale[0]));
}

int CNVDoc::GetBitsPerPixel(bool byKind) const
{
    if (byKind) {
        const CDibImage* shown = m_pPaneImage[0];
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
    const CNvRect image{0, 0, m_nWidth, m_nHeight};
    const CNvRect client = m_rcPane[pane];

    CNvPoint centre;
    if (point) {
        centre = *point;
        PaneToImagePoint(0, centre, true);
    }
    SetPaneMap(0, image, zoom);
    SetPaneMap(1, image, zoom);

    const CNvRect visible{std::max(client.left, zoom.left), std::max(client.top, zoom.top),
                          std::min(client.right, zoom.right), std::min(client.bottom, zoom.bottom)};
    const std::int64_t vw = Width(visible), vh = Height(visible);
    const bool hasVisible = vw > 0 && vh > 0;

    // Scale: the zoom rectangle against the visible part; when the whole
    // zoom rectangle is visible, against the image. Without a visible part
    // (or an image) the scale stays as it was.
    if (hasVisible) {
        float ax = static_cast<float>(static_cast<double>(Width(zoom)) / static_cast<double>(vw));
        float ay = static_cast<float>(static_cast<double>(Height(zoom)) / static_cast<double>(vh));
        bool ok = true;
        if (ax == 1.0f && ay == 1.0f) {
            ok = m_nWidth > 0 && m_nHeight > 0;
            if (ok) {
                ax = static_cast<float>(static_cast<double>(Width(zoom)) / m_nWidth);
                ay = static_cast<float>(static_cast<double>(Height(zoom)) / m_nHeight);
            }
        }
        if (ok) m_dPaneScale[0] = m_dPaneScale[1] = ax > ay ? ax : ay;
    }

    m_rcZoom[0] = m_rcZoom[1] = zoom;
    m_rcFit[0] = m_rcFit[1] = visible;

    CNvRect regionInImage = visible;
    PaneToImageRect(0, regionInImage);

    if (point) {
        // Centre the visible region on the point, kept inside the image.
        const int cx = static_cast<int>((static_cast<std::int64_t>(regionInImage.left) + regionInImage.right) / 2);
        const int cy = static_cast<int>((static_cast<std::int64_t>(regionInImage.top) + regionInImage.bottom) / 2);
        const int dx = centre.x - cx, dy = centre.y - cy;
        regionInImage = CNvRect{regionInImage.left + dx, regionInImage.top + dy, regionInImage.right + dx,
                                regionInImage.bottom + dy};
        if (regionInImage.right > m_nWidth) {
            const int shift = regionInImage.right - m_nWidth;
            regionInImage.left -= shift;
            regionInImage.right -= shift;
        } else if (regionInImage.left < 0) {
            const int shift = -regionInImage.left;
            regionInImage.left += shift;
            regionInImage.right += shift;
        }
        if (regionInImage.bottom > m_nHeight) {
            const int shift = regionInImage.bottom - m_nHeight;
            regionInImage.top -= shift;
            regionInImage.bottom -= shift;
        } else if (regionInImage.top < 0) {
            const int shift = -regionInImage.top;
            regionInImage.top += shift;
            regionInImage.bottom += shift;
        }
        CNvRect clientInImage = client;
        PaneToImageRect(0, clientInImage);
        const bool sameWidth = Width(clientInImage) == Width(regionInImage);
        const bool sameHeight = Height(clientInImage) == Height(regionInImage);
        CNvRect from;
        bool remap = true;
        if (sameWidth && sameHeight)
            from = client;
        else if (sameHeight)
            from = CNvRect{zoom.left, client.top, zoom.right, client.bottom};
        else if (sameWidth)
            from = CNvRect{client.left, zoom.top, client.right, zoom.bottom};
        else
            remap = false;     // smaller than the pane both ways: it cannot move
        if (remap) {
            SetPaneMap(0, regionInImage, from);
            SetPaneMap(1, regionInImage, from);
        }
    }

    if (hasVisible) LoadVisibleRegions(pane, regionInImage, preview);

    Ui().InvalidatePane(0, true);
    if (m_bSplitWindow) Ui().InvalidatePane(1, true);
}

void CNVDoc::LoadVisibleRegions(int pane, const CNvRect& region, bool preview)
{
    const int vw = m_rcFit[pane].right - m_rcFit[pane].left;
    const int vh = m_rcFit[pane].bottom - m_rcFit[pane].top;
    CDibImage& original = m_images[NV_IMAGE_ORIGINAL];
    CDibImage& gray = m_images[NV_IMAGE_GRAY];
    CDibImage& engraved = m_images[NV_IMAGE_ENGRAVED];
    CDibImage& simulated = m_images[NV_IMAGE_SIMULATED];
    CDibImage& resampled = m_images[NV_IMAGE_RESAMPLED];
    const std::string originalPath = GetTempFilePath(TEMP_ORIGINAL);

    // A region of a file, resampled to the given size; an image whose file
    // cannot be read keeps what it holds.
    auto loadRegion = [&region](CDibImage& target, const std::string& path, int w, int h) {
        DibHeaderBlock header;
        if (!CDibImage::ReadBmpHeader(path, header) || !target.OpenBmpFile(path)) return false;
        const bool ok = target.LoadRegion(region.left, region.top, region.right, region.bottom, w, h, false);
        target.CloseBmpFile();
        return ok;
    };

    if (!m_bInteractive) {
        if (loadRegion(original, originalPath, vw, vh)) {
            gray.Copy(original);
            if (gray.m_nGray != 1) gray.MakeGray();
        }
        loadRegion(simulated, GetTempFilePath(TEMP_SIMULATED), vw, vh);
        loadRegion(engraved, GetTempFilePath(TEMP_ENGRAVED8), vw, vh);
        return;
    }

    const int rw = region.right - region.left;
    const int rh = region.bottom - region.top;
    if (rw > 0 && rh > 0 && loadRegion(original, originalPath, rw, rh)) {
        resampled.Copy(original);
        original.Resize(vw, vh);
        gray.Copy(original);
        gray.MakeGray();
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
    if (!engraved.IsEmpty()) engraved.Resize(vw, vh);
    if (!simulated.IsEmpty()) simulated.Resize(vw, vh);
}
