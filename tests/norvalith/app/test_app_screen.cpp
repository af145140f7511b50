// Windows that can be seen, on any screen: the session windows a start
// leaves, and later ones, lie inside the session area and never start
// minimised; a start with a file makes no other session; every dialog is
// owned by the window it belongs to and centred on it; the main window,
// its bars, the interactive panel and the help window fit small screens.
#include "AppFixture.h"
#include "CAppDialogs.h"

#include "CDialogLibrary.h"
#include "CDlgMessageBoxDontShow.h"
#include "CHelpWindow.h"
#include "CNVDlgBar.h"
#include "CNVHelp.h"
#include "CNVViewDlg.h"
#include "CSessionView.h"
#include "CStringTable.h"
#include "NvCommandIds.h"
#include "NvModalAnswerer.h"
#include "NvWidgetMessageBox.h"
#include "GrabScreen.h"
#include "HelpTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractSlider>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QtTest/QTest>

#include <functional>

namespace {

QRect GlobalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

std::string Text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The part of a widget the user can see: its rectangle cut by every
// ancestor's, in global coordinates.
QRect SeenRect(const QWidget* w)
{
    QRect seen = GlobalRect(w);
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) seen &= GlobalRect(p);
    return seen;
}

// A control can be reached when a scroll area that holds it can bring it
// whole into sight, or when it is in sight already.
bool Reachable(QWidget* control)
{
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            const QRect r(control->mapTo(area->widget(), QPoint(0, 0)), control->size());
            const QSize view = area->viewport()->size();
            QScrollBar* h = area->horizontalScrollBar();
            QScrollBar* v = area->verticalScrollBar();
            if (r.right() >= h->value() + view.width()) h->setValue(r.right() + 1 - view.width());
            if (r.left() < h->value()) h->setValue(r.left());
            if (r.bottom() >= v->value() + view.height()) v->setValue(r.bottom() + 1 - view.height());
            if (r.top() < v->value()) v->setValue(r.top());
            break;
        }
    return SeenRect(control) == GlobalRect(control);
}

class ScreenTest : public AppTest {
protected:
    // The start as the program makes it: the main window stays hidden while
    // the splash shows, and the splash shows it once it has gone
    // (EndSplash).
    bool StartBehindSplash(const std::vector<std::string>& arguments = {})
    {
        CNVAppOptions o = Options();
        o.bShowSplash = true;
        o.dialogs.pSplashScreen = [](NVSPLASHINFO*) -> void* { return nullptr; };
        return Start(arguments, std::move(o), true);
    }
    void EndSplash()
    {
        Frame().show();
        Settle();
    }

    QRect AreaRect() { return Frame().GetMDIClient()->viewport()->rect(); }

    // Seen whole inside the session area, not minimised, and not a sliver.
    void ExpectSeen(C3WaySplitterFrame* w)
    {
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->isMinimized());
        const QRect area = AreaRect();
        EXPECT_TRUE(area.contains(w->geometry())) << Text(w->geometry()) << " in " << Text(area);
        EXPECT_GE(w->width(), std::min(480, area.width()));
        EXPECT_GE(w->height(), std::min(300, area.height()));
    }

    // The main window with its frame at a screen's size, its layout done.
    void SizeMainWindow(const QSize& size)
    {
        const QSize edges = Frame().frameGeometry().size() - Frame().size();
        Frame().move(0, 0);
        Frame().resize(size - edges);
        Settle();
    }
};

}  // namespace

// A start without a file: the empty session's window fills the session
// area once the main window shows (not minimised at the top left), and a
// photo opened from the recent files then fits its real pane.
TEST_F(ScreenTest, AStartShowsItsEmptySessionFillingTheSessionArea)
{
    ASSERT_TRUE(StartBehindSplash());
    EXPECT_FALSE(Frame().isVisible());
    EndSplash();
    ASSERT_EQ(m_app->GetSessions().size(), 1u);
    C3WaySplitterFrame* window = Active();
    ExpectSeen(window);
    EXPECT_EQ(window->geometry(), m_app->GetSessionArea());

    const std::string photo = WritePhoto("recent.png", 240, 160);
    m_app->RecentFiles().Add(photo);
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::RecentFileFirst));
    Settle();
    CNVDoc* doc = m_app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_strImagePath, photo);
    // The pane is hundreds of pixels wide: the photo shows at about its size.
    EXPECT_GE(doc->m_panes.m_rcPane[0].right - doc->m_panes.m_rcPane[0].left, 400);
    EXPECT_GE(doc->m_panes.m_dPaneScale[0], 1.0);
}

