// The main window and the session windows: option switches kept across a
// restart, Compare and Maximize layouts, every layout command leaving every
// pane and panel drawn, Cascade showing every title bar, the second pane
// of a split window after Resize Image, locked splitters, one refit after a
// burst of resizes, view switching and the status icons.
#include "AppFixture.h"

#include "CColorStatusBar.h"
#include "CCommandBinder.h"
#include "CNVViewDlgPrms.h"
#include "CSessionView.h"
#include "CViewExSplitWnd.h"
#include "NvDibImage.h"
#include "NvCommandIds.h"
#include "NvEventWait.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QSplitterHandle>

#include <algorithm>

namespace {

std::uint32_t SettingBits(const char* name)
{
    std::vector<std::uint8_t> b;
    if (!CProfile::GetBinary("Settings", name, b) || b.size() != 4) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// The check mark the main window's menus show for a command.
bool MenuChecked(CMainFrame& frame, int id)
{
    for (QAction* action : frame.findChildren<QAction*>()) {
        if (frame.GetBinder().GetCommandId(action) != id) continue;
        frame.GetBinder().UpdateCommand(id);
        return action->isChecked();
    }
    ADD_FAILURE() << "no menu item " << id;
    return false;
}

// How many pixels of the part of a view in sight (inside its ancestors, not
// under a session window above its own) the screen shows otherwise than the
// view drawn afresh: what the window's backing store holds there is what
// the user sees.
int WindowsTestPixelsNotDrawn(CMainFrame& frame, QWidget* view)
{
    QWidget* top = view->window();
    const QPoint origin = view->mapTo(top, QPoint(0, 0));
    QRegion seen(QRect(origin, view->size()));
    C3WaySplitterFrame* own = nullptr;
    for (QWidget* p = view->parentWidget(); p && p != top; p = p->parentWidget()) {
        seen &= QRect(p->mapTo(top, QPoint(0, 0)), p->size());
        if (!own) own = qobject_cast<C3WaySplitterFrame*>(p);
    }
    for (C3WaySplitterFrame* above : frame.GetSessionWindows()) {
        if (above == own) break;
        seen -= QRect(above->mapTo(top, QPoint(0, 0)), above->size());
    }
    if (seen.isEmpty()) return 0;
    const QRect box = seen.boundingRect();
    const QImage screen = top->screen()
                              ->grabWindow(top->winId(), box.x(), box.y(), box.width(), box.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    const QImage fresh = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (screen.size() != box.size()) return box.width() * box.height();
    int differ = 0;
    for (const QRect& r : seen)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (screen.pixel(x - box.x(), y - box.y()) != fresh.pixel(x - origin.x(), y - origin.y())) ++differ;
    return differ;
}

std::vector<std::uint8_t> SetBytes(const CParameterSet& set)
{
    std::vector<std::uint8_t> bytes(CParameterSet::kSize);
    set.ToBytes(bytes.data());
    return bytes;
}

}  // namespace

TEST_F(AppTest, OptionSwitchesAreKeptAsSettingBitsAcrossARestart)
{
    struct Case {
        int id;
        const char* value;
        int bit;
        bool checkedWhenOn;   // the "Hide ..." items show their mark while the switch is off
    };
    const Case cases[] = {
        {NvCmd::DefaultHideLowerPanel, "SessionSettings", 20, true},
        {NvCmd::DefaultShowProgress, "SessionSettings", 16, true},
        {NvCmd::DefaultAutoPreview, "SessionSettings", 4, true},
        {NvCmd::DefaultAlwaysSaveImage, "SessionSettings", 24, true},
        {NvCmd::AlertDpiMismatch, "MsgAlerts", 0, true},
        {NvCmd::AlertSaveImage, "MsgAlerts", 4, true},
        {NvCmd::AlertSelectMachine, "MsgAlerts", 12, true},
        {NvCmd::AlertSessionWithoutPhoto, "MsgAlerts", 24, false},     // its bit is set while it is off
        {NvCmd::HidePrimaryToolbar, "MsgAlerts", 16, false},
        {NvCmd::HideSmallToolbar, "MsgAlerts", 20, false},
    };
    ASSERT_TRUE(Start());
    Quit();
    const std::uint32_t before[2] = {SettingBits("SessionSettings"), SettingBits("MsgAlerts")};
    ASSERT_NE(before[0], 0xFFFFFFFFu);
    ASSERT_NE(before[1], 0xFFFFFFFFu);

    ASSERT_TRUE(Start());
    for (const Case& c : cases) EXPECT_TRUE(Frame().ExecuteCommand(c.id)) << c.id;
    // Maximize Speed and Maximize Power are one switch, as a pair of radio items.
    EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::DefaultMaximizeSpeed));
    EXPECT_FALSE(MenuChecked(Frame(), NvCmd::DefaultMaximizePower));
    EXPECT_TRUE(MenuChecked(Frame(), NvCmd::DefaultMaximizeSpeed));
    EXPECT_FALSE(Frame().m_wndDlgBar.isVisibleTo(&Frame()) && (before[1] >> 16 & 1) == 1);
    Quit();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const int i = std::string(c.value) == "SessionSettings" ? 0 : 1;
        EXPECT_NE(SettingBits(c.value) >> c.bit & 1u, before[i] >> c.bit & 1u);
    }
    EXPECT_EQ(SettingBits("SessionSettings") >> 12 & 1u, 0u);

    // After a restart the check marks show the stored switches.
    ASSERT_TRUE(Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const int i = std::string(c.value) == "SessionSettings" ? 0 : 1;
        const bool on = (before[i] >> c.bit & 1u) == 0;
        EXPECT_EQ(MenuChecked(Frame(), c.id), c.checkedWhenOn ? on : !on);
    }
    EXPECT_TRUE(MenuChecked(Frame(), NvCmd::DefaultMaximizeSpeed));
}

