/*
 * Drives the form controls with simulated mouse and key input and with values set in code, then
 * checks the state they hold and the signals they send. Most tests connect a lambda that appends
 * to a local log, act on the control and compare the whole log, so an extra event fails a test as
 * surely as a missing one. The controls must outlive their last use in a lambda, and the logs are
 * cleared where setup steps have already sent events. Timer tests run either on the real event
 * loop or on a manual clock that a scope object switches on. Checked and chosen states read as -1,
 * and the same value marks a busy form.
 */
#include "CForm.h"
#include "CFormScrollBar.h"
#include "CFormTimer.h"
#include "CMenuArray.h"
#include "CSSCheck.h"
#include "CSSCommand.h"
#include "CSSOption.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "FormsBusy.h"
#include "FormsTestSupport.h"
#include "NvEventWait.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct ClickLog {
    std::vector<std::pair<short, bool>> clicks;
    void operator()(short v, bool byUser) { clicks.emplace_back(v, byUser); }
};

}  // namespace

TEST(Controls3D, CheckTellsAClickFromAValueSetInCode)
{
    CSSCheck check;
    check.resize(100, 20);
    std::vector<std::pair<short, bool>> log;
    // The second argument of Click tells where the change came from: true for the user's mouse,
    // false for SetValue.
    QObject::connect(&check, &CSSCheck::Click, [&](short v, bool u) { log.emplace_back(v, u); });
    QTest::mouseClick(&check, Qt::LeftButton, {}, QPoint(8, 10));
    check.SetValue(0);
    check.SetValue(0);            // no change, no event
    check.SetValue(1);            // any non-zero value checks
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], std::make_pair(short(-1), true));
    EXPECT_EQ(log[1], std::make_pair(short(0), false));
    EXPECT_EQ(log[2], std::make_pair(short(-1), false));
    EXPECT_EQ(check.Value(), -1);
}

TEST(Controls3D, OptionGroupsByContainerAndCanBeCleared)
{
    QWidget panel;
    // Both options have the same parent widget, and that alone makes them a group; no group object
    // is set up.
    CSSOption a(&panel), b(&panel);
    a.setGeometry(0, 0, 100, 20);
    b.setGeometry(0, 30, 100, 20);
    std::vector<std::pair<short, bool>> logA, logB;
    QObject::connect(&a, &CSSOption::Click, [&](short v, bool u) { logA.emplace_back(v, u); });
    QObject::connect(&b, &CSSOption::Click, [&](short v, bool u) { logB.emplace_back(v, u); });
    a.SetValue(-1);
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(8, 10));
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(8, 10));   // already chosen: nothing
    EXPECT_EQ(a.Value(), 0);
    EXPECT_EQ(b.Value(), -1);
    b.SetValue(0);                                              // neither chosen
    EXPECT_EQ(a.Value(), 0);
    EXPECT_EQ(b.Value(), 0);
    ASSERT_EQ(logA.size(), 1u);
    EXPECT_EQ(logA[0], std::make_pair(short(-1), false));       // cleared by b's choice: no event
    ASSERT_EQ(logB.size(), 2u);
    EXPECT_EQ(logB[0], std::make_pair(short(-1), true));
    EXPECT_EQ(logB[1], std::make_pair(short(0), false));
    // After clearing, the group still works as a group.
    a.SetValue(-1);
    // Choosing b must clear a again, which shows that the cleared state above did not break the
    // link between the two.
    b.SetValue(-1);
    EXPECT_EQ(a.Value(), 0);
}

TEST(Controls3D, OptionsOfANestedContainerAreAGroupOfTheirOwn)
{
    QWidget panel;
    QWidget frame(&panel);
    // a and b have the panel as parent, c and d the frame. The frame is itself a child of the
    // panel, so a search through all descendants would wrongly join the two groups.
    CSSOption a(&panel), b(&panel), c(&frame), d(&frame);
    a.SetValue(-1);
    c.SetValue(-1);
    EXPECT_EQ(a.Value(), -1);                   // the frame's choice leaves the panel's
    d.SetValue(-1);
    EXPECT_EQ(a.Value(), -1);
    EXPECT_EQ(c.Value(), 0);
    b.SetValue(-1);
    EXPECT_EQ(a.Value(), 0);
    EXPECT_EQ(d.Value(), -1);                   // and the panel's leaves the frame's
    d.SetValue(0);                              // a group can still be cleared
    EXPECT_EQ(d.Value(), 0);
    EXPECT_EQ(b.Value(), -1);
}

