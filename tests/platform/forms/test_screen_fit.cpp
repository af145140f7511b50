/*
 * PlanFit is tested as a pure calculation: a request holding the screen, the form and its controls
 * goes in, and a plan with new places, fonts and bevels comes out. The factors are the screen size
 * in twips over a design screen of 15360 by 11520 twips, one for each direction. The helpers build
 * a typical window, and each test changes the screen or a few request fields and compares the plan
 * with the request. Screens 800 and 640 pixels wide have extra rules for bevels or fonts.
 */
#include "ScreenFit.h"

#include <gtest/gtest.h>

namespace {

// The default of 15 twips per pixel makes 1024 x 768 exactly the design screen, 1024 x 15 = 15360
// and 768 x 15 = 11520, so both factors are 1.
CScreenFacts Screen(int w, int h, float tpp = 15.0f)
{
    CScreenFacts s;
    s.width = w;
    s.height = h;
    s.twipsPerPixelX = tpp;
    s.twipsPerPixelY = tpp;
    return s;
}

// Only a 3-D command starts with a bevel of 3; the others start with 1, so a bevel rule applied to
// the wrong kind shows up in the comparisons.
CFitControl Control(FitKind kind, CFitRect r, float font, bool hasFont = true)
{
    CFitControl c;
    c.kind = kind;
    c.rect = r;
    c.fontName = "MS Sans Serif";
    c.fontSize = font;
    c.hasFont = hasFont;
    c.bevelWidth = kind == FitKind::Command3D ? 3 : 1;
    c.borderWidth = 3;
    return c;
}

// A main window of the design: status panel, combo box, 3-D command,
// 3-D frame, a label with a large font, a scroll bar (no font) and a line
// (no place).
CFitRequest MainWindow(const CScreenFacts& s)
{
    // The tests address the controls by index in this order, 0 for the panel up to 6 for the line,
    // so a new control belongs at the end.
    CFitRequest r;
    r.screen = s;
    r.form = {60, 585, 15360, 11520};
    r.hasDesignSize = true;
    r.designWidth = 15360;
    r.designHeight = 11520;
    r.centre = true;
    r.controls = {
        Control(FitKind::Panel3D, {60, 10380, 5895, 435}, 8.25f),
        Control(FitKind::ComboBox, {780, 8700, 2235, 315}, 9.75f),
        Control(FitKind::Command3D, {11700, 9000, 1500, 495}, 9.75f),
        Control(FitKind::Frame3D, {300, 7380, 3015, 2595}, 8.25f),
        Control(FitKind::Other, {960, 8100, 1815, 540}, 24.0f),
        Control(FitKind::Other, {2000, 2000, 255, 3000}, 0.0f, false),
    };
    CFitControl line = Control(FitKind::Other, {120, 2640, 4200, 2640}, 0.0f, false);
    line.hasRect = false;
    r.controls.push_back(line);
    return r;
}

// The float comparison allows for the last bits, since the expected values are products of scale
// factors.
void ExpectRect(const CFitRect& a, const CFitRect& b)
{
    EXPECT_FLOAT_EQ(a.left, b.left);
    EXPECT_FLOAT_EQ(a.top, b.top);
    EXPECT_FLOAT_EQ(a.width, b.width);
    EXPECT_FLOAT_EQ(a.height, b.height);
}

}  // namespace

TEST(PlanFit, DesignScreenOnlyCentres)
{
    CFitRequest r = MainWindow(Screen(1024, 768));
    r.form = {100, 200, 12000, 9000};
    const CFitPlan p = PlanFit(r);
    // Half the space left over on each side: (15360 - 12000) / 2 = 1680 and (11520 - 9000) / 2 =
    // 1260.
    ExpectRect(p.form, {1680, 1260, 12000, 9000});
    EXPECT_FALSE(p.controlsFitted);
    for (std::size_t i = 0; i < r.controls.size(); ++i) {
        ExpectRect(p.controls[i].rect, r.controls[i].rect);
        EXPECT_EQ(p.controls[i].fontSize, r.controls[i].fontSize);
        EXPECT_EQ(p.controls[i].bevelWidth, r.controls[i].bevelWidth);
    }
    r.centre = false;
    ExpectRect(PlanFit(r).form, {100, 200, 12000, 9000});
}

TEST(PlanFit, Screen800ScalesByFactorKeepsComboHeightsAndSetsBevel2)
{
    const CFitRequest r = MainWindow(Screen(800, 600));
    ASSERT_FLOAT_EQ(r.screen.ScaleX(), 0.78125f);
    ASSERT_FLOAT_EQ(r.screen.ScaleY(), 0.78125f);
    const CFitPlan p = PlanFit(r);
    // The full-screen design scales to 15360 x 0.78125 = 12000 by 9000, exactly this screen, so
    // centring puts it at 0, 0.
    ExpectRect(p.form, {0, 0, 12000, 9000});
    ASSERT_TRUE(p.controlsFitted);
    ExpectRect(p.controls[0].rect, {46.875f, 8109.375f, 4605.46875f, 339.84375f});
    // Scaled, the height would be 315 x 0.78125 = 246.09; the place and the width do follow the
    // factor.
    ExpectRect(p.controls[1].rect, {609.375f, 6796.875f, 1746.09375f, 315});   // combo keeps its height
    EXPECT_EQ(p.controls[2].bevelWidth, 2);
    EXPECT_EQ(p.controls[0].bevelWidth, 1);    // panels keep theirs
    EXPECT_FLOAT_EQ(p.controls[0].fontSize, 8.25f * 0.78125f);
    EXPECT_FLOAT_EQ(p.controls[4].fontSize, 24.0f * 0.78125f);
    EXPECT_EQ(p.controls[0].fontName, "MS Sans Serif");
    EXPECT_FLOAT_EQ(p.controls[5].fontSize, 0.0f);      // no font, nothing read
    ExpectRect(p.controls[6].rect, r.controls[6].rect); // no place, not moved
}

