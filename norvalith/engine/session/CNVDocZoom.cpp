// Zoom and pan of the image panes: the mouse actions of a pane view call
// these with the view; the arithmetic works on the pane's zoom rectangle
// (where the whole image lies in pane coordinates) and hands the new one to
// SetPaneView, which moves the map and reloads only the visible region.
#include "CNVDoc.h"

#include "NvRound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The largest scale at which the panes still zoom in.
constexpr double kMaxScale = 30.0;

std::int64_t Width(const CNvRect& r) { return static_cast<std::int64_t>(r.right) - r.left; }
std::int64_t Height(const CNvRect& r) { return static_cast<std::int64_t>(r.bottom) - r.top; }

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

// The pane of the view when it shows an image with pixels, else -1.
int ZoomPane(const CNVDoc& doc, const CView* view)
{
    const int pane = doc.GetPaneIndex(view);
    const CDibImage* image = doc.m_pPaneImage[pane];
    return (image && !image->IsEmpty()) ? pane : -1;
}

// The zoom rectangle grown on each side by trunc(factor x its size), so
// factor 0.25 makes it 1.5 times as large and -0.125 0.75 times.
CNvRect Grown(const CNvRect& r, double factor)
{
    const std::int64_t dx = TruncSize(factor * static_cast<double>(Width(r)));
    const std::int64_t dy = TruncSize(factor * static_cast<double>(Height(r)));
    return Ordered(r.left - dx, r.top - dy, r.right + dx, r.bottom + dy);
}

// Zoom in (factor 0.25, up to the largest scale) or out (-0.125) around
// the last cursor position when it lies in the zoom rectangle, else around
// the centre.
void ZoomBy(CNVDoc& doc, const CView* view, double factor, bool limited)
{
    const int pane = ZoomPane(doc, view);
    if (pane < 0) return;
    const CNvRect zoom = doc.m_rcZoom[pane];
    if (!limited || !(doc.m_dPaneScale[pane] > kMaxScale)) {
        const CNvPoint cursor = doc.m_ptCursor;
        doc.SetPaneView(pane, Grown(zoom, factor), Contains(zoom, cursor) ? &cursor : nullptr, true);
    }
    doc.UpdateStatusPanes();
}

}  // namespace

void CNVDoc::CenterOnPoint(const CView* view)
{
    const int pane = ZoomPane(*this, view);
    if (pane < 0) return;
    const CNvRect zoom = m_rcZoom[pane];
    const CNvPoint cursor = m_ptCursor;
    SetPaneView(pane, zoom, Contains(zoom, cursor) ? &cursor : nullptr, true);
    UpdateStatusPanes();
}

void CNVDoc::ZoomIn(const CView* view) { ZoomBy(*this, view, 0.25, true); }

void CNVDoc::ZoomOut(const CView* view) { ZoomBy(*this, view, -0.125, false); }

void CNVDoc::ZoomToRect(const CView* view, const CNvRect& drag)
{
    const int pane = ZoomPane(*this, view);
    if (pane < 0) return;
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
            SetPaneView(pane, Ordered(zoom.left - gx, zoom.top - gy, zoom.right + gx, zoom.bottom + gy), &centre, true);
        }
    }
    UpdateStatusPanes();
}
