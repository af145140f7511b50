#include "CDlgComments.h"
#include "GrabWidget.h"
#include "NvXServer.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

int RunWith(CDlgComments& dlg, std::function<void(CDlgComments&)> act)
{
    QTimer::singleShot(0, &dlg, [&dlg, act] { act(dlg); });
    return dlg.DoModal();
}

}  // namespace

TEST(Comments, EditsTheTextAndKeepsItsLineBreaks)
{
    {
        CDlgComments dlg("");
        ASSERT_TRUE(dlg.InitDialog());
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral(" Engraver's Comments"));
        auto* edit = dlg.GetDlgItemAs<QPlainTextEdit>(CDlgComments::kEditId);
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->toPlainText(), QString());
    }
    {
        // Several lines, a Windows-1252 letter; OK unchanged gives the same text.
        const std::string text = "Walnut plaque\r\nCaf\xE9 sign\r\n\r\nlast";
        CDlgComments dlg(text);
        const int r = RunWith(dlg, [](CDlgComments& d) {
            auto* edit = d.GetDlgItemAs<QPlainTextEdit>(CDlgComments::kEditId);
            EXPECT_TRUE(edit->hasFocus() || !d.isActiveWindow());
            EXPECT_EQ(edit->toPlainText(), QStringLiteral("Walnut plaque\nCaf\u00E9 sign\n\nlast"));
            QTest::mouseClick(d.GetDlgItemAs<QPushButton>(IDOK), Qt::LeftButton);
        });
        EXPECT_EQ(r, IDOK);
        EXPECT_EQ(dlg.m_strComments, text);
    }
    {
        // Typed lines come back with the session's line breaks; Enter in the
        // edit starts a new line instead of closing the box.
        CDlgComments dlg("x");
        const int r = RunWith(dlg, [](CDlgComments& d) {
            auto* edit = d.GetDlgItemAs<QPlainTextEdit>(CDlgComments::kEditId);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, "one");
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClicks(edit, "two");
            EXPECT_TRUE(d.isVisible());
            QTest::mouseClick(d.GetDlgItemAs<QPushButton>(IDOK), Qt::LeftButton);
        });
        EXPECT_EQ(r, IDOK);
        EXPECT_EQ(dlg.m_strComments, "one\r\ntwo");
    }
    {
        CDlgComments dlg("keep me");
        const int r = RunWith(dlg, [](CDlgComments& d) {
            d.SetDlgItemText(CDlgComments::kEditId, "changed");
            QTest::mouseClick(d.GetDlgItemAs<QPushButton>(IDCANCEL), Qt::LeftButton);
        });
        EXPECT_EQ(r, IDCANCEL);
        EXPECT_EQ(dlg.m_strComments, "keep me");
    }
}

// Ctrl+V (or Shift+Insert) with nothing on the X server's clipboard leaves
// the comments as they were, and the program goes on.
TEST(Comments, APasteFromAnEmptyClipboardLeavesThemAsTheyWere)
{
    NV_RUN_ON_X();
    const std::string text = "Walnut plaque\r\nsecond line";
    CDlgComments dlg(text);
    QString seen;
    const int r = RunWith(dlg, [&seen](CDlgComments& d) {
        auto* edit = d.GetDlgItemAs<QPlainTextEdit>(CDlgComments::kEditId);
        edit->setFocus();
        edit->moveCursor(QTextCursor::End);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
        seen = edit->toPlainText();
        QTest::mouseClick(d.GetDlgItemAs<QPushButton>(IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(seen.toStdString(), "Walnut plaque\nsecond line");
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(dlg.m_strComments, text);
}

// A picture for a person to look at (scripts/shots.sh; not a CTest test).
TEST(CommentsShots, TheBoxWithTwoLines)
{
    CDlgComments dlg("Engraved at 500 dpi on cherry.\r\nCustomer: Mrs. Hollis");
    ASSERT_TRUE(dlg.InitDialog());
    dlg.show();
    EXPECT_TRUE(GrabWidget(&dlg, "comments"));
}
