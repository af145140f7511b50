// The colour status bar: clicks and moves reach the owner with the point in
// the bar's coordinates, the animation timer runs only while a pane is
// animated, scrolling steps per paint, and each state has its colours,
// texts and bitmaps.
#include "CAppResources.h"
#include "CColorStatusBar.h"
#include "CMainFrame.h"
#include "CStatusBarMouseEvent.h"
#include "CStringTable.h"
#include "NvEventWait.h"
#include "NvMessageBox.h"
#include "NvShellStrings.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProgressBar>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

// The main window's panes: two panel icons, the stretching pane, material,
// cursor and scale, and the three key indicators.
constexpr int kPaneCount = 8;
static_assert(std::size(CMainFrame::kIndicators) == kPaneCount);
const int* const kIndicators = CMainFrame::kIndicators;

// Records what the bar passes on, and finds the pane as the main window does.
class COwner : public QWidget {
public:
    struct Message {
        CStatusBarMouseEvent::Message message;
        QPoint point;
        int pane;
    };
    CColorStatusBar* bar = nullptr;
    std::vector<Message> messages;

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() != CStatusBarMouseEvent::EventType()) return;
        const auto* e = static_cast<CStatusBarMouseEvent*>(event);
        messages.push_back({e->GetMessage(), e->GetPoint(), bar ? bar->HitTest(e->GetPoint()) : -2});
    }
};

class ColorStatusBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NvAddShellStrings();
        CStringTable& t = CStringTable::App();
        t.AddIfMissing(103, "    ");
        t.AddIfMissing(105, "    ");
        t.AddIfMissing(5079, "Material: Cherry (Default)");
        t.AddIfMissing(107, "(0000, 0000) - Scale: 0.000");
        m_owner.resize(760, 120);
        ASSERT_TRUE(m_bar.Create(&m_owner, kIndicators, kPaneCount, NvSbps::Normal));
        m_owner.bar = &m_bar;
        m_bar.setGeometry(0, 90, 760, m_bar.sizeHint().height());
        m_owner.show();
        QApplication::setActiveWindow(&m_owner);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_owner));
    }
    // The main window's own set-up of its panes.
    void SetUpLikeTheMainWindow() { CMainFrame::SetUpStatusPanes(m_bar); }
    QPoint Centre(int pane) const { return m_bar.GetItemRect(pane).center(); }

    COwner m_owner;
    CColorStatusBar m_bar;
};

}  // namespace

TEST_F(ColorStatusBarTest, ClicksReachTheOwnerWithThePane)
{
    SetUpLikeTheMainWindow();
    for (int pane : {0, 1, 3, 6}) {
        m_owner.messages.clear();
        QTest::mouseClick(&m_bar, Qt::LeftButton, {}, Centre(pane));
        ASSERT_EQ(m_owner.messages.size(), 2u) << pane;
        EXPECT_EQ(m_owner.messages[0].message, CStatusBarMouseEvent::LButtonDown);
        EXPECT_EQ(m_owner.messages[1].message, CStatusBarMouseEvent::LButtonUp);
        EXPECT_EQ(m_owner.messages[1].point, Centre(pane)) << "bar coordinates";
        EXPECT_EQ(m_owner.messages[1].pane, pane);
    }
    // The other buttons, a double click and a move are passed on as well;
    // the size grip's corner is no pane.
    m_owner.messages.clear();
    QTest::mouseClick(&m_bar, Qt::RightButton, {}, Centre(2));
    QTest::mouseClick(&m_bar, Qt::MiddleButton, {}, Centre(2));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(Centre(4)), m_bar.mapToGlobal(QPointF(Centre(4))),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&m_bar, &dbl);
    QTest::mouseMove(&m_bar, QPoint(m_bar.width() - 2, m_bar.height() - 2));
    std::vector<CStatusBarMouseEvent::Message> kinds;
    for (const auto& m : m_owner.messages) kinds.push_back(m.message);
    const std::vector<CStatusBarMouseEvent::Message> expected = {
        CStatusBarMouseEvent::RButtonDown, CStatusBarMouseEvent::RButtonUp,     CStatusBarMouseEvent::MButtonDown,
        CStatusBarMouseEvent::MButtonUp,   CStatusBarMouseEvent::LButtonDblClk, CStatusBarMouseEvent::MouseMove};
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(m_owner.messages.back().pane, -1);
    EXPECT_EQ(m_bar.HitTest(QPoint(-5, 5)), -1);
}

