// The main program's help: Help Topics opens the help window on the
// contents, which list every window's topic; F1 opens the topic of the
// active window or dialog; the search finds the one page that holds a
// word; context help (Shift+F1) opens the topic of what the next click
// lands on, a pane, a control of a panel or a menu item; and every menu
// item, toolbar button and panel control has a topic that the help holds.
#include "AppFixture.h"
#include "CHelpWindow.h"
#include "CNVHelp.h"
#include "CNVViewBitmap.h"
#include "CNVViewDlg.h"
#include "CNVViewDlgInfo.h"
#include "CFormBuilder.h"
#include "GrabWidget.h"
#include "HelpTestSupport.h"
#include "NvCommandIds.h"
#include "NvMessageBox.h"
#include "NvModalAnswerer.h"
#include "NvWidgetMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>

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
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::HelpTopics));   // Help > Help Topics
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
                          "Processing Parameters", "From Photograph to Engraving", "Files and Folders", "Messages",
                          "Menus and Keys"})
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
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::HelpTopics));   // Help > Help Topics
    QSignalSpy finished(&Viewer(), &CHelpWindow::SearchFinished);
    // Only the machines page names the turn time's Spanish label.
    Viewer().ShowSearch(QStringLiteral("Vuelta"));
    ASSERT_TRUE(WaitFor(finished));
    ASSERT_EQ(Viewer().SearchHits().size(), 1);
    EXPECT_EQ(Viewer().SearchHits().first().toString(), PageOf(QStringLiteral("machines")));
}

TEST_F(AppHelp, TheIndexLeadsTheWordsAUserTypesToThePlaceThatAnswersThem)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::HelpTopics));   // Help > Help Topics
    ExpectIndexLeadsToPlaces(Viewer(), {
        {"settings", "files.html#settings"},
        {"Norvalith.ini", "files.html#settings"},
        {"settings cannot be kept", "files.html#start"},
        {"databases", "files.html#databases"},
        {"nv.mch, nv.mtl", "files.html#databases"},
        {"data folder", "files.html#databases"},
        {"working folder", "files.html#working"},
        {"temporary files", "files.html#working"},
        {"Temp folder", "files.html#working"},
        {"folders", "files.html"},
        {"permissions", "files.html#private"},
        {"umask", "files.html#private"},
        {"group", "files.html#private"},
        {"lock", "files.html#lock"},
        {"second copy", "files.html#lock"},
        {"start messages", "files.html#start"},
        {"cannot start", "files.html#start"},
        {"G-code", "gcode.html"},
        {"export", "gcode.html#export"},
        {"command line", "gcode.html#command-line"},
        {"--export-gcode, --export-engraved", "gcode.html#command-line"},
        {"feed, maximum rate ($110)", "gcode.html#feed"},
        {"Send to Laser", "send-to-laser.html"},
        {"Frame, Start, Pause, Stop, Unlock", "send-to-laser.html#window"},
        {"dialout", "send-to-laser.html#port"},
        {"laser mode, $32", "send-to-laser.html#before"},
        {"alarm, unlock", "send-to-laser.html#faults"},
        {"GRBL laser, setting up", "machines.html#grbl-setup"},
        {"wattage, maximum rate ($110)", "machines.html#grbl-setup"},
        {"G-code messages", "messages.html#gcode"},
        {"parameter set does not suit the machine", "messages.html#gcode"},
    });
}

// The words of the laser and of G-code find the topics that answer them:
// G-code (a word with a hyphen), the command line's options, the group a
// serial port needs and the command that joins it.
TEST_F(AppHelp, TheSearchFindsTheLaserAndGcodeTopics)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::HelpTopics));   // Help > Help Topics
    QSignalSpy finished(&Viewer(), &CHelpWindow::SearchFinished);
    struct Case {
        const char* typed;
        const char* topic;    // a page among the hits
        bool only;            // the only one
    };
    const Case cases[] = {
        {"G-code", "gcode", false},
        {"G-code", "send-to-laser", false},
        {"--export-engraved", "gcode", false},
        {"$110", "gcode", false},
        {"dialout", "send-to-laser", true},
        {"usermod", "send-to-laser", true},
        {"Unlock", "send-to-laser", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        finished.clear();
        Viewer().ShowSearch(QString::fromLatin1(c.typed));
        ASSERT_TRUE(WaitFor(finished));
        QStringList hits;
        for (const QUrl& url : Viewer().SearchHits()) hits << url.toString();
        EXPECT_TRUE(hits.contains(PageOf(QString::fromLatin1(c.topic)))) << hits.join(u' ').toStdString();
        if (c.only) {
            EXPECT_EQ(hits.size(), 1) << hits.join(u' ').toStdString();
        }
    }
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
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::HelpTopics));   // Help > Help Topics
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