TEST_F(AppTest, TheSmallToolBarsSwitchFollowsWhatTheUserSees)
{
    ASSERT_TRUE(Start());
    CSmallToolBar& bar = Frame().m_wndToolBar;
    ASSERT_TRUE(bar.isVisibleTo(&Frame()));
    ASSERT_EQ(m_app->Env().m_bShowSmallToolbar, 1);
    // Floated and docked again while shown: the switch stays on.
    emit bar.topLevelChanged(true);
    emit bar.topLevelChanged(false);
    EXPECT_EQ(m_app->Env().m_bShowSmallToolbar, 1);
    // The bar menu's entry hides it: the switch and the menu's mark follow.
    bar.toggleViewAction()->trigger();
    EXPECT_FALSE(bar.isVisibleTo(&Frame()));
    EXPECT_EQ(m_app->Env().m_bShowSmallToolbar, 0);
    EXPECT_TRUE(MenuChecked(Frame(), NvCmd::HideSmallToolbar));
    // Docking a hidden bar does not turn the switch back on.
    emit bar.topLevelChanged(true);
    emit bar.topLevelChanged(false);
    EXPECT_EQ(m_app->Env().m_bShowSmallToolbar, 0);
    Quit();

    // The next start keeps the bar hidden.
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Frame().m_wndToolBar.isVisibleTo(&Frame()));
    EXPECT_TRUE(MenuChecked(Frame(), NvCmd::HideSmallToolbar));
}