TEST_F(ColorStatusBarTest, TimerRunsOnlyWhileAPaneIsAnimated)
{
    SetUpLikeTheMainWindow();
    m_bar.repaint();
    EXPECT_FALSE(m_bar.IsTimerRunning());
    EXPECT_EQ(m_bar.GetTimerId(), 0);
    // Setting an animation bit starts the timer at the next paint.
    const unsigned text = NvPane::Text | NvPane::DtVCenter | NvPane::DtSingleLine;
    m_bar.SetPaneText(3, "Material: Cherry (Default)");
    m_bar.SetPaneFlags(3, text | NvPane::ScrollX);
    EXPECT_FALSE(m_bar.IsTimerRunning());
    m_bar.repaint();
    EXPECT_TRUE(m_bar.IsTimerRunning());
    EXPECT_EQ(m_bar.GetTimerId(), CColorStatusBar::kTimerId);
    // Its ticks repaint the bar, which moves the text on.
    const int before = m_bar.GetPane(3).nScrollX;
    ASSERT_TRUE(nvtest::WaitForEvent(&m_bar, QEvent::Paint, [&] { return m_bar.GetPane(3).nScrollX >= before + 2; }));
    // Clearing the bit stops it at the next paint; the plain animation bits
    // run it too.
    m_bar.SetPaneFlags(3, text);
    m_bar.repaint();
    EXPECT_FALSE(m_bar.IsTimerRunning());
    for (unsigned bit : {NvPane::ScrollY, NvPane::Animate, NvPane::Animate2}) {
        m_bar.SetPaneFlags(6, text | bit);
        m_bar.repaint();
        EXPECT_TRUE(m_bar.IsTimerRunning()) << std::hex << bit;
        m_bar.SetPaneFlags(6, text);
        m_bar.repaint();
        EXPECT_FALSE(m_bar.IsTimerRunning()) << std::hex << bit;
    }
}

TEST_F(ColorStatusBarTest, ScrollingTextStepsPerPaintAndReentersFromTheRight)
{
    m_bar.SetPaneText(3, "AB");
    m_bar.SetPaneFlags(3, NvPane::Text | NvPane::ScrollX | NvPane::DtCenter);
    const QRect r = m_bar.GetItemRect(3).adjusted(1, 1, -1, -1);
    const int textWidth = QFontMetrics(m_bar.GetPane(3).lf).horizontalAdvance(QStringLiteral("AB"));
    ASSERT_GT(textWidth, 3);
    for (int k = 1; k <= textWidth; ++k) {
        m_bar.repaint();
        ASSERT_EQ(m_bar.GetPane(3).nScrollX, k);
    }
    // One step past the text's width the text starts again at the right edge.
    m_bar.repaint();
    EXPECT_EQ(m_bar.GetPane(3).nScrollX, -r.width());
    m_bar.repaint();
    EXPECT_EQ(m_bar.GetPane(3).nScrollX, -r.width() + 1);
    // Tiled text wraps its offset back to 1 past one tile.
    m_bar.SetPaneFlags(4, NvPane::Text | NvPane::Tile | NvPane::ScrollX);
    const int tile = QFontMetrics(m_bar.GetPane(4).lf)
                         .horizontalAdvance(QString::fromStdString(m_bar.GetPaneText(4)) + QStringLiteral("  "));
    for (int k = 0; k < tile; ++k) m_bar.repaint();
    EXPECT_EQ(m_bar.GetPane(4).nScrollX, tile);
    m_bar.repaint();
    EXPECT_EQ(m_bar.GetPane(4).nScrollX, 1);
}

