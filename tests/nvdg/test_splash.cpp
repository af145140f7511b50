#include "CSplashClass.h"
#include "CSplashReveal.h"
#include "CSplashScreenEx.h"
#include "DialogTestSupport.h"
#include "GrabWidget.h"
#include "NvEventWait.h"
#include "NvTestSupport.h"
#include "NvdgExports.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kYellowRef = 0x0000FFFF;   // red 255, green 255, blue 0
const QRgb kYellow = qRgb(255, 255, 0);

// A bitmap of w x h: opaque grey, with the given pixels in the transparent
// colour (or the other way round).
QImage Bitmap(int w, int h, QRgb fill)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// Writes path and path + "2" as BMP files.
void WriteSplash(const std::string& path, const QImage& first, const QImage& second)
{
    ASSERT_TRUE(first.save(QString::fromStdString(path), "BMP"));
    ASSERT_TRUE(second.save(QString::fromStdString(path + "2"), "BMP"));
}

NVSPLASHINFO Info(const std::string& path, QWidget* mainWnd, int stepMs, int displayMs, int delayMs)
{
    NVSPLASHINFO info{};
    info.nStepMs = stepMs;
    info.nDisplayMs = displayMs;
    info.nDelayMs = delayMs;
    info.crTransparent = kYellowRef;
    info.pszBitmapPath = path.c_str();
    info.hMainWnd = mainWnd;
    return info;
}

bool SplashEnded()
{
    return CSplashClass::Current() == nullptr && CSplashClass::CurrentInfo() == nullptr;
}

// Runs the event loop until the running splash has ended (its object goes
// last when it ends).
bool WaitForSplashEnd()
{
    if (CSplashClass* splash = CSplashClass::Current())
        if (!nvtest::WaitForDeletion(splash)) return false;
    return SplashEnded();
}

bool WaitUntilShown(QWidget& w)
{
    return nvtest::WaitForEvent(&w, QEvent::Show, [&w] { return w.isVisible(); });
}

// The splash windows alive now. A window of an earlier test may still be
// on its way out (fading, or waiting for its deferred deletion), so tests
// compare with what was there before instead of expecting none.
std::vector<QWidget*> SplashWindows()
{
    std::vector<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("SplashScreenClass")) windows.push_back(w);
    return windows;
}

}  // namespace

TEST(SplashRegion, OpaqueRunsBecomeRectangles)
{
    EXPECT_EQ(CSplashReveal::FromColorRef(kYellowRef), kYellow);
    EXPECT_EQ(CSplashReveal::FromColorRef(0x00123456), qRgb(0x56, 0x34, 0x12));

    // All transparent: nothing is left of the window.
    EXPECT_TRUE(CSplashReveal::RegionRects(Bitmap(7, 5, kYellow), kYellow).empty());
    EXPECT_TRUE(CSplashReveal::RegionRects(QImage(), kYellow).empty());

    // One opaque pixel in the last column: one 1 x 1 rectangle in its row.
    QImage one = Bitmap(7, 5, kYellow);
    one.setPixel(6, 2, qRgb(10, 20, 30));
    std::vector<QRect> rects = CSplashReveal::RegionRects(one, kYellow);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], QRect(6, 2, 1, 1));

    // Runs of a row: transparent, two opaque, transparent, one opaque.
    QImage runs = Bitmap(5, 2, kYellow);
    runs.setPixel(1, 0, qRgb(0, 0, 0));
    runs.setPixel(2, 0, qRgb(255, 255, 1));      // close to yellow is still opaque
    runs.setPixel(4, 0, qRgb(255, 0, 0));
    for (int x = 0; x < 5; ++x) runs.setPixel(x, 1, qRgb(1, 1, 1));
    rects = CSplashReveal::RegionRects(runs, kYellow);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0], QRect(1, 0, 2, 1));
    EXPECT_EQ(rects[1], QRect(4, 0, 1, 1));
    EXPECT_EQ(rects[2], QRect(0, 1, 5, 1));
}