// The default material and its parameter set change together: a choice
// the database does not hold, or whose DATA is no parameter set, leaves
// both as they were and tells the user.
TEST_F(AppTest, SelectMaterialChangesTheDefaultMaterialAndItsParametersTogether)
{
    ASSERT_TRUE(Start());
    CAppEnvironment& env = m_app->Env();
    {
        // An entry whose DATA is three bytes, not a parameter set.
        const std::string database = env.m_material.m_strPath;
        std::vector<std::uint8_t> bytes = ReadAll(database);
        std::string text(bytes.begin(), bytes.end());
        const std::string type = "<MATERIAL-TYPE NAME=\"Wood\">";
        const std::size_t at = text.find(type);
        ASSERT_NE(at, std::string::npos);
        text.insert(at + type.size(), "\n<MATERIAL NAME=\"Oak\" DEFAULT=\"1\" VERSION=\"1.0\" IMAGE=\"Cherry.bmp\">"
                                      "<DATA>T2Fr</DATA><BMP /></MATERIAL>");
        WriteAll(database, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    ASSERT_TRUE(m_app->CloseAllSessions());
    Settle();

    struct Case {
        const char* name;
        const char* message;      // "": none, and the choice is taken
        const char* wantName;
    };
    const Case cases[] = {
        {"Oak", "The material \"Oak\" holds no readable parameter set. New sessions keep the default material and "
                "its parameters as they were.",
         "Cherry"},
        {"Pine", "is not in the materials database", "Cherry"},
        {"Walnut", "", "Walnut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CParameterSet before = env.m_defaultParameters;
        Stubs().materialName = c.name;
        Stubs().materialType = "Wood";
        m_messages.clear();
        Frame().OnSelectMaterial();
        EXPECT_EQ(env.m_material.m_strName, c.wantName);
        CParameterSet want;
        ASSERT_TRUE(want.FromBase64(env.m_material.m_strData));
        EXPECT_EQ(SetBytes(env.m_defaultParameters), SetBytes(want));
        if (*c.message) {
            ASSERT_EQ(m_messages.size(), 1u);
            EXPECT_NE(m_messages[0].find(c.message), std::string::npos) << m_messages[0];
            EXPECT_EQ(SetBytes(env.m_defaultParameters), SetBytes(before));
        } else {
            EXPECT_TRUE(m_messages.empty());
        }
    }
    // A new session starts from the chosen material.
    m_app->OnFileNew();
    Settle();
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetDocument()->m_material.m_strName, "Walnut");
}

TEST_F(AppTest, CompareLaysOutTheLastPairOfTheWindowOrder)
{
    ASSERT_TRUE(Start());
    // The client less 4 across and 95 down, within the session area (less
    // 4, without its scroll bars).
    const QRect client = Frame().GetClientRect();
    const QSize area = Frame().GetMDIClient()->contentsRect().size();
    const int w = std::min(client.width() - 4, area.width() - 4);
    const int h = std::min(client.height() - 95, area.height() - 4);
    ASSERT_GT(w, 100);
    ASSERT_GT(h, 100);
    // The pair: two windows those two; three the topmost and the lowest;
    // four the third and the fourth from the top.
    struct Case {
        int sessions;
        int first, second;   // indices in the order from the topmost down
    };
    for (const Case& c : {Case{2, 0, 1}, Case{3, 0, 2}, Case{4, 2, 3}}) {
        SCOPED_TRACE(c.sessions);
        while (static_cast<int>(m_app->GetSessions().size()) < c.sessions) m_app->OnFileNew();
        Settle();
        for (int layout : {1, 2}) {
            const std::vector<C3WaySplitterFrame*> order = Frame().GetSessionWindows();
            ASSERT_EQ(static_cast<int>(order.size()), c.sessions);
            C3WaySplitterFrame* first = order[static_cast<std::size_t>(c.first)];
            C3WaySplitterFrame* second = order[static_cast<std::size_t>(c.second)];
            // Both in split mode (the active one through the bar's button,
            // which the others take over when they are activated).
            for (C3WaySplitterFrame* f : {first, second}) {
                if (f == Active()) f->GetDocument()->SetSplitWindow(1);
                else f->GetDocument()->m_bSplitWindow = 1;
            }
            m_app->CompareSessions(layout);
            Settle();
            EXPECT_EQ(first->GetDocument()->m_bSplitWindow, 0);
            EXPECT_EQ(second->GetDocument()->m_bSplitWindow, 0);
            if (layout == 1) {
                EXPECT_EQ(first->geometry(), QRect(0, 0, w, h / 2));
                EXPECT_EQ(second->geometry(), QRect(0, h / 2, w, h / 2));
            } else {
                EXPECT_EQ(first->geometry(), QRect(0, 0, w / 2, h));
                EXPECT_EQ(second->geometry(), QRect(w / 2, 0, w / 2, h));
            }
            EXPECT_TRUE(Active() == first || Active() == second);
        }
    }
}

TEST_F(AppTest, MaximizeFillsTheSessionAreaWithANormalWindow)
{
    ASSERT_TRUE(Start());
    m_app->OnFileNew();
    Settle();
    C3WaySplitterFrame* frame = Active();
    ASSERT_NE(frame, nullptr);
    // The main window sized so that the inside of its session area (the
    // MDI area's viewport) is 800 x 500: a maximized session window fills it
    // from the top left corner less 4 pixels each way, so that its frame
    // stays inside.
    QWidget* inside = Frame().GetMDIClient()->viewport();
    Frame().resize(Frame().size() + QSize(800, 500) - inside->size());
    ASSERT_EQ(inside->size(), QSize(800, 500));
    const QRect filled(0, 0, 796, 496);
    EXPECT_EQ(m_app->GetSessionArea(), filled);

    frame->setGeometry(10, 10, 300, 200);
    frame->showMaximized();
    // The maximize is turned into that size by a call the window queues.
    QCoreApplication::sendPostedEvents(frame, QEvent::MetaCall);
    EXPECT_EQ(frame->geometry(), filled);
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(Active(), frame);

    frame->setGeometry(10, 10, 300, 200);
    EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::MaximizeSession));
    EXPECT_EQ(frame->geometry(), filled);
}

