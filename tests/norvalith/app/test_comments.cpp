#include "CDlgComments.h"
#include "GrabWidget.h"
#include "NvLongPaste.h"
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

// Five mebibytes on one line, pasted from another program's clipboard or
// dropped on the box: it takes the first 4,000 characters (a printed
// page), says once, after the paste has returned, that the rest was left
// out, and the program answers at once; typing stops there, and OK gives
// what the box holds.
TEST(Comments, AFiveMebibyteLinePastedOrDroppedLeavesThemAPageAndIsSaidOnce)
{
    NV_RUN_ON_X();
    nvtest::CSaidBoxes said;
    nvtest::CLongLineOnTheClipboard owner;
    ASSERT_TRUE(owner.Start());
    const QString page = QStringLiteral("Walnut") + nvtest::LongLine().left(CDlgComments::kMaxChars - 6);
    const auto saidOnce = [&said] {
        const std::vector<nvtest::CSaidBoxes::Box> boxes = said.Take();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "The Engraver's Comments hold at most 4,000 characters, a printed page of text: "
                                 "the rest of what was pasted or dropped was left out.");
        EXPECT_EQ(boxes[0].caption, "Engraver's Comments");
    };
    CDlgComments dlg("Walnut");
    const int r = RunWith(dlg, [&](CDlgComments& d) {
        auto* edit = d.GetDlgItemAs<QPlainTextEdit>(CDlgComments::kEditId);
        edit->setFocus();
        edit->moveCursor(QTextCursor::End);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->toPlainText().size(), page.size());
        EXPECT_TRUE(edit->toPlainText() == page);
        ASSERT_TRUE(nvtest::TheProgramAnswers());
        saidOnce();

        edit->setPlainText(QStringLiteral("Walnut"));
        nvtest::DropText(edit, nvtest::LongLine());
        EXPECT_TRUE(edit->toPlainText() == page);
        ASSERT_TRUE(nvtest::TheProgramAnswers());
        saidOnce();

        QTest::keyClick(edit, Qt::Key_X);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(edit->toPlainText() == page);
        QTest::mouseClick(d.GetDlgItemAs<QPushButton>(IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(dlg.m_strComments, page.toStdString());
    EXPECT_TRUE(said.Take().empty());
    EXPECT_EQ(owner.End(), 0);
}

// Comments longer than the box holds, as a session saved before it had a
// limit keeps them (here a line and five mebibytes on one line): the box
// opens at once with their first 4,000 characters and says once that it
// shows only their start. OK with the text as shown, and Cancel, leave
// them whole; a change gives what the box holds.
TEST(Comments, StoredCommentsLongerThanTheBoxShowTheirStartAndStayWholeUnlessChanged)
{
    const std::string stored = "Cherry plaque\r\n" + nvtest::LongLine().toStdString();
    const QString shown = QStringLiteral("Cherry plaque\n") + nvtest::LongLine().left(CDlgComments::kMaxChars - 14);
    struct Case {
        const char* name;
        std::function<void(QPlainTextEdit*)> change;
        int button;
        std::string kept;
    };
    const Case cases[] = {
        {"OK as shown", [](QPlainTextEdit*) {}, IDOK, stored},
        {"Cancel", [](QPlainTextEdit* e) { QTest::keyClick(e, Qt::Key_Backspace); }, IDCANCEL, stored},
        {"OK after a change", [](QPlainTextEdit* e) { QTest::keyClick(e, Qt::Key_Backspace); }, IDOK,
         "Cherry plaque\r\n" + shown.mid(14, shown.size() - 15).toStdString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvtest::CSaidBoxes said;
        CDlgComments dlg(stored);
        const int r = RunWith(dlg, [&c, &shown](CDlgComments& d) {
            auto* edit = d.GetDlgItemAs<QPlainTextEdit>(CDlgComments::kEditId);
            EXPECT_TRUE(edit->toPlainText() == shown);
            edit->setFocus();
            edit->moveCursor(QTextCursor::End);
            c.change(edit);
            QTest::mouseClick(d.GetDlgItemAs<QPushButton>(c.button), Qt::LeftButton);
        });
        EXPECT_EQ(r, c.button);
        EXPECT_EQ(dlg.m_strComments.size(), c.kept.size());
        EXPECT_TRUE(dlg.m_strComments == c.kept);
        ASSERT_TRUE(nvtest::TheProgramAnswers());
        const std::vector<nvtest::CSaidBoxes::Box> boxes = said.Take();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "These comments are longer than the 4,000 characters this box holds, so it shows "
                                 "only their start.\n\nThey are kept whole unless you change them here and click OK.");
        EXPECT_EQ(boxes[0].caption, "Engraver's Comments");
    }
}

// A picture for a person to look at (scripts/shots.sh; not a CTest test).
TEST(CommentsShots, TheBoxWithTwoLines)
{
    CDlgComments dlg("Engraved at 500 dpi on cherry.\r\nCustomer: Mrs. Hollis");
    ASSERT_TRUE(dlg.InitDialog());
    dlg.show();
    EXPECT_TRUE(GrabWidget(&dlg, "comments"));
}