TEST(SplashReveal, BandsAndClamping)
{
    // The shipped size: 83 rows at once, 240 rows left to right, the rest
    // right to left, 5 pixels a step: about 2 x w / 5 steps.
    CSplashReveal r(400, 340);
    EXPECT_EQ(r.TopRows(), QRect(0, 0, 400, 83));
    EXPECT_TRUE(r.BandPart().isEmpty());
    r.Start();
    r.Tick();
    EXPECT_EQ(r.BandPart(), QRect(0, 83, 5, 240));
    int steps = 1;
    while (r.m_nStep > 0) {
        r.Tick();
        ++steps;
    }
    EXPECT_EQ(steps, 81);
    EXPECT_EQ(r.TopRows(), QRect(0, 0, 400, 323));
    EXPECT_TRUE(r.BandPart().isEmpty());   // position at the right edge
    r.Tick();
    ++steps;
    EXPECT_EQ(r.BandPart(), QRect(395, 323, 5, 17));
    while (r.IsAnimating()) {
        r.Tick();
        ++steps;
    }
    EXPECT_EQ(steps, 162);
    EXPECT_TRUE(r.IsFinished());
    EXPECT_EQ(r.TopRows(), QRect(0, 0, 400, 340));

    // Bitmaps shorter than the bands: every rectangle stays inside.
    for (int h : {0, 1, 50, 83, 100, 322, 323}) {
        SCOPED_TRACE(h);
        CSplashReveal s(30, h);
        s.Start();
        const QRect bitmap(0, 0, 30, h);
        while (s.IsAnimating()) {
            s.Tick();
            for (const QRect& part : {s.TopRows(), s.BandPart()})
                if (!part.isEmpty()) {
                    EXPECT_TRUE(bitmap.contains(part)) << part.y() << " " << part.height();
                }
        }
        EXPECT_TRUE(s.IsFinished());
    }
    CSplashReveal shortOne(30, 100);
    shortOne.Start();
    shortOne.Tick();
    EXPECT_EQ(shortOne.BandPart(), QRect(0, 83, 5, 17));
}

TEST(SplashPath, BoundedCopy)
{
    char buffer[NVDG_TEXT_PATH];
    const std::string fits(NVDG_TEXT_PATH - 1, 'a');
    EXPECT_TRUE(CSplashClass::CopyBounded(fits.c_str(), buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), fits);
    // A path too long for the buffer is not cut (that would name another
    // file): the copy holds none.
    const std::string tooLong(NVDG_TEXT_PATH, 'b');
    EXPECT_FALSE(CSplashClass::CopyBounded(tooLong.c_str(), buffer, sizeof buffer));
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_FALSE(CSplashClass::CopyBounded(nullptr, buffer, sizeof buffer));
    EXPECT_EQ(buffer[0], '\0');
}

TEST(SplashWindow, ShowsTheMainWindowAfterTheDelayAndOnAClick)
{
    CTempDir dir;
    const std::string path = dir.File("test.sp");
    // A 60 x 90 plaque with transparent corners over a blank one.
    QImage first = Bitmap(60, 90, qRgb(120, 80, 40));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3 - y; ++x) first.setPixel(x, y, kYellow);
    WriteSplash(path, first, Bitmap(60, 90, qRgb(220, 190, 150)));

    QWidget mainWnd;
    mainWnd.setObjectName(QStringLiteral("testMain"));
    mainWnd.show();
    const NVSPLASHINFO info = Info(path, &mainWnd, 1, 60000, 30);
    CSplashClass* splash = CSplashClass::Start(info, 0);
    ASSERT_TRUE(splash);
    EXPECT_FALSE(mainWnd.isVisible());
    // The library keeps its own copy of the record and the path.
    ASSERT_TRUE(CSplashClass::CurrentInfo());
    EXPECT_NE(CSplashClass::CurrentInfo(), &info);
    EXPECT_NE(CSplashClass::CurrentInfo()->pszBitmapPath, info.pszBitmapPath);
    EXPECT_EQ(std::string(CSplashClass::CurrentInfo()->pszBitmapPath), path);

    QPointer<CSplashScreenEx> wnd = splash->Window();
    ASSERT_TRUE(wnd);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(wnd->size(), QSize(60, 90));
    // The corners are cut away.
    EXPECT_FALSE(wnd->Region().contains(QPoint(0, 0)));
    EXPECT_FALSE(wnd->Region().contains(QPoint(2, 0)));
    EXPECT_TRUE(wnd->Region().contains(QPoint(3, 0)));
    EXPECT_TRUE(wnd->Region().contains(QPoint(59, 89)));
    EXPECT_EQ(wnd->mask(), wnd->Region());

    // After the delay the main window shows behind the running splash.
    EXPECT_TRUE(WaitUntilShown(mainWnd));
    ASSERT_TRUE(wnd);
    EXPECT_TRUE(wnd->isVisible());
    // Once revealed, the picture is the first bitmap and the display time runs.
    ASSERT_TRUE(nvtest::WaitForSignal(wnd.data(), &CSplashScreenEx::stepped, [&] { return wnd->IsDisplayTimerActive(); }));
    EXPECT_EQ(wnd->Compose().pixel(30, 45), first.pixel(30, 45));

    // A click hides the splash at once and ends it.
    QTest::mouseClick(wnd, Qt::LeftButton, Qt::NoModifier, QPoint(30, 45));
    EXPECT_TRUE(mainWnd.isVisible());
    EXPECT_TRUE(SplashEnded());
    EXPECT_TRUE(nvtest::WaitForDeletion(wnd));
}