// Each layout command moves and sizes the session windows, and the session
// lays its panes out again meanwhile: afterwards the screen shows every pane
// and every control of the interactive panel as they draw themselves (no
// part left grey or showing what was there before), whichever window the
// command moved.
TEST_F(AppTest, EveryLayoutCommandLeavesEveryPaneAndPanelDrawn)
{
    ASSERT_TRUE(Start());
    m_app->Env().m_bAlertDpiMismatch = 0;
    m_app->OpenDocumentFile(WritePhoto("first.png", 1200, 800));
    Settle();
    C3WaySplitterFrame* interactive = Active();
    ASSERT_NE(interactive, nullptr);
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::InteractiveMode));
    Settle();
    ASSERT_TRUE(interactive->HasInteractivePanel());
    m_app->OnFileNew();
    m_app->OpenDocumentFile(WritePhoto("second.png", 1000, 800));
    Settle();
    ASSERT_EQ(Frame().GetSessionWindows().size(), 2u);

    struct Step {
        const char* name;
        int command;
        bool activateInteractive;   // the command acts on the active window
    };
    const Step steps[] = {
        {"Compare - Vert", NvCmd::CompareVert, false}, {"Compare - Horz", NvCmd::CompareHorz, false},
        {"Maximize", NvCmd::MaximizeSession, true},     {"Tile", NvCmd::WindowTile, false},
        {"Compare - Horz", NvCmd::CompareHorz, false},  {"Cascade", NvCmd::WindowCascade, false},
        {"Maximize", NvCmd::MaximizeSession, true},     {"Compare - Vert", NvCmd::CompareVert, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.activateInteractive) {
            Frame().MDIActivate(interactive);
            Settle();
        }
        ASSERT_TRUE(Frame().ExecuteCommand(step.command));
        Settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        for (C3WaySplitterFrame* window : Frame().GetSessionWindows()) {
            std::vector<QWidget*> views;
            for (int pane : {C3WaySplitterFrame::kPane1, C3WaySplitterFrame::kPane2})
                if (QWidget* view = window->GetView(pane); view && view->isVisible()) views.push_back(view);
            // The panel's controls lie on the page of its scroll area.
            CSessionView* lower = window->GetView(C3WaySplitterFrame::kLowerPanel);
            ASSERT_NE(lower, nullptr);
            if (auto* area = lower->findChild<QScrollArea*>(); area && lower->isVisible())
                views.push_back(area->viewport());
            for (QWidget* view : views)
                EXPECT_LE(WindowsTestPixelsNotDrawn(Frame(), view), 16)
                    << window->windowTitle().toStdString() << " " << view->metaObject()->className() << " "
                    << view->width() << "x" << view->height();
        }
    }
    for (CNVDoc* doc : m_app->GetSessions()) {
        doc->SetModifiedFlag(false);
        doc->m_bPhotoUnsaved = 0;
    }
}

