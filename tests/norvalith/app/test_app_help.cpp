// The main program's help: Help Topics (its menu item and F1) opens the help
// window on the contents, which list every window's topic; the search finds
// the one page that holds a word; context help (Shift+F1) opens the topic of
// what the next click lands on, a pane, a control of a panel or a menu item;
// and every menu item, toolbar button and panel control has a topic that
// the help holds.
#include "AppFixture.h"
#include "CHelpWindow.h"
#include "CNVHelp.h"
#include "CNVViewBitmap.h"
#include "CNVViewDlg.h"
#include "CNVViewDlgInfo.h"
#include "CFormBuilder.h"
#include "HelpTestSupport.h"
#include "NvCommandIds.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QToolButton>

#include <filesystem>

namespace {

class AppHelp : public AppTest {
protected:
    AppHelp()
    {
        namespace fs = std::filesystem;
        const fs::path shipped = QCoreApplication::applicationDirPath().toStdString();
        fs::copy(shipped / "help", m_dir.Path() / "program" / "help", fs::copy_options::recursive);
    }

    // What a key of the main window's accelerators does.
    void Key(int commandId)
    {
        auto* action = Frame().findChild<QAction*>(QStringLiteral("nvKey%1").arg(commandId));
        ASSERT_NE(action, nullptr) << commandId;
        action->trigger();
    }

