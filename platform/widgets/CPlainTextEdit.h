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
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextEdit>

#include <optional>

class QMimeData;

// Whether the data offers plain text ("text/plain", in any character set).
bool NvHoldsPlainText(const QMimeData* data);

// The plain text a paste or a drop of the data puts into a field; none when
// the data offers no plain text.
std::optional<QString> NvPlainTextToPaste(const QMimeData* data);

// A text edit (QPlainTextEdit or QTextEdit) whose paste and drop take plain
// text alone.
template <class Edit>
class TPlainPasteEdit : public Edit {
public:
    using Edit::Edit;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override { return NvHoldsPlainText(source); }

    void insertFromMimeData(const QMimeData* source) override
    {
        if (const std::optional<QString> text = NvPlainTextToPaste(source)) this->insertPlainText(*text);
    }
};

// Every multi-line text field of the programs is one of these: the dialog
// templates' multi-line edits (CFormBuilder) and the forms' text boxes of
// several lines (CMultiLineText).
using CPlainTextEdit = TPlainPasteEdit<QPlainTextEdit>;
