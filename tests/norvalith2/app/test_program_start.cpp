// The start of the whole program: the splash window's reveal on a clock the
// test drives, the click on to the input selection window, and the
// free-space timer over that window's caption; the program itself started
// with no display.
#include "CFormLabel.h"
#include "CFrmImage.h"
#include "CFrmResources.h"
#include "CFrmSelect.h"
#include "CImageBox.h"
#include "CMsgBoxScript.h"
#include "CPictureBox.h"
#include "GrabWidget.h"
#include "ShellTestSupport.h"
#include "StartUp.h"

#include "NvEventWait.h"
#include "NvTestSupport.h"

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <filesystem>

using namespace shelltest;

namespace {

class StartUp : public CShellTest {};

// Looks the splash up anew on each call; null when no form has that name or it is of another type,
// so use the result unchecked only where the splash is known to be up.
CFrmSelect* Splash() { return qobject_cast<CFrmSelect*>(CShellTest::FindForm("frmSelect")); }

// Puts the five panels in one row for comparison: the centre picture first, then covers 1 to 4 by
// control index. QWidget::isVisible is false for a child of a hidden window, so the row tells
// something only while the splash itself is shown.
std::vector<bool> Shown(CFrmSelect& s)
{
    std::vector<bool> v{s.Control("pnlFirst")->isVisible()};
    for (int i = 1; i <= 4; ++i) v.push_back(s.Control("pnlCover", i)->isVisible());
    return v;
}

}  // namespace

