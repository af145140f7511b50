#include "CForm.h"
#include "CFormLabel.h"
#include "CHelpCarry.h"
#include "CHelpPopup.h"
#include "CHelpService.h"
#include "CHelpWindow.h"
#include "HelpTestSupport.h"
#include "NvMessageBox.h"
#include "CSSCommand.h"
#include "CPictureBox.h"
#include "CSSPanel.h"
#include "FormsTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// A small window as the help tables describe one: own numbers, a label that
// shows its box's number, a panel that does not answer, the background.
const CFormControlSpec kHelpControls[] = {
    {.name = "cmdQuest", .kind = FormCtl::Command3D, .left = 7000, .top = 0, .width = 555, .height = 495,
     .text = "?", .help = 3099},
    {.name = "txtBlack", .kind = FormCtl::TextBox, .left = 300, .top = 300, .width = 900, .height = 315, .help = 3039},
    {.name = "lblBlack", .kind = FormCtl::Label, .left = 300, .top = 700, .width = 900, .height = 255,
     .text = "Black", .helpFrom = "txtBlack"},
    {.name = "pnlP", .index = 1, .kind = FormCtl::Panel3D, .left = 2000, .top = 300, .width = 3000,
     .height = 2000},
    {.name = "lblPower", .kind = FormCtl::Label, .parent = "pnlP", .parentIndex = 1, .left = 200, .top = 200,
     .width = 1000, .height = 255, .text = "Power"},
    {.name = "pnlF", .index = 4, .kind = FormCtl::Panel3D, .left = 300, .top = 2600, .width = 1500,
     .height = 435, .help = 3507},
    {.name = "lblF", .index = 4, .kind = FormCtl::Label, .parent = "pnlF", .parentIndex = 4, .left = 60,
     .top = 60, .width = 800, .height = 255, .text = "OFF", .helpFrom = "pnlF", .helpFromIndex = 4},
    {.name = "cmbDPI", .kind = FormCtl::ComboBox, .left = 2000, .top = 2600, .width = 1500, .height = 315,
     .help = 3008},
    {.name = "pnlPic", .kind = FormCtl::Panel3D, .left = 4000, .top = 2600, .width = 1500, .height = 900,
     .help = kHelpForm},
};

CFormSpec HelpSpec()
{
    CFormSpec s;
    s.name = "frmHelpTest";
    s.caption = "Help Test";
    s.width = 7680;
    s.height = 4000;
    s.help = 3000;
    return s;
}

QPoint CentreOf(QWidget* w) { return w->rect().center(); }

}  // namespace

TEST(ContextHelp, DropTargetsResolveByTheLayout)
{
    CScopedScreen screen(1024, 768);
    CForm form(HelpSpec(), kHelpControls);
    struct Case { QWidget* target; std::optional<int> number; };
    auto* combo = form.Ctl<QComboBox>("cmbDPI");
    const Case cases[] = {
        {form.Control("txtBlack"), 3039},
        {form.Control("lblBlack"), 3039},                 // a label shows its box's number
        {form.Control("lblPower"), std::nullopt},         // a heading does not answer
        {form.Control("pnlP", 1), std::nullopt},          // nor does its panel
        {form.Control("lblF", 4), 3507},                  // the stage button's caption
        {combo->lineEdit(), 3008},                        // a part of a control counts as the control
        {form.Control("pnlPic"), 3000},                   // the window's own number
        {&form.Surface(), 3000},                          // the background
        {&form, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target->objectName().toStdString());
        EXPECT_EQ(CForm::HelpNumberFor(c.target), c.number);
    }
    QWidget stray;
    EXPECT_EQ(CForm::HelpNumberFor(&stray), std::nullopt);
}