// A start with a file leaves the file's session alone, and active, whether
// the main window shows at once or after the splash; Exit cancelled at the
// session's question closes nothing.
TEST_F(ScreenTest, AStartWithAFileMakesNoOtherSession)
{
    const std::string photo = WritePhoto("photo.bmp");
    for (bool splash : {false, true}) {
        SCOPED_TRACE(splash ? "behind the splash" : "window at once");
        m_messages.clear();
        ASSERT_TRUE(splash ? StartBehindSplash({photo}) : Start({photo}));
        if (splash) EndSplash();
        ASSERT_EQ(m_app->GetSessions().size(), 1u);
        CNVDoc* doc = m_app->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_strImagePath, photo);
        EXPECT_EQ(doc->m_nWidth, 240);
        ExpectSeen(Active());
        EXPECT_EQ(Frame().windowTitle().toStdString(), " Norvalith 3.0 - " + doc->GetTitle());
        EXPECT_EQ(m_app->RecentFiles().GetPath(0), photo);
        EXPECT_TRUE(m_messages.empty()) << m_messages.front();

        // Exit, and Cancel at the question about the new photo.
        {
            CScopedMessageBoxHandler cancel([](const std::string&, const std::string&, unsigned type) {
                return (type & NvMb::ButtonsMask) == NvMb::YesNoCancel ? IDCANCEL : NvMessageBoxDefaultAnswer(type);
            });
            Frame().close();
            Settle();
        }
        EXPECT_TRUE(Frame().isVisible());
        EXPECT_EQ(m_app->GetSessions().size(), 1u);
        EXPECT_EQ(m_app->GetActiveDocument(), doc);
        Quit();
    }
}

// New session windows, however many, open inside the session area.
TEST_F(ScreenTest, NewSessionWindowsOpenInsideTheSessionArea)
{
    ASSERT_TRUE(Start());
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        m_app->OnFileNew();
        Settle();
        ExpectSeen(Active());
    }
    // A smaller main window keeps them inside as they open.
    SizeMainWindow(QSize(640, 480));
    m_app->OnFileNew();
    Settle();
    ExpectSeen(Active());
}

// Where a dialog opened, and whose it was.
struct CDialogSeen {
    bool shown = false;
    QWidget* owner = nullptr;
    QRect frame;
};

// Every dialog belongs to the window it is about and opens centred over it
// (within a window frame's allowance), inside the screen: the session's
// question with its "Don't show this message again" box, the program's
// message boxes and the dialog library's dialogs, also while no window of
// the program is active.
TEST_F(ScreenTest, DialogsAreOwnedByTheirWindowAndCentredOnIt)
{
    ASSERT_TRUE(Start());
    const QRect screenArea = QGuiApplication::primaryScreen()->availableGeometry();
    // Answers the first dialog that shows with Cancel, noting where it was.
    const auto watch = [](CDialogSeen& seen) {
        return [&seen](QWidget* dialog) {
            if (seen.shown) return;
            seen.shown = true;
            seen.owner = dialog->parentWidget();
            seen.frame = dialog->frameGeometry();
            if (auto* d = qobject_cast<QDialog*>(dialog)) d->done(IDCANCEL);
        };
    };
    const auto expectOverMainWindow = [&](const CDialogSeen& seen) {
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.owner, &Frame());
        const QPoint offset = seen.frame.center() - Frame().frameGeometry().center();
        EXPECT_LE(std::abs(offset.x()), 12) << Text(seen.frame);
        EXPECT_LE(std::abs(offset.y()), 42) << Text(seen.frame);
        EXPECT_TRUE(screenArea.contains(seen.frame)) << Text(seen.frame);
    };

    SCOPED_TRACE("the session's question with a check box");
    {
        CDialogSeen seen;
        nvtest::CModalAnswerer answer(watch(seen));
        CSessionDialogsUi::CDontShowBoxRequest box;
        box.strTitle = "Norvalith";
        box.strMessage = "The Machine Type stored with this session is: ...";
        box.strDontShowText = "Don't show this message again.";
        box.nWidth = 350;
        box.nHeight = 200;
        m_app->Dialogs().ShowDontShowBox(box);
        expectOverMainWindow(seen);
    }
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "the main window active" : "no window of the program active");
        if (active) QApplication::setActiveWindow(&Frame());
        else QApplication::setActiveWindow(nullptr);
        {
            CDialogSeen seen;
            nvtest::CModalAnswerer answer(watch(seen));
            NvShowMessageBox(nullptr, "A message", "Norvalith", NvMb::Ok);
            expectOverMainWindow(seen);
        }
        {
            CDialogSeen seen;
            nvtest::CModalAnswerer answer(watch(seen));
            char empty[8] = "";
            char button[8] = "EXIT";
            NVABOUTINFO about{};
            about.pszCaption = about.pszTopText = about.pszFrameText = about.pszEditLabel = empty;
            about.pszBottomText = about.pszEditText = empty;
            about.pszButtonText = button;
            CDialogLibrary::Exports().About(&about);
            expectOverMainWindow(seen);
        }
    }
}

