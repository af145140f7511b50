// The multi-line text fields paste plain text alone, on a real X server,
// where the clipboard is another program's (or nobody's): Qt's own paste
// into its text edits ends the program there when the clipboard holds
// nothing at all.
#include "CDialog.h"
#include "CPlainTextEdit.h"
#include "NvEventWait.h"
#include "NvXServer.h"

#include <QClipboard>
#include <QFont>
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
                  }};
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