TEST(ContextHelp, CarryTheQuestionMarkToAControl)
{
    CScopedScreen screen(1024, 768);
    CHelpRecorder help;
    CForm form(HelpSpec(), kHelpControls);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* quest = form.Ctl<CSSCommand>("cmdQuest");
    CHelpCarry* carry = CHelpCarry::Arm(quest);
    EXPECT_EQ(CHelpCarry::Arm(quest), carry);
    int clicks = 0;
    QObject::connect(quest, &CSSCommand::Click, [&] { ++clicks; });

    auto releaseOver = [&](QWidget* target) {
        const QPoint at = quest->mapFromGlobal(target->mapToGlobal(CentreOf(target)));
        QTest::mouseRelease(quest, Qt::LeftButton, {}, at);
    };

    // Press, drag to the label "Black", release: the black box's pop-up.
    QTest::mousePress(quest, Qt::LeftButton, {}, CentreOf(quest));
    EXPECT_TRUE(carry->Carrying());
    releaseOver(form.Control("lblBlack"));
    EXPECT_FALSE(carry->Carrying());
    ASSERT_EQ(help.calls.size(), 1u);
    EXPECT_EQ(help.calls[0].request, HelpRequest::Popup);
    EXPECT_EQ(help.calls[0].number, 3039);
    EXPECT_EQ(help.calls[0].window, "frmHelpTest");

    // A click on the button itself keeps the "?" in hand until the next
    // release, which here lands on the background.
    QTest::mousePress(quest, Qt::LeftButton, {}, CentreOf(quest));
    QTest::mouseRelease(quest, Qt::LeftButton, {}, CentreOf(quest));
    EXPECT_TRUE(carry->Carrying());
    EXPECT_EQ(help.calls.size(), 1u);
    const QPoint background = quest->mapFromGlobal(form.Surface().mapToGlobal(QPoint(5, 5)));
    QTest::mouseRelease(quest, Qt::LeftButton, {}, background);
    ASSERT_EQ(help.calls.size(), 2u);
    EXPECT_EQ(help.calls[1].number, 3000);

    // A heading that does not answer: nothing shows.
    QTest::mousePress(quest, Qt::LeftButton, {}, CentreOf(quest));
    releaseOver(form.Control("lblPower"));
    EXPECT_EQ(help.calls.size(), 2u);
    EXPECT_FALSE(carry->Carrying());

    // Esc puts the "?" down.
    QTest::mousePress(quest, Qt::LeftButton, {}, CentreOf(quest));
    QTest::keyClick(quest, Qt::Key_Escape);
    EXPECT_FALSE(carry->Carrying());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(clicks, 0);                     // the armed button never clicks

    // F1 on a focused control shows its pop-up too.
    form.activateWindow();
    form.Control("txtBlack")->setFocus();
    QTest::keyClick(form.Control("txtBlack"), Qt::Key_F1);
    ASSERT_EQ(help.calls.size(), 3u);
    EXPECT_EQ(help.calls[2].number, 3039);
}

namespace {

// One control of each kind that takes the keyboard focus, each with a
// number of its own; a button without one; a label that shows its box's.
const CFormControlSpec kFocusControls[] = {
    {.name = "cmdGo", .kind = FormCtl::Command3D, .left = 100, .top = 100, .width = 900, .height = 400,
     .text = "Go", .help = 101},
    {.name = "chk3D", .kind = FormCtl::Check3D, .left = 100, .top = 600, .width = 900, .height = 300, .text = "A",
     .help = 102},
    {.name = "opt3D", .kind = FormCtl::Option3D, .left = 100, .top = 1000, .width = 900, .height = 300, .text = "B",
     .help = 103},
    {.name = "cmdPlain", .kind = FormCtl::Command, .left = 100, .top = 1400, .width = 900, .height = 400,
     .text = "C", .help = 104},
    {.name = "chkPlain", .kind = FormCtl::Check, .left = 100, .top = 1900, .width = 900, .height = 300, .text = "D",
     .help = 105},
    {.name = "optPlain", .kind = FormCtl::Option, .left = 100, .top = 2300, .width = 900, .height = 300, .text = "E",
     .help = 106},
    {.name = "txtBox", .kind = FormCtl::TextBox, .left = 2000, .top = 100, .width = 900, .height = 300, .help = 107},
    {.name = "txtLines", .kind = FormCtl::MultiLineText, .left = 2000, .top = 500, .width = 900, .height = 600,
     .help = 108},
    {.name = "cmbList", .kind = FormCtl::ComboBox, .left = 2000, .top = 1200, .width = 900, .height = 300, .help = 109},
    {.name = "lstItems", .kind = FormCtl::ListBox, .left = 2000, .top = 1600, .width = 900, .height = 600, .help = 110},
    {.name = "hsbLevel", .kind = FormCtl::HScrollBar, .left = 2000, .top = 2300, .width = 900, .height = 250,
     .help = 111},
    {.name = "vsbLevel", .kind = FormCtl::VScrollBar, .left = 3100, .top = 100, .width = 250, .height = 900,
     .help = 112},
    {.name = "picView", .kind = FormCtl::PictureBox, .left = 3500, .top = 100, .width = 900, .height = 900,
     .help = 113},
    {.name = "cmdQuest", .kind = FormCtl::Command3D, .left = 3500, .top = 1100, .width = 555, .height = 495,
     .text = "?"},
    {.name = "cmdExit", .kind = FormCtl::Command3D, .left = 3500, .top = 1700, .width = 900, .height = 400,
     .text = "EXIT", .help = 114},
};

// Where a widget lies on the screen.
QRect GlobalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

}  // namespace

