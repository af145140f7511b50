/*
 * Gives Qt's single-line and multi-line editors form-style signals and colours, and reads the
 * multi-line text back by the rows shown. VisualLineCount and VisualLine walk the text blocks with
 * the same counting rule, so a row index stays valid only while text and width are unchanged.
 */
#include "CTextBox.h"

#include "CPictureBox.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextLayout>

CTextBox::CTextBox(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { emit Change(); });
}

void CTextBox::SetAlignment(int alignment)
{
    setAlignment(alignment == 1 ? Qt::AlignRight : (alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft));
}

void CTextBox::SetForeColor(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, c);
    setPalette(p);
}

void CTextBox::SetBackColor(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, c);
    setPalette(p);
}

void CTextBox::keyReleaseEvent(QKeyEvent* event)
{
    QLineEdit::keyReleaseEvent(event);
    // A held key can produce repeated release events; only the real release is reported.
    if (!event->isAutoRepeat()) emit KeyUp(event->key(), FormsShiftState(event->modifiers()));
}

void CTextBox::focusOutEvent(QFocusEvent* event)
{
    // The editor finishes its own focus handling before listeners of LostFocus run.
    QLineEdit::focusOutEvent(event);
    emit LostFocus();
}

CMultiLineText::CMultiLineText(QWidget* parent) : CPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A permanent scroll bar keeps the text width steady, so rows do not rewrap when the text
    // outgrows the box.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { emit Change(); });
}

int CMultiLineText::VisualLineCount() const
{
    int n = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const QTextLayout* layout = b.layout();
        // A block that has no laid-out lines yet counts as one row.
        n += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    return n > 0 ? n : 1;
}

QString CMultiLineText::VisualLine(int index, int maxChars) const
{
    int n = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const QTextLayout* layout = b.layout();
        const int lines = layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
        if (index < n + lines) {
            QString text = b.text();
            if (layout && layout->lineCount() > 0) {
                const QTextLine line = layout->lineAt(index - n);
                text = text.mid(line.textStart(), line.textLength());
            }
            // A wrapped line keeps no line-break character of its own.
            while (text.endsWith(QChar::LineSeparator)) text.chop(1);
            return text.left(maxChars);
        }
        n += lines;
    }
    // An index past the last row gives an empty string.
    return QString();
}

void CMultiLineText::SetForeColor(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, c);
    setPalette(p);
}

void CMultiLineText::SetBackColor(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, c);
    setPalette(p);
}
