/*
 * Works out, without drawing, what part of an image to show and at what scale. PlanZoom picks a
 * scale from a click, fit or band, using ClickZoomScale for clicks, and places a source rectangle
 * inside the image. InShownRegion and RubberBandCorner test later mouse positions against such a
 * region. Nothing is kept between calls, so the caller carries scale and region forward.
 */
#include "ResultZoom.h"

#include "NvRound.h"

#include <algorithm>
#include <cmath>

// The limits lie at 1.5 times a power of two, so an in-between scale acts like a nearby step: 5
// counts as 4 and goes to 8 or 2. On false, next is left untouched.
bool ClickZoomScale(float c, int button, float& next)
{
    if (button != 1 && button != 2) return false;
    const bool in = button == 1;
    if (!(c > 0.0f)) return false;
    if (c >= 1.0f) {
        if (c >= 12.0f) {
            if (in) return false;
            next = 8.0f;
        } else if (c >= 6.0f) next = in ? 16.0f : 4.0f;
        else if (c >= 3.0f) next = in ? 8.0f : 2.0f;
        else if (c >= 1.5f) next = in ? 4.0f : 1.0f;
        else if (c > 1.0f) next = in ? 2.0f : 1.0f;
        else next = in ? 2.0f : 0.5f;
        return true;
    }
    // Below 1 the limits apply to the reciprocal: 0.3 gives 3.33, so it goes in to 0.5 or out to
    // 0.125.
    const float r = 1.0f / c;
    if (r <= 3.0f) next = in ? 1.0f : 0.25f;
    else if (r <= 6.0f) next = in ? 0.5f : 0.125f;
    else if (r <= 12.0f) next = in ? 0.25f : 0.0625f;
    else if (r <= 24.0f) next = in ? 0.125f : 0.03125f;
    else {
        if (!in) return false;
        next = 0.0625f;
    }
    return true;
}

bool InShownRegion(const ShownRegion& r, int shift, double x, double y)
{
    if (shift != 0) return false;
    const double mx = 0.02 * (r.X1 - r.X0), my = 0.02 * (r.Y1 - r.Y0);
    return x >= r.X0 - mx && x <= r.X1 + mx && y >= r.Y0 - my && y <= r.Y1 + my;
}

namespace {

double Sign(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

}  // namespace

BandCorner RubberBandCorner(const ShownRegion& region, double aspect, std::int32_t imageWidth,
                            std::int32_t imageHeight, double sx, double sy, double x, double y)
{
    BandCorner out;
    if (!(aspect > 0)) return out;
    const double signX = Sign(x - sx), signY = Sign(y - sy);
    double l = std::max(std::fabs(x - sx), aspect * std::fabs(y - sy));
    x = sx + signX * l;
    y = sy + signY * l / aspect;
    x = std::clamp(x, region.X0, std::max(region.X0, region.X1));
    y = std::clamp(y, region.Y0, std::max(region.Y0, region.Y1));
    x = std::clamp(x, 1.0, static_cast<double>(std::max(1, imageWidth)));
    y = std::clamp(y, 1.0, static_cast<double>(std::max(1, imageHeight)));
    // Clamping may have broken the aspect, so the smaller extent now rules. With aspect 2, press
    // (10, 10) and pointer (30, 15), the corner grows to (30, 20); a region ending at row 15 cuts
    // that to (30, 15), and l = 10 gives (20, 15).
    l = std::min(std::fabs(x - sx), aspect * std::fabs(y - sy));
    x = sx + signX * l;
    y = sy + signY * l / aspect;
    if (std::fabs(x - sx) > 0.01 * (region.X1 - region.X0)) {
        out.X = x;
        out.Y = y;
        out.Drawn = true;
    }
    return out;
}

ZoomPlan PlanZoom(const ZoomRequest& q)
{
    ZoomPlan plan;
    const std::int32_t W = q.ImageWidth, H = q.ImageHeight, bw = q.BoxWidth, bh = q.BoxHeight;
    if (W < 1 || H < 1 || bw < 1 || bh < 1) return plan;
    const float c = q.CurrentScale;
    float p = c;
    switch (q.Mode) {
    case ZoomMode::Click:
        if (!q.KeepScale && !ClickZoomScale(c, q.Button, p)) return plan;
        break;
    case ZoomMode::Fit:
        p = 0.01f;
        break;
    case ZoomMode::Band: {
        // A band with no width or no height asks for no finite scale: it is
        // taken at the largest one.
        const double sw = q.BandWidth > 0 ? bw / q.BandWidth : 16.0;
        const double sh = q.BandHeight > 0 ? bh / q.BandHeight : 16.0;
        p = static_cast<float>(std::min(16.0, std::min(sw, sh)));
        if (p >= 16.0f && c >= 16.0f) return plan;
        break;
    }
    }
    std::int32_t e = RoundHalfEven(bw / static_cast<double>(p));
    std::int32_t f = RoundHalfEven(bh / static_cast<double>(p));
    // If either side would pass the image, the whole image is shown: a 400 x 300 box on 800 x 600
    // at 0.25 wants 1600 columns, so the scale becomes 0.5. Fit relies on this, its 0.01 being
    // just a very small start.
    if (e > W || f > H) {
        p = std::min(static_cast<float>(bw) / static_cast<float>(W), static_cast<float>(bh) / static_cast<float>(H));
        e = W;
        f = H;
    }
    if (p == c && !q.KeepScale) {
        plan.Beep = true;
        return plan;
    }
    e = std::max(e, 1);
    f = std::max(f, 1);
    std::int32_t x0 = std::max(1, RoundHalfEven(q.CentreX - e / 2.0));
    std::int32_t x1 = x0 + e - 1;
    // Past the far edge the rectangle slides back at full size; e <= W holds here, so x0 stays at
    // least 1. Centre 100 with 50 columns gives 75..124, or 61..110 when W is 110.
    if (x1 > W) {
        x1 = W;
        x0 = W - e + 1;
    }
    std::int32_t y0 = std::max(1, RoundHalfEven(q.CentreY - f / 2.0));
    std::int32_t y1 = y0 + f - 1;
    if (y1 > H) {
        y1 = H;
        y0 = H - f + 1;
    }
    plan.Redraw = true;
    plan.Source = nv2::ViewRect {x0, y0, e, f, p};
    plan.Region = ShownRegion {static_cast<double>(x0), static_cast<double>(x1), static_cast<double>(y0),
                               static_cast<double>(y1)};
    return plan;
}
