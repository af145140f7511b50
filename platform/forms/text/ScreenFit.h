// Fitting a window laid out for the 1024 x 768 design screen to the real
// screen: the arithmetic alone, over plain values, so it can be checked
// without widgets. CForm::FitFormToScreen applies the plan to real controls.
//
// All places and sizes are twips. The design screen is 1024 x 768 pixels at
// 15 twips per pixel (15360 x 11520 twips); the screen factors are
// ScaleX = screen width in twips / 15360 and ScaleY = height / 11520, in
// single precision. The rules:
//  - both factors exactly 1: the window is only centred (when asked);
//  - no design size: the window's place and size are scaled, then the
//    controls;
//  - with a design size: the window gets design size x factors (unless it
//    keeps its size), then is centred or has its place scaled; a window
//    that keeps its size stops there;
//  - every control with a place gets left and width x ScaleX, top and height
//    x ScaleY, except that a combo box keeps its height;
//  - below 1024 pixels, 3-D command buttons get bevel 2 (800 wide) or 1;
//  - exactly 640 wide: fonts become "Arial"; 3-D panels lose bevel and
//    border, get an outline and a font of at least 12 points, 3-D frames at
//    least 12, every other control at least 7; on other screens every font
//    is multiplied by ScaleX.
#pragma once

#include <string>
#include <vector>

constexpr int kDesignScreenWidth = 1024;
constexpr int kDesignScreenHeight = 768;
constexpr float kDesignTwipsPerPixel = 15.0f;
constexpr float kDesignWidthTwips = 15360.0f;
constexpr float kDesignHeightTwips = 11520.0f;

struct CScreenFacts {
    int width = kDesignScreenWidth;     // pixels
    int height = kDesignScreenHeight;
    float twipsPerPixelX = kDesignTwipsPerPixel;
    float twipsPerPixelY = kDesignTwipsPerPixel;
    int colorDepth = 32;                // bits per pixel

    float WidthTwips() const { return twipsPerPixelX * static_cast<float>(width); }
    float HeightTwips() const { return twipsPerPixelY * static_cast<float>(height); }
    float ScaleX() const { return WidthTwips() / kDesignWidthTwips; }
    float ScaleY() const { return HeightTwips() / kDesignHeightTwips; }
};

// What the fit looks at and changes on one control.
enum class FitKind {
    Panel3D,      // 3-D panel: bevel, border, outline, font
    Command3D,    // 3-D command button: bevel, font
    Frame3D,      // 3-D frame: font
    ComboBox,     // keeps its height
    Other,        // any other control
};

struct CFitRect {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
};

struct CFitControl {
    FitKind kind = FitKind::Other;
    bool hasRect = true;          // false for controls without a place (lines, timers)
    CFitRect rect;
    bool hasFont = true;          // false for controls without a font (scroll bars, images)
    std::string fontName;
    float fontSize = 0;
    int bevelWidth = 0;           // 3-D panels and command buttons
    int borderWidth = 0;          // 3-D panels
    bool outline = false;         // 3-D panels
};

struct CFitRequest {
    CScreenFacts screen;
    CFitRect form;                // the window's place and outer size
    bool hasDesignSize = false;
    float designWidth = 0;        // the window's outer design size
    float designHeight = 0;
    bool keepSize = false;
    bool centre = false;
    std::vector<CFitControl> controls;
};

struct CFitPlan {
    CFitRect form;
    bool controlsFitted = false;  // false when the controls keep their design places
    std::vector<CFitControl> controls;
};

CFitPlan PlanFit(const CFitRequest& request);
