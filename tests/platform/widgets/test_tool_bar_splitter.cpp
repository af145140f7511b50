// The tool bar of picture buttons and the splitter whose panes the program
// sizes and may lock.
#include "CSplitterWnd.h"
#include "CToolBar.h"

#include <QAction>
#include <QCoreApplication>
#include <QSplitterHandle>
#include <QtTest/QTest>
#include <gtest/gtest.h>

TEST(ToolBar, ButtonsBySeparatorsPicturesChecksAndHiding)
{
    CToolBar bar;
    EXPECT_FALSE(bar.LoadToolBar({}, 4));
    // The separator takes an index of its own, so command 12 sits at index 3 and index 4 is
    // already one past the end.
    ASSERT_TRUE(bar.LoadToolBar({10, 11, CToolBar::kSeparator, 12}, 4));
    EXPECT_EQ(bar.GetCount(), 4);
    EXPECT_EQ(bar.CommandToIndex(12), 3);
    EXPECT_EQ(bar.CommandToIndex(99), -1);
    EXPECT_EQ(bar.GetItemID(2), CToolBar::kSeparator);
    EXPECT_EQ(bar.GetItemID(4), -1);

    // Three 16-pixel pictures; the mask colour becomes see-through.
    QImage strip(48, 16, QImage::Format_RGB32);
    // Filled with the mask colour, so every pixel not painted afterwards has to come out
    // transparent.
    strip.fill(QColor(25, 248, 0));
    // Column 20 lies in the second picture (20 / 16 = 1, remainder 4), so the blue dot belongs at
    // (4, 5) of button 11's icon.
    strip.setPixel(20, 5, qRgb(0, 0, 255));
    EXPECT_FALSE(bar.SetBitmaps(QImage(), QImage(), QColor(25, 248, 0), 16));
    ASSERT_TRUE(bar.SetBitmaps(strip, strip, QColor(25, 248, 0), 16));
    const QImage second = bar.GetButton(11)->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(qAlpha(second.pixel(0, 0)), 0);
    EXPECT_EQ(second.pixel(4, 5), qRgb(0, 0, 255));

    bar.SetButtonCheck(10, true);
    EXPECT_TRUE(bar.IsButtonChecked(10));
    bar.SetButtonCheck(10, false);
    EXPECT_FALSE(bar.IsButtonChecked(10));
    bar.HideButton(12, true);
    EXPECT_TRUE(bar.IsButtonHidden(12));
    bar.HideButton(12, false);
    EXPECT_FALSE(bar.IsButtonHidden(12));

    QWidget* spacer = new QWidget;
    // Index 0 holds a button, so the widget is refused there; the same widget then goes in at
    // index 2, which still reports itself as a separator.
    EXPECT_FALSE(bar.SetSeparatorWidget(0, spacer));
    EXPECT_TRUE(bar.SetSeparatorWidget(2, spacer));
    EXPECT_EQ(bar.GetItemID(2), CToolBar::kSeparator);
}

TEST(Splitter, TheProgramsSizesHoldAndALockedBarDoesNotMove)
{
    CSplitterWnd splitter(Qt::Horizontal);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.resize(400, 100);
    splitter.SetPaneInfo(0, 150, 20);
    splitter.RecalcLayout();
    splitter.show();
    QCoreApplication::processEvents();     // what the show queued (its layout)
    const int handle = splitter.handleWidth();
    // The last pane gets what the first pane and the handle leave of the 400 pixels.
    EXPECT_EQ(splitter.sizes(), (QList<int>{150, 400 - 150 - handle}));
    // A resize keeps the first column at its ideal width.
    splitter.resize(600, 100);
    // RecalcLayout is not called after this resize, so the splitter itself must reapply the width
    // of 150.
    QCoreApplication::processEvents();
    EXPECT_EQ(splitter.sizes().front(), 150);
    // An ideal wider than the splitter leaves the rest to the last pane.
    splitter.SetPaneInfo(0, 5000, 20);
    splitter.RecalcLayout();
    // Only the total is checked, since the exact split depends on how far the oversized ideal is
    // cut back.
    EXPECT_EQ(splitter.sizes().front() + splitter.sizes().back() + handle, 600);

    splitter.SetPaneInfo(0, 200, 20);
    splitter.RecalcLayout();
    splitter.SetLocked(true);
    // Qt numbers a handle by the pane that follows it, so handle 1 is the bar between panes 0 and
    // 1.
    QSplitterHandle* bar = splitter.handle(1);
    const QList<int> before = splitter.sizes();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, bar->rect().center());
    // Unlocked, this drag would widen the first pane by about 60 pixels.
    QTest::mouseMove(bar, bar->rect().center() + QPoint(60, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, bar->rect().center() + QPoint(60, 0));
    EXPECT_EQ(splitter.sizes(), before);
    EXPECT_EQ(bar->cursor().shape(), Qt::ArrowCursor);

    // ReplacePane hands back the old pane.
    QWidget* fresh = new QWidget;
    QWidget* old = splitter.ReplacePane(1, fresh);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(splitter.GetPane(1), fresh);
    // The replaced pane is the caller's to delete, while an index with no pane returns null.
    delete old;
    QWidget stray;
    EXPECT_EQ(splitter.ReplacePane(5, &stray), nullptr);
}