// F1 opens the topic of what is active, whatever window or dialog it is
// (the table below); with a dialog waiting for its answer the help window
// still takes the mouse. Help Topics opens the contents.
TEST_F(AppHelp, F1OpensTheTopicOfTheActiveWindowOrDialog)
{
    // The real machine and material dialogs of the dialog library, once the
    // program runs (its start asks nothing then).
    static bool real = false;
    real = false;
    CNVAppOptions options = Options();
    options.dialogs.pSelectMachine = [](NVMACHINEINFO* info) {
        return real ? CDialogLibrary::Exports().pSelectMachine(info) : NVDG_RESULT_CANCEL;
    };
    options.dialogs.pSelectMaterial = [](NVMATERIALINFO* info) {
        return real ? CDialogLibrary::Exports().pSelectMaterial(info) : NVDG_RESULT_CANCEL;
    };
    ASSERT_TRUE(Start({WritePhoto("photo.png")}, std::move(options), true));
    real = true;
    C3WaySplitterFrame* frame = Active();
    ASSERT_NE(frame, nullptr);
    Frame().activateWindow();
    Settle();

    // F1 as the user presses it, on the widget with the focus.
    const auto pressF1 = [] {
        QWidget* target = QApplication::focusWidget();
        if (!target) target = QApplication::activeModalWidget();
        if (!target) target = QApplication::activeWindow();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key_F1);
    };
    const auto focus = [](QWidget* w) {
        ASSERT_NE(w, nullptr);
        w->window()->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
        Settle();
    };
    // In a modal dialog: F1 there, then the dialog is cancelled.
    const auto inDialog = [&](int command, const char* className) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->inherits(className)) << dialog->metaObject()->className();
            seen = true;
            pressF1();
            // The help window takes the mouse while the dialog waits: a
            // click on its Index tab shows the index.
            if (CHelpWindow* help = Help().Window()) {
                auto* tabs = help->findChild<QTabWidget*>();
                if (tabs) {
                    // Through the window system, where a blocked window
                    // drops the click.
                    QTabBar* bar = tabs->tabBar();
                    const QPoint at = bar->mapTo(help, bar->tabRect(CHelpWindow::IndexTab).center());
                    QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, at);
                    EXPECT_EQ(help->CurrentTab(), CHelpWindow::IndexTab) << className;
                    tabs->setCurrentIndex(CHelpWindow::ContentsTab);
                }
            }
            if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
            else dialog->close();
        });
        ASSERT_TRUE(Frame().ExecuteCommand(command));
        EXPECT_TRUE(seen) << className;
    };

    const struct {
        const char* active;
        std::function<void()> make;
        const char* topic;
    } cases[] = {
        {"image pane", [&] { focus(frame->GetView(C3WaySplitterFrame::kPane1)); pressF1(); }, "panes"},
        {"interactive panel",
         [&] {
             frame->SwitchView(NvViewId::Interactive, C3WaySplitterFrame::kLowerPanel);
             Settle();
             auto* panel = qobject_cast<CNVViewDlg*>(frame->GetView(C3WaySplitterFrame::kLowerPanel));
             ASSERT_NE(panel, nullptr);
             focus(panel->GetDlgItem(1105));
             pressF1();
         },
         "panel.interactive"},
        {"information panel",
         [&] {
             frame->SwitchView(NvViewId::Info, C3WaySplitterFrame::kLowerPanel);
             Settle();
             QWidget* panel = frame->GetView(C3WaySplitterFrame::kLowerPanel);
             focus(panel->focusProxy() ? panel->focusProxy() : panel);
             pressF1();
         },
         "panel.info"},
        {"session window, nothing in it focused",
         [&] {
             focus(frame);
             pressF1();
         },
         "session-window"},
        {"print preview",
         [&] {
             ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FilePrintPreview));
             focus(Frame().GetPreviewPage());
             pressF1();
             Frame().GetPreviewPage()->close();
             Settle();
         },
         "printing.preview"},
        {"File menu with Print Setup highlighted",
         [&] {
             QMenu* file = nullptr;
             for (QAction* a : Frame().menuBar()->actions())
                 if (a->menu() && a->text() == QStringLiteral("&File")) file = a->menu();
             ASSERT_NE(file, nullptr);
             file->popup(QPoint(10, 10));
             QAction* setup = nullptr;
             for (QAction* a : file->actions())
                 if (a->text() == QStringLiteral("P&rint Setup...")) setup = a;
             ASSERT_NE(setup, nullptr);
             QTest::mouseMove(file, file->actionGeometry(setup).center());
             ASSERT_EQ(file->activeAction(), setup);
             QSignalSpy ran(file, &QMenu::triggered);
             QTest::keyClick(file, Qt::Key_F1);
             EXPECT_TRUE(ran.isEmpty());          // shown, not run
             EXPECT_FALSE(file->isVisible());
         },
         "printing"},
        {"Print Setup", [&] { inDialog(NvCmd::PrintSetup, "CDlgPrintSetup"); }, "printing.setup"},
        {"Select Material", [&] { inDialog(NvCmd::SelectMaterial, "CDlgSelectMaterial"); }, "materials"},
        {"Select Machine", [&] { inDialog(NvCmd::SelectMachine, "CDlgSelectMachine"); }, "machines"},
        {"Engraver's Comments", [&] { inDialog(NvCmd::EngraversComments, "CDlgComments"); }, "printing.preview"},
        {"Open Image's file dialog", [&] { inDialog(NvCmd::OpenImage, "QFileDialog"); }, "images"},
        {"Open Session's file dialog", [&] { inDialog(NvCmd::FileOpen, "QFileDialog"); }, "sessions"},
        {"Export G-code's file dialog",
         [&] {
             m_app->Env().m_bAlertDpiMismatch = 0;   // no question before the Final Process
             ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FinalProcess));
             Settle();
             inDialog(NvCmd::ExportGcode, "QFileDialog");
         },
         "gcode"},
        {"the Send to Laser window",
         [&] {
             frame->GetDocument()->m_machine.m_grbl.m_bDriven = true;
             // A speed GRBL's default maximum rate takes with power still
             // to burn with (the default set's full speed is refused).
             frame->GetDocument()->m_params.m_fSpeedPercent = 2.0f;
             // The G-code is written in a progress dialog first; F1 in the
             // window, which is then cancelled.
             bool seen = false;
             nvtest::CModalAnswerer answerer([&](QWidget* modal) {
                 if (!modal->inherits("CDlgSendToLaser")) return;
                 seen = true;
                 pressF1();
                 static_cast<QDialog*>(modal)->reject();
             });
             ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::SendToLaser));
             EXPECT_TRUE(seen);
         },
         "send-to-laser"},
        {"the help window", [&] { focus(&Viewer()); pressF1(); }, "help"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.active);
        if (CHelpWindow* help = Help().Window()) help->ShowContents();
        c.make();
        Settle();
        ASSERT_NE(Help().Window(), nullptr);
        EXPECT_TRUE(Viewer().isVisible());
        EXPECT_EQ(Viewer().CurrentPage().toString().toStdString(), PageOf(QString::fromLatin1(c.topic)).toStdString());
        // The main window active again for the next case.
        Frame().activateWindow();
        Settle();
    }
    // A message box's topic.
    QMessageBox box;
    EXPECT_EQ(CNVHelp::TopicOfWindow(&box, nullptr), QStringLiteral("messages"));
    EXPECT_TRUE(Viewer().HasTopic(QStringLiteral("messages")));
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
    real = false;
}

