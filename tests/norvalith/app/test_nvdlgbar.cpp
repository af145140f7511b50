// The primary dialog bar: its template and nine shaded buttons, the shade
// colour rule, a click on a check button toggles it once and the session
// follows, the checked picture with the mouse away, and the show switch
// through floating, docking and closing.
#include "CAppEnvironment.h"
#include "CAppResources.h"
#include "CCommandBinder.h"
#include "CCommandRouter.h"
#include "CFormBuilder.h"
#include "CMainFrameUi.h"
#include "CNVDoc.h"
#include "CProfile.h"
#include "NvTestSupport.h"
#include "CNVDlgBar.h"
#include "CStringTable.h"
#include "ShellTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The main window's side of the two check buttons, as the session reaches
// them: read and set on the bar. Counts the sets, which the session makes
// only when a button shows something other than the session's state.
class CBarFrameUi : public CMainFrameUi {
public:
    explicit CBarFrameUi(CNVDlgBar& bar) : m_bar(bar) {}
    bool GetPrimaryToolbarCheck(int id, int& checked) override
    {
        CShadedButton* b = m_bar.GetButton(id);
        if (!b || !b->IsCheckBox()) return false;
        checked = b->GetCheck();
        return true;
    }
    void SetPrimaryToolbarCheck(int id, int checked) override
    {
        if (CShadedButton* b = m_bar.GetButton(id)) b->SetCheck(checked);
        ++corrections;
    }
    int corrections = 0;

private:
    CNVDlgBar& m_bar;
};

class DlgBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bar.Create(&m_window));
        m_window.addDockWidget(Qt::TopDockWidgetArea, &m_bar);
        m_window.resize(900, 300);
        // The mouse rests away from the window when it shows.
        QCursor::setPos(790, 590);
        m_window.move(0, 0);
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        for (const CShadedButton& b : m_bar.m_btn) ASSERT_FALSE(b.IsMouseOnButton());
    }
    QRect TemplateRect(int id) const
    {
        for (const CDlgItemTemplate& item : CNVDlgBar::MakeTemplate().items)
            if (item.id == id) return CFormBuilder::MapDialogRect(m_bar.GetForm(), QRect(item.x, item.y, item.cx, item.cy));
        return QRect();
    }

    CAppEnvironment m_env;
    QMainWindow m_window;
    CNVDlgBar m_bar{m_env};
};

}  // namespace

TEST(DlgBarFace, ShadeColourIsTheFacePlusAConstantWithCarries)
{
    struct Case {
        NvColorRef face, shade;
    } cases[] = {
        {NvRgb(192, 192, 192), NvRgb(86, 243, 222)},   // each channel plus the carry of the one below
        {NvRgb(0, 0, 0), NvRgb(150, 50, 30)},
        {NvRgb(212, 208, 200), NvRgb(106, 3, 231)},    // red and green overflow
        {NvRgb(106, 205, 225), NvRgb(0, 0, 0)},        // a carry through every channel
        {NvRgb(255, 255, 255), NvRgb(149, 50, 30)},
    };
    for (const Case& c : cases) {
        const NvColorRef f = CNVDlgBar::ShadeColorFromFace(c.face);
        EXPECT_EQ(NvRgb(NvRed(f), NvGreen(f), NvBlue(f)), c.shade) << std::hex << c.face;
    }
}