// F1, as a user presses it, goes to the control that has the keyboard
// focus; the window shows that control's pop-up (the window's own for a
// control without one) beside the control, wherever the pointer is, also
// while another window is the active one.
TEST(ContextHelp, F1ShowsThePopUpOfTheFocusedControlBesideIt)
{
    CScopedScreen screen(1024, 768);
    CHelpService& help = CHelpService::Instance();
    for (int n : {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 3000})
        help.SetPopupText(n, QStringLiteral("Pop-up %1.").arg(n));
    CForm form(HelpSpec(), kFocusControls);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QWidget other;
    other.resize(100, 60);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QCursor::setPos(QPoint(0, 0));

    struct Case {
        const char* name;
        int shows;
    };
    const Case cases[] = {
        {"cmdGo", 101},    {"chk3D", 102},    {"opt3D", 103},    {"cmdPlain", 104}, {"chkPlain", 105},
        {"optPlain", 106}, {"txtBox", 107},   {"txtLines", 108}, {"cmbList", 109},  {"lstItems", 110},
        {"hsbLevel", 111}, {"vsbLevel", 112}, {"picView", 113},  {"cmdQuest", 3000}, {"cmdExit", 114},
    };
    for (const bool active : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (active ? "" : ", another window active"));
            QWidget* control = form.Control(c.name);
            ASSERT_NE(control, nullptr);
            QApplication::setActiveWindow(active ? static_cast<QWidget*>(&form) : &other);
            control->setFocus();
            QWidget* focus = form.focusWidget();
            ASSERT_TRUE(focus == control || control->isAncestorOf(focus));
            CHelpPopup::HideShown();
            QTest::keyClick(focus, Qt::Key_F1);
            const CHelpPopup* note = CHelpPopup::Shown();
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(note->text(), QStringLiteral("Pop-up %1.").arg(c.shows));
            // Just below the control, across its width.
            const QRect at = GlobalRect(note), beside = GlobalRect(control);
            EXPECT_GT(at.top(), beside.bottom());
            EXPECT_LE(at.top() - beside.bottom(), 8);
            EXPECT_TRUE(at.left() <= beside.right() && at.right() >= beside.left());
        }
    }
    CHelpPopup::HideShown();
}

