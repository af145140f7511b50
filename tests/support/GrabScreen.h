// Saves a picture of the whole screen for a person to look at, in the
// folder NV_SHOTS names (GrabWidget.h's ShotsFolder), once every window
// shown has been drawn and placed: the windows' frames show where a window
// manager runs (scripts/shots.sh under Xvfb).
#pragma once

#include "GrabWidget.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

// The screen as <ShotsFolder>/<name>.png; each shown window not drawn in
// time, or a picture not saved, fails the test.
inline void GrabScreen(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w)) << w->windowTitle().toStdString();
        }
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QString file = ShotsFolder() + u'/' + name + QStringLiteral(".png");
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(file)) << file.toStdString();
}

// "<width>x<height>" of the screen, for pictures named after the screen.
inline QString ScreenSizeText()
{
    const QRect area = QGuiApplication::primaryScreen()->geometry();
    return QStringLiteral("%1x%2").arg(area.width()).arg(area.height());
}
