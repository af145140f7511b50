#include "CDialog.h"
#include "NvEventWait.h"
#include "NvMessageBox.h"
#include "NvModalAnswerer.h"
#include "NvWidgetMessageBox.h"
#include "NvXServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Clicks the button with the given text in the message box that is up next.
void ClickWhenShown(const QString& buttonText, QString* seenText = nullptr, QString* seenTitle = nullptr,
                    QMessageBox::Icon* seenIcon = nullptr)
{
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        if (seenText) *seenText = box->text();
        if (seenTitle) *seenTitle = box->windowTitle();
        if (seenIcon) *seenIcon = box->icon();
        for (QAbstractButton* b : box->buttons()) {
            if (b->text().remove(u'&') == buttonText) {
                b->click();
                return;
            }
        }
        if (buttonText == QStringLiteral("<esc>")) QTest::keyClick(box, Qt::Key_Escape);
    });
}

}  // namespace

TEST(WidgetMessageBox, ShowsTheTextAndReturnsTheButtonPressed)
{
    NvUseWidgetMessageBox();
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    ClickWhenShown(QStringLiteral("No"), &text, &title, &icon);
    EXPECT_EQ(NvMessageBox("Overwrite <b>file</b>?", "Norvalith", NvMb::YesNo | NvMb::IconQuestion), IDNO);
    EXPECT_EQ(text, QStringLiteral("Overwrite <b>file</b>?"));
    EXPECT_EQ(title, QStringLiteral("Norvalith"));
    EXPECT_EQ(icon, QMessageBox::Question);

    ClickWhenShown(QStringLiteral("Retry"));
    EXPECT_EQ(NvMessageBox("x", "y", NvMb::RetryCancel | NvMb::IconError), IDRETRY);
    // Escape answers Cancel where the box has one.
    ClickWhenShown(QStringLiteral("<esc>"));
    EXPECT_EQ(NvMessageBox("x", "y", NvMb::YesNoCancel), IDCANCEL);
    ClickWhenShown(QStringLiteral("<esc>"));
    EXPECT_EQ(NvMessageBox("x", "y", NvMb::Ok | NvMb::IconInformation), IDOK);
    NvSetMessageBoxHandler(nullptr);
}

// A box that no window of the program's owns (at a start, before the
// main window, as a second copy's refusal of its lock) comes to the front
// and stays above the other programs' windows while it is up; a box a
// window owns stays with that window.
TEST(WidgetMessageBox, ABoxWithoutAnOwnerComesToTheFront)
{
    NvUseWidgetMessageBox();
    struct Seen {
        bool owned = false;
        bool onTop = false;
        bool active = false;
    };
    const auto look = [](Seen& seen) {
        QTimer::singleShot(0, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            seen.owned = box->parentWidget() != nullptr;
            seen.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            // Activation comes as an event of its own.
            const auto active = [box] { return QApplication::activeWindow() == box; };
            seen.active = active() || nvtest::WaitForEvent(box, QEvent::WindowActivate, active);
            box->buttons().first()->click();
        });
    };
    Seen alone;
    look(alone);
    EXPECT_EQ(NvMessageBox("No copy found.", "Norvalith", NvMb::Ok | NvMb::IconWarning), IDOK);
    EXPECT_FALSE(alone.owned);
    EXPECT_TRUE(alone.onTop);
    EXPECT_TRUE(alone.active);

    QMainWindow window;
    window.show();
    window.activateWindow();
    Seen owned;
    look(owned);
    EXPECT_EQ(NvMessageBox("Saved.", "Norvalith", NvMb::Ok), IDOK);
    EXPECT_TRUE(owned.owned);
    EXPECT_FALSE(owned.onTop);
}

// On an X server with a window manager, where another program's window has
// the focus: a box that no window of the program's owns (a start's
// refusal) comes up and takes the focus from it, as the X server and the
// other program see it, also where the manager gives a new window no focus
// by itself.
TEST(WidgetMessageBox, ABoxWithoutAnOwnerTakesTheFocusFromAnotherProgramsWindowOnX)
{
    NV_RUN_ON_X_WITH((nvtest::CXSetup {.windowManager = true, .focusNewWindows = false}));
    NvUseWidgetMessageBox();
    nvtest::CXClient other;
    ASSERT_TRUE(other.Start({QStringLiteral("window"), QStringLiteral("Another program")}));
    ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
    struct Seen {
        bool owned = true;
        bool active = false;
        bool otherLostTheFocus = false;
    } seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        seen.owned = box->parentWidget() != nullptr;
        // This program's window with the focus, as the X server tells it.
        const auto active = [box] {
            return box->windowHandle() && QGuiApplication::focusWindow() == box->windowHandle();
        };
        seen.active = active() || nvtest::WaitForSignal(qApp, &QGuiApplication::focusWindowChanged, active);
        seen.otherLostTheFocus = seen.active && other.WaitFor(QStringLiteral("inactive"));
        box->buttons().first()->click();
    });
    EXPECT_EQ(NvMessageBox("Norvalith is already running.", "Norvalith", NvMb::Ok | NvMb::IconWarning), IDOK);
    EXPECT_FALSE(seen.owned);
    EXPECT_TRUE(seen.active);
    EXPECT_TRUE(seen.otherLostTheFocus);
    EXPECT_EQ(other.End(), 0);
    NvSetMessageBoxHandler(nullptr);
}