TEST(ContextHelp, PopupTextsAndTopics)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string popups = dir.filePath(QStringLiteral("popups.txt")).toStdString();
    {
        std::ofstream f(popups, std::ios::binary);
        f << "# pop-up texts\n3039\tThe black level.\\nType 0 to 255.\r\n"
          << "bad line\n\t no number\n-5\tnegative\n3000\tThe window.\n";
    }
    CHelpService& help = CHelpService::Instance();
    ASSERT_TRUE(help.LoadPopups(popups));
    EXPECT_EQ(help.PopupText(3039), QStringLiteral("The black level.\nType 0 to 255."));
    EXPECT_EQ(help.PopupText(3000), QStringLiteral("The window."));
    EXPECT_FALSE(help.HasPopup(-5));
    EXPECT_FALSE(help.LoadPopups(dir.filePath(QStringLiteral("missing.txt")).toStdString()));
    EXPECT_TRUE(help.HasPopup(3039));      // a failed load keeps what was there

    CHelpRecorder rec;
    QWidget window;
    window.setObjectName(QStringLiteral("frmProcess"));
    help.Popup(&window, 4242);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_TRUE(rec.calls[0].text.contains(QStringLiteral("4242")));
    for (int item = 1; item <= 6; ++item) EXPECT_EQ(help.HelpMenuCommand(&window, item, 120), item <= 4);
    help.Quit();
    ASSERT_EQ(rec.calls.size(), 6u);
    EXPECT_EQ(rec.calls[1].request, HelpRequest::Topic);
    EXPECT_EQ(rec.calls[1].number, 1);
    EXPECT_EQ(rec.calls[2].number, 120);
    EXPECT_EQ(rec.calls[2].text, QStringLiteral("120"));
    EXPECT_EQ(rec.calls[3].request, HelpRequest::Search);
    EXPECT_EQ(rec.calls[4].request, HelpRequest::HelpOnHelp);
    EXPECT_EQ(rec.calls[4].number, CHelpService::kHelpOnHelpTopic);
    EXPECT_EQ(rec.calls[5].request, HelpRequest::Quit);
}

// The Help menu's items on the screen: the help window opens the topic of
// the number with its title, its search runs, How to Use Help has a topic
// of its own, and Quit closes the window.
TEST(ContextHelp, HelpMenuItemsOpenTheHelpWindow)
{
    QTemporaryDir work;
    CHelpService& help = CHelpService::Instance();
    help.SetTopicHelp(NV_TEST_HELP_COLLECTION, work.path().toStdString(), QStringLiteral("Test Help"));
    QWidget window;
    window.setObjectName(QStringLiteral("frmProcess"));

    ASSERT_TRUE(help.HelpMenuCommand(&window, 2, 120));
    QPointer<CHelpWindow> viewer = help.TopicWindow();
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Test Help"));
    EXPECT_EQ(viewer->CurrentTitle(), QStringLiteral("Alpha Window"));
    EXPECT_TRUE(viewer->Browser().toPlainText().contains(QStringLiteral("burns the engraving into zanzibar wood")));

    ASSERT_TRUE(help.HelpMenuCommand(&window, 1, 120));
    EXPECT_EQ(viewer->CurrentTitle(), QStringLiteral("Test Help"));
    EXPECT_EQ(viewer->CurrentTab(), CHelpWindow::ContentsTab);

    ASSERT_TRUE(help.HelpMenuCommand(&window, 4, 120));
    EXPECT_EQ(viewer->CurrentTitle(), QStringLiteral("Beta Window"));
    EXPECT_TRUE(viewer->Browser().toPlainText().contains(QStringLiteral("shows the engraving before it burns")));

    ASSERT_TRUE(help.HelpMenuCommand(&window, 3, 120));
    EXPECT_EQ(viewer->CurrentTab(), CHelpWindow::SearchTab);
    QSignalSpy finished(viewer.data(), &CHelpWindow::SearchFinished);
    viewer->ShowSearch(QStringLiteral("zanzibar"));
    ASSERT_TRUE(WaitFor(finished));
    EXPECT_EQ(viewer->SearchHits().size(), 1);
    // Every command used the one window.
    EXPECT_EQ(help.TopicWindow(), viewer.data());

    // A topic the help does not have: a message, the page stays.
    std::vector<std::string> messages;
    const NvMessageBoxHandler previous = NvSetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return IDOK;
    });
    help.Topic(&window, 4242);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("4242"), std::string::npos);
    EXPECT_EQ(viewer->CurrentTitle(), QStringLiteral("Beta Window"));

    help.Quit();
    EXPECT_FALSE(viewer);
    EXPECT_EQ(help.TopicWindow(), nullptr);

    // Without the help files the window does not open; a message says so.
    help.SetTopicHelp(work.filePath(QStringLiteral("missing.qhc")).toStdString(), work.path().toStdString(),
                      QStringLiteral("Test Help"));
    help.Topic(&window, 120);
    EXPECT_EQ(help.TopicWindow(), nullptr);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("not installed"), std::string::npos);
    NvSetMessageBoxHandler(previous);
    help.SetTopicHelp(std::string(), std::string(), QString());
}
