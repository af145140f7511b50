// Saves a picture of a widget under <build>/grabs/ for a person to look at.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

inline bool GrabWidget(QWidget* w, const char* name)
{
    const QString dir = QStringLiteral(NV_TEST_BINARY_DIR) + QStringLiteral("/grabs");
    QDir().mkpath(dir);
    // Let the widget finish its layout (scroll bars, label wrapping) first.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    const QPixmap p = w->grab();
    return !p.isNull() && p.save(dir + u'/' + QString::fromUtf8(name) + QStringLiteral(".png"));
}