TEST_F(DlgBarTest, TemplateGivesTheFormAndNineShadedButtons)
{
    QWidget* form = m_bar.GetForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->size(), CFormBuilder::MapDialogRect(form, QRect(0, 0, 525, 31)).size());
    EXPECT_EQ(m_bar.objectName(), QStringLiteral("nvBar103"));
    const NvColorRef red = NvRgb(255, 0, 0), blue = NvRgb(0, 0, 250);
    for (int k = 0; k < CNVDlgBar::kButtonCount; ++k) {
        const int id = CNVDlgBar::kButtonIds[k];
        CShadedButton* b = m_bar.GetButton(id);
        ASSERT_EQ(b, &m_bar.m_btn[k]);
        EXPECT_EQ(m_bar.GetDlgItem(id), b) << id;
        EXPECT_EQ(b->geometry(), TemplateRect(id)) << id;
        EXPECT_EQ(b->IsCheckBox(), id == NvCmd::InteractiveMode || id == NvCmd::SplitWindow) << id;
        EXPECT_EQ(b->NormalPicture().Width(), b->width()) << id;
        EXPECT_EQ(b->NormalPicture().Height(), b->height()) << id;
        EXPECT_EQ(b->GetColor(CIconButton::kColorTextIn), k < 5 ? red : blue) << id;
        EXPECT_EQ(b->GetColor(CIconButton::kColorTextOut), NvRgb(0, 0, 0)) << id;
        EXPECT_EQ(b->GetAlign(), CIconButton::kAlignHorz);
        EXPECT_FALSE(b->toolTip().isEmpty()) << id;
    }
    EXPECT_EQ(m_bar.GetButton(1072)->toolTip(), QStringLiteral("Prepare the Image for Engraving"));
    EXPECT_EQ(m_bar.GetButton(1072)->statusTip(), QStringLiteral("Prepare the Image for Engraving"));
    EXPECT_EQ(m_bar.GetButton(4711), nullptr);
    auto* separator = qobject_cast<QLabel*>(m_bar.GetDlgItem(-1));
    ASSERT_NE(separator, nullptr);
    EXPECT_FALSE(separator->pixmap().isNull());
    // Only template 128 is this bar's.
    CAppEnvironment env;
    CNVDlgBar other(env);
    EXPECT_FALSE(other.Create(&m_window, 129));
}

TEST_F(DlgBarTest, OneClickOnInteractiveModeTogglesItOnceAndTheSessionFollows)
{
    // A session on a scratch program folder whose main window is this bar;
    // the bar's buttons give their commands to the session.
    CTempDir dir;
    CProfile::CScopedFile settings(dir.File("Norvalith.ini"));
    std::filesystem::create_directories(dir.File("program"));
    CAppEnvironment env;
    env.Init(dir.File("program/"), CScreenInfo(), dir.File("user"));
    CBarFrameUi frame(m_bar);
    CNVDocWindows windows;
    windows.pFrame = &frame;
    CNVDoc session(env, windows);
    CCommandRouter router;
    CCommandRoute route;
    route.document = &session;
    router.SetRoute(route);
    CCommandBinder binder(router);
    m_bar.BindCommands(binder);
    frame.corrections = 0;

    CShadedButton* interactive = m_bar.GetButton(NvCmd::InteractiveMode);
    ASSERT_EQ(session.m_bInteractive, 0);
    QTest::mouseClick(interactive, Qt::LeftButton);
    EXPECT_EQ(session.m_bInteractive, 1);
    EXPECT_EQ(interactive->GetCheck(), 1);
    EXPECT_EQ(frame.corrections, 0) << "the button already showed the session's new state";
    QTest::mouseClick(interactive, Qt::LeftButton);
    EXPECT_EQ(session.m_bInteractive, 0);
    EXPECT_EQ(interactive->GetCheck(), 0);
    // Split Window likewise, and neither disturbs the other.
    CShadedButton* split = m_bar.GetButton(NvCmd::SplitWindow);
    QTest::mouseClick(split, Qt::LeftButton);
    EXPECT_EQ(session.m_bSplitWindow, 1);
    EXPECT_EQ(split->GetCheck(), 1);
    EXPECT_EQ(interactive->GetCheck(), 0);
    EXPECT_EQ(frame.corrections, 0);
    // A change the session makes itself (a session file restored in
    // Interactive Mode) shows on the button.
    session.SetInteractiveMode(1);
    EXPECT_EQ(interactive->GetCheck(), 1);
    EXPECT_EQ(frame.corrections, 1);
    // The update pass: a command the session does not handle is disabled.
    binder.UpdateAll();
    EXPECT_FALSE(m_bar.GetButton(NvCmd::OpenImage)->isEnabled());
    EXPECT_TRUE(interactive->isEnabled());
    EXPECT_TRUE(split->isEnabled());
}

