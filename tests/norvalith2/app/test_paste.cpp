// The multi-line text fields of all version-2 windows together: each one
// pastes through the plain-text guard (CPlainTextEdit), and Ctrl+V or
// Shift+Insert with nothing on the X server's clipboard leaves every field
// as it was (those that take typing and the read-only ones), and the
// program goes on. A long line pasted or dropped into a field that takes
// typing leaves it what it holds.
#include "EveryForm.h"
#include "CPlainTextEdit.h"
#include "NvLongPaste.h"
#include "NvXServer.h"
#include "WindowsTestSupport.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QtTest/QTest>

#include <string>
#include <vector>

using namespace wintest;

namespace {

class Paste : public CWindowsTest {};

TEST_F(Paste, EveryMultiLineFieldKeepsItsTextWhenTheClipboardIsEmpty)
{
    NV_RUN_ON_X();
    CMsgBoxScript boxes;
    // Every window of the program, as made, with its controls; the about
    // box as it shows, its texts read-only.
    const std::vector<QPointer<CForm>> forms = EveryForm();
    std::vector<std::string> typed;
    for (const QPointer<CForm>& f : forms) {
        ASSERT_TRUE(f);
        for (QTextEdit* e : f->findChildren<QTextEdit*>())
            EXPECT_TRUE(dynamic_cast<TPlainPasteEdit<QTextEdit>*>(e) || e->isReadOnly())
                << f->Name() << "." << e->objectName().toStdString();
        for (QPlainTextEdit* e : f->findChildren<QPlainTextEdit*>()) {
            const std::string name = f->Name() + "." + e->objectName().toStdString();
            SCOPED_TRACE(name);
            EXPECT_TRUE(dynamic_cast<CPlainTextEdit*>(e));
            if (!e->isReadOnly()) typed.push_back(name);
            e->setPlainText(QStringLiteral("kept"));
            e->moveCursor(QTextCursor::End);
            std::fprintf(stderr, "Pasting into %s\n", name.c_str());
            QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
            EXPECT_EQ(e->toPlainText().toStdString(), "kept");
        }
    }
    // The fields that take typing: a plaque's caption, the report's
    // comments and the description of a parameter set.
    EXPECT_EQ(typed, (std::vector<std::string> {"frmCaption.txtCaption", "frmReport.txtUser",
                                                 "frmParamDescrip.txtDescrip"}));
    for (const QPointer<CForm>& f : forms)
        if (f) f->Unload();
}

// Five mebibytes on one line from another program's clipboard, pasted or
// dropped into each field that takes typing: the field takes the start of
// it that it holds (a plaque's caption what the plaque's view shows, the
// report's comments a printed page, a parameter set's description the 100
// characters its file keeps), says once, in the program's words, that the
// rest was left out, and the program answers at once.
TEST_F(Paste, AFiveMebibyteLinePastedOrDroppedLeavesEachFieldWhatItHoldsAndIsSaidOnce)
{
    NV_RUN_ON_X();
    nvtest::CSaidBoxes said;
    struct Row {
        QPointer<CForm> form;
        const char* field;
        int holds;
    };
    const Row rows[] = {
        {&CFrmCaption::Instance(), "txtCaption", 16000},
        {new CFrmReport, "txtUser", 4000},
        {new CFrmParamDescrip, "txtDescrip", 100},
    };
    nvtest::CLongLineOnTheClipboard owner;
    ASSERT_TRUE(owner.Start());
    for (const Row& r : rows) {
        ASSERT_TRUE(r.form);
        auto* e = r.form->findChild<QPlainTextEdit*>(QString::fromLatin1(r.field));
        ASSERT_TRUE(e) << r.field;
        const QString taken = QStringLiteral("kept") + nvtest::LongLine().left(r.holds - 4);
        for (const bool drop : {false, true}) {
            SCOPED_TRACE(r.form->Name() + "." + r.field + (drop ? ", a drop" : ", Ctrl+V"));
            e->setPlainText(QStringLiteral("kept"));
            e->moveCursor(QTextCursor::End);
            if (drop) nvtest::DropText(e, nvtest::LongLine());
            else QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(e->toPlainText().size(), taken.size());
            EXPECT_TRUE(e->toPlainText() == taken);
            ASSERT_TRUE(nvtest::TheProgramAnswers());
            const std::vector<nvtest::CSaidBoxes::Box> boxes = said.Take();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "This box holds at most " + std::to_string(r.holds) +
                                         " characters.  The rest of what was pasted or dropped was left out.");
            EXPECT_EQ(boxes[0].caption, "Text Too Long");
        }
    }
    EXPECT_EQ(owner.End(), 0);
    for (const Row& r : rows)
        if (r.form) r.form->Unload();
}

}  // namespace
