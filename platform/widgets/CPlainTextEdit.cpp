/*
 * Counts and cuts text for length-limited text edits. NvFieldChars and NvFieldTextThatFits step
 * through a string with the same two helpers, so counting and cutting agree on what one character
 * is. NvFieldRoom gives the room that a paste, a typed key or an input method's commit is held
 * against. No state is kept between calls.
 */
#include "CPlainTextEdit.h"

#include "NvMessageBox.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QMimeData>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <climits>

namespace {

bool IsLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The UTF-16 units of the character at i: "\r\n" and a surrogate pair are
// two, anything else one.
qsizetype UnitsAt(const QString& text, qsizetype i)
{
    // The bound check comes first, so a lone "\r" or high surrogate at the very end counts as one
    // unit instead of reading past the text.
    const bool pair = i + 1 < text.size() && ((text[i] == u'\r' && text[i + 1] == u'\n') ||
                                              (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()));
    return pair ? 2 : 1;
}

}  // namespace

bool NvHoldsPlainText(const QMimeData* data)
{
    if (!data) return false;
    const QStringList formats = data->formats();
    for (const QString& format : formats)
        if (format == QLatin1String("text/plain") || format.startsWith(QLatin1String("text/plain;"))) return true;
    return false;
}

std::optional<QString> NvPlainTextToPaste(const QMimeData* data)
{
    if (!NvHoldsPlainText(data)) return std::nullopt;
    return data->text();
}

int NvFieldChars(const QString& text, int lineBreakChars)
{
    qsizetype chars = 0;
    for (qsizetype i = 0; i < text.size();) {
        // "\r\n" is stepped over whole, or it would count as two breaks: "a\r\nb" gives 3 with
        // lineBreakChars 1 and 4 with 2.
        const qsizetype units = UnitsAt(text, i);
        chars += IsLineBreak(text[i]) ? lineBreakChars : units;
        i += units;
    }
    return static_cast<int>(std::min<qsizetype>(chars, INT_MAX));
}

QString NvFieldTextThatFits(const QString& text, int room, int lineBreakChars)
{
    qsizetype used = 0, end = 0;
    while (end < text.size()) {
        const qsizetype units = UnitsAt(text, end);
        const qsizetype chars = IsLineBreak(text[end]) ? lineBreakChars : units;
        // Stops before the first character that would overshoot: "ab\r\ncd" with room 3 and
        // lineBreakChars 2 gives "ab", since the break would bring 2 to 4.
        if (used + chars > room) break;
        used += chars;
        end += units;
    }
    return end == text.size() ? text : text.left(end);
}

int NvFieldRoom(const QTextDocument& document, const QTextCursor& cursor, const CTextFieldLimit& limit)
{
    int held = 0, selected = 0;
    if (limit.lineBreakChars == 1) {
        // A document's positions count its characters, a line break one.
        held = document.characterCount() - 1;
        selected = cursor.selectionEnd() - cursor.selectionStart();
    } else {
        // Breaks that count other than one have to be found in the text itself, so each call walks
        // the whole document.
        held = NvFieldChars(document.toPlainText(), limit.lineBreakChars);
        if (cursor.hasSelection()) selected = NvFieldChars(cursor.selection().toPlainText(), limit.lineBreakChars);
    }
    return limit.maxChars - (held - selected);
}

int NvTypedChars(const QKeyEvent& event, int lineBreakChars, bool tabChangesFocus)
{
    // Tested before the text, because Enter's text is a carriage return, which is not printable
    // and would count 0 below.
    if (event.matches(QKeySequence::InsertParagraphSeparator) || event.matches(QKeySequence::InsertLineSeparator))
        return lineBreakChars;
    const QString text = event.text();
    if (text.isEmpty()) return 0;
    // What Qt's text edits put in for a key: its text when that starts with
    // a printable character, a tab or a zero-width joiner or non-joiner.
    const QChar first = text.front();
    const bool typed = first == u'\t' ? !tabChangesFocus
                                      : first.isPrint() || first.unicode() == 0x200C || first.unicode() == 0x200D;
    return typed ? NvFieldChars(text, lineBreakChars) : 0;
}

void NvSayTextLeftOut(QObject* field, const CTextFieldLimit& limit)
{
    // The words are copied into the call, as the limit may change or go before it runs; with field
    // as its context, Qt drops the call when the field is destroyed.
    QMetaObject::invokeMethod(
        field,
        [text = limit.leftOutText, caption = limit.leftOutCaption] {
            NvMessageBox(text, caption.empty() ? QGuiApplication::applicationDisplayName().toStdString() : caption,
                         NvMb::Ok | NvMb::IconWarning);
        },
        Qt::QueuedConnection);
}

std::unique_ptr<QInputMethodEvent> NvInputThatFits(const QInputMethodEvent& event, int room, int lineBreakChars)
{
    const QString commit = event.commitString();
    if (commit.isEmpty()) return nullptr;
    // The text the commit replaces goes first.
    const int freed = std::max(event.replacementLength(), 0);
    // With room 2 and a replacement of 3, a commit of 7 plain characters is cut to 5.
    const QString fits = NvFieldTextThatFits(commit, room + freed, lineBreakChars);
    if (fits.size() == commit.size()) return nullptr;
    auto cut = std::make_unique<QInputMethodEvent>(event.preeditString(), event.attributes());
    cut->setCommitString(fits, event.replacementStart(), event.replacementLength());
    return cut;
}
