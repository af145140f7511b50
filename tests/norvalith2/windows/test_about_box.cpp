// The about box: the sweep schedule and the sparks as data, the window's
// texts and animation driven by the manual clock, OK stopping it at once,
// and item 6 of a main window's Help menu.
#include "WindowsTestSupport.h"

#include "AboutAnimation.h"
#include "CFormTimer.h"
#include "CFrmAboutNV.h"
#include "CImageBox.h"
#include "CPictureBox.h"
#include "CSSCommand.h"
#include "CTextBox.h"
#include "GrabWidget.h"

#include <QAction>
#include <QPointer>

#include <map>
#include <set>

using namespace wintest;

namespace {

// Drives the sweep by hand, with no window or timer, and checks the collected steps in three
// passes: the length and first step, the columns grouped by row, and the burnt columns against
// kAnimationRows.
TEST(AboutSweep, ScheduleAsData)
{
    CAboutSweep sweep;
    // The cap of 1000 ends the loop should the sweep never finish; the expected schedule is 17 +
    // 234 + 1 = 252 steps, the last being the finished one.
    std::vector<SweepStep> steps;
    while (!sweep.Finished() && steps.size() < 1000) steps.push_back(sweep.Advance());
    ASSERT_TRUE(steps.back().Finished);
    // Row 1 from column 3 to 19, then 13 rows of 18 columns, then the end.
    EXPECT_EQ(steps.size(), 17u + 13u * 18u + 1u);
    EXPECT_EQ(steps.front().Row, 1);
    EXPECT_EQ(steps.front().Column, 3);
    // The beam stands half a column before the step's column: 3 gives 2.5.
    EXPECT_EQ(steps.front().BeamX, 2.5);

    std::map<int, std::vector<int>> columns, burnt;
    std::map<int, int> direction;
    for (const SweepStep& s : steps) {
        // The closing step draws no cell, and counting it could give a row a column too many.
        if (s.Finished) continue;
        columns[s.Row].push_back(s.Column);
        if (s.Burns) burnt[s.Row].push_back(s.Column);
        direction[s.Row] = s.Direction;
        // Rows count from 1, the table from 0.
        EXPECT_EQ(s.RowY, kAnimationRows[static_cast<std::size_t>(s.Row - 1)].Y);
    }
    ASSERT_EQ(columns.size(), 14u);
    for (int row = 1; row <= 14; ++row) {
        const AnimationRow& r = kAnimationRows[static_cast<std::size_t>(row - 1)];
        // Later rows sweep every column, the odd ones leftwards (the turn
        // column drawn once, as the first column of the new row).
        if (row > 1) {
            EXPECT_EQ(columns[row].size(), 18u);
            // Even rows start at column 19 with direction -1, odd ones at column 2 with direction
            // 1. Row 2 thus takes 19 down to 2, which is 18 columns.
            EXPECT_EQ(columns[row].front(), row % 2 == 0 ? 19 : 2) << row;
            EXPECT_EQ(direction[row], row % 2 == 0 ? -1 : 1) << row;
        }
        // The set sorts the burnt columns, so both directions compare alike. With the right first
        // and last column, a size of Last - First + 1 also rules out gaps.
        std::set<int> span(burnt[row].begin(), burnt[row].end());
        EXPECT_EQ(span.size(), static_cast<std::size_t>(r.Last - r.First + 1)) << row;
        EXPECT_EQ(*span.begin(), r.First);
        EXPECT_EQ(*span.rbegin(), r.Last);
    }
    // Finished stays finished.
    EXPECT_TRUE(sweep.Advance().Finished);
}

TEST(AboutSweep, SparksFromTheSeededGenerator)
{
    // Two generators with one seed must give the same sparks, so the values are compared exactly.
    CCrtRand a(1234), b(1234);
    const std::vector<Spark> first = MakeSparks(a), again = MakeSparks(b);
    ASSERT_EQ(first.size(), 12u);
    int black = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        const Spark& s = first[i];
        EXPECT_EQ(s.Dx, again[i].Dx);
        EXPECT_EQ(s.Dy, again[i].Dy);
        if (s.Black) {
            ++black;
            EXPECT_GE(s.Dx, -1.2);
            EXPECT_LT(s.Dx, 1.2);
            // The tolerance covers rounding at the closed end, -0.2; the far end is open.
            EXPECT_LE(s.Dy, -0.2 + 1e-12);
            EXPECT_GT(s.Dy, -0.8);
        } else {
            EXPECT_GE(s.Dx, -2.4);
            EXPECT_LT(s.Dx, 2.4);
            EXPECT_LE(s.Dy, -0.2 + 1e-12);
            EXPECT_GT(s.Dy, -2.0);
        }
    }
    EXPECT_EQ(black, 4);
    // Every even red spark is followed by its black one.
    EXPECT_FALSE(first[0].Black);
    // The order is red, red, black, so 12 sparks hold 4 black ones.
    EXPECT_FALSE(first[1].Black);
    EXPECT_TRUE(first[2].Black);
}

class AboutBox : public CWindowsTest {};

// The number of pixels of the box's kept layer that differ from before.
int Revealed(const CPictureBox& box, const QImage& before)
{
    // One common format lets pixel values be compared directly, whatever format each image was
    // kept in.
    const QImage now = box.Image().convertToFormat(QImage::Format_RGB32);
    const QImage was = before.convertToFormat(QImage::Format_RGB32);
    // Images of different size give -1, which fails the checks for zero as well as those for more
    // than zero.
    if (now.size() != was.size()) return -1;
    int n = 0;
    for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x)
            if (now.pixel(x, y) != was.pixel(x, y)) ++n;
    return n;
}

