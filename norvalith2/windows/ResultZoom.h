// The arithmetic of the results window's zoom, apart from any drawing: the
// click ladder, the hit test of the shown region, the rubber band kept to
// the picture's aspect and one zoom step's new region and scale. The
// window (CFrmEngrave) feeds it the mouse and draws what it plans.
//
// Coordinates are image pixels as the pictures' coordinate systems give
// them: columns 1..width left to right, rows 1..height from the bottom.
#pragma once

#include "Nv2Display.h"

#include <cstdint>

// The part of the image a picture shows: columns X0..X1, rows Y0..Y1.
struct ShownRegion {
    double X0 = 1, X1 = 1, Y0 = 1, Y1 = 1;
};

enum class ZoomMode { Click = 0, Fit = 1, Band = 2 };

// The ladder of powers of two for a click at scale c: the left button (1)
// one step in, the right button (2) one step out, between 1/32 and 16.
// False for "nothing" (a left click at 12 or more, a right click below
// 1/24) and for any other button.
bool ClickZoomScale(float c, int button, float& next);

// Whether (x, y) counts as inside the shown region widened by 2 % of its
// width and height on each side; never with Shift, Ctrl or Alt held.
bool InShownRegion(const ShownRegion& region, int shift, double x, double y);

// The band's far corner from the press point (sx, sy) towards the pointer
// (x, y): grown to the picture's aspect (width / height), clamped to the
// shown region and the image, shrunk back to the aspect. drawn: whether it
// is wider than 1 % of the shown width (else no band is drawn).
struct BandCorner {
    double X = -1, Y = -1;
    bool Drawn = false;
};
BandCorner RubberBandCorner(const ShownRegion& region, double aspect, std::int32_t imageWidth,
                            std::int32_t imageHeight, double sx, double sy, double x, double y);

// One zoom step planned: whether it redraws, whether it beeps instead, and
// the new source region (first column and row, columns, rows, scale).
struct ZoomPlan {
    bool Redraw = false;
    bool Beep = false;
    nv2::ViewRect Source;
    ShownRegion Region;
};

struct ZoomRequest {
    float CurrentScale = 1.0f;          // the view scale now
    int Button = 1;                     // click: 1 left, 2 right
    double CentreX = 0, CentreY = 0;
    bool KeepScale = false;
    ZoomMode Mode = ZoomMode::Click;
    std::int32_t ImageWidth = 0, ImageHeight = 0;
    std::int32_t BoxWidth = 0, BoxHeight = 0;       // the picture in screen pixels
    double BandWidth = 0, BandHeight = 0;           // |end - start| of a band
};
ZoomPlan PlanZoom(const ZoomRequest& request);
