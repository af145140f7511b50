// Text boxes of a form. Change follows every change of the text, from the
// user or from code; KeyUp reports the released key (Qt key code) and the
// shift state (1 Shift, 2 Ctrl, 4 Alt); LostFocus follows leaving the box.
#pragma once

#include "CPlainTextEdit.h"

#include <QLineEdit>
#include <QPlainTextEdit>

class CTextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit CTextBox(QWidget* parent = nullptr);

    // Alignment 0 left, 1 right, 2 centre.
    void SetAlignment(int alignment);
    void SetForeColor(const QColor& c);
    void SetBackColor(const QColor& c);
    void SetBorder(bool border) { setFrame(border); }

signals:
    void Change();
    void KeyUp(int key, int shift);
    void LostFocus();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// A text box of several lines that wraps at its width; a paste into it
// takes plain text alone (CPlainTextEdit.h). VisualLineCount and
// VisualLine give the lines as the box shows them (an empty box has one
// empty line), each cut to at most maxChars characters.
class CMultiLineText : public CPlainTextEdit {
    Q_OBJECT
public:
    explicit CMultiLineText(QWidget* parent = nullptr);

    int VisualLineCount() const;
    QString VisualLine(int index, int maxChars = 120) const;
    void SetForeColor(const QColor& c);
    void SetBackColor(const QColor& c);

signals:
    void Change();
};
