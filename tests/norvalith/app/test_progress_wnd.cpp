/*
 * Runs a CProgressWnd through its public calls and checks what reaches the Qt window: caption,
 * bar, message label, owner state and saved position. Progress goes in through SetRange and SetPos
 * or, as an operation sees it, through the CProgressSink side, and a cancel request comes back the
 * same way. Tests that create a window declare the temporary directory, then the settings file,
 * then the window. Locals die in reverse order, so the window is gone before the profile file it
 * may write to.
 */
#include "CFormBuilder.h"
#include "CProfile.h"
#include "CProgressWnd.h"
#include "GrabWidget.h"
#include "NvTestSupport.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

// An image operation as the engine runs them: reports 0..1000 and stops
// when its sink asks it to.
int RunOperation(CProgressSink& sink, int cancelAt, CProgressWnd* wnd)
{
    // Holds the last position reported, so a cancelled run returns where it stopped: 300 when
    // Escape comes at 300, 1000 when nothing stops it.
    int done = 0;
    for (int pos = 0; pos <= 1000; pos += 100) {
        sink.ReportProgress(pos);
        done = pos;
        // keyClick delivers the key before it returns, so the cancel check below sees the request
        // in the same round. A cancelAt that is no multiple of 100 within 0..1000, such as -1,
        // never matches and the loop runs to its end.
        if (pos == cancelAt) QTest::keyClick(wnd->GetWindow(), Qt::Key_Escape);
        if (sink.IsCancelRequested()) break;
    }
    return done;
}

// Builds the caption the window is expected to show: Title("Resize Image...", 50) gives "Resize
// Image... [50%]".
std::string Title(const std::string& title, int percent)
{
    return title + " [" + std::to_string(percent) + "%]";
}

}  // namespace

TEST(ProgressWnd, WithoutAWindowEveryCallIsHarmless)
{
    CProgressWnd p;
    EXPECT_EQ(p.SetPos(300), 0);
    p.SetRange(0, 1000, 1);
    p.SetText("nothing");
    p.Show();
    EXPECT_EQ(p.GetWindow(), nullptr);
    EXPECT_EQ(p.GetCaption(), "");
    EXPECT_TRUE(p.DestroyWindow());
}

TEST(ProgressWnd, CaptionCarriesThePercentageWhenItChanges)
{
    CTempDir dir;
    CProfile::CScopedFile settings(dir.File("s.ini"));
    CProgressWnd p;
    ASSERT_TRUE(p.Create(nullptr, "Processing Image...", false, true));
    ASSERT_TRUE(p.GetWindow());
    EXPECT_TRUE(p.GetWindow()->isVisible());
    EXPECT_TRUE(p.GetWindow()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(p.GetCaption(), "Processing Image...");
    p.SetRange(0, 1000, 1);
    auto* bar = qobject_cast<QProgressBar*>(CFormBuilder::FindItem(p.GetWindow(), CProgressWnd::kProgressId));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->maximum(), 1000);

    // SetPos returns the position it replaces, so each expected value here is the argument of the
    // call before: 0, then 5, then 4.
    EXPECT_EQ(p.SetPos(0), 0);
    EXPECT_EQ(p.GetCaption(), "Processing Image...");     // still 0 %: not rewritten
    EXPECT_EQ(p.SetPos(5), 0);
    EXPECT_EQ(p.GetCaption(), Title("Processing Image...", 1));    // 0.5 % rounds up
    // 4 of 1000 is 0.4 %, which rounds down to 0. The caption now reads "[0%]" because the
    // percentage went from 1 to 0, while the first SetPos(0) changed nothing and left the bare
    // title.
    EXPECT_EQ(p.SetPos(4), 5);
    EXPECT_EQ(p.GetCaption(), Title("Processing Image...", 0));
    EXPECT_EQ(p.SetPos(1000), 4);
    EXPECT_EQ(p.GetCaption(), Title("Processing Image...", 100));
    EXPECT_EQ(bar->value(), 1000);
    // The caption is written only when the percentage changes.
    p.GetWindow()->setWindowTitle(QStringLiteral("untouched"));
    // 999 of 1000 is 99.9 % and rounds to the 100 already shown, so the title set by hand must
    // survive.
    p.SetPos(999);
    EXPECT_EQ(p.GetCaption(), "untouched");
    // Positions beyond the range: the bar stops at its end, the caption says so.
    p.SetPos(2000);
    EXPECT_EQ(bar->value(), 1000);
    EXPECT_EQ(p.GetCaption(), Title("Processing Image...", 200));
    // An empty range shows 0 %.
    p.SetRange(7, 7, 1);
    // The percentage shown before was 200, so falling to 0 counts as a change and rewrites the
    // caption. A range from 7 to 7 has no width to divide by.
    p.SetPos(123);
    EXPECT_EQ(p.GetCaption(), Title("Processing Image...", 0));
}

TEST(ProgressWnd, MessagesAreShownAsGiven)
{
    CTempDir dir;
    CProfile::CScopedFile settings(dir.File("s.ini"));
    CProgressWnd p;
    ASSERT_TRUE(p.Create(nullptr, "Loading Image...", false, true));
    // Percent signs and tags must come back untouched: the text is neither a format string nor
    // markup, hence the PlainText check on the label below.
    p.SetText("100% of %s done <b>%n</b>");
    EXPECT_EQ(p.GetText(), "100% of %s done <b>%n</b>");
    auto* label = qobject_cast<QLabel*>(CFormBuilder::FindItem(p.GetWindow(), CProgressWnd::kMessageId));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    p.SetText(std::string(600, 'x'));
    EXPECT_EQ(p.GetText(), std::string(511, 'x'));
    std::string accented;
    // Each character takes two bytes in UTF-8, so 600 of them are 1200 bytes. The limit of 511
    // counts characters and leaves 1022 bytes.
    for (int i = 0; i < 600; ++i) accented += "\xC3\xA9";
    p.SetText(accented);
    EXPECT_EQ(p.GetText().size(), 511u * 2);              // 511 characters, none cut in half
    p.SetText("Loading Image....Please Wait");
    EXPECT_EQ(p.GetText(), "Loading Image....Please Wait");
}