TEST_F(StartUp, TheSplashRevealsOnItsClockAndAClickOpensTheInputWindow)
{
    SaveStateWithMachine();
    // In place before the program starts, so that the splash moves on only by the milliseconds the
    // test adds, however long the window takes to appear or to be grabbed.
    CScopedManualClock clock;
    CMsgBoxScript boxes;
    ASSERT_TRUE(StartProgram());
    QPointer<CFrmSelect> splash = Splash();
    ASSERT_NE(splash, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
    EXPECT_EQ(splash->Caption(), QStringLiteral("The Laser Engraver Program"));
    EXPECT_EQ(splash->Ctl<CFormLabel>("Label1")->text(), QStringLiteral("Developed By:"));
    EXPECT_EQ(splash->Ctl<CFormLabel>("lblDevelopers")->text(), QStringLiteral("Corvanta, LLC"));
    EXPECT_FALSE(splash->Surface().Picture().isNull());
    EXPECT_FALSE(splash->Ctl<CImageBox>("imgFirst")->Picture().isNull());
    EXPECT_TRUE(GrabWidget(splash, "v2_splash_0s"));

    // centre picture, covers 1 (top right) .. 4 (top left)
    const std::vector<bool> all{true, true, true, true, true};
    EXPECT_EQ(Shown(*splash), all);
    // One millisecond short of the first step everything still stands; the next one takes the
    // centre picture and cover 1 away together. The advances add up, so a changed amount here
    // shifts every later moment of the test.
    CFormTimer::AdvanceManualClock(2999);
    EXPECT_EQ(Shown(*splash), all);
    CFormTimer::AdvanceManualClock(1);                       // 3 s
    EXPECT_EQ(Shown(*splash), (std::vector<bool>{false, false, true, true, true}));
    EXPECT_TRUE(GrabWidget(splash, "v2_splash_3s"));
    CFormTimer::AdvanceManualClock(1000);                    // 4 s
    EXPECT_EQ(Shown(*splash), (std::vector<bool>{false, false, false, true, true}));
    CFormTimer::AdvanceManualClock(1000);                    // 5 s
    EXPECT_EQ(Shown(*splash), (std::vector<bool>{false, false, false, false, true}));
    // 3000 + 1000 + 1000 + 999 is 5999 ms, so the last cover must still stand.
    CFormTimer::AdvanceManualClock(999);
    EXPECT_TRUE(splash->Control("pnlCover", 4)->isVisible());
    CFormTimer::AdvanceManualClock(1);                       // 6 s: the whole background
    EXPECT_EQ(Shown(*splash), (std::vector<bool>{false, false, false, false, false}));
    // Timer2 moves the line of text and must stay idle until Timer1 hands over to it a second
    // later; the position is still 0 at that moment.
    EXPECT_FALSE(splash->Timer2().IsRunning());
    CFormTimer::AdvanceManualClock(1000);                    // 7 s: the line starts
    EXPECT_FALSE(splash->Timer1().IsRunning());
    EXPECT_TRUE(splash->Timer2().IsRunning());
    EXPECT_EQ(splash->Model().ScrollPosition(), 0);
    CFormTimer::AdvanceManualClock(200);
    // The position is not proportional to the time: 200 ms bring it to 2, but 800 ms to 5, not 8.
    EXPECT_EQ(splash->Model().ScrollPosition(), 2);
    CFormTimer::AdvanceManualClock(600);
    EXPECT_EQ(splash->Model().ScrollPosition(), 5);
    // The line is printed in white at the top left over the background.
    const QImage shown = splash->Surface().Composite();
    int white = 0;
    // Only fully white pixels count, not the smoothed edges of letters. The limit of 20 among 4000
    // pixels proves that text is there without depending on the exact shapes of a font.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x) white += shown.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_GT(white, 20);
    EXPECT_TRUE(GrabWidget(splash, "v2_splash_8s"));

    // A click anywhere: on to the input selection window.
    QTest::mouseClick(&splash->Surface(), Qt::LeftButton, {}, QPoint(400, 300));
    // The QPointer turns null only when the splash is really destroyed, so pending deletions have
    // to run before the check.
    RunDeferredDeletes();
    EXPECT_TRUE(splash.isNull());
    CForm* input = FindForm("frmImage");
    ASSERT_NE(input, nullptr);
    EXPECT_NE(qobject_cast<CFrmImage*>(input), nullptr);
    // The title is 22 characters long; the free-space figure that can follow it is left to the
    // next test.
    EXPECT_EQ(input->Caption().left(22), QStringLiteral("Input Selection Window"));
    EXPECT_EQ(boxes.Calls().size(), 0u);
}

TEST_F(StartUp, TheFreeSpaceTimerRefreshesTheActiveWindowsCaptionEveryFiveSeconds)
{
    SaveStateWithMachine();
    CScopedManualClock clock;
    CMsgBoxScript boxes;
    ASSERT_TRUE(StartProgram());
    EXPECT_EQ(FreeSpaceMonitor, -1);                 // the set-up turns the monitor on
    ASSERT_NE(CFrmResources::Instance(), nullptr);
    EXPECT_FALSE(CFrmResources::Instance()->isVisible());
    EXPECT_TRUE(CFrmResources::Instance()->Timer1().IsRunning());
    Splash()->ClickAnywhere();
    CForm* input = FindForm("frmImage");
    ASSERT_NE(input, nullptr);
    QApplication::setActiveWindow(input);
    ASSERT_EQ(QApplication::activeWindow(), input);
    const QString before = input->Caption();
    EXPECT_TRUE(before.endsWith(QStringLiteral("Scratch Disk Free Space:   512.0 MB"))) << before.toStdString();

    // The disk fills: the caption follows at the next tick, not before.
    SetFreeDiskProbe([](const std::string&) { return std::uint64_t(100) * 1048576 + 1048576 / 2; });
    // The ticks are taken to fall on multiples of 5000 ms of the manual clock, and the start may
    // have used up part of a period. At 1200, for example, the test adds 3799 to stand at 4999,
    // and the single millisecond after that brings the tick.
    const std::int64_t sinceStart = CFormTimer::ManualClockNow() % 5000;
    CFormTimer::AdvanceManualClock(4999 - sinceStart);
    EXPECT_EQ(input->Caption(), before);
    CFormTimer::AdvanceManualClock(1);
    EXPECT_EQ(input->Caption(),
              QStringLiteral("Input Selection Window  --   Scratch Disk Free Space:   100.5 MB"));
    EXPECT_EQ(boxes.Calls().size(), 0u);
}

// The program itself started with no display (none named, X's named, or a
// display that cannot be reached): one line that says so and status 1, in
// place of Qt's abort.
TEST(ProgramStartWithoutDisplay, EndsWithOneLineAndStatusOne)
{
    CTempDir dir;
    const struct {
        const char* platform;
        QStringList arguments;
        std::string err;
    } cases[] = {
        {"", {}, "norvalith2: the window needs a display, and DISPLAY is not set.\n"},
        {"xcb", {}, "norvalith2: the window needs a display, and DISPLAY is not set.\n"},
        {"", {"-platform", "xcb"}, "norvalith2: the window needs a display, and DISPLAY is not set.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("platform \"") + c.platform + "\", " + c.arguments.join(' ').toStdString());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Whatever display the machine running the test has must not reach the program, or it
        // would open its window instead of ending.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
        // An empty platform leaves the variable unset, which is a different case from setting it
        // to an empty text.
        if (*c.platform) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
        env.insert(QStringLiteral("HOME"), QString::fromStdString(dir.Path().string()));
        env.insert(QStringLiteral("NV2_DATA_DIR"), QString::fromStdString(dir.File("state")));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QString::fromStdString(dir.Path().string()));
        process.start(QStringLiteral(NV2_PROGRAM), c.arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
        // The state is tested beside the signal because so short a run may be over before the wait
        // begins, and a signal already sent does not come again.
        ASSERT_TRUE(nvtest::WaitForSignal(&process, &QProcess::finished,
                                          [&] { return process.state() == QProcess::NotRunning; }));
        // An abort would show here as a crash exit; the exit code means something only after a
        // normal one.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_EQ(process.readAllStandardError().toStdString(), c.err);
        EXPECT_EQ(process.readAllStandardOutput().toStdString(), "");
        // The program has to give up before it creates its data folder, so a failed start leaves
        // no state behind.
        EXPECT_FALSE(std::filesystem::exists(dir.File("state")));
    }
}
