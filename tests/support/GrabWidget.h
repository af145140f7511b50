// Saves a picture of a widget for a person to look at: in the folder
// NV_SHOTS names (scripts/shots.sh sets it), else under <build>/grabs/.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdlib>

// The folder pictures go to, made when missing.
inline QString ShotsFolder()
{
    const char* shots = std::getenv("NV_SHOTS");
    const QString dir = shots && *shots ? QString::fromLocal8Bit(shots)
                                        : QStringLiteral(NV_TEST_BINARY_DIR) + QStringLiteral("/grabs");
    QDir().mkpath(dir);
    return dir;
}

inline bool GrabWidget(QWidget* w, const char* name)
{
    const QString dir = ShotsFolder();
    // Let the widget finish its layout (scroll bars, label wrapping) first.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    const QPixmap p = w->grab();
    return !p.isNull() && p.save(dir + u'/' + QString::fromUtf8(name) + QStringLiteral(".png"));
}
