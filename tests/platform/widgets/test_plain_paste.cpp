// The multi-line text fields paste plain text alone, on a real X server,
// where the clipboard is another program's (or nobody's): Qt's own paste
// into its text edits ends the program there when the clipboard holds
// nothing at all. A field takes at most what its limit holds, from a
// paste, a drop or typing.
#include "CDialog.h"
#include "CPlainTextEdit.h"
#include "NvEventWait.h"
#include "NvLongPaste.h"
#include "NvXServer.h"

#include <QClipboard>
#include <QFont>
#include <QInputMethodEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A field of each kind: the guard over Qt's two text edits, and the
// multi-line edit of a dialog template.
struct Field {
    std::string name;
    QWidget* widget;
    std::function<QString()> text;
    std::function<void(const QString&)> setText;
    std::function<bool()> canPaste;
    std::function<bool()> anyBold;    // formatted text came in
    std::function<void(const QString&)> drop;
};

template <class Edit>
Field FieldOf(const std::string& name, Edit* e)
{
    return Field {name, e, [e] { return e->toPlainText(); },
                  [e](const QString& t) {
                      e->setPlainText(t);
                      e->moveCursor(QTextCursor::End);
                  },
                  [e] { return e->canPaste(); },
                  [e] {
                      for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next())
                          for (auto it = b.begin(); !it.atEnd(); ++it)
                              if (it.fragment().charFormat().fontWeight() > QFont::Normal) return true;
                      return false;
                  },
                  [e](const QString& t) { nvtest::DropText(e, t); }};
}

CDialogTemplate NotesTemplate()
{
    using namespace NvStyle;
    CDialogTemplate t = NvDialogTemplate(600, "Notes", 160, 90, ModalDialog);
    t.items = {{601, "EDIT", "", 4, 4, 150, 60,
                Visible | Border | TabStop | EditMultiLine | EditAutoVScroll | EditWantReturn | VScroll, 0}};
    return t;
}

void PasteEveryWay(QWidget* field)
{
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
}

}  // namespace

// With nothing on the clipboard (nor in the selection), Ctrl+V, Shift+Insert
// and the middle button leave each field as it was; plain text from another
// program pastes as it is; formatted text pastes as its plain text; a
// clipboard without plain text (formatted text alone, a picture) pastes
// nothing and offers no Paste.
TEST(PlainPaste, AFieldTakesThePlainTextOfTheClipboardAndNothingElse)
{
    NV_RUN_ON_X();
    QWidget window;
    auto* plain = new CPlainTextEdit(&window);
    auto* rich = new TPlainPasteEdit<QTextEdit>(&window);
    CDialog notes(NotesTemplate());
    ASSERT_TRUE(notes.InitDialog());
    auto* templated = notes.GetDlgItemAs<QPlainTextEdit>(601);
    ASSERT_TRUE(templated);
    const std::vector<Field> fields = {FieldOf("CPlainTextEdit", plain), FieldOf("TPlainPasteEdit<QTextEdit>", rich),
                                       FieldOf("a dialog template's multi-line edit", templated)};
    window.show();
    notes.show();

    // Nothing on the clipboard.
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name + ", an empty clipboard");
        f.setText(QStringLiteral("kept"));
        std::fprintf(stderr, "Pasting nothing into %s\n", f.name.c_str());
        PasteEveryWay(f.widget);
        QTest::mouseClick(static_cast<QAbstractScrollArea*>(f.widget)->viewport(), Qt::MiddleButton, {},
                          QPoint(4, 4));
        EXPECT_EQ(f.text().toStdString(), "kept");
        EXPECT_FALSE(f.canPaste());
    }

    struct Case {
        const char* name;
        QStringList offer;    // format, data, ...
        QString pasted;       // what the field holds after "kept" and a Ctrl+V
    };
    const Case cases[] = {
        {"plain text", {"text/plain", "Walnut\nplaque"}, QStringLiteral("keptWalnut\nplaque")},
        {"formatted text with its plain text", {"text/html", "<b>Bold</b> plaque", "text/plain", "Bold plaque"},
         QStringLiteral("keptBold plaque")},
        {"formatted text alone", {"text/html", "<b>Bold</b> plaque"}, QStringLiteral("kept")},
        {"a picture", {"image/png", "-"}, QStringLiteral("kept")},
    };
    for (const Case& c : cases) {
        nvtest::CXClient owner;
        ASSERT_TRUE(owner.Start(QStringList {QStringLiteral("clipboard")} + c.offer)) << c.name;
        for (const Field& f : fields) {
            SCOPED_TRACE(f.name + ", " + c.name);
            f.setText(QStringLiteral("kept"));
            EXPECT_EQ(f.canPaste(), c.pasted != QStringLiteral("kept"));
            QTest::keyClick(f.widget, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(f.text().toStdString(), c.pasted.toStdString());
            EXPECT_FALSE(f.anyBold());
        }
        EXPECT_EQ(owner.End(), 0) << c.name;
    }
}

