// The process window's preview views and engraver panel, their rules first:
// the zoom ladder and Magimg's regions, the hit test and the drag square of
// the views, the grey read-out, the scale caption, the typed engraver
// values, the calibration bars and the spot picture.
#include "CPreviewPipeline.h"
#include "EngraverRules.h"
#include "ProcessZoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace nv2proc;
using nv2::ViewRect;

// --- zoom --------------------------------------------------------------------------

TEST(ProcessZoom, TheLadderStepsByPowersOfTwoAndIgnoresTheEndsAndOtherButtons)
{
    // Here `in` is the rung expected for button 1 and `out` the one for button 2; an empty
    // optional means the click must be refused.
    struct Case {
        float s;
        std::optional<float> in, out;
    };
    const std::optional<float> none;
    // A step inward does not just take the next power of two up: 1.2 goes to 2, but 1.5 goes to 4,
    // 3 to 8 and 6 to 16. Outward it is the next power below, so 1.2 and 1.5 both give 1. There is
    // no way in from 12 and above, and no way out from 1/30.
    const Case cases[] = {
        {16.07f, none, 8.0f}, {12.0f, none, 8.0f}, {6.0f, 16.0f, 4.0f}, {3.0f, 8.0f, 2.0f},
        {1.5f, 4.0f, 1.0f},   {1.2f, 2.0f, 1.0f},  {1.0f, 2.0f, 0.5f},  {0.45f, 1.0f, 0.25f},
        {0.25f, 0.5f, 0.125f}, {0.1f, 0.25f, 0.0625f}, {0.05f, 0.125f, 0.03125f}, {1.0f / 30, 0.0625f, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        float t = 0;
        // `t` means something only when the call returns true, so it is read after the call in the
        // same conditional; a refusal becomes the empty optional and can be compared directly.
        EXPECT_EQ(LadderTarget(c.s, 1, t) ? std::optional<float>(t) : none, c.in);
        EXPECT_EQ(LadderTarget(c.s, 2, t) ? std::optional<float>(t) : none, c.out);
        EXPECT_FALSE(LadderTarget(c.s, 4, t));   // the middle button has no step
        EXPECT_FALSE(LadderTarget(c.s, 0, t));
    }
}

namespace {

// Builds a request without any drag coordinates. Square mode reads those, so the tests that use it
// set `DragStartX` and `DragEndX` themselves afterwards.
MagimgRequest Request(ViewRect zoom, std::int32_t w, std::int32_t h, int button, double x, double y,
                      MagMode mode = MagMode::Click, double dpi = 300)
{
    MagimgRequest q;
    q.Zoom = zoom;
    q.Button = button;
    q.X = x;
    q.Y = y;
    q.Mode = mode;
    q.ImageWidth = w;
    q.ImageHeight = h;
    q.ImageDpi = dpi;
    return q;
}

// Gives the zoom that shows a whole image in a view of 225 pixels: the smaller of the two ratios
// wins, so 500 x 300 gets 0.45 from its width and not 0.75 from its height. The ratios are divided
// as doubles and then narrowed to float, because the tests compare the scale exactly.
ViewRect Fit(std::int32_t w, std::int32_t h)
{
    float s = static_cast<float>(225.0 / w);
    const float sh = static_cast<float>(225.0 / h);
    if (sh < s) s = sh;
    return ViewRect {1, 1, w, h, s};
}

}  // namespace

TEST(ProcessZoom, ClicksZoomRoundThePointAndKeepTheRegionInsideTheImage)
{
    // `zoom` is the part of the image shown, with 1-based left and bottom, its size and its scale.
    // `regionW` and `regionH` are the size it takes up in the view, and `whole` tells that the
    // entire image is shown.
    struct Case {
        const char* what;
        MagimgRequest q;
        ViewRect zoom;
        std::int32_t regionW, regionH;
        bool whole;
    };
    // At scale 1 the view holds 225 image pixels, and the region starts half of that, cut to 112,
    // before the point: 250 - 112 = 138 and 150 - 112 = 38.
    const ViewRect at1 {138, 38, 225, 225, 1.0f};
    const ViewRect small {1, 1, 100, 80, 2.25f};
    // The final scale is worked out again from the whole number of pixels that fit. Going in to 2
    // gives 225 / 2 = 112 pixels, so the scale is 225 / 112 and not exactly 2. The last possible
    // start is size - region + 1, which for 500 x 300 is 389 and 189.
    const Case cases[] = {
        {"500 x 300 in to 1", Request(Fit(500, 300), 500, 300, 1, 250, 150), at1, 225, 225, false},
        {"500 x 300 in to 2", Request(at1, 500, 300, 1, 250, 150), {194, 94, 112, 112, 225.0f / 112}, 225, 225,
         false},
        {"100 x 80 in to 4", Request(small, 100, 80, 1, 50, 40), {22, 12, 56, 56, 225.0f / 56}, 225, 225, false},
        {"100 x 80 out stays whole", Request(small, 100, 80, 2, 50, 40), small, 225, 180, true},
        {"in to 16 gives 14 x 14", Request({1, 1, 28, 28, 8.0f}, 500, 300, 1, 10, 10), {3, 3, 14, 14, 225.0f / 14},
         225, 225, false},
        {"out to the whole image", Request(at1, 500, 300, 2, 250, 150), Fit(500, 300), 225, 135, true},
        // Zooming in past the image's height raises the scale to fit it.
        {"500 x 100 in to 1", Request(Fit(500, 100), 500, 100, 1, 250, 50), {200, 1, 100, 100, 2.25f}, 225, 225,
         false},
        // Clamped at the edges.
        {"clamped left and bottom", Request(at1, 500, 300, 1, 3, 2), {1, 1, 112, 112, 225.0f / 112}, 225, 225,
         false},
        {"clamped right and top", Request(at1, 500, 300, 1, 499, 299), {389, 189, 112, 112, 225.0f / 112}, 225,
         225, false},
        // Regions and places beyond 16 bits.
        {"40000 x 30000 in", Request(Fit(40000, 30000), 40000, 30000, 1, 39000, 100),
         {36401, 1, 3600, 3600, 0.0625f}, 225, 225, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MagimgPlan p;
        // The plan must exist before its fields are compared, hence the assertion that stops the
        // test here.
        ASSERT_TRUE(PlanMagimg(c.q, p));
        EXPECT_EQ(p.Zoom, c.zoom);
        EXPECT_EQ(p.RegionWidth, c.regionW);
        EXPECT_EQ(p.RegionHeight, c.regionH);
        EXPECT_EQ(p.WholeImage, c.whole);
    }
}

TEST(ProcessZoom, IgnoredClicksChangeNothing)
{
    MagimgPlan p;
    // This is the zoom reached by going in to 16: 14 pixels fill the view, which makes the real
    // scale about 16.07.
    const ViewRect limit {1, 1, 14, 14, 225.0f / 14};
    EXPECT_FALSE(PlanMagimg(Request(limit, 500, 300, 1, 7, 7), p));             // at 16.07 no further in
    EXPECT_FALSE(PlanMagimg(Request(Fit(18, 18), 18, 18, 1, 9, 9), p));         // 12.5: a tiny image
    EXPECT_FALSE(PlanMagimg(Request(Fit(6750, 100), 6750, 100, 2, 9, 9), p));   // 1/30: no further out
    EXPECT_FALSE(PlanMagimg(Request(Fit(500, 300), 500, 300, 4, 250, 150), p)); // the middle button
    EXPECT_FALSE(PlanMagimg(Request(Fit(500, 300), 0, 300, 1, 250, 150), p));   // no image
    MagimgRequest square = Request(Fit(500, 300), 500, 300, 1, 250, 150, MagMode::Square);
    // Only the X coordinates decide this: start and end are equal, so there is no width from which
    // a scale could be derived.
    square.DragStartX = square.DragEndX = 120;                                  // a square of no width
    EXPECT_FALSE(PlanMagimg(square, p));
}

TEST(ProcessZoom, SquaresWholeImageAndMovesPlanTheirRegions)
{
    MagimgPlan p;
    // A 40 x 40 square zooms to 5.625 round its centre; 10 x 10 stops at 16.
    MagimgRequest q = Request(Fit(500, 300), 500, 300, 2, 120, 120, MagMode::Square);
    // The side is 140 - 100 = 40, so the scale is 225 / 40 = 5.625. The region is centred on the
    // request's X and Y: 120 - 20 = 100. Button 2 does not turn this into a step outward.
    q.DragStartX = 100;
    q.DragEndX = 140;
    ASSERT_TRUE(PlanMagimg(q, p));
    EXPECT_EQ(p.Zoom, (ViewRect {100, 100, 40, 40, 5.625f}));
    // The end now lies left of the start, and the side still counts as 10. That would ask for
    // 22.5, beyond the limit of 16, so 14 pixels are shown. The centre stays at 120 and does not
    // move to the middle of the drag: 120 - 7 = 113.
    q.DragEndX = 90;
    ASSERT_TRUE(PlanMagimg(q, p));
    EXPECT_EQ(p.Zoom, (ViewRect {113, 113, 14, 14, 225.0f / 14}));

    // The whole image whatever its size: a strip 30000 wide is no 22500 cut.
    ASSERT_TRUE(PlanMagimg(Request({5, 5, 100, 100, 2.25f}, 30000, 100, 1, 0, 0, MagMode::Whole), p));
    EXPECT_EQ(p.Zoom, (ViewRect {1, 1, 30000, 100, 0.0075f}));
    EXPECT_TRUE(p.WholeImage);
    EXPECT_EQ(p.RegionWidth, 225);
    // The true height is 100 * 0.0075 = 0.75 of a pixel, yet the strip must still get one row.
    EXPECT_EQ(p.RegionHeight, 1);

    // A move keeps the scale and puts the point in the middle, clamped.
    const ViewRect at2 {194, 94, 112, 112, 225.0f / 112};
    // Half the region is 56, so the point (60, 200) gives the start (4, 144). The next point,
    // (600, 0), lies outside the image and is held at 389 and 1.
    ASSERT_TRUE(PlanMagimg(Request(at2, 500, 300, 1, 60, 200, MagMode::Move), p));
    EXPECT_EQ(p.Zoom, (ViewRect {4, 144, 112, 112, 225.0f / 112}));
    ASSERT_TRUE(PlanMagimg(Request(at2, 500, 300, 1, 600, 0, MagMode::Move), p));
    EXPECT_EQ(p.Zoom, (ViewRect {389, 1, 112, 112, 225.0f / 112}));

    // The resolution at the new scale truncates after adding a half: 300 dpi
    // at the stored 0.225 is 67, not 68.
    ASSERT_TRUE(PlanMagimg(Request(at2, 1000, 500, 2, 0, 0, MagMode::Whole, 300), p));
    // As a float, 0.225 is slightly below its decimal value, so 300 times it plus a half stays
    // just under 68 and is cut to 67. Working with an exact 0.225 would give 68.
    EXPECT_EQ(p.Zoom.Scale, 0.225f);
    EXPECT_EQ(p.EffectiveDpi, 67);
    ASSERT_TRUE(PlanMagimg(Request(Fit(100, 50), 100, 50, 2, 0, 0, MagMode::Whole, 200), p));
    EXPECT_EQ(p.EffectiveDpi, 450);
}

TEST(ProcessZoom, TheScaleCaptionSnapsToWholeScalesWithinOnePercent)
{
    using nv2::CPreviewPipeline;
    // 225 / 112 is about 2.009, near enough to 2 to be shown as a whole scale with one decimal.
    // Other scales keep two decimals, as 5.625 does below.
    EXPECT_EQ(CPreviewPipeline::ScaleCaption(225.0f / 112, 0.45f, true), "Scale = 2.0");
    EXPECT_EQ(CPreviewPipeline::ScaleCaption(0.45f, 0.45f, true), "Scale = 0.45");
    // 225 / 14 = 16.07 lies within 1 % of 16.
    EXPECT_EQ(CPreviewPipeline::ScaleCaption(225.0f / 14, 0.45f, true), "Scale = 16.0");
    EXPECT_EQ(CPreviewPipeline::ScaleCaption(5.625f, 0.45f, true), "Scale = 5.63");
    // With the last argument false both scales are listed, the second argument first; with true
    // only the first argument is shown.
    EXPECT_EQ(CPreviewPipeline::ScaleCaption(225.0f / 112, 0.45f, false), "Scales = 0.45   2.0");
}

TEST(ProcessViews, APointIsInAViewWithinFivePercentAndWithoutShiftKeys)
{
    // The view is square on the image's longer side, so a 500 x 300 image leaves the lower part
    // empty. Y grows upward, which is why the top is 300 and the height negative.
    const ViewScale v = ViewScaleOf(Fit(500, 300));   // (1, 300)-(500, -199)
    EXPECT_EQ(v.Left, 1);
    EXPECT_EQ(v.Top, 300);
    EXPECT_EQ(v.Width, 499);
    EXPECT_EQ(v.Height, -499);
    EXPECT_TRUE(PointInView(v, 0, 250, 150));
    // The margin is 5 % of 499, about 25 units: X may go down to about -24 and Y up to about 325,
    // so -20 and 320 pass while -30 and 330 fail.
    EXPECT_TRUE(PointInView(v, 0, -20, 320));        // within 5 % outside
    EXPECT_TRUE(PointInView(v, 0, 520, -220));
    EXPECT_FALSE(PointInView(v, 0, -30, 150));
    EXPECT_FALSE(PointInView(v, 0, 250, 330));
    // Each modifier bit alone is enough to reject a point that would otherwise be well inside.
    for (int shift : {1, 2, 4}) EXPECT_FALSE(PointInView(v, shift, 250, 150));
}

TEST(ProcessViews, ADragDrawsASquareKeptInsideTheViewAndTheImage)
{
    const ViewScale v = ViewScaleOf(Fit(500, 300));
    // The longer of the two movements sets the side: 40 across and 20 up give a square of 40, so Y
    // ends at 140 although the mouse is at 120.
    DragSquare d = DragZoomCorner(v, 500, 300, 100, 100, 140, 120);
    EXPECT_TRUE(d.Drawn);
    EXPECT_EQ(d.X, 140);
    EXPECT_EQ(d.Y, 140);
    d = DragZoomCorner(v, 500, 300, 100, 100, 60, 90);    // up-left of the start
    EXPECT_EQ(d.X, 60);
    EXPECT_EQ(d.Y, 60);
    // The movement asks for a side of 40, but from (480, 280) only 20 are left to the right and
    // top edges, and both axes shrink together to stay square.
    d = DragZoomCorner(v, 500, 300, 480, 280, 520, 300);  // shrinks to stay in the image
    EXPECT_TRUE(d.Drawn);
    EXPECT_EQ(d.X, 500);
    EXPECT_EQ(d.Y, 300);
    // The threshold is 2 % of 499, nearly 10, and the longer movement is only 5. A corner of -1
    // marks that nothing was drawn.
    d = DragZoomCorner(v, 500, 300, 100, 100, 105, 103);  // not beyond 2 % of the width
    EXPECT_FALSE(d.Drawn);
    EXPECT_EQ(d.X, -1);
}

TEST(ProcessViews, TheGrayReadoutShowsThePositionFromTheTopLeftAndTheShade)
{
    // The fill makes the expected shade computable from the buffer position, with the row weighted
    // twice so that swapped indexes show up: column 112, row 67 gives 112 + 134 = 246.
    nv2::ByteImage buf(225, 225);
    for (int r = 1; r <= 225; ++r)
        for (int c = 1; c <= 225; ++c) buf.At(c, r) = static_cast<std::uint8_t>((c + 2 * r) % 256);
    // Zoomed synchronised on the top rows of a 500 x 300 image.
    const ViewScale zoomed = ViewScaleOf(ViewRect {1, 189, 112, 112, 225.0f / 112});
    // The shown Y counts down from the image's top while buffer rows count up from the bottom, so
    // the top row reads 0 but comes from row 224: 1 + 448 = 449, and 449 modulo 256 is 193.
    EXPECT_EQ(GrayReadout(zoomed, 500, 300, buf, 1.4, 299.6), "(0 , 0)     193");   // g 1, m 224
    // The whole image: rows of the buffer from the region's bottom.
    const ViewScale whole = ViewScaleOf(Fit(500, 300));
    EXPECT_EQ(GrayReadout(whole, 500, 300, buf, 250, 150), "(249 , 150)     246");  // g 112, m 67
    EXPECT_EQ(GrayReadout(whole, 500, 300, buf, 501, 150), "");                     // beside the image
    EXPECT_EQ(GrayReadout(whole, 500, 300, buf, 1, 300), "");                       // column 0 of the buffer
    EXPECT_EQ(GrayReadout(whole, 500, 300, buf, 250, 0.5), "");
}

// --- engraver panel -------------------------------------------------------------------

TEST(EngraverPanel, TypedValuesAreCheckedBoundedAndPutOnTheirBars)
{
    using K = TypedOutcome;
    struct Case {
        EngraverField field;
        const char* text;
        int bar;
        K::Kind what;
        const char* shows;
        int toBar;
    };
    // Power and speed bars hold hundredths of a percent, focus bars plain units. Power and focus
    // values out of range fall back to what the bar shows, so 150 on 5050 gives 50; speed is held
    // at 1 or 100 instead. Text that is no acceptable number is rewritten from the bar, while an
    // empty field or a lone minus is left alone, since typing may go on.
    const Case cases[] = {
        {EngraverField::Power, "0", 5000, K::Set, "0", 0},
        {EngraverField::Power, "150", 5050, K::Set, "50", 5000},
        {EngraverField::Power, "-5", 5050, K::Set, "50", 5000},
        {EngraverField::Power, "-5", 7250, K::Set, "72", 7200},
        {EngraverField::Power, " 7 ", 5000, K::Set, "7", 700},
        {EngraverField::Speed, "150", 5000, K::Set, "100", 10000},
        {EngraverField::Speed, "0", 5000, K::Set, "1", 100},
        {EngraverField::Speed, "-5", 5000, K::Set, "1", 100},
        {EngraverField::FocusX, "40", 0, K::Set, "40", 40},
        {EngraverField::FocusX, "150", 30, K::Set, "30", 30},
        {EngraverField::FocusY, "-101", -7, K::Set, "-7", -7},
        {EngraverField::FocusY, "-100", 5, K::Set, "-100", -100},
        {EngraverField::Power, "12345", 4200, K::Rewrite, "42", 0},
        {EngraverField::Speed, "4x", 3000, K::Rewrite, "30", 0},
        {EngraverField::FocusX, "4x", -12, K::Rewrite, "-12", 0},
        {EngraverField::FocusY, "1-", 0, K::Rewrite, "0", 0},
        {EngraverField::Power, "", 4200, K::Ignore, "", 0},
        {EngraverField::FocusX, "-", 3, K::Ignore, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " on " + std::to_string(c.bar));
        const TypedOutcome o = TypedEngraverValue(c.field, c.text, c.bar);
        EXPECT_EQ(o.What, c.what);
        EXPECT_EQ(o.Text, c.shows);
        // The bar position counts only when a value is set; the zeros in the other rows are
        // fillers.
        if (c.what == K::Set) {
            EXPECT_EQ(o.Bar, c.toBar);
        }
    }
    // A bar at 0 gives an empty power text, although a typed 0 stays "0" in the cases above. Speed
    // has a floor of 1 percent, in the text as well as in the number.
    EXPECT_EQ(PowerText(0), "");
    EXPECT_EQ(PowerText(4200), "42");
    EXPECT_EQ(SpeedText(0), "1");
    EXPECT_EQ(SpeedPercentOf(0), 1.0f);
    EXPECT_EQ(SpeedPercentOf(4550), 45.5f);
}

TEST(EngraverPanel, CalibrationValuesBeyondTheBarsAreHeldAtTheEndsForShowingOnly)
{
    // Starts as true so that the first call has to clear it, not merely leave it alone.
    bool clamped = true;
    EXPECT_EQ(CalibrationBarValue(1000.0f, 1.0f, 10, 3000, &clamped), 1000);
    EXPECT_FALSE(clamped);
    // The value is multiplied by the factor before rounding and limiting: 1.25 * 100 = 125 lies
    // inside 10 to 500, while 0.05 * 100 = 5 further down is raised to 10.
    EXPECT_EQ(CalibrationBarValue(1.25f, 100.0f, 10, 500, &clamped), 125);
    EXPECT_EQ(CalibrationBarValue(1000.5f, 1.0f, 10, 3000), 1000);   // half to even
    EXPECT_EQ(CalibrationBarValue(5000.0f, 1.0f, 10, 3000, &clamped), 3000);
    EXPECT_TRUE(clamped);
    EXPECT_EQ(CalibrationBarValue(0.05f, 100.0f, 10, 500, &clamped), 10);
    EXPECT_TRUE(clamped);
}

TEST(SpotPicture, TheBoxGivesTheQuadrantAndItsOffset)
{
    struct Case {
        double width;
        int n, q, o;
    };
    // N is the largest multiple of 4 that fits the width and Q is half of it. O is half of what is
    // left, rounded half to even: 127 leaves 3, so 1.5 becomes 2, while 125 leaves 1 and 0.5
    // becomes 0. A width of 3 gives an empty picture.
    const Case cases[] = {{125, 124, 62, 0}, {127, 124, 62, 2}, {124.5, 124, 62, 0}, {8, 8, 4, 0},
                          {7, 4, 2, 2},      {3, 0, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const SpotGeometry g = SpotPictureGeometry(c.width);
        EXPECT_EQ(g.N, c.n);
        EXPECT_EQ(g.Q, c.q);
        EXPECT_EQ(g.O, c.o);
    }
}

TEST(SpotPicture, TheSpotIsDarkOnWhiteOrBrightOnBlackAndSymmetric)
{
    struct Case {
        float amplitude, sigmaX, sigmaY;
        int mode, q;
        int centre, corner;
    };
    // Mode 2 draws a bright spot on black, mode 1 a dark one on white. The centre in mode 2 is 255
    // times the amplitude, so 0.8 gives 204, and values outside 0 to 255 are held at the ends.
    const Case cases[] = {
        {0.5f, 1.0f, 1.0f, 2, 62, 128, 0},     // 127.5 to even
        {0.5f, 1.0f, 1.0f, 1, 62, 128, 255},
        {1.0f, 0.6f, 1.4f, 2, 62, 255, 0},
        {1.0f, 0.6f, 1.4f, 1, 62, 0, 255},
        {1.5f, 1.0f, 1.0f, 1, 10, 0, 254},     // beyond full darkening: held at 0
        {1.5f, 1.0f, 1.0f, 2, 10, 255, 1},
        {0.8f, 1.0f, 1.0f, 2, 2, 204, 0},      // the smallest quadrant
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.amplitude) + " mode " + std::to_string(c.mode));
        const std::vector<std::uint8_t> quad = SpotQuadrant(c.amplitude, c.sigmaX, c.sigmaY, c.mode, c.q);
        ASSERT_EQ(quad.size(), static_cast<std::size_t>(c.q * c.q));
        // The quadrant is the upper left one, stored row by row: its last byte is the spot's
        // centre and its first the far corner.
        EXPECT_EQ(quad.back(), c.centre);
        EXPECT_EQ(quad.front(), c.corner);
        const int n = 2 * c.q;
        // The full picture mirrors the quadrant both ways, giving an even side of 2 * q. The
        // centre value therefore fills the four middle pixels, and (q, q) is one of them.
        const std::vector<std::uint8_t> pic = SpotPicture(quad, c.q);
        ASSERT_EQ(pic.size(), static_cast<std::size_t>(n * n));
        auto at = [&](int r, int col) { return pic[static_cast<std::size_t>(r) * n + col]; };
        for (int r = 0; r < n; ++r)
            for (int col = 0; col < n; ++col) {
                ASSERT_EQ(at(r, col), at(r, n - 1 - col)) << r << "," << col;
                ASSERT_EQ(at(r, col), at(n - 1 - r, col)) << r << "," << col;
            }
        EXPECT_EQ(at(c.q, c.q), c.centre);   // the centre lands at (q, q)
    }
    // A wider spot along X: the row through the centre falls off more slowly
    // than the column.
    const std::vector<std::uint8_t> quad = SpotQuadrant(1.0f, 1.4f, 0.6f, 2, 62);
    // Both pixels lie 31 steps from the centre at (61, 61), the first along the row and the second
    // along the column, so only the two widths can make them differ.
    EXPECT_GT(quad[61 * 62 + 30], quad[30 * 62 + 61]);
}

TEST(SpotPicture, AWidthOfZeroIsAPointNotNaN)
{
    // Dividing by a width of zero at the centre would be 0 / 0; the result must instead be full
    // strength there and nothing elsewhere, which the count of lit pixels confirms.
    std::vector<std::uint8_t> quad = SpotQuadrant(1.0f, 0.0f, 0.0f, 2, 62);
    EXPECT_EQ(quad.back(), 255);
    int lit = 0;
    for (std::uint8_t v : quad) lit += v != 0;
    EXPECT_EQ(lit, 1);
    quad = SpotQuadrant(1.0f, 0.0f, 0.0f, 1, 62);
    EXPECT_EQ(quad.back(), 0);
    EXPECT_EQ(quad.front(), 255);
    // One width 0: only the centre column carries the other axis's profile.
    quad = SpotQuadrant(1.0f, 0.0f, 1.0f, 2, 62);
    EXPECT_EQ(quad[61 * 62 + 61], 255);
    EXPECT_GT(quad[40 * 62 + 61], 0);
    // The direct neighbour in the centre row stays black because the width along X is 0, while row
    // 40 of the centre column is still lit by the Y profile.
    EXPECT_EQ(quad[61 * 62 + 60], 0);
    EXPECT_TRUE(SpotQuadrant(1.0f, 1.0f, 1.0f, 2, 0).empty());
}