TEST_F(ColorStatusBarTest, EachStateHasItsColoursTextsAndBitmaps)
{
    SetUpLikeTheMainWindow();
    // Both panel icons start enabled: pane 0 shows 4053, pane 1 4054
    // (centred). Disabled, as a session window does with the panel it
    // shows, pane 1 shows 4051.
    const QImage first = CAppResources::LoadBitmap(4053);
    const QImage second = CAppResources::LoadBitmap(4054);
    const QImage disabled = CAppResources::LoadBitmap(4051);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    ASSERT_FALSE(disabled.isNull());
    const auto corner = [&](int pane, const QImage& bmp) {
        const QRect r = m_bar.GetItemRect(pane).adjusted(1, 1, -1, -1);
        return QPoint((r.left() + r.left() + r.width() - bmp.width()) / 2,
                      (r.top() + r.top() + r.height() - bmp.height()) / 2);
    };
    const auto expectShown = [&](const QImage& shot, int pane, const QImage& bmp) {
        for (int y = 0; y < bmp.height(); ++y)
            for (int x = 0; x < bmp.width(); ++x)
                ASSERT_EQ(shot.pixel(corner(pane, bmp) + QPoint(x, y)), bmp.pixel(x, y)) << pane << ": " << x << "," << y;
    };
    QImage shot = m_bar.grab().toImage();
    expectShown(shot, 0, first);
    expectShown(shot, 1, second);
    EXPECT_EQ(m_bar.ChangePaneStyle(1, NvSbps::Disabled), NvSbps::Normal);
    shot = GrabAndSave(&m_bar, "status_bar");
    expectShown(shot, 0, first);
    expectShown(shot, 1, disabled);
    // Background by state: the key panes start normal (blank until the
    // lock keys are known); the default disabled colours.
    m_bar.SetPaneBkColor(6, NvRgb(200, 0, 0), NvRgb(0, 0, 200));
    const QPoint inside = m_bar.GetItemRect(6).topLeft() + QPoint(2, 2);
    EXPECT_EQ(m_bar.grab().toImage().pixel(inside), qRgb(200, 0, 0));
    EXPECT_EQ(m_bar.ChangePaneStyle(6, NvSbps::Disabled), NvSbps::Normal);
    EXPECT_EQ(m_bar.grab().toImage().pixel(inside), qRgb(0, 0, 200));
    EXPECT_EQ(m_bar.ChangePaneStyle(6, NvSbps::Normal), NvSbps::Disabled);
    EXPECT_EQ(m_bar.grab().toImage().pixel(inside), qRgb(200, 0, 0));
    m_bar.SetPaneBkColor(6, NvRgb(200, 0, 0));
    EXPECT_EQ(m_bar.GetPane(6).clrBackDisabled, NvSysColor::Menu());
    m_bar.SetPaneTextColor(6, NvRgb(1, 1, 1));
    const NvColorRef menu = NvSysColor::Menu();
    EXPECT_EQ(m_bar.GetPane(6).clrTextDisabled, NvRgb(NvRed(menu) / 2, NvGreen(menu) / 2, NvBlue(menu) / 2));
    // A record without a text of its own shows the pane's ordinary text.
    m_bar.SetPaneText(3, "Cherry");
    const QRect r3 = m_bar.GetItemRect(3);
    const QImage ordinary = m_bar.grab(r3).toImage();
    m_bar.GetPane(3).strText = "Cherry";
    m_bar.SetPaneText(3, "Walnut");
    EXPECT_EQ(m_bar.grab(r3).toImage(), ordinary);
    m_bar.GetPane(3).strText.clear();
    EXPECT_NE(m_bar.grab(r3).toImage(), ordinary);
}

TEST_F(ColorStatusBarTest, CursorOverTheFirstPanesShowsWhetherAClickWouldDoAnything)
{
    SetUpLikeTheMainWindow();
    QTest::mouseMove(&m_bar, Centre(0));
    EXPECT_EQ(m_bar.cursor().shape(), Qt::PointingHandCursor);
    m_bar.m_bBusy = 1;
    QTest::mouseMove(&m_bar, Centre(2));
    EXPECT_EQ(m_bar.cursor().shape(), Qt::ForbiddenCursor);
    QTest::mouseMove(&m_bar, Centre(5));
    EXPECT_FALSE(m_bar.testAttribute(Qt::WA_SetCursor));
}

TEST_F(ColorStatusBarTest, ProgressPaneOwnsAControlCoveringIt)
{
    m_bar.SetPaneFlags(4, NvPane::Progress | NvPane::SmoothProgress);
    QPointer<QProgressBar> progress = m_bar.GetPane(4).pProgress;
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->parentWidget(), &m_bar);
    m_bar.repaint();
    EXPECT_EQ(progress->geometry(), m_bar.GetItemRect(4));
    m_bar.SetPaneFlags(4, NvPane::Progress);
    EXPECT_EQ(m_bar.GetPane(4).pProgress, progress) << "kept while the bit stays";
    m_bar.SetPaneFlags(4, NvPane::Text);
    EXPECT_TRUE(progress.isNull());
    // Setting the indicators again resets every record and deletes controls.
    m_bar.SetPaneFlags(4, NvPane::Progress);
    progress = m_bar.GetPane(4).pProgress;
    ASSERT_TRUE(m_bar.SetIndicators(kIndicators, kPaneCount));
    EXPECT_TRUE(progress.isNull());
    EXPECT_EQ(m_bar.GetPane(4).nFlags, NvPane::Text);
}