// The start of a text that a field takes: as many characters as its room
// holds, each line break counting as the field counts it, never half of a
// "\r\n" nor of a character outside the Basic Multilingual Plane.
TEST(PlainPaste, AFieldTakesTheStartOfATextThatItsRoomHolds)
{
    const QString face = QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b");
    struct Case {
        const char* name;
        QString text;
        int room;
        int lineBreakChars;
        QString fits;
        int chars;    // the whole text, as the field counts it
    };
    const Case cases[] = {
        {"a text that fits whole", QStringLiteral("Walnut"), 6, 1, QStringLiteral("Walnut"), 6},
        {"a text cut at the room", QStringLiteral("Walnut plaque"), 6, 1, QStringLiteral("Walnut"), 13},
        {"a field with no room", QStringLiteral("Walnut"), 0, 1, QString(), 6},
        {"a field past its limit", QStringLiteral("Walnut"), -3, 1, QString(), 6},
        {"CR LF is one line break", QStringLiteral("ab\r\ncd"), 3, 1, QStringLiteral("ab\r\n"), 5},
        {"a line break counting two, with room for one", QStringLiteral("ab\r\ncd"), 3, 2, QStringLiteral("ab"), 6},
        {"a line break counting two", QStringLiteral("ab\r\ncd"), 4, 2, QStringLiteral("ab\r\n"), 6},
        {"a lone CR, a lone LF and Unicode's two separators", QStringLiteral("a\rb\nc\u2028d\u2029e"), 9, 2,
         QStringLiteral("a\rb\nc\u2028"), 13},
        {"a character outside the BMP without room for both halves", face, 2, 1, QStringLiteral("a"), 4},
        {"a character outside the BMP with room for both halves", face, 3, 1, face.left(3), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NvFieldTextThatFits(c.text, c.room, c.lineBreakChars).toStdString(), c.fits.toStdString());
        EXPECT_EQ(NvFieldChars(c.text, c.lineBreakChars), c.chars);
    }
}

// Five mebibytes on one line from another program's clipboard, pasted or
// dropped into each kind of field: the field takes the start of it that
// its limit holds (one with no limit of its own takes the default), says
// once, after the paste has returned, that the rest was left out, and the
// program answers at once. A full field takes nothing and says so too.
TEST(PlainPaste, ALongLinePastedOrDroppedTakesWhatTheFieldHoldsAndIsSaidOnce)
{
    NV_RUN_ON_X();
    nvtest::CSaidBoxes said;
    QWidget window;
    auto* plain = new CPlainTextEdit(&window);
    auto* rich = new TPlainPasteEdit<QTextEdit>(&window);
    rich->SetLimit({4000, 1, "Notes hold 4000 characters.", "Notes"});
    CDialog notes(NotesTemplate());
    ASSERT_TRUE(notes.InitDialog());
    auto* templated = dynamic_cast<CPlainTextEdit*>(notes.GetDlgItemAs<QPlainTextEdit>(601));
    ASSERT_TRUE(templated);
    templated->SetLimit({100, 2, "A description holds 100 characters.", "Description"});
    struct Row {
        Field field;
        CTextFieldLimit limit;
        std::string caption;    // as said
    };
    const Row rows[] = {
        {FieldOf("a CPlainTextEdit with no limit of its own", plain), CTextFieldLimit(),
         QGuiApplication::applicationDisplayName().toStdString()},
        {FieldOf("TPlainPasteEdit<QTextEdit>", rich), rich->Limit(), "Notes"},
        {FieldOf("a dialog template's multi-line edit", templated), templated->Limit(), "Description"},
    };
    window.show();
    notes.show();
    nvtest::CLongLineOnTheClipboard owner;
    ASSERT_TRUE(owner.Start());

    const auto saidOnce = [&said](const Row& r) {
        const std::vector<nvtest::CSaidBoxes::Box> boxes = said.Take();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, r.limit.leftOutText);
        EXPECT_EQ(boxes[0].caption, r.caption);
    };
    for (const Row& r : rows) {
        const Field& f = r.field;
        const QString taken = QStringLiteral("kept") + nvtest::LongLine().left(r.limit.maxChars - 4);
        {
            SCOPED_TRACE(f.name + ", Ctrl+V");
            f.setText(QStringLiteral("kept"));
            QTest::keyClick(f.widget, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(f.text().size(), taken.size());
            EXPECT_TRUE(f.text() == taken);
            ASSERT_TRUE(nvtest::TheProgramAnswers());
            saidOnce(r);
        }
        {
            SCOPED_TRACE(f.name + ", a drop");
            f.setText(QStringLiteral("kept"));
            f.drop(nvtest::LongLine());
            EXPECT_EQ(f.text().size(), taken.size());
            EXPECT_TRUE(f.text() == taken);
            ASSERT_TRUE(nvtest::TheProgramAnswers());
            saidOnce(r);
        }
        {
            SCOPED_TRACE(f.name + ", full");
            QTest::keyClick(f.widget, Qt::Key_Insert, Qt::ShiftModifier);
            EXPECT_TRUE(f.text() == taken);
            ASSERT_TRUE(nvtest::TheProgramAnswers());
            saidOnce(r);
        }
    }
    EXPECT_EQ(owner.End(), 0);
}

