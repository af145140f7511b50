// Makes real widgets from a dialog template.
//
// Build() creates one child control per template item inside a form (a
// QDialog, or any QWidget such as a panel), at the item's rectangle
// converted from dialog units to pixels with the base units of the
// template's font, with the item's text and style. Every control carries
// its id, so code and tests find it with FindItem (GetDlgItem).
//
// Window classes and what they become:
//   "BUTTON"             push / default push -> QPushButton, check box and
//                        three-state -> QCheckBox (a push-like one: a
//                        checkable QPushButton), radio -> QRadioButton
//                        (exclusive within each Group run), group box ->
//                        QGroupBox (kept beneath the controls it frames),
//                        owner-drawn -> flat QPushButton
//   "EDIT"               QLineEdit, or QPlainTextEdit when multi-line
//   "STATIC"             QLabel (plain text, top-aligned), or a QFrame for
//                        the rectangle, frame and etched kinds
//   "LISTBOX"            QListWidget       "COMBOBOX"          QComboBox
//   "SysTreeView32"      QTreeWidget       "msctls_trackbar32" QSlider
//   "msctls_progress32"  QProgressBar      "SCROLLBAR"         QScrollBar
// Other class names are looked up among the registered control classes;
// a class id in braces ("{...}") goes to the class-id factory that the
// component layer installs. Without a factory, or when a factory gives
// nothing, the item becomes an empty placeholder widget with its id, so the
// layout and GetDlgItem still work.
#pragma once

#include "CDialogTemplate.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

// UTF-8 texts of templates and string tables to QString and back.
QString NvQ(const std::string& utf8);
std::string NvU(const QString& text);

class CFormBuilder {
public:
    // Makes the control of one item as a child of the parent; the builder
    // then sets its id, geometry, visibility and enabled state.
    using ControlFactory = std::function<QWidget*(const CDlgItemTemplate& item, QWidget* parent)>;

    struct Options {
        bool setCaption = true;   // the form's window title from the template
        bool setSize = true;      // the form's size from the template
        bool fixedSize = true;    // and kept fixed unless the style has ThickFrame
        bool setFont = true;      // the template's font on the form
    };

    static bool Build(const CDialogTemplate& tmpl, QWidget* form);
    static bool Build(const CDialogTemplate& tmpl, QWidget* form, const Options& options);

    // The first control of the form with that id, or nullptr.
    static QWidget* FindItem(const QWidget* form, int id);
    // The id of a control made by Build; false when it has none.
    static bool ItemId(const QWidget* control, int& id);
    // The window class a control was made for ("" when none).
    static std::string ItemClass(const QWidget* control);
    // The template style bits of a control made by Build (0 when none).
    static std::uint32_t ItemStyle(const QWidget* control);
    // The text of a control as SetWindowText would set it (UTF-8): button
    // and group-box captions, label texts (mnemonic markers as the label's
    // style says), line and multi-line edits, the edit of a combo box.
    static void SetItemText(QWidget* control, const std::string& text);
    static std::string GetItemText(const QWidget* control);
    // Puts a widget of the caller's own kind in the place of control id:
    // same id, geometry, visibility, enabled state and tab position; the old
    // control is deleted. Returns the replacement, or nullptr (and deletes
    // nothing) when the form has no such control.
    static QWidget* ReplaceItem(QWidget* form, int id, QWidget* replacement);

    // Fonts and dialog units.
    static QFont TemplateFont(const CDialogTemplate& tmpl);
    // Average character width and height of the font, the dialog base units.
    static QSize BaseUnits(const QFont& font);
    // The base units a form was built with (those of its font otherwise).
    static QSize FormBaseUnits(const QWidget* form);
    static QRect MapDialogRect(const QSize& baseUnits, const QRect& dialogUnits);
    static QRect MapDialogRect(const QWidget* form, const QRect& dialogUnits);

    // Factories for window classes of our own and for class ids. An empty
    // factory removes the registration.
    static void RegisterControlClass(const std::string& className, ControlFactory factory);
    static void SetClassIdFactory(ControlFactory factory);
    // Template font families that are not installed here map to one that is
    // ("MS Shell Dlg", "MS Sans Serif" and "Tahoma" go to "DejaVu Sans
    // Condensed", whose base units match theirs, or "DejaVu Sans" without it).
    static void SetFontSubstitute(const std::string& templateFamily, const std::string& family);
    // The installed families a template family maps to, in order of
    // preference, and their replacement (tests lay dialogs out in each).
    static std::vector<std::string> FontSubstitutes(const std::string& templateFamily);
    static void SetFontSubstitutes(const std::string& templateFamily, std::vector<std::string> families);
};