TEST_F(ColorStatusBarTest, BadPaneIndicesThrowAndFailedCreationSaysSo)
{
    EXPECT_THROW(m_bar.SetPaneTextColor(kPaneCount, 0), std::invalid_argument);
    EXPECT_THROW(m_bar.SetPaneFlags(-1, 0), std::invalid_argument);
    EXPECT_THROW(m_bar.GetPane(99), std::invalid_argument);
    EXPECT_THROW(m_bar.ChangePaneStyle(8, 0), std::invalid_argument);

    std::vector<std::string> shown;
    CScopedMessageBoxHandler handler([&](const std::string& text, const std::string&, unsigned) {
        shown.push_back(text);
        return IDOK;
    });
    CColorStatusBar orphan;
    EXPECT_FALSE(orphan.Create(nullptr, kIndicators, kPaneCount));
    EXPECT_FALSE(orphan.Create(&m_owner, nullptr, 3));
    EXPECT_EQ(shown, (std::vector<std::string>{"Unable to create Statusbar.", "Unable to create Statusbar."}));
}

// The material pane shows its whole text: "Cherry ==> IMPORTED
// (params1.nvp)" is wider than the indicator the pane was sized by, so the
// pane grows into the stretching pane; a text too long for any room is
// shortened in the middle and its tool tip shows it whole; a short text
// gives the pane its width back.
TEST_F(ColorStatusBarTest, ATextPaneShowsItsWholeTextOrItsToolTipDoes)
{
    SetUpLikeTheMainWindow();
    constexpr int kMaterial = 3;
    int id = 0, own = 0;
    unsigned style = 0;
    m_bar.GetPaneInfo(kMaterial, id, style, own);
    const QFontMetrics fm(m_bar.GetPane(kMaterial).lf);
    const auto shownWhole = [&](const std::string& text) {
        // The text area inside the pane's border and two-pixel margins.
        return fm.horizontalAdvance(QString::fromStdString(text)) <= m_bar.GetItemRect(kMaterial).width() - 2 - 4;
    };
    const struct {
        std::string text;
        bool whole;
    } cases[] = {
        {"Cherry ==> IMPORTED (params1.nvp)", true},
        {"Birch Plywood ==> IMPORTED (sign.nvp)", true},
        {"Black Cast Acrylic ==> IMPORTED (" + std::string(300, 'x') + ".nvp)", false},
        {"Cherry", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_bar.SetPaneText(kMaterial, c.text);
        m_bar.repaint();
        EXPECT_EQ(m_bar.IsTextElided(kMaterial), !c.whole);
        EXPECT_EQ(shownWhole(c.text), c.whole);
        if (&c == &cases[0]) GrabAndSave(&m_bar, "status_material_pane");
        if (&c == &cases[2]) GrabAndSave(&m_bar, "status_material_pane_elided");
        // The pane never shrinks below its own width; the stretching pane
        // keeps at least a quarter of the bar.
        EXPECT_GE(m_bar.GetItemRect(kMaterial).width(), own);
        EXPECT_GE(m_bar.GetItemRect(2).width(), m_bar.width() / 4);
        // Every pane stays on the bar.
        EXPECT_LE(m_bar.GetItemRect(kPaneCount - 1).right(), m_bar.width());
        // The tool tip shows a shortened text whole.
        if (!c.whole) {
            QHelpEvent tip(QEvent::ToolTip, Centre(kMaterial), m_bar.mapToGlobal(Centre(kMaterial)));
            QApplication::sendEvent(&m_bar, &tip);
            EXPECT_EQ(QToolTip::text().toStdString(), c.text);
            QToolTip::hideText();
        }
    }
    // Back to a short text: the pane's own width again.
    int width = 0;
    m_bar.GetPaneInfo(kMaterial, id, style, width);
    EXPECT_EQ(width, own);
}