// Typing stops at the limit, as a single-line edit's does at its maximum
// length, and says nothing: a key, Enter, Shift+Enter or a tab that would
// pass it puts nothing in; a key typed over a selection replaces it; an
// input method's text is cut to the room left. A line break counts as the
// field counts it (two here).
TEST(PlainPaste, TypingStopsAtTheLimit)
{
    nvtest::CSaidBoxes said;
    CPlainTextEdit edit;
    edit.SetLimit({6, 2, "Six at most.", "Field"});
    edit.show();
    struct Step {
        const char* name;
        QString before;
        int selectFrom;    // the selection runs from here to the end; -1: none, the cursor at the end
        std::function<void()> type;
        QString after;
    };
    const auto key = [&edit](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [&edit, k, m] { QTest::keyClick(&edit, k, m); };
    };
    const auto input = [&edit](const QString& commit) {
        return [&edit, commit] {
            QInputMethodEvent event;
            event.setCommitString(commit);
            QCoreApplication::sendEvent(&edit, &event);
        };
    };
    const Step steps[] = {
        {"a letter up to the limit", QStringLiteral("abcde"), -1, key(Qt::Key_X), QStringLiteral("abcdex")},
        {"a letter past it", QStringLiteral("abcdef"), -1, key(Qt::Key_Y), QStringLiteral("abcdef")},
        {"Enter past it", QStringLiteral("abcde"), -1, key(Qt::Key_Return), QStringLiteral("abcde")},
        {"Shift+Enter past it", QStringLiteral("abcde"), -1, key(Qt::Key_Return, Qt::ShiftModifier),
         QStringLiteral("abcde")},
        {"Enter up to it", QStringLiteral("abcd"), -1, key(Qt::Key_Return), QStringLiteral("abcd\n")},
        {"a tab past it", QStringLiteral("abcdef"), -1, key(Qt::Key_Tab), QStringLiteral("abcdef")},
        {"a letter over a selection", QStringLiteral("abcdef"), 4, key(Qt::Key_X), QStringLiteral("abcdx")},
        {"Backspace at the limit", QStringLiteral("abcdef"), -1, key(Qt::Key_Backspace), QStringLiteral("abcde")},
        {"an input method's text, cut", QStringLiteral("abc"), -1, input(QStringLiteral("defgh")),
         QStringLiteral("abcdef")},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        edit.setPlainText(s.before);
        QTextCursor cursor = edit.textCursor();
        cursor.movePosition(QTextCursor::End);
        if (s.selectFrom >= 0) cursor.setPosition(s.selectFrom, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
        s.type();
        EXPECT_EQ(edit.toPlainText().toStdString(), s.after.toStdString());
    }
    ASSERT_TRUE(nvtest::TheProgramAnswers());
    EXPECT_TRUE(said.Take().empty());
}
