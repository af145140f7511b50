/*
 * Checks the queried screen values against Qt's primary screen, then hands them to an environment
 * and expects its width and work area to follow from them.
 */
#include "CAppEnvironment.h"
#include "NvScreenInfo.h"
#include "NvTestSupport.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

TEST(ScreenInfo, ThePrimaryScreenReachesTheEnvironment)
{
    // A QGuiApplication must already exist here: without one Qt has no primary screen to compare
    // with.
    const CScreenInfo info = NvQueryScreenInfo();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(info.nWidth, screen->geometry().width());
    EXPECT_EQ(info.nHeight, screen->geometry().height());
    EXPECT_EQ(info.nBitsPerPixel, screen->depth());
    EXPECT_GT(info.nLogPixelsX, 0);
    EXPECT_GT(info.nLogPixelsY, 0);
    EXPECT_TRUE(info.rcTray.IsZero());          // no desktop panel offscreen

    // The tray rectangle is zero, so nothing is taken off the work area: it must span the screen
    // from 0, 0 to its full width and height.
    CTempDir dir;
    CAppEnvironment env;
    env.Init(dir.File(""), info, dir.File("user"));
    EXPECT_EQ(env.m_nScreenWidth, info.nWidth);
    EXPECT_EQ(env.m_rcWorkArea, (CNvRect{0, 0, info.nWidth, info.nHeight}));
}