TEST_F(DlgBarTest, CheckedPictureShowsWithTheMouseAway)
{
    const QImage off = CAppResources::LoadBitmap(183);
    const QImage on = CAppResources::LoadBitmap(184);
    ASSERT_FALSE(off.isNull());
    ASSERT_FALSE(on.isNull());
    // A pixel where the two pictures differ and neither is transparent.
    const QRgb key = qRgb(0, 128, 128);
    QPoint probe(-1, -1);
    for (int y = 0; y < 32 && probe.x() < 0; ++y)
        for (int x = 0; x < 32 && probe.x() < 0; ++x)
            if (off.pixel(x, y) != on.pixel(x, y) && off.pixel(x, y) != key && on.pixel(x, y) != key) probe = {x, y};
    ASSERT_GE(probe.x(), 0);

    CShadedButton* b = m_bar.GetButton(NvCmd::InteractiveMode);
    const QPoint at = QPoint(3, (b->height() - 32) / 2) + probe;
    EXPECT_FALSE(b->IsMouseOnButton());
    EXPECT_EQ(b->grab().toImage().pixel(at), off.pixel(probe));
    b->SetCheck(1);
    EXPECT_FALSE(b->IsMouseOnButton());
    EXPECT_EQ(GrabAndSave(b, "dlg_bar_interactive_checked").pixel(at), on.pixel(probe));
    GrabAndSave(m_bar.GetForm(), "dlg_bar_checked");
    b->SetCheck(0);
    EXPECT_EQ(b->grab().toImage().pixel(at), off.pixel(probe));
}

TEST_F(DlgBarTest, ShowSwitchFollowsTheUserThroughFloatingDockingAndClosing)
{
    GrabAndSave(m_bar.GetForm(), "dlg_bar");
    GrabAndSave(&m_window, "main_window_with_dlg_bar");
    m_env.m_bShowPrimaryToolbar = 1;
    EXPECT_EQ(m_bar.m_bWasFloating, 0);
    m_bar.setFloating(true);
    GrabAndSave(&m_bar, "dlg_bar_floating");
    EXPECT_EQ(m_bar.m_bWasFloating, 1);
    EXPECT_EQ(m_env.m_bShowPrimaryToolbar, 1);
    EXPECT_TRUE(m_bar.features() & QDockWidget::DockWidgetClosable);
    // Docked again while visible: the switch stays on (no inversion).
    m_bar.setFloating(false);
    EXPECT_EQ(m_bar.m_bWasFloating, 0);
    EXPECT_EQ(m_env.m_bShowPrimaryToolbar, 1);
    EXPECT_FALSE(m_bar.features() & QDockWidget::DockWidgetClosable);
    // Closing the floating bar clears the switch.
    m_bar.setFloating(true);
    EXPECT_TRUE(m_bar.close());
    EXPECT_FALSE(m_bar.isVisible());
    EXPECT_EQ(m_env.m_bShowPrimaryToolbar, 0);
    // Docking the closed bar keeps the switch off; showing it again is the
    // main window's command, which sets the switch itself.
    m_bar.setFloating(false);
    EXPECT_EQ(m_env.m_bShowPrimaryToolbar, 0);
    m_env.m_bShowPrimaryToolbar = 1;
    m_bar.show();
    m_bar.setFloating(true);
    m_bar.setFloating(false);
    EXPECT_EQ(m_env.m_bShowPrimaryToolbar, 1);
    // Hiding the docked bar (the main window's own command) is not the
    // bar's business, and the user cannot close a docked bar; the floating
    // bar's entry in the main window's bar menu is the user's.
    m_bar.hide();
    EXPECT_EQ(m_env.m_bShowPrimaryToolbar, 1);
    EXPECT_FALSE(m_bar.toggleViewAction()->isEnabled());
    m_bar.show();
    m_bar.setFloating(true);
    m_bar.toggleViewAction()->trigger();
    EXPECT_FALSE(m_bar.isVisible());
    EXPECT_EQ(m_env.m_bShowPrimaryToolbar, 0);
    m_bar.toggleViewAction()->trigger();
    EXPECT_TRUE(m_bar.isVisible());
    EXPECT_EQ(m_env.m_bShowPrimaryToolbar, 1);
}
