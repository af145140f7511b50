// frmCaption, "Enter Caption(s) For The Plaque": the modal dialog in which
// the plaque window's captions get their text, font, style, size,
// justification and colour. It is loaded once per program run (when the
// plaque window first fills its lists) and only hidden between uses, so
// every choice but the text carries over from one caption to the next.
//
// Its working state is the preview (pnlCaption): font name, bold, italic,
// size, alignment (0 left, 3 right, 6 centre, the panel's alignments) and
// the text with every "&" doubled. The size box takes whole numbers: a
// value above 512 becomes 512 in red, one below 6 shows red and is not
// applied, and OK refuses it with "Invalid Font Size". A typed size stays
// until the user picks a size in the list: the list taking the focus picks
// none. OK hands the preview to the plaque (the apply routine set by the
// caller) and hides the dialog; Cancel only hides it. It has no close box:
// a close by the system runs the plaque's exit.
#pragma once

#include "CForm.h"

#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QListWidget;

class CFrmCaption : public CForm {
    Q_OBJECT
public:
    // The dialog of this run: made (and loaded, hidden) on first use.
    static CFrmCaption& Instance();
    // The dialog when it is loaded, else nullptr.
    static CFrmCaption* Existing();

    // --- the lists (filled once per run) ------------------------------------------------
    // Fills the font list (it sorts itself), the size and style lists, and
    // selects the first entry of each (fonts, styles, sizes), so the first
    // caption starts as the first font, "Regular", size "8".
    void FillLists(const QStringList& fonts, const QStringList& sizes, const QStringList& styles);
    // The sizes "8" .. "72" and the four styles, in the lists' order.
    static QStringList StandardSizes();
    static QStringList StandardStyles();
    // The colour swatches of the two plaque colours.
    void SetSwatchColours(const QColor& first, const QColor& second);

    // --- opening ------------------------------------------------------------------------------
    // What the dialog opens with for an edit: the caption's font, style,
    // size, colour choice, alignment (0 left, 1 right, 2 centre) and text.
    struct Edit {
        QString FontName;
        bool Bold = false;
        bool Italic = false;
        double FontSize = 8;
        int ColourChoice = 0;
        int Alignment = 2;
        QString Text;
    };
    // Shows the dialog modally for a new caption (editedCaption 0) or to
    // edit caption editedCaption (loaded from edit first). apply runs at OK
    // before the dialog hides. True when closed with OK.
    bool Open(int editedCaption, const Edit* edit, std::function<void(CFrmCaption&)> apply);

    // --- state ----------------------------------------------------------------------------------
    int EditedCaption() const { return m_editedCaption; }
    bool DialogOK() const { return m_dialogOK; }
    QString PreviewFontName() const { return m_fontName; }
    bool PreviewBold() const { return m_bold; }
    bool PreviewItalic() const { return m_italic; }
    int PreviewSize() const { return m_size; }
    int PreviewAlignment() const { return m_alignment; }
    QString PreviewText() const { return m_text; }   // ampersands doubled
    int ColourChoice() const;                       // the colour option that is on

    // --- events (the controls' handlers; tests drive them) ---------------------------------
    void Activate();
    void FontListClick();
    void StyleListClick();
    void SizeListClick();
    void SizeKeyUp();
    void JustifyClick(int index);
    void CaptionChange();
    void OkClick();
    void CancelClick();

    static const char* const kInvalidSize;   // the text and title of the refused size

private:
    CFrmCaption();
    void Load();
    QListWidget* List(const char* name) const;
    // The size box read as a whole number (its leading number, halves to even).
    int SizeBoxValue() const;
    void SetSizeBox(const QString& text, bool red);
    void SetStyleFromIndex(int index);
    void ShowPreview();

    int m_editedCaption = 0;
    bool m_dialogOK = false;
    QString m_fontName;
    bool m_bold = false;
    bool m_italic = false;
    int m_size = 8;
    int m_alignment = 6;
    QString m_text;
    QLabel* m_preview = nullptr;
    std::function<void(CFrmCaption&)> m_apply;
};