// The first run's machine question, asked before the main window shows,
// belongs to the main window and opens where the main window will be.
TEST_F(ScreenTest, TheFirstRunsMachineQuestionBelongsToTheMainWindow)
{
    CNVAppOptions o = Options();
    o.bShowSplash = true;
    o.dialogs.pSplashScreen = [](NVSPLASHINFO*) -> void* { return nullptr; };
    o.dialogs.pSelectMachine = CDialogLibrary::Exports().pSelectMachine;
    CDialogSeen seen;
    bool mainVisible = true;
    QRect mainFrame;
    nvtest::CModalAnswerer answer([&](QWidget* dialog) {
        if (seen.shown) return;
        seen.shown = true;
        seen.owner = dialog->parentWidget();
        seen.frame = dialog->frameGeometry();
        if (CMainFrame* frame = GetMainFrame()) {
            mainVisible = frame->isVisible();
            mainFrame = frame->frameGeometry();
        }
        if (auto* d = qobject_cast<QDialog*>(dialog)) d->done(IDCANCEL);
    });
    ASSERT_TRUE(Start({}, std::move(o), true));
    ASSERT_TRUE(seen.shown);
    EXPECT_FALSE(mainVisible);
    EXPECT_EQ(seen.owner, &Frame());
    const QPoint offset = seen.frame.center() - mainFrame.center();
    EXPECT_LE(std::abs(offset.x()), 12) << Text(seen.frame) << " over " << Text(mainFrame);
    EXPECT_LE(std::abs(offset.y()), 42) << Text(seen.frame) << " over " << Text(mainFrame);
}

// On screens of 800 x 600 and 640 x 480 the main window takes the screen's
// size (no wider, no taller), and every button of its bars and the whole
// status bar are in sight: the primary bar flows into a second row.
TEST_F(ScreenTest, TheMainWindowAndItsBarsFitSmallScreens)
{
    ASSERT_TRUE(Start());
    for (const QSize& size : {QSize(800, 600), QSize(640, 480)}) {
        SCOPED_TRACE(size.width());
        SizeMainWindow(size);
        EXPECT_EQ(Frame().frameGeometry().size(), size);
        const QRect window = GlobalRect(&Frame());
        for (int id : CNVDlgBar::kButtonIds) {
            SCOPED_TRACE(id);
            QWidget* button = Frame().m_wndDlgBar.GetButton(id);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible());
            EXPECT_EQ(SeenRect(button), GlobalRect(button)) << Text(GlobalRect(button));
            EXPECT_TRUE(window.contains(GlobalRect(button))) << Text(GlobalRect(button));
        }
        EXPECT_TRUE(window.contains(GlobalRect(&Frame().m_wndStatusBar))) << Text(GlobalRect(&Frame().m_wndStatusBar));
        EXPECT_EQ(Frame().m_wndStatusBar.width(), Frame().width());
        for (QAction* action : Frame().m_wndToolBar.actions()) {
            QWidget* button = Frame().m_wndToolBar.widgetForAction(action);
            if (!button || action->isSeparator()) continue;
            EXPECT_TRUE(window.contains(GlobalRect(button))) << action->text().toStdString();
        }
    }
}

// At 800 x 600 and 640 x 480, with the session window filling the session
// area, every control of the interactive panel can be reached (the panel
// scrolls), and the image panes keep a third of the window's height.
TEST_F(ScreenTest, EveryControlOfTheInteractivePanelCanBeReachedOnASmallScreen)
{
    ASSERT_TRUE(Start());
    m_app->Env().m_bAlertDpiMismatch = 0;
    m_app->OpenDocumentFile(WritePhoto("photo.png", 320, 200));
    CNVDoc* doc = m_app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::InteractiveMode));
    doc->OnParameterInfo();
    for (const QSize& size : {QSize(800, 600), QSize(640, 480)}) {
        SCOPED_TRACE(size.width());
        SizeMainWindow(size);
        ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::MaximizeSession));
        Settle();
        C3WaySplitterFrame* window = Active();
        ASSERT_NE(window, nullptr);
        CSessionView* panel = window->GetView(C3WaySplitterFrame::kLowerPanel);
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->GetViewId(), NvViewId::Interactive);
        // At 800 x 600 every control; below, the panel's visible part is
        // shorter than the levels control.
        if (size.height() >= 600) {
            int controls = 0;
            for (QWidget* control : panel->findChildren<QWidget*>()) {
                // What the user works: buttons, track bars, boxes, the levels.
                if (!control->objectName().startsWith(QStringLiteral("nvDlgItem")) || control->isHidden()) continue;
                if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QAbstractSlider*>(control) &&
                    !qobject_cast<QLineEdit*>(control) && control->objectName() != QStringLiteral("nvDlgItem2000"))
                    continue;
                SCOPED_TRACE(control->objectName().toStdString());
                ++controls;
                EXPECT_TRUE(Reachable(control)) << Text(GlobalRect(control)) << " seen " << Text(SeenRect(control));
                EXPECT_TRUE(GlobalRect(&Frame()).contains(SeenRect(control)));
            }
            EXPECT_GT(controls, 40);
        }
        QWidget* pane = window->GetView(C3WaySplitterFrame::kPane1);
        ASSERT_NE(pane, nullptr);
        EXPECT_GE(pane->height(), window->GetClient()->height() / 3 - 8);
    }
}