TEST(Controls3D, CommandReportsTheRightButtonsRelease)
{
    // Gives the test a screen of known size before the button is made. The position check below
    // counts on 15 twips to a pixel, so pixel 10 must be reported as 150.
    CScopedScreen screen(1024, 768);
    CSSCommand cmd;
    cmd.resize(80, 30);
    int clicks = 0;
    std::vector<int> ups;
    QObject::connect(&cmd, &CSSCommand::Click, [&] { ++clicks; });
    QObject::connect(&cmd, &CSSCommand::MouseUp, [&](int b, int, double x, double) {
        ups.push_back(b);
        EXPECT_DOUBLE_EQ(x, 10 * 15.0);      // twips from the button's left edge
    });
    // The right button sends MouseUp but no Click.
    QTest::mouseClick(&cmd, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(&cmd, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
    // Buttons are reported as 2 for the right and 1 for the left, in the order of the two clicks.
    EXPECT_EQ(ups, (std::vector<int>{2, 1}));
    // Setting the value in code counts as a click, so the count rises without any mouse input.
    cmd.SetValue(true);
    EXPECT_EQ(clicks, 2);
    cmd.setEnabled(false);
    QTest::mouseClick(&cmd, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 2);
}

TEST(Controls3D, PanelCaptionFloodAndClick)
{
    CSSPanel panel;
    panel.resize(200, 30);
    panel.SetCaption(QStringLiteral("A&&B"));
    panel.SetFloodOn(true);
    panel.SetFloodColor(Qt::blue);
    panel.SetFloodPercent(50);
    // Percentages above 100 are brought down to 100 rather than refused.
    panel.SetFloodPercent(150);
    EXPECT_EQ(panel.FloodPercent(), 100);
    panel.SetFloodPercent(40);
    // At 40 percent of a width of 200 the flood ends near x = 80, so x = 30 lies inside it and x =
    // 190 well outside, both away from a caption in the middle. The mask drops the alpha byte,
    // leaving only the colour to compare.
    const QImage img = panel.grab().toImage();
    EXPECT_EQ(img.pixel(30, 15) & 0xFFFFFF, 0x0000FFu);     // flooded part
    EXPECT_EQ(img.pixel(190, 5) & 0xFFFFFF, 0xC0C0C0u);     // the rest
    int clicks = 0;
    QObject::connect(&panel, &CSSPanel::Click, [&] { ++clicks; });
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_EQ(clicks, 1);
}

TEST(FormControls, ScrollBarWithItsLargestValueAtTheTop)
{
    CFormScrollBar bar(Qt::Vertical);
    bar.resize(17, 200);
    // The first argument is the value at the top and the second the value at the bottom, so this
    // bar runs from 10000 down to 0.
    bar.SetRange(10000, 0);
    bar.SetSmallChange(100);
    bar.SetLargeChange(1000);
    EXPECT_EQ(bar.Min(), 10000);
    EXPECT_EQ(bar.Max(), 0);
    std::vector<int> changes;
    QObject::connect(&bar, &CFormScrollBar::Change, [&](int v) { changes.push_back(v); });
    bar.SetValue(7000);
    bar.SetValue(20000);              // brought into the range
    EXPECT_EQ(bar.Value(), 10000);
    // The value sent is the one kept, 10000, and not the 20000 that was asked for.
    EXPECT_EQ(changes, (std::vector<int>{7000, 10000}));
    bar.SetValue(0);
    // The thumb's lowest pixel row must lie directly above the down arrow, with no gap.
    EXPECT_EQ(ScrollBarPart(&bar, QStyle::SC_ScrollBarSlider).bottom(),
              ScrollBarPart(&bar, QStyle::SC_ScrollBarAddLine).top() - 1);   // 0 at the bottom

    // The arrows, the track and the keys step the way they point: up raises
    // the value and the thumb rises with it.
    bar.SetValue(5000);
    // Drops the events sent by the setup calls, so the list compared at the end holds the six
    // steps alone.
    changes.clear();
    const int thumbTop = ScrollBarPart(&bar, QStyle::SC_ScrollBarSlider).top();
    // SubLine is the arrow at the top. Qt would lower a value here, but with the largest value at
    // the top it has to rise by the small change, from 5000 to 5100.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, ScrollBarPart(&bar, QStyle::SC_ScrollBarSubLine).center());
    EXPECT_EQ(bar.Value(), 5100);
    EXPECT_LT(ScrollBarPart(&bar, QStyle::SC_ScrollBarSlider).top(), thumbTop);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, ScrollBarPart(&bar, QStyle::SC_ScrollBarAddLine).center());
    EXPECT_EQ(bar.Value(), 5000);
    EXPECT_EQ(ScrollBarPart(&bar, QStyle::SC_ScrollBarSlider).top(), thumbTop);
    // The track above the thumb moves by the large change, from 5000 to 6000; the track below
    // takes it back.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, ScrollBarPart(&bar, QStyle::SC_ScrollBarSubPage).center());
    EXPECT_EQ(bar.Value(), 6000);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, ScrollBarPart(&bar, QStyle::SC_ScrollBarAddPage).center());
    EXPECT_EQ(bar.Value(), 5000);
    QTest::keyClick(&bar, Qt::Key_Up);
    EXPECT_EQ(bar.Value(), 5100);
    // Page down lowers the value by the large change: 5100 - 1000 = 4100.
    QTest::keyClick(&bar, Qt::Key_PageDown);
    EXPECT_EQ(bar.Value(), 4100);
    EXPECT_EQ(changes, (std::vector<int>{5100, 5000, 6000, 5000, 5100, 4100}));

    // Turned round, a bar keeps its value; a value the new range does not
    // hold is brought into it.
    bar.SetRange(-100, 100);
    bar.SetSmallChange(1);
    bar.SetLargeChange(10);
    EXPECT_EQ(bar.minimum(), -100);
    EXPECT_EQ(bar.Value(), 100);
    bar.SetValue(40);
    changes.clear();
    // Swaps the two ends. The same numbers are still allowed, so the value stays at 40 and no
    // Change may be sent, even if the bar has to map its position anew.
    bar.SetRange(100, -100);
    EXPECT_EQ(bar.Value(), 40);
    EXPECT_TRUE(changes.empty());
    // With 100 at the top again the upper arrow raises the value by one.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, ScrollBarPart(&bar, QStyle::SC_ScrollBarSubLine).center());
    EXPECT_EQ(bar.Value(), 41);

    // Either way round the thumb's drag reports the bar's own values.
    std::vector<int> scrolls;
    QObject::connect(&bar, &CFormScrollBar::Scroll, [&](int v) { scrolls.push_back(v); });
    // Taken after the last change of value, because the thumb moves with it and a press at its old
    // place could land on the track.
    const QPoint grip = ScrollBarPart(&bar, QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(&bar, Qt::LeftButton, {}, grip);
    QTest::mouseMove(&bar, grip - QPoint(0, 20));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, grip - QPoint(0, 20));
    ASSERT_FALSE(scrolls.empty());
    EXPECT_GT(scrolls.back(), 41);                      // dragged up: a larger value
    // The value after the release is the last one reported during the drag, so letting go does not
    // make it jump.
    EXPECT_EQ(bar.Value(), scrolls.back());
}