TEST(WidgetMessageBox, AWorkerThreadsQuestionIsAskedOnTheInterfaceThread)
{
    NvUseWidgetMessageBox();
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    bool shownOnGuiThread = false;
    nvtest::CModalAnswerer yes([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            shownOnGuiThread = QThread::currentThread() == qApp->thread();
            for (QAbstractButton* b : box->buttons())
                if (b->text().remove(u'&') == QStringLiteral("Yes")) b->click();
        }
    });
    nvtest::CWake answered;
    std::thread worker([&] {
        answer = NvMessageBox("Continue?", "Norvalith", NvMb::YesNo | NvMb::DefButton2);
        done = true;
        answered.Post();
    });
    EXPECT_TRUE(answered.Wait([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(yes.Count<QMessageBox>(), 1);
    EXPECT_EQ(answer.load(), IDYES);
    EXPECT_TRUE(shownOnGuiThread);
    NvSetMessageBoxHandler(nullptr);
}

// A dialog given no owner never belongs to a window that may be deleted
// while it is up: a splash screen, a window that deletes itself when
// closed, a marked one (a progress window). Such a window stands aside for
// the window it belongs to, else for the main window; any other active
// window owns the dialog as before.
TEST(DialogOwner, NoDialogBelongsToAWindowThatMayGo)
{
    QMainWindow main;
    main.resize(400, 300);
    main.show();
    QWidget other;
    other.resize(200, 100);
    other.show();
    const struct {
        const char* what;
        std::function<QWidget*()> make;
        QWidget* owner;
    } cases[] = {
        {"a splash screen", [] { return new QWidget(nullptr, Qt::SplashScreen); }, &main},
        {"a window that deletes itself when closed",
         [] {
             auto* w = new QWidget(nullptr, Qt::Window);
             w->setAttribute(Qt::WA_DeleteOnClose);
             return w;
         },
         &main},
        {"a marked window of the main window",
         [&main] {
             auto* w = new QWidget(&main, Qt::Dialog);
             NvNeverOwnDialogs(w);
             return w;
         },
         &main},
        {"a marked window of another window",
         [&other] {
             auto* w = new QWidget(&other, Qt::Dialog);
             NvNeverOwnDialogs(w);
             return w;
         },
         &other},
        {"an ordinary window", [] { return new QWidget(nullptr, Qt::Window); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<QWidget> window(c.make());
        window->resize(120, 80);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_EQ(QApplication::activeWindow(), window.get());
        EXPECT_EQ(NvDialogOwner(), c.owner ? c.owner : window.get());
    }
}

namespace {

// What the test saw of the dialog each time it showed.
struct COwnerGoneSeen {
    int shows = 0;
    bool firstOverItsOwner = false;
    QWidget* ownerAfter = nullptr;
    bool sameDialog = true;
};

}  // namespace

// A message box or a dialog whose owner is destroyed while it is up is not
// destroyed with it (the owner deleted at once, or deleting itself as a
// splash does): it moves to the next owner, stays up, and the user's answer
// is what the call returns.
TEST(DialogOwner, ADialogOutlivesItsOwnerAndIsStillAnswered)
{
    NvUseWidgetMessageBox();
    QMainWindow main;
    main.resize(400, 300);
    main.show();
    const struct {
        const char* what;
        bool later;
    } goings[] = {{"deleted", false}, {"deleting itself", true}};
    for (const auto& going : goings) {
        SCOPED_TRACE(going.what);
        for (const bool box : {true, false}) {
            SCOPED_TRACE(box ? "a message box" : "a dialog");
            QPointer<QWidget> owner = new QWidget(nullptr, Qt::Window);
            owner->resize(200, 100);
            owner->show();
            COwnerGoneSeen seen;
            QPointer<QWidget> first;
            nvtest::CModalAnswerer answerer([&](QWidget* dialog) {
                if (++seen.shows == 1) {
                    // The first show: its owner goes, and the dialog is left up.
                    first = dialog;
                    seen.firstOverItsOwner = dialog->parentWidget() == owner.data();
                    if (going.later) {
                        // On its own timer, as the splash does.
                        QWidget* w = owner.data();
                        QTimer::singleShot(0, w, [w] { w->deleteLater(); });
                        ASSERT_TRUE(nvtest::WaitForDeletion(w));
                    } else {
                        delete owner.data();
                    }
                    return;
                }
                seen.sameDialog = dialog == first.data();
                seen.ownerAfter = dialog->parentWidget();
                if (auto* b = qobject_cast<QMessageBox*>(dialog)) {
                    for (QAbstractButton* button : b->buttons())
                        if (button->text().remove(u'&') == QStringLiteral("No")) button->click();
                } else if (auto* d = qobject_cast<CDialog*>(dialog)) {
                    d->EndDialog(IDNO);
                }
            });
            int answer = 0;
            if (box) {
                answer = NvShowMessageBox(owner, "Keep the photo?", "Norvalith", NvMb::YesNo | NvMb::IconQuestion);
            } else {
                CDialog dialog(NvDialogTemplate(1, "Question", 120, 40, NvStyle::ModalDialog), owner);
                answer = dialog.DoModal();
            }
            EXPECT_TRUE(owner.isNull());
            EXPECT_TRUE(seen.firstOverItsOwner);
            EXPECT_EQ(seen.shows, 2);
            EXPECT_TRUE(seen.sameDialog);
            EXPECT_EQ(seen.ownerAfter, &main);
            EXPECT_EQ(answer, IDNO);
        }
    }
    NvSetMessageBoxHandler(nullptr);
}
