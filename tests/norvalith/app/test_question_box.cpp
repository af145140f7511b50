/*
 * Checks CDlgMessageBoxDontShow at three levels. InitDialog alone is enough for texts, visibility
 * and geometry; modal runs check the answer and the states stored in m_bDontShow and m_bAlways;
 * DoModalForAlert ties the box to one of CAppEnvironment's alert switches. The m_ fields are set
 * before the dialog starts and read after it ends. DoModal blocks, so the user's actions are
 * queued on a zero timer beforehand and run inside its event loop.
 */
#include "CAppEnvironment.h"
#include "CDlgMessageBoxDontShow.h"
#include "CStringTable.h"
#include "GrabWidget.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Box = CDlgMessageBoxDontShow;

// Runs the box modally and acts on it once it is up.
int RunWith(Box& box, std::function<void(Box&)> act)
{
    // Must be queued before DoModal, which returns only once the box is closed. The action
    // therefore has to end the box itself, or the test hangs.
    QTimer::singleShot(0, &box, [&box, act] { act(box); });
    return box.DoModal();
}

void Click(Box& box, int id)
{
    // A check box reacts only on its indicator and label, so a click at the default spot, the
    // widget's centre, could miss when the label is short or empty. A point near the corner hits
    // buttons and check boxes alike.
    QTest::mouseClick(box.GetDlgItemAs<QAbstractButton>(id), Qt::LeftButton,
                      Qt::NoModifier, QPoint(4, 4));
}

}  // namespace

TEST(QuestionBox, DefaultsShowYesNoAndOneUnlabelledCheckBox)
{
    Box box;
    ASSERT_TRUE(box.InitDialog());
    EXPECT_EQ(box.windowTitle(), QString());
    EXPECT_EQ(box.GetDlgItemText(Box::kMessageId), "");
    EXPECT_EQ(box.GetDlgItemText(IDOK), "YES");
    EXPECT_EQ(box.GetDlgItemText(IDCANCEL), "NO");
    EXPECT_EQ(box.GetDlgItemText(Box::kDontShowId), "");
    // isHidden() tells whether the control itself was hidden. isVisible() would be false for all
    // of them here, as the box is never shown.
    EXPECT_FALSE(box.GetDlgItem(Box::kDontShowId)->isHidden());
    EXPECT_EQ(box.IsDlgButtonChecked(Box::kDontShowId), 0);
    EXPECT_TRUE(box.GetDlgItem(Box::kAlwaysId)->isHidden());
    EXPECT_FALSE(box.GetDlgItem(IDOK)->isHidden());
    EXPECT_FALSE(box.GetDlgItem(IDCANCEL)->isHidden());
    EXPECT_EQ(box.size(), QSize(300, 130));
}

TEST(QuestionBox, ButtonsAndCheckBoxesSitAtTheCallersSize)
{
    Box box;
    box.m_strTitle = "Norvalith";
    box.m_strMessage = "The image resolution (300 dpi) does not match the machine (500 dpi). Continue?";
    box.m_strDontShowText = CStringTable::App().Get(5205);
    box.m_strAlwaysText = "Always use this answer";
    box.m_bShowAlways = 1;
    box.m_bAlways = 1;
    box.m_nWidth = 425;
    box.m_nHeight = 250;
    ASSERT_TRUE(box.InitDialog());
    EXPECT_EQ(box.size(), QSize(425, 250));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Norvalith"));
    EXPECT_EQ(box.GetDlgItemText(Box::kDontShowId), "Don't show this message again.");
    EXPECT_EQ(box.IsDlgButtonChecked(Box::kAlwaysId), 1);
    const QRect b1 = box.GetDlgItem(IDOK)->geometry();
    const QRect b2 = box.GetDlgItem(IDCANCEL)->geometry();
    const QRect c1 = box.GetDlgItem(Box::kDontShowId)->geometry();
    const QRect c2 = box.GetDlgItem(Box::kAlwaysId)->geometry();
    EXPECT_EQ(b1.right() + 1, 425 - 10);
    EXPECT_EQ(b1.bottom() + 1, 250 - 11);
    // With both buttons w wide, OK covers 415 - w to 415 and this one ends at 405 - w, which
    // leaves 10 pixels between them.
    EXPECT_EQ(b2.left(), 425 - 2 * b2.width() - 20);
    EXPECT_EQ(b2.bottom() + 1, 250 - 11);
    EXPECT_LT(b2.right(), b1.left());                   // side by side
    EXPECT_EQ(c1.bottom() + 1, 250 - 11);
    // The lower check box ends at 239. With both h high, this one ends at 235 - h and the lower
    // one starts at 239 - h, 4 pixels further down.
    EXPECT_EQ(c2.top(), 250 - 2 * c2.height() - 15);
    // MapDialogRect turns dialog units into pixels by the dialog's font, so the expected margin is
    // computed rather than written as a number.
    EXPECT_EQ(c1.left(), box.MapDialogRect(QRect(7, 0, 1, 1)).left());
    // The message keeps its place from the template and spans the window,
    // with the same margin on the right, down to the check boxes.
    const QRect message = box.GetDlgItem(Box::kMessageId)->geometry();
    EXPECT_EQ(message.topLeft(), box.MapDialogRect(QRect(7, 15, 275, 84)).topLeft());
    EXPECT_EQ(message.right() + 1, 425 - message.left());
    EXPECT_LT(message.bottom(), c2.top());
    box.show();
    EXPECT_TRUE(GrabWidget(&box, "question_box"));
}

