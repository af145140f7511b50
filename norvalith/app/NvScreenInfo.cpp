/*
 * Fills a CScreenInfo from Qt's primary screen and the tray rectangle, afresh on each call.
 */
#include "NvScreenInfo.h"

#include "nvw32.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

CScreenInfo NvQueryScreenInfo()
{
    CScreenInfo info;
    // The cast gives null for a missing or non-GUI application, which then gets the default
    // CScreenInfo.
    QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                          ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen) return info;
    const QRect g = screen->geometry();
    info.nWidth = g.width();
    info.nHeight = g.height();
    info.nBitsPerPixel = screen->depth();
    // Logical DPI can be fractional: 95.6 is stored as 96.
    info.nLogPixelsX = static_cast<int>(std::lround(screen->logicalDotsPerInchX()));
    info.nLogPixelsY = static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
    // An empty rectangle leaves rcTray at its default.
    const W32Rect tray = W32_GetTrayRect();
    // Screen coordinates of the panel relative to the primary screen's origin.
    if (!tray.IsEmpty())
        info.rcTray = CNvRect{tray.left - g.left(), tray.top - g.top(), tray.right - g.left(), tray.bottom - g.top()};
    return info;
}