TEST_F(AppTest, SplittersAreLockedAndABurstOfResizesRefitsOnce)
{
    ASSERT_TRUE(Start({WritePhoto("photo.bmp")}));
    C3WaySplitterFrame* frame = Frame().GetSessionWindows().back();    // the photo's session
    Frame().MDIActivate(frame);
    frame->GetDocument()->m_bHideLowerPanel = 0;
    frame->GetDocument()->LayoutPanes(true);
    Settle();

    for (CViewExSplitWnd* splitter : {frame->GetSplitter(), frame->GetSplitterPanes()}) {
        const QList<int> sizes = splitter->sizes();
        QSplitterHandle* handle = splitter->handle(1);
        ASSERT_NE(handle, nullptr);
        EXPECT_NE(handle->cursor().shape(), Qt::SplitHCursor);
        EXPECT_NE(handle->cursor().shape(), Qt::SplitVCursor);
        const QPoint mid = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, mid);
        QTest::mouseMove(handle, mid + QPoint(40, 40));
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, mid + QPoint(40, 40));
        Settle();
        EXPECT_EQ(splitter->sizes(), sizes);
    }

    // A burst of resizes (each one within the refit delay of the one
    // before, as no event is handled between them) refits once, after the
    // last one; a refit the start set going joins it.
    const int refits = frame->GetRefitCount();
    for (int i = 0; i < 8; ++i) {
        frame->resize(500 + 10 * i, 400 + 7 * i);
        EXPECT_EQ(frame->GetRefitCount(), refits);
        EXPECT_TRUE(frame->IsRefitPending());
    }
    ASSERT_TRUE(nvtest::WaitForSignal(frame, &C3WaySplitterFrame::refitted,
                                      [&] { return frame->GetRefitCount() > refits; }));
    EXPECT_EQ(frame->GetRefitCount(), refits + 1);
    EXPECT_FALSE(frame->IsRefitPending());
    // The spacer puts the pane-2 buttons near the middle of the window.
    QWidget* spacer = frame->GetSpacer();
    EXPECT_EQ(spacer->x() + spacer->width(), std::max(spacer->x(), frame->GetClient()->width() / 2));
}