TEST(QuestionBox, AnswersAndCheckBoxStatesComeBack)
{
    {
        Box box;
        const int answer = RunWith(box, [](Box& b) {
            Click(b, Box::kDontShowId);
            Click(b, IDOK);
        });
        EXPECT_EQ(answer, IDOK);
        EXPECT_EQ(box.m_bDontShow, 1);
        EXPECT_EQ(box.m_bAlways, 0);
    }
    {
        // Ticked and answered NO: the state is still stored.
        Box box;
        box.m_bShowAlways = 1;
        const int answer = RunWith(box, [](Box& b) {
            Click(b, Box::kDontShowId);
            Click(b, Box::kAlwaysId);
            Click(b, IDCANCEL);
        });
        EXPECT_EQ(answer, IDCANCEL);
        EXPECT_EQ(box.m_bDontShow, 1);
        EXPECT_EQ(box.m_bAlways, 1);
    }
    {
        // The close box counts as Cancel and stores both states.
        Box box;
        // The box opens ticked, so the click clears it, and the 0 must be stored even though the
        // answer is Cancel.
        box.m_bDontShow = 1;
        const int answer = RunWith(box, [](Box& b) {
            Click(b, Box::kDontShowId);       // untick
            b.close();
        });
        EXPECT_EQ(answer, IDCANCEL);
        EXPECT_EQ(box.m_bDontShow, 0);
    }
    {
        Box box;
        const int answer = RunWith(box, [](Box& b) { QTest::keyClick(&b, Qt::Key_Escape); });
        EXPECT_EQ(answer, IDCANCEL);
    }
}

TEST(QuestionBox, DontShowAgainSilencesTheNextQuestionThroughTheAlertSwitches)
{
    CAppEnvironment env;
    // If the switch started cleared, the first question below would never be shown.
    ASSERT_EQ(env.m_bAlertSaveImage, 1);
    int shown = 0;
    auto ask = [&](std::function<void(Box&)> act, bool storeAfterNo) {
        Box box;
        box.m_strMessage = "Image saved.";
        box.m_strDontShowText = CStringTable::App().Get(5205);
        box.m_strOkText = CStringTable::App().Get(5207);
        // Only the OK button is left, which is why the NO answers further down are given by
        // closing the box.
        box.m_bShowCancel = 0;
        // The timer is bound to the box. When the alert is silenced no event loop runs and the box
        // is destroyed first, so the action never fires and shown keeps its count.
        QTimer::singleShot(0, &box, [&box, act, &shown] {
            ++shown;
            act(box);
        });
        return box.DoModalForAlert(env.m_bAlertSaveImage, storeAfterNo);
    };
    // Answered without ticking: asked again next time.
    EXPECT_EQ(ask([](Box& b) { Click(b, IDOK); }, false), IDOK);
    EXPECT_EQ(env.m_bAlertSaveImage, 1);
    EXPECT_EQ(ask([](Box& b) {
                  Click(b, Box::kDontShowId);
                  Click(b, IDOK);
              }, false),
              IDOK);
    EXPECT_EQ(env.m_bAlertSaveImage, 0);
    EXPECT_EQ(shown, 2);
    // Silenced: nothing is shown and the bit is clear in the saved switches.
    EXPECT_EQ(ask([](Box& b) { Click(b, IDOK); }, false), 0);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(env.GetAlertBits() & (1u << 4), 0u);

    // Ticked and answered NO: the resolution warning keeps its switch, the
    // stored-machine question clears it.
    env.m_bAlertSaveImage = 1;
    auto tickAndNo = [](Box& b) {
        Click(b, Box::kDontShowId);
        b.close();
    };
    // Same clicks, different last argument: false keeps the switch after a NO although the box was
    // ticked, true clears it.
    EXPECT_EQ(ask(tickAndNo, false), IDCANCEL);
    EXPECT_EQ(env.m_bAlertSaveImage, 1);
    EXPECT_EQ(ask(tickAndNo, true), IDCANCEL);
    EXPECT_EQ(env.m_bAlertSaveImage, 0);
}
