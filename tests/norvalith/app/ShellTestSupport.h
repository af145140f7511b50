// Helpers of the shell widget tests: screenshots for a person to look at.
// The widgets read the program's pictures from "res" beside the test
// program, where the build copies the shipped data.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <string>

// Saves a grab under <build>/grabs/ and, when NV_SHOTS is set, there too.
inline QImage GrabAndSave(QWidget* w, const char* name)
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    const QImage image = w->grab().toImage();
    const QString file = QString::fromUtf8(name) + QStringLiteral(".png");
    const QString dir = QStringLiteral(NV_TEST_BINARY_DIR) + QStringLiteral("/grabs");
    QDir().mkpath(dir);
    image.save(dir + u'/' + file);
    if (const char* shots = std::getenv("NV_SHOTS")) {
        QDir().mkpath(QString::fromUtf8(shots));
        image.save(QString::fromUtf8(shots) + u'/' + file);
    }
    return image;
}