TEST_F(AppTest, SwitchingViewsKeepsALikeViewAndUpdatesTheNewFormOfItsOwnSession)
{
    const std::string photo = WritePhoto("photo.bmp");
    ASSERT_TRUE(Start({photo}));
    m_app->OnFileNew();
    Settle();
    C3WaySplitterFrame* photoFrame = Frame().GetSessionWindows().back();
    ASSERT_NE(photoFrame, Active());     // the empty session is the active one

    CSessionView* lower = photoFrame->GetView(C3WaySplitterFrame::kLowerPanel);
    ASSERT_NE(lower, nullptr);
    photoFrame->SwitchView(NvViewId::Info, C3WaySplitterFrame::kLowerPanel);
    EXPECT_EQ(photoFrame->GetView(C3WaySplitterFrame::kLowerPanel), lower);   // same class: same view

    photoFrame->GetDocument()->m_params.m_nThreshold = 123;
    Active()->GetDocument()->m_params.m_nThreshold = 45;
    photoFrame->SwitchView(NvViewId::Params, C3WaySplitterFrame::kLowerPanel);
    CSessionView* params = photoFrame->GetView(C3WaySplitterFrame::kLowerPanel);
    ASSERT_NE(params, nullptr);
    EXPECT_NE(params, lower);
    EXPECT_EQ(params->GetViewId(), NvViewId::Params);
    EXPECT_EQ(params->GetNVDoc(), photoFrame->GetDocument());
    // The new form was filled from its own session (the photo's), though
    // another session is active.
    auto* summary = qobject_cast<CNVViewDlgPrms*>(params);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->GetDlgItemText(1024), "123");

    // Unknown ids and selectors change nothing.
    photoFrame->SwitchView(999, C3WaySplitterFrame::kLowerPanel);
    photoFrame->SwitchView(NvViewId::Info, 7);
    EXPECT_EQ(photoFrame->GetView(C3WaySplitterFrame::kLowerPanel), params);
}

TEST_F(AppTest, AClickOnTheDimmedStatusIconSwitchesTheLowerPanel)
{
    ASSERT_TRUE(Start());
    C3WaySplitterFrame* frame = Active();
    ASSERT_NE(frame, nullptr);
    CNVDoc* doc = frame->GetDocument();
    doc->OnImageInfo();
    Settle();
    CColorStatusBar& bar = Frame().m_wndStatusBar;
    ASSERT_EQ(frame->GetView(C3WaySplitterFrame::kLowerPanel)->GetViewId(), NvViewId::Info);
    EXPECT_FALSE(bar.GetPaneStyle(0) & NvSbps::Disabled);
    EXPECT_TRUE(bar.GetPaneStyle(1) & NvSbps::Disabled);
    const auto centre = [&bar](int pane) { return bar.GetItemRect(pane).center(); };

    Frame().OnLButtonUp(centre(0));          // the bright icon: nothing
    EXPECT_EQ(frame->GetView(C3WaySplitterFrame::kLowerPanel)->GetViewId(), NvViewId::Info);
    bar.m_bBusy = true;
    Frame().OnLButtonUp(centre(1));          // busy: nothing
    EXPECT_EQ(frame->GetView(C3WaySplitterFrame::kLowerPanel)->GetViewId(), NvViewId::Info);
    bar.m_bBusy = false;
    Frame().OnLButtonUp(centre(1));          // the dimmed one: the parameter summary
    EXPECT_EQ(frame->GetView(C3WaySplitterFrame::kLowerPanel)->GetViewId(), NvViewId::Params);
    EXPECT_TRUE(bar.GetPaneStyle(0) & NvSbps::Disabled);
    EXPECT_FALSE(bar.GetPaneStyle(1) & NvSbps::Disabled);
    Frame().OnLButtonUp(centre(0));
    EXPECT_EQ(frame->GetView(C3WaySplitterFrame::kLowerPanel)->GetViewId(), NvViewId::Info);
}

TEST_F(AppTest, ActivatingASessionShowsItsStateOnTheMainWindow)
{
    ASSERT_TRUE(Start());
    m_app->OnFileNew();
    Settle();
    const std::vector<C3WaySplitterFrame*> frames = Frame().GetSessionWindows();
    ASSERT_EQ(frames.size(), 2u);
    C3WaySplitterFrame* a = frames[0];
    C3WaySplitterFrame* b = frames[1];
    a->GetDocument()->m_bSplitWindow = 1;
    b->GetDocument()->m_bSplitWindow = 0;
    b->GetDocument()->OnParameterInfo();
    CShadedButton* split = Frame().m_wndDlgBar.GetButton(NvCmd::SplitWindow);
    ASSERT_NE(split, nullptr);
    for (int round = 0; round < 2; ++round) {
        Frame().MDIActivate(b);
        Settle();
        EXPECT_EQ(split->GetCheck(), 0);
        EXPECT_TRUE(Frame().m_wndStatusBar.GetPaneStyle(0) & NvSbps::Disabled);
        Frame().MDIActivate(a);
        Settle();
        EXPECT_EQ(split->GetCheck(), 1);
        EXPECT_FALSE(Frame().m_wndStatusBar.GetPaneStyle(0) & NvSbps::Disabled);
    }
}

