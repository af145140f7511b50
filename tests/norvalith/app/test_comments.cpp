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

// Text typed or pasted into the edit comes back as a comment keeps it: a
// vertical tab or a form feed (the line and page breaks of a word
// processor's text) as a line break, a lone CR as a line of its own, and
// the control characters that show nothing (ESC, DEL, NUL) left out; so
// the session's file holds the comments and opens again.
TEST(Comments, PastedControlCharactersBecomeWhatACommentKeeps)
{
    CDlgComments dlg("");
    const int r = RunWith(dlg, [](CDlgComments& d) {
        auto* edit = d.GetDlgItemAs<QPlainTextEdit>(CDlgComments::kEditId);
        const char pasted[] = "line 1\vline 2\fpage 2\rnext \x1b[1mbold\x1b[0m\x7f\tend\0.";
        edit->insertPlainText(QString::fromUtf8(pasted, sizeof pasted - 1));
        QTest::mouseClick(d.GetDlgItemAs<QPushButton>(IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(dlg.m_strComments, "line 1\r\nline 2\r\npage 2\r\nnext [1mbold[0m\tend.");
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