    CNVHelp& Help() { return m_app->Help(); }
    CHelpWindow& Viewer()
    {
        EXPECT_NE(Help().Window(), nullptr);
        return *Help().Window();
    }
    QString PageOf(const QString& id) { return Viewer().Engine().documentsForIdentifier(id).value(0).url.toString(); }
};

TEST_F(AppHelp, HelpTopicsOpensTheContentsWhichListEveryWindow)
{
    ASSERT_TRUE(Start());
    Key(NvCmd::HelpTopics);                       // F1
    ASSERT_NE(Help().Window(), nullptr);
    EXPECT_TRUE(Viewer().isVisible());
    EXPECT_EQ(Viewer().windowTitle(), QStringLiteral("Norvalith 3.0 Help"));
    EXPECT_EQ(Viewer().CurrentTitle(), QStringLiteral("Norvalith 3.0 Help"));
    EXPECT_EQ(Viewer().CurrentTab(), CHelpWindow::ContentsTab);
    EXPECT_TRUE(m_messages.empty());

    const QStringList titles = ContentTitles(Viewer());
    for (const char* t : {"The Main Window", "The Session Window", "Image Panes", "Interactive Parameters Panel",
                          "Information Panel", "Parameter Summary Panel", "Resizing an Image", "Saving Images",
                          "Machines", "Materials", "Final Process", "Printing the Session Report",
                          "Processing Parameters", "From Photograph to Engraving", "Messages", "Menus and Keys"})
        EXPECT_TRUE(titles.contains(QString::fromLatin1(t))) << t;

    // The Help menu's item does the same.
    Viewer().hide();
    QAction* item = nullptr;
    for (QAction* menu : Frame().menuBar()->actions())
        if (menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (a->text().startsWith(QStringLiteral("&Help Topics"))) item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_TRUE(Viewer().isVisible());
}

TEST_F(AppHelp, TheSearchFindsTheOnePageThatHoldsAWord)
{
    ASSERT_TRUE(Start());
    Key(NvCmd::HelpTopics);
    QSignalSpy finished(&Viewer(), &CHelpWindow::SearchFinished);
    // Only the machines page names the turn time's Spanish label.
    Viewer().ShowSearch(QStringLiteral("Vuelta"));
    ASSERT_TRUE(WaitFor(finished));
    ASSERT_EQ(Viewer().SearchHits().size(), 1);
    EXPECT_EQ(Viewer().SearchHits().first().toString(), PageOf(QStringLiteral("machines")));
}

TEST_F(AppHelp, ShiftF1OpensTheTopicOfWhatTheNextClickLandsOn)
{
    ASSERT_TRUE(Start());
    C3WaySplitterFrame* frame = Active();
    ASSERT_NE(frame, nullptr);

    // An image pane.
    Key(NvCmd::ContextHelp);                      // Shift+F1
    EXPECT_TRUE(Help().IsPicking());
    CSessionView* pane = frame->GetView(C3WaySplitterFrame::kPane1);
    ASSERT_NE(pane, nullptr);
    QTest::mouseClick(pane, Qt::LeftButton, {}, pane->rect().center());
    EXPECT_FALSE(Help().IsPicking());
    ASSERT_NE(Help().Window(), nullptr);
    EXPECT_EQ(Viewer().CurrentTitle(), QStringLiteral("Image Panes"));

    // A control of the interactive panel: the threshold's track bar.
    frame->SwitchView(NvViewId::Interactive, C3WaySplitterFrame::kLowerPanel);
    Settle();
    auto* panel = qobject_cast<CNVViewDlg*>(frame->GetView(C3WaySplitterFrame::kLowerPanel));
    ASSERT_NE(panel, nullptr);
    QWidget* threshold = panel->GetDlgItem(1105);
    ASSERT_NE(threshold, nullptr);
    Key(NvCmd::ContextHelp);
    QTest::mouseClick(threshold, Qt::LeftButton, {}, threshold->rect().center());
    EXPECT_EQ(Viewer().CurrentPage().toString(), PageOf(QStringLiteral("param.threshold")));
    EXPECT_TRUE(Viewer().CurrentPage().toString().endsWith(QStringLiteral("parameters.html#threshold")));

    // A menu item: Final Process in the Image menu, picked, not run.
    QMenu* image = nullptr;
    for (QAction* a : Frame().menuBar()->actions())
        if (a->menu() && a->text() == QStringLiteral("&Image")) image = a->menu();
    ASSERT_NE(image, nullptr);
    QAction* finalProcess = nullptr;
    for (QAction* a : image->actions())
        if (a->text() == QStringLiteral("Final Process")) finalProcess = a;
    ASSERT_NE(finalProcess, nullptr);
    QSignalSpy ran(finalProcess, &QAction::triggered);
    Key(NvCmd::ContextHelp);
    image->popup(QPoint(10, 10));
    QTest::mouseClick(image, Qt::LeftButton, {}, image->actionGeometry(finalProcess).center());
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_FALSE(image->isVisible());
    EXPECT_EQ(Viewer().CurrentTitle(), QStringLiteral("Final Process"));

    // Esc puts the question mark away; the next click is a plain click.
    Key(NvCmd::ContextHelp);
    QTest::keyClick(&Frame(), Qt::Key_Escape);
    EXPECT_FALSE(Help().IsPicking());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(AppHelp, EveryMenuItemButtonAndPanelControlHasATopicTheHelpHolds)
{
    const std::string photo = WritePhoto("photo.bmp");
    ASSERT_TRUE(Start({photo}));
    Key(NvCmd::HelpTopics);
    CHelpWindow& viewer = Viewer();
    const auto expectTopic = [&](const QString& what, const QString& topic) {
        EXPECT_FALSE(topic.isEmpty()) << what.toStdString() << " has no topic";
        if (!topic.isEmpty()) {
            EXPECT_TRUE(viewer.HasTopic(topic)) << what.toStdString() << ": " << topic.toStdString();
        }
    };

    // The menus of both menu bars (no session, a session), submenus too.
    int items = 0;
    const auto walk = [&](auto&& self, QMenu* menu) -> void {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible()) continue;
            if (a->menu()) {
                self(self, a->menu());
                continue;
            }
            if (a->text() == QStringLiteral("Recent File")) continue;   // the empty list's placeholder
            ++items;
            expectTopic(a->text(), CNVHelp::TopicOfAction(a));
        }
    };
    for (QAction* a : Frame().menuBar()->actions())
        if (a->menu()) walk(walk, a->menu());
    EXPECT_GE(items, 45);

    // The toolbars' buttons, the session window's and the main window's.
    int buttons = 0;
    for (QToolButton* b : Frame().findChildren<QToolButton*>()) {
        if (!b->defaultAction() || b->defaultAction()->isSeparator()) continue;
        if (CNVHelp::TopicOfAction(b->defaultAction()).isEmpty()) continue;   // a bar's own extension button
        ++buttons;
        expectTopic(b->defaultAction()->toolTip(), CNVHelp::TopicOf(b));
    }
    EXPECT_GE(buttons, 15);

    // Every control of the three lower panels and of the primary toolbar.
    C3WaySplitterFrame* frame = Active();
    ASSERT_NE(frame, nullptr);
    for (int view : {NvViewId::Interactive, NvViewId::Info, NvViewId::Params}) {
        frame->SwitchView(view, C3WaySplitterFrame::kLowerPanel);
        Settle();
        QWidget* panel = frame->GetView(C3WaySplitterFrame::kLowerPanel);
        ASSERT_NE(panel, nullptr);
        for (QWidget* c : panel->findChildren<QWidget*>()) {
            int id = 0;
            if (!CFormBuilder::ItemId(c, id)) continue;
            expectTopic(QStringLiteral("control %1 of view %2").arg(id).arg(view), CNVHelp::TopicOf(c));
        }
    }
    for (QWidget* c : Frame().m_wndDlgBar.findChildren<QWidget*>()) {
        int id = 0;
        if (!CFormBuilder::ItemId(c, id) || id < 0) continue;
        const QString topic = CNVHelp::TopicOf(c);
        expectTopic(QStringLiteral("primary toolbar button %1").arg(id), topic);
        EXPECT_NE(topic, QStringLiteral("toolbar.primary")) << id;    // a command's own topic
    }
    // The windows themselves.
    expectTopic(QStringLiteral("main window"), CNVHelp::TopicOf(&Frame()));
    expectTopic(QStringLiteral("status bar"), CNVHelp::TopicOf(&Frame().m_wndStatusBar));
    expectTopic(QStringLiteral("session window"), CNVHelp::TopicOf(frame));
}

TEST_F(AppHelp, WithoutTheHelpFilesAMessageSaysSo)
{
    std::filesystem::remove_all(m_dir.Path() / "program" / "help");
    ASSERT_TRUE(Start());
    Key(NvCmd::HelpTopics);
    EXPECT_EQ(Help().Window(), nullptr);
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.back().rfind("The help topics are not installed.", 0), 0u) << m_messages.back();
}

}  // namespace