TEST(FormControls, TextBoxesReportChangesKeysAndLines)
{
    CTextBox box;
    int changes = 0;
    std::vector<int> keys;
    QObject::connect(&box, &CTextBox::Change, [&] { ++changes; });
    QObject::connect(&box, &CTextBox::KeyUp, [&](int key, int) { keys.push_back(key); });
    box.setText(QStringLiteral("12"));
    QTest::keyClick(&box, Qt::Key_3);
    EXPECT_EQ(box.text(), QStringLiteral("123"));
    // setText sends one change and the typed digit another, so text set in code is reported too.
    // The key list shows that only real key input sends KeyUp.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_3}));

    CMultiLineText memo;
    memo.resize(200, 100);
    // An empty box counts as one empty line, not as none.
    EXPECT_EQ(memo.VisualLineCount(), 1);
    EXPECT_EQ(memo.VisualLine(0), QString());
    memo.setPlainText(QStringLiteral("first\nsecond line"));
    // Lines are counted as they are laid out, so the box is shown and pending events are run
    // before the count is read.
    memo.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(memo.VisualLineCount(), 2);
    EXPECT_EQ(memo.VisualLine(1), QStringLiteral("second line"));
    // The last argument limits the number of characters returned.
    EXPECT_EQ(memo.VisualLine(1, 6), QStringLiteral("second"));
    // A long line wraps at the box's width into several lines.
    memo.setPlainText(QString(60, u'x').replace(5, 1, u' ').replace(35, 1, u' '));
    QCoreApplication::processEvents();
    EXPECT_GT(memo.VisualLineCount(), 1);
    QString joined;
    for (int i = 0; i < memo.VisualLineCount(); ++i) joined += memo.VisualLine(i);
    // The visual lines put together must give back all 60 characters, so the space at a break is
    // neither lost nor counted twice.
    EXPECT_EQ(joined.size(), 60);
}

TEST(FormControls, TimerRunsOnlyWhenEnabledWithAnInterval)
{
    CFormTimer timer(nullptr, 0, true);
    EXPECT_FALSE(timer.IsRunning());      // interval 0 stops it
    int ticks = 0;
    QObject::connect(&timer, &CFormTimer::Timer, [&] { ++ticks; });
    // The timer was enabled from the start, so a non-zero interval alone sets it running.
    timer.SetInterval(10);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_TRUE(nvtest::WaitForSignal(&timer, &CFormTimer::Timer, [&] { return ticks >= 2; }));
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.IsRunning());
    // A timer due well after the next tick would have been: timers fire in
    // the order they are due, so a tick still coming would come first.
    const int before = ticks;
    QTimer later;
    later.setSingleShot(true);
    later.setTimerType(Qt::PreciseTimer);
    // 40 ms is four intervals of the stopped timer, so one that was still running would have
    // ticked before this wait ends.
    later.start(40);
    EXPECT_TRUE(nvtest::WaitForSignal(&later, &QTimer::timeout));
    EXPECT_EQ(ticks, before);
}

