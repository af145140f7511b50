// The multi-line text fields of the programs. A paste into one (Ctrl+V,
// Shift+Insert, the context menu's Paste, the middle button's paste of the
// selection) or a drop on it takes the plain text the data holds, and
// nothing else: no formatted text, no picture, and nothing at all when it
// holds no plain text.
//
// Qt's own paste into its text edits (QPlainTextEdit, QTextEdit; Qt 6.4,
// as Debian 12 ships it) ends the program under X when the clipboard
// offers no format at all: nothing was copied, or the program that holds
// the clipboard offers its text in a way Qt does not read (one of Tk's).
// The fields here never hand the clipboard's data to that code.
//
// A field holds at most the characters of its limit (CTextFieldLimit),
// which its owner sets for what the text is used for. A paste or a drop
// takes only the start of its text that fits, cut before it reaches the
// field (Qt lays one long line out in a time that grows with the square of
// its length: 300,000 characters take seconds, a few megabytes hours), and
// says once, after it, that the rest was left out. Typing stops at the
// limit, as in a single-line edit with a maximum length. Text the owner
// puts in itself (setPlainText) is the owner's to keep within the limit.
#pragma once

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QString>
#include <QTextEdit>

#include <memory>
#include <optional>
#include <string>
#include <utility>

class QMimeData;
class QObject;
class QTextCursor;
class QTextDocument;

// Whether the data offers plain text ("text/plain", in any character set).
bool NvHoldsPlainText(const QMimeData* data);

// The plain text a paste or a drop of the data puts into a field; none when
// the data offers no plain text.
std::optional<QString> NvPlainTextToPaste(const QMimeData* data);

// How much text a field holds, and what it says when a paste or a drop
// brings more.
struct CTextFieldLimit {
    // What a field holds when its owner sets no limit of its own: as much
    // as Qt's single-line edits hold, laid out in a tenth of a second even
    // on one line.
    static constexpr int kDefaultMaxChars = 32767;

    // The characters the field holds; a line break counts lineBreakChars
    // (2 where the text is kept with CR LF in a place of fixed size).
    int maxChars = kDefaultMaxChars;
    int lineBreakChars = 1;
    // Said once after a paste or a drop of which a part was left out
    // (UTF-8; an empty caption: the program's name).
    std::string leftOutText = "This box holds at most 32767 characters: the rest of the text was left out.";
    std::string leftOutCaption;
};

// The characters of the text as a field counts them: a line break ("\r\n",
// a lone "\r" or "\n", U+2028, U+2029) counts lineBreakChars, anything
// else one per UTF-16 unit.
int NvFieldChars(const QString& text, int lineBreakChars);

// The longest start of the text that counts at most room characters, as
// NvFieldChars counts them; it never ends inside "\r\n" or between the two
// halves of a character outside the Basic Multilingual Plane. Empty when
// room is 0 or less.
QString NvFieldTextThatFits(const QString& text, int room, int lineBreakChars);

// The characters a field with the document and cursor can still take: its
// limit, less what the document holds outside the cursor's selection (the
// selection goes when text comes in). 0 or less when full.
int NvFieldRoom(const QTextDocument& document, const QTextCursor& cursor, const CTextFieldLimit& limit);

// The characters a key puts into a text edit, as the field counts them: a
// line break for Enter or Shift+Enter, the key's printable text, a tab
// unless Tab moves the focus; 0 for a key that puts in no text (a command,
// a move, a deletion; a paste comes in through the field's own path).
int NvTypedChars(const QKeyEvent& event, int lineBreakChars, bool tabChangesFocus);

// Says the limit's words once, as soon as the event loop runs: after the
// paste or the drop that cut its text has returned (a drop's source is
// not kept waiting by a box). Nothing is said when the field has gone.
void NvSayTextLeftOut(QObject* field, const CTextFieldLimit& limit);

// An input method's event with its committed text cut to the room the
// field has; none when the whole text fits.
std::unique_ptr<QInputMethodEvent> NvInputThatFits(const QInputMethodEvent& event, int room, int lineBreakChars);

// A text edit (QPlainTextEdit or QTextEdit) whose paste and drop take plain
// text alone, at most as much as its limit leaves room for.
template <class Edit>
class TPlainPasteEdit : public Edit {
public:
    using Edit::Edit;

    void SetLimit(CTextFieldLimit limit) { m_limit = std::move(limit); }
    const CTextFieldLimit& Limit() const { return m_limit; }

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override { return NvHoldsPlainText(source); }

    void insertFromMimeData(const QMimeData* source) override
    {
        const std::optional<QString> text = NvPlainTextToPaste(source);
        if (!text) return;
        const QString fits = NvFieldTextThatFits(*text, Room(), m_limit.lineBreakChars);
        if (!fits.isEmpty()) this->insertPlainText(fits);
        if (fits.size() < text->size()) NvSayTextLeftOut(this, m_limit);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (!this->isReadOnly()) {
            const int typed = NvTypedChars(*event, m_limit.lineBreakChars, this->tabChangesFocus());
            if (typed > 0 && typed > Room()) {
                event->accept();
                return;
            }
        }
        Edit::keyPressEvent(event);
    }

    void inputMethodEvent(QInputMethodEvent* event) override
    {
        if (!this->isReadOnly())
            if (const std::unique_ptr<QInputMethodEvent> cut =
                    NvInputThatFits(*event, Room(), m_limit.lineBreakChars)) {
                Edit::inputMethodEvent(cut.get());
                event->accept();
                return;
            }
        Edit::inputMethodEvent(event);
    }

private:
    int Room() const { return NvFieldRoom(*this->document(), this->textCursor(), m_limit); }

    CTextFieldLimit m_limit;
};

// Every multi-line text field of the programs is one of these: the dialog
// templates' multi-line edits (CFormBuilder) and the forms' text boxes of
// several lines (CMultiLineText).
using CPlainTextEdit = TPlainPasteEdit<QPlainTextEdit>;
