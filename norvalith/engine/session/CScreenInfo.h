// Facts about the screen that the environment keeps. The user-interface
// layer fills them (NvQueryScreenInfo in engine/ui); the engine never asks a
// screen itself, so it runs headless.
#pragma once

struct CNvRect {
    int left = 0;
    int top = 0;
    int right = 0;     // exclusive
    int bottom = 0;    // exclusive
    bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool operator==(const CNvRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct CScreenInfo {
    int nWidth = 1024;
    int nHeight = 768;
    int nBitsPerPixel = 32;
    int nLogPixelsX = 96;
    int nLogPixelsY = 96;
    // The desktop panel's area in screen coordinates; all zero when none.
    CNvRect rcTray;
};