TEST(SplashWindow, AClickDuringTheRevealOrAKeyEndsIt)
{
    CTempDir dir;
    const std::string path = dir.File("test.sp");
    WriteSplash(path, Bitmap(400, 340, qRgb(90, 60, 30)), Bitmap(400, 340, qRgb(200, 170, 120)));
    QWidget mainWnd;
    mainWnd.show();
    CSplashClass* splash = CSplashClass::Start(Info(path, &mainWnd, 1000, 60000, 60000), 0);
    ASSERT_TRUE(splash);
    QPointer<CSplashScreenEx> wnd = splash->Window();
    EXPECT_TRUE(wnd->IsStepTimerActive());
    QTest::mouseClick(wnd, Qt::RightButton, Qt::NoModifier, QPoint(200, 10));
    EXPECT_TRUE(mainWnd.isVisible());
    EXPECT_TRUE(SplashEnded());

    splash = CSplashClass::Start(Info(path, &mainWnd, 1000, 60000, 60000), 0);
    ASSERT_TRUE(splash);
    EXPECT_FALSE(mainWnd.isVisible());
    wnd = splash->Window();
    QTest::keyClick(wnd, Qt::Key_Space);
    EXPECT_TRUE(mainWnd.isVisible());
    EXPECT_TRUE(SplashEnded());

    // A second splash ends a running one, whose main window shows again.
    QWidget other;
    other.show();
    CSplashClass::Start(Info(path, &mainWnd, 1000, 60000, 60000), 0);
    EXPECT_FALSE(mainWnd.isVisible());
    splash = CSplashClass::Start(Info(path, &other, 1000, 60000, 60000), 0);
    EXPECT_TRUE(mainWnd.isVisible());
    EXPECT_FALSE(other.isVisible());
    QTest::keyClick(splash->Window(), Qt::Key_Escape);
    EXPECT_TRUE(other.isVisible());
    EXPECT_TRUE(SplashEnded());
}