// F1 on the refusal of File › Export › G-code... (the default machine at
// GRBL's defaults refuses the default set) opens the Messages page, whose
// G-code entry says what the refusal means and what to change, and leads
// to the steps of setting up a GRBL laser.
TEST_F(AppHelp, F1OnTheGcodeRefusalOpensThePageThatSaysWhatToChange)
{
    ASSERT_TRUE(Start({WritePhoto("photo.png")}, Options(), true));
    m_app->Env().m_bAlertDpiMismatch = 0;   // no question before the Final Process
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FinalProcess));
    Settle();
    // The box as the program shows it, answered with F1, then OK.
    const NvMessageBoxHandler kept =
        NvSetMessageBoxHandler([](const std::string& text, const std::string& caption, unsigned type) {
            return NvShowMessageBox(GetMainFrame(), text, caption, type);
        });
    std::string said;
    const std::string out = m_dir.File("photo.gcode");
    nvtest::CModalAnswerer answerer([&](QWidget* modal) {
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            files->selectFile(QString::fromStdString(out));
            if (auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(QString::fromStdString(out));
            static_cast<QDialog*>(files)->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            said = box->text().toStdString();
            QTest::keyClick(box, Qt::Key_F1);
            box->accept();
        }
    });
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::ExportGcode));
    Settle();
    NvSetMessageBoxHandler(kept);
    EXPECT_NE(said.find("This parameter set does not suit the machine"), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(out));
    ASSERT_NE(Help().Window(), nullptr);
    EXPECT_EQ(Viewer().CurrentPage().toString(), PageOf(QStringLiteral("messages")));
    const QString page = QString::fromUtf8(Viewer().Engine().fileData(Viewer().CurrentPage()));
    for (const char* held : {"id=\"gcode\"", "This parameter set does not suit the machine",
                             "The set fits a laser of at most", "href=\"machines.html#grbl-setup\"",
                             "Or lower Speed in the Interactive Parameters Panel"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(held))) << held;
}