TEST_F(AppTest, CloneCopiesTheActiveSessionWithOrWithoutItsPhoto)
{
    const std::string photo = WritePhoto("photo.bmp");
    ASSERT_TRUE(Start({photo}));
    m_app->OnFileNew();     // and an empty session
    Settle();
    C3WaySplitterFrame* sourceFrame = Frame().GetSessionWindows().back();
    Frame().MDIActivate(sourceFrame);
    sourceFrame->resize(520, 430);
    CNVDoc* source = sourceFrame->GetDocument();
    source->m_params.m_nThreshold = 77;
    source->OnParameterInfo();
    Settle();

    EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::CloneActive));
    Settle();
    ASSERT_EQ(m_app->GetSessions().size(), 3u);
    CNVDoc* clone = m_app->GetActiveDocument();
    ASSERT_NE(clone, source);
    EXPECT_EQ(clone->m_nWidth, source->m_nWidth);
    EXPECT_EQ(clone->m_nHeight, source->m_nHeight);
    EXPECT_FALSE(clone->m_images[NV_IMAGE_GRAY].IsEmpty());
    EXPECT_TRUE(clone->m_params == source->m_params);
    EXPECT_EQ(clone->m_nLowerPanel, source->m_nLowerPanel);
    EXPECT_EQ(Active()->size(), QSize(520, 430));
    EXPECT_FALSE(clone->IsModified());
    // The clone's photo is its own copy: the source's files stay.
    EXPECT_NE(clone->GetTempFilePath(TEMP_ORIGINAL), source->GetTempFilePath(TEMP_ORIGINAL));
    EXPECT_TRUE(std::filesystem::exists(source->GetTempFilePath(TEMP_ORIGINAL)));

    // A session without a photo gives a clone with its settings and no photo.
    CNVDoc* empty = m_app->GetSessions()[1];
    Frame().MDIActivate(m_app->GetFrameOf(empty));
    empty->m_params.m_nThreshold = 33;
    EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::CloneActive));
    Settle();
    ASSERT_EQ(m_app->GetSessions().size(), 4u);
    CNVDoc* bare = m_app->GetActiveDocument();
    EXPECT_EQ(bare->m_params.m_nThreshold, 33);
    EXPECT_TRUE(bare->m_strImagePath.empty());
    EXPECT_TRUE(bare->m_images[NV_IMAGE_GRAY].IsEmpty());
}

// Window > Cascade, whichever session window is active (the first, one in
// the middle, the last): every session window's title bar lies in the
// session area and no window above it covers any of it, and the active
// window stays active and on top.
TEST_F(AppTest, CascadeShowsEveryTitleBar)
{
    ASSERT_TRUE(Start());
    m_app->OnFileNew();
    m_app->OnFileNew();
    Settle();
    std::vector<C3WaySplitterFrame*> made = Frame().GetSessionWindows();
    ASSERT_EQ(made.size(), 3u);
    std::reverse(made.begin(), made.end());   // in the order they were made
    const QRect area = Frame().GetMDIClient()->viewport()->rect();
    for (C3WaySplitterFrame* active : made) {
        SCOPED_TRACE(active->windowTitle().toStdString());
        Frame().MDIActivate(active);
        Settle();
        ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::WindowCascade));
        Settle();
        EXPECT_EQ(Active(), active);
        const std::vector<C3WaySplitterFrame*> stack = Frame().GetSessionWindows();   // the topmost first
        ASSERT_EQ(stack.size(), 3u);
        EXPECT_EQ(stack.front(), active);
        for (std::size_t i = 0; i < stack.size(); ++i) {
            const QRect title(stack[i]->pos(), QSize(stack[i]->width(), stack[i]->contentsRect().top()));
            SCOPED_TRACE(stack[i]->windowTitle().toStdString());
            EXPECT_GE(title.height(), 16);
            EXPECT_TRUE(area.contains(title));
            for (std::size_t above = 0; above < i; ++above)
                EXPECT_FALSE(stack[above]->geometry().intersects(title)) << stack[above]->windowTitle().toStdString();
        }
    }
}

