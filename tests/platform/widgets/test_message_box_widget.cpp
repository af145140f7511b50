#include "NvEventWait.h"
#include "NvMessageBox.h"
#include "NvModalAnswerer.h"
#include "NvQtTestApp.h"
#include "NvWidgetMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>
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
