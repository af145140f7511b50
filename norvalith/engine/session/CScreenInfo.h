// Facts about the screen that the environment keeps. The user-interface
// layer fills them (NvQueryScreenInfo in the app); the engine never asks a
// screen itself, so it runs headless.
#pragma once

#include "NvGeometry.h"

struct CScreenInfo {
    int nWidth = 1024;
    int nHeight = 768;
    int nBitsPerPixel = 32;
    int nLogPixelsX = 96;
    int nLogPixelsY = 96;
    // The desktop panel's area in screen coordinates; all zero when none.
    CNvRect rcTray;
};