// A new GRBL user finds the way in the help: the front page and "From
// Photograph to Engraving" name GRBL lasers and G-code; the machines page
// takes the user through the machine dialog's values one by one, with
// why, and says $110 is the laser's maximum speed, not a value "for the
// time" alone.
TEST_F(AppHelp, TheHelpTakesANewGrblUserToGcode)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::HelpTopics));   // Help > Help Topics
    const auto text = [&](const char* topic) {
        return QString::fromUtf8(Viewer().Engine().fileData(QUrl(PageOf(QString::fromLatin1(topic)))));
    };
    for (const char* topic : {"contents", "workflow"}) {
        SCOPED_TRACE(topic);
        const QString page = text(topic);
        for (const char* word : {"GRBL", "G-code", "href=\"gcode.html\"", "href=\"machines.html#grbl-setup\""})
            EXPECT_TRUE(page.contains(QString::fromLatin1(word))) << word;
    }
    const QString machines = text("machines");
    EXPECT_FALSE(machines.contains(QStringLiteral("for the time")));
    const int steps = machines.indexOf(QStringLiteral("<h2 id=\"grbl-setup\">"));
    ASSERT_GE(steps, 0);
    const QString setup = machines.mid(steps, machines.indexOf(QStringLiteral("</ol>"), steps) - steps);
    // Each value of the machine dialog a GRBL laser needs, in the order of
    // the steps, each with why.
    int at = 0;
    for (const char* value : {"$$", "File &gt; System Defaults &gt; Select Machine...", "Driven over GRBL",
                              "The Laser's Own Values", "Full power S ($30)", "Acceleration ($120)",
                              "Serial port", "Origin", "Send to Laser"}) {
        const int found = setup.indexOf(QString::fromUtf8(value), at);
        EXPECT_GE(found, 0) << value;
        if (found >= 0) at = found;
    }
    EXPECT_GE(setup.count(QStringLiteral("<li>")), 6);
    EXPECT_GE(setup.count(QStringLiteral("Why:")), 3);
}

TEST_F(AppHelp, WithoutTheHelpFilesAMessageSaysSo)
{
    std::filesystem::remove_all(m_dir.Path() / "program" / "help");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::HelpTopics));   // Help > Help Topics
    EXPECT_EQ(Help().Window(), nullptr);
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.back().rfind("The help topics are not installed.", 0), 0u) << m_messages.back();
}

}  // namespace

namespace {

class AppHelpShots : public AppHelp {};

}  // namespace

// Pictures for a person to look at: the whole screen with the help window
// on each topic of the laser (scripts/shots.sh; under NV_SHOTS_XVFB=1 with
// NV_SHOTS_SIZE=800x600 and NV_SHOTS_WM=openbox, as a user sees them).
TEST_F(AppHelpShots, TheLaserAndGcodeTopics)
{
    ASSERT_TRUE(Start());
    for (const char* topic : {"send-to-laser", "send-to-laser.faults", "gcode", "gcode.feed", "machines.grbl-setup",
                              "messages.gcode"}) {
        ASSERT_TRUE(Help().ShowTopic(QString::fromLatin1(topic))) << topic;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Viewer()));
        QCoreApplication::processEvents();
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen->geometry();
        const QString name = ShotsFolder() + QStringLiteral("/help_%1_%2x%3_%4.png")
                                                 .arg(QString::fromLatin1(topic))
                                                 .arg(area.width())
                                                 .arg(area.height())
                                                 .arg(qEnvironmentVariable("NV_SHOTS_WM", QStringLiteral("nowm")));
        EXPECT_TRUE(screen->grabWindow(0).save(name)) << name.toStdString();
    }
}
