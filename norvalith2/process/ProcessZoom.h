// The arithmetic of the process window's two preview views, apart from the
// views: the zoom of a click, a dragged square or a move (Magimg), the hit
// test of a view, the square a drag draws, and the grey read-out under the
// pointer. CProcessViews feeds it the mouse and draws what it plans.
//
// View coordinates are image pixels: columns from the left, rows from the
// bottom (row 1 the bottom row), as a view's scale gives them after it was
// drawn (ScaleLeft, ScaleTop, ScaleWidth, ScaleHeight; the height is
// negative since y grows upwards). Region sizes and first columns and rows
// are 32-bit, so images of any size zoom alike.
#pragma once

#include "Nv2Arrays.h"
#include "Nv2Display.h"

#include <cstdint>
#include <string>

namespace nv2proc {

constexpr std::int32_t kViewSize = 225;   // the preview buffers' width and height

// How a view's coordinates lie: ScaleLeft, ScaleTop, ScaleWidth, ScaleHeight.
struct ViewScale {
    double Left = 0, Top = 0, Width = 0, Height = 0;
};

// The scale of a view drawn with the rectangle (c0, r0, nc, nr, s): left c0,
// right c0 + 225 / s - 1, top r0 + nr - 1, bottom r0 + nr - 225 / s (the
// ends rounded half to even).
ViewScale ViewScaleOf(const nv2::ViewRect& shown);

enum class MagMode { Click = 0, Whole = 1, Square = 2, Move = 3 };

struct MagimgRequest {
    nv2::ViewRect Zoom;                       // ZoomRect now
    int Button = 1;                           // 1 left, 2 right (mode 0)
    double X = 0, Y = 0;                      // the new region's centre
    MagMode Mode = MagMode::Click;
    double DragStartX = 0, DragEndX = -1;     // the square (mode 2)
    std::int32_t ImageWidth = 0, ImageHeight = 0;
    double ImageDpi = 0;
};

// A zoom planned: the new ZoomRect, the region's size in buffer pixels, the
// resolution at the new scale, and whether the region is the whole image
// (then the start-up's resample is copied instead of resampling again).
struct MagimgPlan {
    nv2::ViewRect Zoom;
    std::int32_t RegionWidth = 0, RegionHeight = 0;
    std::int32_t EffectiveDpi = 0;
    bool WholeImage = false;
};

// The zoom ladder of a click at scale s: the target scale, or false when
// the click changes nothing (a left click at 12 or more, a right click
// below 1/24, any button but the left and right ones).
bool LadderTarget(float s, int button, float& target);

// Plans Magimg: false when nothing changes (the ladder says so, another
// mouse button, no image, a square of no width). Mode 1 is the whole image
// whatever its size.
bool PlanMagimg(const MagimgRequest& request, MagimgPlan& plan);

// Whether (x, y) lies within the view widened by 5 % of its size on each
// side, with no Shift, Ctrl or Alt held.
bool PointInView(const ViewScale& view, int shift, double x, double y);

// The square a drag from (x0, y0) to the pointer (x, y) draws: grown to a
// square, kept within Image In's extent (left) and the image, shrunk back to
// a square. Drawn is false, the corner -1, when it is not wider than 2 % of
// Image In's width (the release then counts as a click).
struct DragSquare {
    double X = -1, Y = -1;
    bool Drawn = false;
};
DragSquare DragZoomCorner(const ViewScale& left, std::int32_t imageWidth, std::int32_t imageHeight, double x0,
                          double y0, double x, double y);

// The grey read-out over Image In at (x, y): "(column , row)     shade",
// both from 0 and rows counted from the top; empty over no pixel of the
// image or outside the buffer. shown: the buffer Image In shows.
std::string GrayReadout(const ViewScale& left, std::int32_t imageWidth, std::int32_t imageHeight,
                        const nv2::ByteImage& shown, double x, double y);

}  // namespace nv2proc