TEST(SplashWindow, MainWindowShownWithoutAPicture)
{
    CTempDir dir;
    const std::string transparent = dir.File("clear.sp");
    WriteSplash(transparent, Bitmap(40, 30, kYellow), Bitmap(40, 30, qRgb(1, 2, 3)));
    const std::string noSecond = dir.File("single.sp");
    ASSERT_TRUE(Bitmap(40, 30, qRgb(9, 9, 9)).save(QString::fromStdString(noSecond), "BMP"));
    const std::string truncated = dir.File("cut.sp");
    WriteSplash(truncated, Bitmap(40, 30, qRgb(9, 9, 9)), Bitmap(40, 30, qRgb(9, 9, 9)));
    std::vector<std::uint8_t> bytes = ReadAll(truncated);
    bytes.resize(60);
    WriteAll(truncated, bytes);
    const std::string garbage = dir.File("garbage.sp");
    WriteAll(garbage, std::vector<std::uint8_t>(500, 0x42));
    WriteAll(garbage + "2", std::vector<std::uint8_t>(500, 0x42));
    const std::string tooLong(NVDG_TEXT_PATH + 20, 'x');

    const struct {
        const char* name;
        std::string path;
        bool picture;
    } cases[] = {
        {"all transparent", transparent, true},
        {"missing", dir.File("none.sp"), false},
        {"second missing", noSecond, false},
        {"truncated", truncated, false},
        {"not a bitmap", garbage, false},
        {"no path", "", false},
        {"path too long", tooLong, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget mainWnd;
        mainWnd.show();
        CSplashClass* splash = CSplashClass::Start(Info(c.path, &mainWnd, 1, 10, 5000), 0);
        ASSERT_TRUE(splash);
        EXPECT_FALSE(mainWnd.isVisible());
        CSplashScreenEx* wnd = splash->Window();
        EXPECT_EQ(wnd->HasPicture(), c.picture);
        EXPECT_TRUE(wnd->Region().isEmpty());
        EXPECT_FALSE(wnd->isVisible());   // nothing to show
        // The timers still run out and the hide shows the main window.
        EXPECT_TRUE(WaitForSplashEnd());
        EXPECT_TRUE(mainWnd.isVisible());
    }
}

TEST(SplashWindow, ShortBitmapRevealsWithinItself)
{
    CTempDir dir;
    const std::string path = dir.File("short.sp");
    WriteSplash(path, Bitmap(50, 40, qRgb(80, 40, 20)), Bitmap(50, 40, qRgb(200, 180, 150)));
    QWidget mainWnd;
    CSplashClass* splash = CSplashClass::Start(Info(path, &mainWnd, 1, 20, 0), 0);
    ASSERT_TRUE(splash);
    QPointer<CSplashScreenEx> wnd = splash->Window();
    ASSERT_TRUE(nvtest::WaitForSignal(wnd.data(), &CSplashScreenEx::stepped, [&] { return wnd->Reveal().IsFinished(); }));
    EXPECT_EQ(wnd->Compose().pixel(25, 39), qRgb(80, 40, 20));
    EXPECT_TRUE(WaitForSplashEnd());
    EXPECT_TRUE(mainWnd.isVisible());
}

TEST(SplashExport, ReturnsAtOnceAndShowsTheMainWindow)
{
    EXPECT_EQ(NVFUNCSplashScreen(nullptr), nullptr);
    CTempDir dir;
    const std::string path = dir.File("nv.sp");
    WriteSplash(path, Bitmap(40, 30, qRgb(60, 30, 10)), Bitmap(40, 30, qRgb(200, 180, 150)));
    QWidget mainWnd;
    mainWnd.show();
    NVSPLASHINFO info = Info(path, &mainWnd, 1, 100, 20);
    void* splash = NVFUNCSplashScreen(&info);
    ASSERT_TRUE(splash);
    EXPECT_FALSE(mainWnd.isVisible());
    // The caller's record may go at once; the library has its own copy.
    std::memset(&info, 0, sizeof info);
    // This call's window, whatever an earlier test left on its way out.
    QWidget* wnd = static_cast<CSplashClass*>(splash)->Window();
    ASSERT_TRUE(wnd);
    const std::vector<QWidget*> windows = SplashWindows();
    EXPECT_NE(std::find(windows.begin(), windows.end(), wnd), windows.end());
    QPointer<QWidget> alive = wnd;
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_TRUE(WaitUntilShown(mainWnd));
    // It fades out and goes.
    EXPECT_TRUE(nvtest::WaitForDeletion(alive));
    EXPECT_TRUE(mainWnd.isVisible());
}

TEST(SplashExport, CalledFromAnotherThreadLeavesTheMainWindowVisible)
{
    CTempDir dir;
    const std::string path = dir.File("nv.sp");
    WriteSplash(path, Bitmap(40, 30, qRgb(60, 30, 10)), Bitmap(40, 30, qRgb(200, 180, 150)));
    QWidget mainWnd;
    mainWnd.hide();
    NVSPLASHINFO info = Info(path, &mainWnd, 1, 100, 20);
    const std::vector<QWidget*> before = SplashWindows();
    void* splash = &info;
    std::thread worker([&] { splash = NVFUNCSplashScreen(&info); });
    worker.join();
    EXPECT_EQ(splash, nullptr);
    EXPECT_TRUE(WaitUntilShown(mainWnd));
    // No splash window was made: any still alive is an earlier test's.
    for (QWidget* w : SplashWindows()) EXPECT_NE(std::find(before.begin(), before.end(), w), before.end());
}

TEST(SplashWindow, TheShippedSplashHasItsSizeAndShape)
{
    const std::string path = std::string(NV_TEST_BINARY_DIR) + "/bin/nv.sp";
    QWidget mainWnd;
    CSplashClass* splash = CSplashClass::Start(Info(path, &mainWnd, 5, 60000, 60000), 0);
    ASSERT_TRUE(splash);
    QPointer<CSplashScreenEx> wnd = splash->Window();
    ASSERT_TRUE(wnd->HasPicture());
    EXPECT_EQ(wnd->size(), QSize(400, 340));
    EXPECT_FALSE(wnd->Region().contains(QPoint(0, 0)));
    EXPECT_TRUE(wnd->Region().contains(QPoint(200, 170)));
    QTest::mouseClick(wnd, Qt::LeftButton);
    EXPECT_TRUE(SplashEnded());
}

// The shipped splash halfway through its reveal, for a person to look at
// (scripts/shots.sh; not a CTest test).
TEST(SplashShots, HalfwayThroughTheReveal)
{
    const std::string path = std::string(NV_TEST_BINARY_DIR) + "/bin/nv.sp";
    QWidget mainWnd;
    CSplashClass* splash = CSplashClass::Start(Info(path, &mainWnd, 5, 60000, 60000), 0);
    ASSERT_TRUE(splash);
    QPointer<CSplashScreenEx> wnd = splash->Window();
    ASSERT_TRUE(wnd->HasPicture());
    ASSERT_TRUE(nvtest::WaitForSignal(wnd.data(), &CSplashScreenEx::stepped, [&] { return wnd->Reveal().m_nPos >= 250; }));
    EXPECT_TRUE(wnd->Compose().save(ShotsFolder() + QStringLiteral("/nvdg_splash.png")));
    EXPECT_TRUE(GrabWidget(wnd, "nvdg_splash_window"));
    QTest::mouseClick(wnd, Qt::LeftButton);
    EXPECT_TRUE(SplashEnded());
}