TEST(ProgressWnd, ModalDisablesTheOwnerUntilDestroyedAndSavesThePosition)
{
    CTempDir dir;
    CProfile::CScopedFile settings(dir.File("s.ini"));
    QMainWindow main;
    auto* view = new QWidget(&main);
    main.setCentralWidget(view);
    main.show();
    {
        CProgressWnd p;
        // The owner passed is the child widget, yet GoModal disables the main window that holds
        // it.
        ASSERT_TRUE(p.Create(view, "Resize Image...", false, true));
        ASSERT_TRUE(p.GoModal(nullptr, true));
        EXPECT_TRUE(p.IsModal());
        EXPECT_EQ(p.GetDisabledOwner(), &main);    // the highest enabled window
        EXPECT_FALSE(main.isEnabled());
        EXPECT_TRUE(p.GetWindow()->isEnabled());
        p.GetWindow()->move(40, 50);
        // Read while the window still exists. The frame's corner is the value to be saved, and
        // comparing with it avoids assuming that it lands exactly on 40, 50.
        const QPoint corner = p.GetWindow()->frameGeometry().topLeft();
        p.SetRange(0, 1000, 1);
        p.SetPos(500);
        EXPECT_EQ(p.GetCaption(), Title("Resize Image...", 50));
        EXPECT_TRUE(p.DestroyWindow());
        EXPECT_TRUE(main.isEnabled());
        EXPECT_FALSE(p.IsModal());
        EXPECT_EQ(CProfile::GetInt("Settings", "X", -1), corner.x());
        EXPECT_EQ(CProfile::GetInt("Settings", "Y", -1), corner.y());
    }
    {
        // A window that was disabled already is left disabled.
        main.setEnabled(false);
        CProgressWnd p;
        p.SetSavePosition(false);
        // A marker value: if DestroyWindow stored the position although saving is off, the 1 would
        // be overwritten.
        CProfile::WriteInt("Settings", "X", 1);
        ASSERT_TRUE(p.Create(view, "Resize Image...", false, true));
        ASSERT_TRUE(p.GoModal());
        EXPECT_EQ(p.GetDisabledOwner(), nullptr);
        p.DestroyWindow();
        EXPECT_FALSE(main.isEnabled());
        EXPECT_EQ(CProfile::GetInt("Settings", "X", -1), 1);
        // The next block expects GoModal to find this window enabled.
        main.setEnabled(true);
    }
    {
        // GoModal makes the window when there is none; the destructor ends it.
        CProgressWnd p;
        const std::string title = "Loading Image...";
        ASSERT_TRUE(p.GoModal(&title));
        EXPECT_EQ(p.GetDisabledOwner(), &main);
        EXPECT_EQ(p.GetCaption(), title);
    }
    EXPECT_TRUE(main.isEnabled());
}

TEST(ProgressWnd, ReportsReachTheWindowAndEscapeCancelsTheOperation)
{
    CTempDir dir;
    CProfile::CScopedFile settings(dir.File("s.ini"));
    CProgressWnd p;
    ASSERT_TRUE(p.Create(nullptr, "Processing Image...", false, true));
    p.SetRange(0, 1000, 1);
    p.SetText("Processing....Please Wait");
    EXPECT_EQ(RunOperation(p, -1, &p), 1000);
    EXPECT_FALSE(p.IsCancelRequested());
    EXPECT_EQ(p.GetCaption(), Title("Processing Image...", 100));

    CProgressWnd q;
    ASSERT_TRUE(q.Create(nullptr, "Processing Image...", false, true));
    q.SetRange(0, 1000, 1);
    // The same object serves as the sink that is reported to and as the window that gets the key.
    // The caption stays at 30 % since no report follows the cancel.
    EXPECT_EQ(RunOperation(q, 300, &q), 300);
    EXPECT_TRUE(q.IsCancelRequested());
    EXPECT_EQ(q.GetCaption(), Title("Processing Image...", 30));
}

TEST(ProgressWnd, LaidOutForFourLinesAndGrabbed)
{
    CTempDir dir;
    CProfile::CScopedFile settings(dir.File("s.ini"));
    CProgressWnd p;
    ASSERT_TRUE(p.Create(nullptr, "Loading Image...", false, true));
    p.SetRange(0, 1000, 1);
    p.SetText("Loading Image....Please Wait");
    p.SetPos(420);
    QWidget* w = p.GetWindow();
    QWidget* message = CFormBuilder::FindItem(w, CProgressWnd::kMessageId);
    QWidget* bar = CFormBuilder::FindItem(w, CProgressWnd::kProgressId);
    EXPECT_EQ(message->geometry().left(), 10);
    EXPECT_EQ(message->width(), 390);
    EXPECT_GE(message->height(), 4 * QFontMetrics(message->font()).height() - 4);
    EXPECT_EQ(bar->x(), 10);
    EXPECT_EQ(bar->width(), 390);
    // QRect::bottom() is the last row inside the rectangle, so + 1 gives the first row below it;
    // the other 2 are the gap between message and bar.
    EXPECT_EQ(bar->y(), message->geometry().bottom() + 1 + 2);
    EXPECT_EQ(w->width(), 410);
    EXPECT_EQ(w->height(), bar->geometry().bottom() + 1 + 2 + 20);
    EXPECT_TRUE(GrabWidget(w, "progress_window"));
}