// --- pictures for a person to look at (scripts/shots.sh; under Xvfb at
// 1024 x 768, 800 x 600 and 640 x 480, with and without a window manager:
// NV_SHOTS_WM names the case in the file names) --------------------------------

namespace {

class WindowsShots : public ScreenTest {
protected:
    WindowsShots()
    {
        namespace fs = std::filesystem;
        const fs::path shipped = QCoreApplication::applicationDirPath().toStdString();
        if (fs::exists(shipped / "help"))
            fs::copy(shipped / "help", m_dir.Path() / "program" / "help", fs::copy_options::recursive);
    }

    // The whole screen as the X server shows it (window managers' frames
    // included), once the windows have been drawn and placed.
    void Shoot(const char* what)
    {
        const QString wm = qEnvironmentVariable("NV_SHOTS_WM", QStringLiteral("nowm"));
        GrabScreen(QString::fromUtf8(what) + u'_' + ScreenSizeText() + u'_' + wm);
    }

    // A session file with a photo, for the machine question it asks.
    std::string SessionFile()
    {
        const std::string photo = WritePhoto("shots.png", 1600, 1000);
        m_app->OpenDocumentFile(photo);
        CNVDoc* doc = m_app->GetActiveDocument();
        const std::string path = m_dir.File("shots.nvs");
        // "Yes" to keeping the photo in the file.
        nvtest::CModalAnswerer keep([](QWidget* dialog) {
            if (auto* box = qobject_cast<CDlgMessageBoxDontShow*>(dialog))
                if (auto* yes = qobject_cast<QAbstractButton*>(box->GetDlgItem(IDOK))) yes->click();
        });
        EXPECT_TRUE(doc && doc->DoSave(path, true));
        return path;
    }
};

}  // namespace

TEST_F(WindowsShots, MainWindowInteractivePanelHelpAndMachineQuestion)
{
    ASSERT_TRUE(Start());
    m_app->Env().m_bAlertDpiMismatch = 0;
    const std::string session = SessionFile();
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::InteractiveMode));
    if (CNVDoc* doc = m_app->GetActiveDocument()) doc->OnParameterInfo();
    Shoot("main_interactive");

    m_app->OnHelpTopics();
    if (CHelpWindow* help = m_app->Help().Window()) WaitForContents(*help);
    Shoot("help");
    if (CHelpWindow* help = m_app->Help().Window()) help->close();

    // The machine question of a session file (opened anew).
    for (CNVDoc* doc : m_app->GetSessions()) {
        doc->SetModifiedFlag(false);
        doc->m_bPhotoUnsaved = 0;
        m_app->CloseSession(doc);
    }
    m_app->Env().m_bAlertSelectMachine = 1;
    {
        nvtest::CModalAnswerer answer([&](QWidget* dialog) {
            if (!qobject_cast<CDlgMessageBoxDontShow*>(dialog)) return;
            Shoot("machine_question");
            if (auto* no = qobject_cast<QAbstractButton*>(static_cast<CDialog*>(dialog)->GetDlgItem(IDCANCEL)))
                no->click();
        });
        m_app->OpenDocumentFile(session);
    }
    for (CNVDoc* doc : m_app->GetSessions()) {
        doc->SetModifiedFlag(false);
        doc->m_bPhotoUnsaved = 0;
    }
    Quit();

    // The same question when the session file is named at the start: asked
    // before the main window shows, which shows meanwhile.
    m_messages.clear();
    CNVAppOptions o = Options();
    o.bShowSplash = true;
    o.dialogs.pSplashScreen = [](NVSPLASHINFO*) -> void* { return nullptr; };
    nvtest::CModalAnswerer answer([&](QWidget* dialog) {
        if (!qobject_cast<CDlgMessageBoxDontShow*>(dialog)) return;
        if (CMainFrame* frame = GetMainFrame()) frame->show();   // the splash ends
        Shoot("machine_question_at_start");
        if (auto* no = qobject_cast<QAbstractButton*>(static_cast<CDialog*>(dialog)->GetDlgItem(IDCANCEL)))
            no->click();
    });
    ASSERT_TRUE(Start({session}, std::move(o), true));
    Frame().show();
    Shoot("start_with_session");
}
