// Running a GUI test on a screen of a given size. Qt's offscreen platform
// has one screen of 800 x 800 unless a configuration file names others, and
// the screen is fixed once the test program's application object exists.
//
// NV_RUN_ON_SCREEN(width, height) as the first statement of a test runs the
// test, when the program's screen has another size, once more in a child
// program whose offscreen screen has that size, and takes that run's
// result; the body then runs only there. On a screen of that size the body
// simply runs. The child is this test program, started with a filter naming
// this one test; its output goes where the parent's goes.
#pragma once

#include "NvTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>

#include <gtest/gtest.h>

#include <string>

namespace nvtest {

// Set in the child's environment: its screen must have the size asked for.
inline constexpr char kScreenChildVariable[] = "NV_TEST_SCREEN_CHILD";

// True when the body is to run in this process.
inline bool RunOnScreen(int width, int height)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && screen->geometry().size() == QSize(width, height)) return true;
    if (qEnvironmentVariableIsSet(kScreenChildVariable)) {
        ADD_FAILURE() << "the offscreen platform did not make a screen of " << width << " x " << height;
        return false;
    }
    CTempDir dir;
    const QString config = QString::fromStdString(dir.File("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << config.toStdString();
        return false;
    }
    file.write(QStringLiteral(R"({"screens": [{"name": "NvTestScreen", "x": 0, "y": 0, "width": %1, "height": %2,
                                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(width)
                   .arg(height)
                   .toUtf8());
    file.close();

    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("GTEST_OUTPUT"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QString::fromLatin1(kScreenChildVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(info->test_suite_name()),
                                                             QString::fromUtf8(info->name()))});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        ADD_FAILURE() << "the test failed on a screen of " << width << " x " << height << ": "
                      << child.errorString().toStdString() << ", exit code " << child.exitCode()
                      << "; its output is above";
    return false;
}

}  // namespace nvtest

// The first statement of a test that needs a screen of width x height.
#define NV_RUN_ON_SCREEN(width, height)                     \
    do {                                                    \
        if (!::nvtest::RunOnScreen((width), (height))) return; \
    } while (0)