// Split, Resize Image shows the resized photograph in the second pane at
// once, whatever the pane showed: an original or grayscale image stays (at
// the new size), and an engravable or simulated image, which the resize
// clears, gives way to the grayscale image. The screen shows the pane's
// image, drawn where the pane draws it.
TEST_F(AppTest, SplitResizeImageShowsTheSecondPaneAtOnce)
{
    struct Case {
        const char* name;
        int command;   // what the second pane shows before the resize
        int kindAfter;
    };
    const Case cases[] = {
        {"original", NvCmd::Pane2Original, NV_IMAGE_ORIGINAL},
        {"grayscale", NvCmd::Pane2Gray, NV_IMAGE_GRAY},
        {"engravable", NvCmd::Pane2Engraved, NV_IMAGE_GRAY},
        {"simulated", NvCmd::Pane2Simulated, NV_IMAGE_GRAY},
    };
    CNVAppOptions options = Options();
    options.dialogs.pResample = [](NVRESAMPLEINFO* info) {
        info->nWidth /= 2;
        info->nHeight /= 2;
        return NVDG_RESULT_OK;
    };
    ASSERT_TRUE(Start({}, std::move(options), true));
    m_app->Env().m_bAlertDpiMismatch = 0;
    const std::string photo = WritePhoto("photo.png", 640, 400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->OpenDocumentFile(photo);
        Settle();
        CNVDoc* doc = m_app->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->m_nWidth, 640);
        C3WaySplitterFrame* window = Active();
        if (!doc->m_bSplitWindow) {
            ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::SplitWindow));
        }
        doc->SetInteractiveMode(1);
        ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::Preview));
        Settle();
        ASSERT_TRUE(Frame().ExecuteCommand(c.command));
        Settle();
        ASSERT_FALSE(doc->m_panes.m_pPaneImage[1]->IsEmpty());

        ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::ResizeImage));
        Settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        EXPECT_EQ(doc->m_nWidth, 320);
        const CDibImage* shown = doc->m_panes.m_pPaneImage[1];
        ASSERT_NE(shown, nullptr);
        ASSERT_FALSE(shown->IsEmpty()) << "the second pane is blank";
        EXPECT_EQ(shown, &doc->m_images[c.kindAfter]);
        EXPECT_EQ(doc->m_panes.m_nPaneKind[1], c.kindAfter);
        // The screen's pixels where the pane draws its image are the image's.
        CSessionView* pane = window->GetView(C3WaySplitterFrame::kPane2);
        ASSERT_NE(pane, nullptr);
        EXPECT_LE(WindowsTestPixelsNotDrawn(Frame(), pane), 16);
        const CNvPoint origin = doc->m_panes.GetDrawOrigin(pane);
        const QImage picture = NvDibToImage(*shown).convertToFormat(QImage::Format_RGB32);
        const QRect drawn = QRect(QPoint(origin.x, origin.y), picture.size()) & pane->rect();
        ASSERT_FALSE(drawn.isEmpty());
        const QPoint at = pane->mapTo(&Frame(), drawn.topLeft());
        const QImage screen = Frame().screen()
                                  ->grabWindow(Frame().winId(), at.x(), at.y(), drawn.width(), drawn.height())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(screen, picture.copy(drawn.translated(-origin.x, -origin.y)));
        doc->SetModifiedFlag(false);
        doc->m_bPhotoUnsaved = 0;
    }
}
