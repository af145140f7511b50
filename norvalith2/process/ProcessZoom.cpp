/*
 * Works out zoom regions, drag squares and the grey read-out from plain numbers, touching no
 * window and keeping no state. PlanMagimg first picks a target scale, then a region that fits the
 * image, and last derives the real scale from that region, so the scale stored can differ a little
 * from the target. Callers pass positions in image pixels, with a view's height negative.
 */
#include "ProcessZoom.h"

#include "FormsNumberText.h"
#include "NvRound.h"
#include "ResultZoom.h"

#include <algorithm>
#include <cmath>

namespace nv2proc {

namespace {

double Sign(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

// Region sizes: a division rounded half to even, kept to at least 1 so a
// huge target never gives an empty region.
std::int32_t RegionCount(double v) { return std::max(1, RoundHalfEven(v)); }

}  // namespace

ViewScale ViewScaleOf(const nv2::ViewRect& shown)
{
    const nv2::BlitGeometry g = nv2::BlitZoomedGeometry(nv2::ZoomSettings {}, shown, kViewSize, kViewSize);
    return ViewScale {static_cast<double>(g.Left), static_cast<double>(g.Top), static_cast<double>(g.Right - g.Left),
                      static_cast<double>(g.Bottom - g.Top)};
}

bool LadderTarget(float s, int button, float& target)
{
    // The results window zooms by the same ladder of powers of two.
    return ClickZoomScale(s, button, target);
}

bool PlanMagimg(const MagimgRequest& q, MagimgPlan& plan)
{
    const std::int32_t W = q.ImageWidth, H = q.ImageHeight;
    if (W < 1 || H < 1) return false;
    const float S = q.Zoom.Scale;
    float t = S;
    int button = 2;
    switch (q.Mode) {
    case MagMode::Click:
        if (!LadderTarget(S, q.Button, t)) return false;
        button = q.Button;
        break;
    case MagMode::Whole:
        t = 0.01f;
        break;
    case MagMode::Square: {
        const double dx = std::fabs(q.DragEndX - q.DragStartX);
        if (!(dx > 0)) return false;
        // The square's width is to fill the 225 pixels: 50 columns give 4.5. A width of 5 would
        // give 45 and is cut to 16, so the region becomes 14 columns and the final scale 225 / 14,
        // about 16.07.
        t = static_cast<float>(kViewSize / dx);
        if (t > 16.0f) t = 16.0f;
        button = 1;
        break;
    }
    case MagMode::Move:
        if (!(S > 0.0f)) return false;
        break;
    }

    std::int32_t w = 0, h = 0;
    if (q.Mode == MagMode::Whole) {
        w = W;
        h = H;
    } else if (button == 2) {
        // Zooming out or moving, a region too large in either direction becomes the whole image.
        // At 0.5 it would be 450 square, so a 400 by 300 image is taken whole at 0.5625.
        w = RegionCount(kViewSize / static_cast<double>(t));
        h = RegionCount(kViewSize / static_cast<double>(t));
        if (w > W || h > H) {
            w = W;
            h = H;
        }
    } else {
        // Zooming in keeps the region square, at most as wide as the image's shorter side. For a
        // 100 by 80 image at scale 2, w is 112, cut to 100 with t 2.25; h is then 100, cut to 80
        // with t 2.8125, and w follows to 80.
        w = RegionCount(kViewSize / static_cast<double>(t));
        if (w > W) {
            w = W;
            t = static_cast<float>(static_cast<double>(kViewSize) / W);
        }
        h = RegionCount(kViewSize / static_cast<double>(t));
        if (h > H) {
            h = H;
            t = static_cast<float>(static_cast<double>(kViewSize) / H);
            w = std::min(W, RegionCount(kViewSize / static_cast<double>(t)));
        }
    }

    float s = static_cast<float>(static_cast<double>(kViewSize) / w);
    const float sh = static_cast<float>(static_cast<double>(kViewSize) / h);
    // The smaller scale lets both sides fit the buffer.
    if (sh < s) s = sh;

    std::int32_t c0 = RoundHalfEven(q.X - w / 2.0);
    if (c0 < 1) c0 = 1;
    // The region slides back inside instead of shrinking: 112 columns round column 390 of 400
    // would start at 334 and start at 289 instead. Since w never exceeds W, the result stays at
    // least 1.
    if (c0 + w - 1 > W) c0 = W - w + 1;
    std::int32_t r0 = RoundHalfEven(q.Y - h / 2.0);
    if (r0 < 1) r0 = 1;
    if (r0 + h - 1 > H) r0 = H - h + 1;

    plan.Zoom = nv2::ViewRect {c0, r0, w, h, s};
    plan.RegionWidth = std::min(kViewSize, RoundHalfEven(static_cast<double>(s) * w));
    plan.RegionHeight = std::min(kViewSize, RoundHalfEven(static_cast<double>(s) * h));
    plan.EffectiveDpi = TruncToInt(q.ImageDpi * static_cast<double>(s) + 0.5);
    plan.WholeImage = w == W && h == H;
    return true;
}

bool PointInView(const ViewScale& v, int shift, double x, double y)
{
    if (shift != 0) return false;
    const double aw = std::fabs(v.Width), ah = std::fabs(v.Height);
    return x >= v.Left - 0.05 * aw && x <= v.Left + 1.05 * aw && y >= (v.Top + v.Height) - 0.05 * ah &&
           y <= v.Top + 0.05 * ah;
}

DragSquare DragZoomCorner(const ViewScale& left, std::int32_t imageWidth, std::int32_t imageHeight, double x0,
                          double y0, double x, double y)
{
    DragSquare out;
    const double w0 = left.Width;
    const double sx = Sign(x - x0), sy = Sign(y - y0);
    double d = std::max(std::fabs(x - x0), std::fabs(y - y0));
    x = x0 + sx * d;
    y = y0 + sy * d;
    // The height is negative and std::clamp needs its bounds in order, hence the min and max.
    const double l = std::min(left.Left, left.Left + left.Width), r = std::max(left.Left, left.Left + left.Width);
    const double b = std::min(left.Top + left.Height, left.Top), t = std::max(left.Top + left.Height, left.Top);
    x = std::clamp(x, l, r);
    y = std::clamp(y, b, t);
    x = std::clamp(x, 1.0, static_cast<double>(std::max(1, imageWidth)));
    y = std::clamp(y, 1.0, static_cast<double>(std::max(1, imageHeight)));
    // Clamping may have shortened one side only, so the shorter one sets the square. From (200,
    // 100) to (260, 130) the corner grows to (260, 160); a right edge at 225 leaves 25, giving
    // (225, 125).
    d = std::min(std::fabs(x - x0), std::fabs(y - y0));
    x = x0 + sx * d;
    y = y0 + sy * d;
    if (std::fabs(x - x0) <= std::fabs(w0 * 0.02)) return out;
    out.X = x;
    out.Y = y;
    out.Drawn = true;
    return out;
}

std::string GrayReadout(const ViewScale& v, std::int32_t imageWidth, std::int32_t imageHeight,
                        const nv2::ByteImage& shown, double x, double y)
{
    if (x < 1 || x > imageWidth || y < 1 || y > imageHeight) return {};
    const double B = v.Top + v.Height;
    const double spanX = std::fabs(v.Width), spanY = std::fabs(v.Top - B);
    if (!(spanX > 0) || !(spanY > 0)) return {};
    const std::int32_t g = RoundHalfEven(std::fabs(x - v.Left) / spanX * kViewSize);
    std::int32_t m = RoundHalfEven(std::fabs(y - B) / spanY * kViewSize);
    // A view reaching below row 1 has empty space there that the buffer does not hold, so its
    // share is taken off. With Top 200 and Height -399, row 1 gives 113 less 112.2, which is
    // buffer row 1.
    if (B <= 0) m = RoundHalfEven(m - std::fabs(B) / spanY * kViewSize);
    if (g < 1 || g > kViewSize || m < 1 || m > kViewSize) return {};
    if (g > shown.Width() || m > shown.Height()) return {};
    const int value = shown.At(g, m);
    return "(" + FormatNumber(x - 1, "####0") + " , " + FormatNumber(imageHeight - y, "####0") + ")     " +
           FormatNumber(value, "##0");
}

}  // namespace nv2proc