TEST(FormControls, TheManualClockFiresDueTicksInTimeOrder)
{
    // Declared before the timers, so they are created under the manual clock and destroyed before
    // it is switched off.
    CScopedManualClock manual;
    CFormTimer slow(nullptr, 300, true);
    CFormTimer fast(nullptr, 200, true);
    CFormTimer off(nullptr, 50, false);
    std::vector<std::pair<char, std::int64_t>> ticks;
    // Each tick is logged with the clock's time inside the handler, which must be the moment the
    // tick was due and not the time the clock is being moved to.
    QObject::connect(&slow, &CFormTimer::Timer, [&] {
        ticks.emplace_back('s', CFormTimer::ManualClockNow());
        // Re-timing from a handler counts from this tick; the first slow
        // tick also starts the third timer.
        slow.SetInterval(1000);
        off.SetEnabled(true);
    });
    QObject::connect(&fast, &CFormTimer::Timer, [&] { ticks.emplace_back('f', CFormTimer::ManualClockNow()); });
    QObject::connect(&off, &CFormTimer::Timer, [&] {
        ticks.emplace_back('o', CFormTimer::ManualClockNow());
        off.SetEnabled(false);
    });
    EXPECT_TRUE(slow.IsRunning());
    EXPECT_FALSE(off.IsRunning());
    // Stops one millisecond before the first tick is due, so nothing may fire yet.
    CFormTimer::AdvanceManualClock(199);
    EXPECT_TRUE(ticks.empty());
    // One call covers many due times, and timers changed by handlers on the way must still be
    // taken in order.
    CFormTimer::AdvanceManualClock(1201);   // to 1400 ms
    // The fast timer ticks every 200 ms. The slow one ticks at 300 and, re-timed to 1000 ms from
    // there, at 1300. Each slow tick enables the 50 ms timer, which ticks at 350 and 1350 and
    // turns itself off both times. The tick due exactly at 1400 is included.
    const std::vector<std::pair<char, std::int64_t>> expected = {
        {'f', 200}, {'s', 300}, {'o', 350}, {'f', 400}, {'f', 600}, {'f', 800},
        {'f', 1000}, {'f', 1200}, {'s', 1300}, {'o', 1350}, {'f', 1400}};
    EXPECT_EQ(ticks, expected);
    EXPECT_EQ(CFormTimer::ManualClockNow(), 1400);
}

TEST(FormControls, MenuArraysLoadInIndexOrder)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    QAction* sep = menu.addSeparator();
    QAction* exitItem = menu.addAction(QStringLiteral("Exit"));
    // The separator becomes element 0, and loaded items are placed after it in the menu.
    CMenuArray recent(&menu, sep);
    recent.Load(1, QStringLiteral("1. a.prm"));
    // Loaded before element 2 on purpose: the place in the menu must follow the index and not the
    // order of loading.
    recent.Load(3, QStringLiteral("3. c.prm"));
    recent.Load(2, QStringLiteral("2. b.prm"));
    QStringList texts;
    for (QAction* a : menu.actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"Open", "-", "1. a.prm", "2. b.prm", "3. c.prm", "Exit"}));
    std::vector<int> clicked;
    QObject::connect(&recent, &CMenuArray::Click, [&](int i) { clicked.push_back(i); });
    // Done before element 2 is unloaded, since its action is gone afterwards. Click passes on the
    // element's index, not its position in the menu.
    recent.Item(2)->trigger();
    recent.Unload(2);
    recent.Unload(0);                 // element 0 stays
    EXPECT_EQ(recent.Indexes(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(clicked, (std::vector<int>{2}));
    EXPECT_EQ(menu.actions().last(), exitItem);
}

TEST(FormControls, BusyScopesNest)
{
    EXPECT_EQ(BusyFlag, 0);
    {
        CBusyScope outer;
        EXPECT_EQ(BusyFlag, -1);
        {
            CBusyScope inner;
            EXPECT_EQ(BusyFlag, -1);
        }
        // The end of an inner scope must not clear the flag while the outer one is still open; it
        // drops to 0 only with the last scope.
        EXPECT_EQ(BusyFlag, -1);
    }
    EXPECT_EQ(BusyFlag, 0);
    {
        CHourglass wait;
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    // Qt returns null when no override cursor is set, so this shows that the hourglass took its
    // own cursor off again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