TEST(PlanFit, Screen640UsesFixedFonts)
{
    // The factor is 640 x 15 / 15360 = 0.625. Panels and frames get a font of at least 12, other
    // controls one of at least 7.
    const CFitPlan p = PlanFit(MainWindow(Screen(640, 480)));
    const CFitControl& panel = p.controls[0];
    EXPECT_EQ(panel.bevelWidth, 0);
    EXPECT_EQ(panel.borderWidth, 0);
    EXPECT_TRUE(panel.outline);
    EXPECT_EQ(panel.fontName, "Arial");
    EXPECT_FLOAT_EQ(panel.fontSize, 12.0f);            // 8.25 x 0.625 is below 12
    EXPECT_FLOAT_EQ(p.controls[3].fontSize, 12.0f);    // frame
    EXPECT_EQ(p.controls[3].fontName, "Arial");
    EXPECT_FLOAT_EQ(p.controls[1].fontSize, 7.0f);     // combo: 9.75 x 0.625 = 6.09
    EXPECT_EQ(p.controls[2].bevelWidth, 1);            // 3-D command on 640
    EXPECT_FLOAT_EQ(p.controls[2].fontSize, 7.0f);
    EXPECT_FLOAT_EQ(p.controls[4].fontSize, 15.0f);    // 24 x 0.625 stays above 7
    // A control without a font is passed over by the font rule, so even its name stays.
    EXPECT_EQ(p.controls[5].fontName, "MS Sans Serif");
    ExpectRect(p.controls[0].rect, {37.5f, 6487.5f, 3684.375f, 271.875f});
}

TEST(PlanFit, KeepSizeAndMissingDesignSize)
{
    CFitRequest r = MainWindow(Screen(800, 600));
    r.form = {0, 0, 5910, 3735};
    r.designWidth = 5910;
    r.designHeight = 3735;
    r.keepSize = true;
    CFitPlan p = PlanFit(r);
    // With keepSize only the place changes: (12000 - 5910) / 2 = 3045 from the left and (9000 -
    // 3735) / 2 = 2632.5 from the top.
    ExpectRect(p.form, {(12000 - 5910) / 2.0f, (9000 - 3735) / 2.0f, 5910, 3735});
    EXPECT_FALSE(p.controlsFitted);
    ExpectRect(p.controls[0].rect, r.controls[0].rect);

    // Without a design size the form's own place and size are scaled, never
    // centred, and the controls follow.
    r.hasDesignSize = false;
    // The request still asks for centring here, yet the place is scaled: 1000 x 0.78125 = 781.25.
    r.keepSize = false;
    r.form = {1000, 2000, 8000, 4000};
    p = PlanFit(r);
    ExpectRect(p.form, {781.25f, 1562.5f, 6250, 3125});
    EXPECT_TRUE(p.controlsFitted);
}

TEST(PlanFit, OtherScreensScaleEachDirection)
{
    // 1024 x 600: only the vertical factor differs from 1; fonts stay.
    const CFitPlan wide = PlanFit(MainWindow(Screen(1024, 600)));
    ExpectRect(wide.controls[0].rect, {60, 8109.375f, 5895, 339.84375f});
    // The font follows the horizontal factor, which is 1 here although the height shrinks to
    // 0.78125.
    EXPECT_FLOAT_EQ(wide.controls[0].fontSize, 8.25f);
    EXPECT_EQ(wide.controls[2].bevelWidth, 3);
    // 1280 x 1024: everything grows, no bevel rule.
    const CFitPlan big = PlanFit(MainWindow(Screen(1280, 1024)));
    EXPECT_FLOAT_EQ(big.controls[0].fontSize, 8.25f * 1.25f);
    EXPECT_FLOAT_EQ(big.form.width, 15360.0f * 1.25f);
    // The vertical factor is 15360 / 11520 = 1.333, larger than the horizontal 1.25, so the form
    // changes its proportions.
    EXPECT_FLOAT_EQ(big.form.height, 11520.0f * (1024.0f * 15.0f / 11520.0f));
    // Large fonts (12 twips per pixel) on 1024 x 768: the factors are not 1.
    const CFitPlan large = PlanFit(MainWindow(Screen(1024, 768, 12.0f)));
    EXPECT_TRUE(large.controlsFitted);
    // 1024 x 12 = 12288 twips, and 12288 / 15360 = 0.8: the size in twips decides, not the pixel
    // count.
    EXPECT_FLOAT_EQ(large.controls[0].rect.width, 5895.0f * 0.8f);
}
