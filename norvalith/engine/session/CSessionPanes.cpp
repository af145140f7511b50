// The panes' geometry: fitting, the pane-to-image maps, the display
// rectangle of a pane, and the zoom and pan arithmetic on the zoom
// rectangle (where the whole image lies in pane coordinates).
#include "CSessionPanes.h"

#include "CDibImage.h"
#include "NvRound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The largest scale at which the panes still zoom in.
constexpr double kMaxScale = 30.0;

std::int64_t Width(const CNvRect& r) { return static_cast<std::int64_t>(r.right) - r.left; }
std::int64_t Height(const CNvRect& r) { return static_cast<std::int64_t>(r.bottom) - r.top; }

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

// trunc(v) for a size product, kept far inside 64 bits (pane and image
// coordinates are 32-bit, so nothing real comes near the bound).
std::int64_t TruncSize(double v)
{
    constexpr std::int64_t kBound = std::int64_t{1} << 40;
    return std::clamp<std::int64_t>(nv::SaturateToInt64(std::trunc(v)), -kBound, kBound);
}

int ToInt(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

CNvRect Ordered(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b)
{
    return CNvRect{ToInt(std::min(l, r)), ToInt(std::min(t, b)), ToInt(std::max(l, r)), ToInt(std::max(t, b))};
}

// The point lies in the rectangle (right and bottom edges outside).
bool Contains(const CNvRect& r, const CNvPoint& p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The zoom rectangle grown on each side by trunc(factor x its size), so
// factor 0.25 makes it 1.5 times as large and -0.125 0.75 times.
CNvRect Grown(const CNvRect& r, double factor)
{
    const std::int64_t dx = TruncSize(factor * static_cast<double>(Width(r)));
    const std::int64_t dy = TruncSize(factor * static_cast<double>(Height(r)));
    return Ordered(r.left - dx, r.top - dy, r.right + dx, r.bottom + dy);
}

}  // namespace

void CSessionPanes::Reset()
{
    m_dPaneScale[0] = m_dPaneScale[1] = 1.0;
    m_nZoomSliderPos = 5;
    m_nPaneKind[0] = m_nPaneKind[1] = 0;
    m_ptCursor = CNvPoint{};
}

void CSessionPanes::ClearImage()
{
    for (int p = 0; p < 2; ++p) {
        m_pPaneImage[p] = nullptr;
        m_nPaneKind[p] = 0;
        m_dFitScale[p] = m_dPaneScale[p] = 1.0;
        m_rcZoom[p] = m_rcFit[p] = CNvRect{};
        SetPaneMap(p, CNvRect{}, CNvRect{});
    }
}

CNvPoint CSessionPanes::GetDrawOrigin(const CView* view) const
{
    const int p = GetPaneIndex(view);
    return CNvPoint{m_rcFit[p].left - m_rcPane[p].left, m_rcFit[p].top - m_rcPane[p].top};
}

// ---------------------------------------------------------------------------
// Geometry

CNvRect CSessionPanes::CalcFitRect(const CNvRect& pane, int width, int height, double& scale)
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

void CSessionPanes::SetPaneMap(int pane, const CNvRect& image, const CNvRect& paneRect)
{
    if (pane < 0 || pane > 1) return;
    AxisMap(image.left, image.right, paneRect.left, paneRect.right, m_paneMap[pane], m_paneMap[2 + pane]);
    AxisMap(image.top, image.bottom, paneRect.top, paneRect.bottom, m_paneMap[4 + pane], m_paneMap[6 + pane]);
}

void CSessionPanes::PaneToImagePoint(int pane, CNvPoint& point, bool clip, int imageWidth, int imageHeight) const
{
    if (pane < 0 || pane > 1) return;
    const int x = RoundHalfAway(point.x * static_cast<double>(m_paneMap[pane]) + m_paneMap[2 + pane]);
    const int y = RoundHalfAway(point.y * static_cast<double>(m_paneMap[4 + pane]) + m_paneMap[6 + pane]);
    if (clip && (x < 0 || y < 0 || x >= imageWidth || y >= imageHeight)) {
        point = CNvPoint{};
        return;
    }
    point = CNvPoint{x, y};
}

void CSessionPanes::PaneToImageRect(int pane, CNvRect& rect) const
{
    if (pane < 0 || pane > 1) return;
    const double sx = m_paneMap[pane], ox = m_paneMap[2 + pane];
    const double sy = m_paneMap[4 + pane], oy = m_paneMap[6 + pane];
    rect.left = RoundHalfAway(rect.left * sx + ox);
    rect.right = RoundHalfAway(rect.right * sx + ox);
    rect.top = RoundHalfAway(rect.top * sy + oy);
    rect.bottom = RoundHalfAway(rect.bottom * sy + oy);
}

bool CSessionPanes::SetView(int pane, int imageWidth, int imageHeight, const CNvRect& zoom, const CNvPoint* point,
                            CNvRect& region)
{
    if (pane < 0 || pane > 1) return false;
    const CNvRect image{0, 0, imageWidth, imageHeight};
    const CNvRect client = m_rcPane[pane];

    CNvPoint centre;
    if (point) {
        centre = *point;
        PaneToImagePoint(0, centre, true, imageWidth, imageHeight);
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
            ok = imageWidth > 0 && imageHeight > 0;
            if (ok) {
                ax = static_cast<float>(static_cast<double>(Width(zoom)) / imageWidth);
                ay = static_cast<float>(static_cast<double>(Height(zoom)) / imageHeight);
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
        if (regionInImage.right > imageWidth) {
            const int shift = regionInImage.right - imageWidth;
            regionInImage.left -= shift;
            regionInImage.right -= shift;
        } else if (regionInImage.left < 0) {
            const int shift = -regionInImage.left;
            regionInImage.left += shift;
            regionInImage.right += shift;
        }
        if (regionInImage.bottom > imageHeight) {
            const int shift = regionInImage.bottom - imageHeight;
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
    region = regionInImage;
    return hasVisible;
}

// ---------------------------------------------------------------------------
// Zoom and pan

int CSessionPanes::ZoomPane(const CView* view) const
{
    const int pane = GetPaneIndex(view);
    const CDibImage* image = m_pPaneImage[pane];
    return (image && !image->IsEmpty()) ? pane : -1;
}

CSessionPanes::CZoomStep CSessionPanes::CenterStep(const CView* view) const
{
    CZoomStep step;
    step.pane = ZoomPane(view);
    if (step.pane < 0) return step;
    step.apply = true;
    step.zoom = m_rcZoom[step.pane];
    step.centred = Contains(step.zoom, m_ptCursor);
    step.centre = m_ptCursor;
    return step;
}

CSessionPanes::CZoomStep CSessionPanes::ZoomStep(const CView* view, double factor, bool limited) const
{
    CZoomStep step;
    step.pane = ZoomPane(view);
    if (step.pane < 0) return step;
    const CNvRect zoom = m_rcZoom[step.pane];
    if (!limited || !(m_dPaneScale[step.pane] > kMaxScale)) {
        step.apply = true;
        step.zoom = Grown(zoom, factor);
        step.centred = Contains(zoom, m_ptCursor);
        step.centre = m_ptCursor;
    }
    return step;
}

CSessionPanes::CZoomStep CSessionPanes::DragStep(const CView* view, const CNvRect& drag) const
{
    CZoomStep step;
    const int pane = step.pane = ZoomPane(view);
    if (pane < 0) return step;
    const CNvRect zoom = m_rcZoom[pane];
    const CNvRect visible = m_rcFit[pane];
    const CNvRect client = m_rcPane[pane];

    std::int64_t l = std::min(drag.left, drag.right), r = std::max(drag.left, drag.right);
    std::int64_t t = std::min(drag.top, drag.bottom), b = std::max(drag.top, drag.bottom);
    const CNvPoint centre{ToInt((l + r) / 2), ToInt((t + b) / 2)};

    // Every size is tested before it divides: a click without a drag, a
    // zoom rectangle or visible part without extent (the pane shrank under
    // it, or it lies outside the pane) give nothing to zoom to.
    const std::int64_t zw = Width(zoom), zh = Height(zoom);
    const bool sizesOk = r > l && b > t && zw > 0 && zh > 0 && Width(visible) > 0 && Height(visible) > 0;
    if (sizesOk) {
        // The drag takes the zoom rectangle's aspect.
        const double aspect = static_cast<double>(zw) / static_cast<double>(zh);
        const std::int64_t dw = r - l, dh = b - t;
        if (dw < dh) {
            const std::int64_t grow = (TruncSize(static_cast<double>(dh) * aspect) - dw) / 2;
            l -= grow;
            r += grow;
        } else {
            const std::int64_t grow = (TruncSize(static_cast<double>(dw) / aspect) - dh) / 2;
            t -= grow;
            b += grow;
        }
    }
    const std::int64_t dw = r - l, dh = b - t;
    if (sizesOk && dw >= 10 && dh >= 10 && !(m_dPaneScale[pane] > kMaxScale)) {
        // The whole image in view: against the pane; else against the
        // visible part.
        const CNvRect& base = (zoom == visible) ? client : visible;
        const double sx = static_cast<double>(Width(base)) / static_cast<double>(dw);
        const double sy = static_cast<double>(Height(base)) / static_cast<double>(dh);
        const float s = static_cast<float>(std::min(sx, sy));
        if (s > 0.0f && !(s > kMaxScale)) {
            const std::int64_t gx = TruncSize(static_cast<double>(s) * static_cast<double>(zw)) / 2;
            const std::int64_t gy = TruncSize(static_cast<double>(s) * static_cast<double>(zh)) / 2;
            step.apply = true;
            step.zoom = Ordered(zoom.left - gx, zoom.top - gy, zoom.right + gx, zoom.bottom + gy);
            step.centred = true;
            step.centre = centre;
        }
    }
    return step;
}