TEST_F(AboutBox, AnimationRunsToTheEndOnTheTimer)
{
    // The manual clock comes before the box, so that its timer moves only when the test advances
    // the time.
    CScopedManualClock manual;
    // The QPointer turns null when the box is deleted, which the last check relies on.
    QPointer<CFrmAboutNV> box = new CFrmAboutNV;
    box->Load();
    box->Show();
    EXPECT_EQ(box->Caption().toStdString(), "About Norvalith");
    const QString product = box->Ctl<CMultiLineText>("txtInfo", 1)->toPlainText();
    EXPECT_TRUE(product.startsWith(QStringLiteral("Norvalith Version 2.11\n"))) << product.toStdString();
    EXPECT_TRUE(product.contains(QStringLiteral("\n\nCopyright \u00A9 2000 Corvanta, LLC.")));
    EXPECT_TRUE(box->Ctl<QWidget>("cmdOK")->isVisible());
    EXPECT_EQ(box->Timer2().Interval(), 15);
    EXPECT_TRUE(box->Timer2().Enabled());
    const QImage before = box->Back().Image().copy();

    // 15 ms to the first step, 20 ms to each next. Row 1 burns from
    // column 5 on: three steps in, the first cell is revealed.
    CFormTimer::AdvanceManualClock(15 + 20);
    // Two steps have run, columns 3 and 4, both before the first burnt column.
    EXPECT_EQ(box->Sweep().Column(), 4);
    EXPECT_EQ(Revealed(box->Back(), before), 0);
    EXPECT_EQ(box->Timer2().Interval(), 20);
    // 30 more steps make 32: the 17 of row 1 and 15 of row 2.
    CFormTimer::AdvanceManualClock(20 * 30);
    const int early = Revealed(box->Back(), before);
    EXPECT_GT(early, 0);
    EXPECT_TRUE(GrabWidget(box, "v2_about_box_animating"));

    // 260 more steps would make 292, well past the 252 of the schedule, so the timer must have
    // switched itself off.
    CFormTimer::AdvanceManualClock(20 * 260);
    EXPECT_TRUE(box->Sweep().Finished());
    EXPECT_FALSE(box->Timer2().Enabled());
    EXPECT_GT(Revealed(box->Back(), before), early);
    // The head rests at the top centre.
    CImageBox& head = box->Head();
    EXPECT_NEAR(head.x() + head.width() / 2.0, box->Back().width() / 2.0, 3);
    EXPECT_TRUE(GrabWidget(box, "v2_about_box_done"));
    box->Ctl<CSSCommand>("cmdOK")->SetValue(true);
    // The box is deleted later, not within the click, so the pending deletes must run before the
    // pointer is checked.
    RunDeferredDeletes();
    EXPECT_TRUE(box.isNull());
}

TEST_F(AboutBox, OkStopsTheAnimationAtOnce)
{
    CScopedManualClock manual;
    QPointer<CFrmAboutNV> box = new CFrmAboutNV;
    box->Load();
    box->Show();
    // 1 + 10 steps have run, which leaves the sweep in row 1 at column 13, far from its end.
    CFormTimer::AdvanceManualClock(15 + 20 * 10);
    const int column = box->Sweep().Column();
    box->Ctl<CSSCommand>("cmdOK")->SetValue(true);
    EXPECT_TRUE(box.isNull() || !box->IsLoaded());
    // The box may be gone already or only unloaded and waiting for its delete; its state can be
    // read only in the second case.
    if (box) {
        EXPECT_TRUE(box->Stopped());
        EXPECT_FALSE(box->Timer2().Enabled());
        EXPECT_EQ(box->Timer2().Interval(), 0);
        // Time for 50 more steps passes, yet the column must not move.
        CFormTimer::AdvanceManualClock(20 * 50);
        EXPECT_EQ(box->Sweep().Column(), column);
    }
    RunDeferredDeletes();
    EXPECT_TRUE(box.isNull());
}

TEST_F(AboutBox, HelpMenuItemSixStopsTheClockMeanwhile)
{
    CFrmImage* input = LoadInput();
    ASSERT_TRUE(input);
    EXPECT_TRUE(input->MenuItem("mnuHelpItem", 5)->isSeparator());
    QAction* about = input->MenuItem("mnuHelpItem", 6);
    ASSERT_TRUE(about);
    EXPECT_EQ(about->text().toStdString(), "About Norvalith");
    auto* clock = input->findChild<CFormTimer*>(QStringLiteral("Clock"));
    ASSERT_TRUE(clock);
    // The clock must run beforehand, or finding it stopped later would prove nothing.
    ASSERT_TRUE(clock->Enabled());
    bool clockStopped = false;
    // Registered before the trigger, because the box opens and closes within it. The handler notes
    // the clock's state while the box is up, then presses OK so that the trigger can return.
    WhenShown("frmAboutNV", [&](CForm* f) {
        clockStopped = !clock->Enabled();
        f->Ctl<CSSCommand>("cmdOK")->SetValue(true);
    });
    about->trigger();
    EXPECT_TRUE(clockStopped);
    // Closing the box sets the clock going again.
    EXPECT_TRUE(clock->Enabled());
    EXPECT_EQ(FindForm("frmAboutNV"), nullptr);
}

TEST_F(AboutBox, SystemCloseRunsTheExitRoutine)
{
    QPointer<CFrmAboutNV> box = new CFrmAboutNV;
    box->Load();
    box->Show();
    box->close();
    QCoreApplication::processEvents();
    // Exactly one run is expected: closing must neither skip the routine nor repeat it.
    EXPECT_EQ(ends, 1);
}

}  // namespace
