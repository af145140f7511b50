/*
 * Runs the modal dialog in which one caption's text, font, style, size, justification and colour
 * are chosen, with a live preview. Open fills the lists on first use, loads the caption to edit if
 * there is one, lets Activate read the controls into the working members and then shows the
 * dialog. The handlers for font, style, size, justification and text update those members and
 * redraw the preview, and the caller's apply routine can read them at OK. Moving a list row in
 * code runs the same handlers as a user's click, so the order of the calls that load the controls
 * matters.
 */
#include "CFrmCaption.h"

#include "CFormLabel.h"
#include "CFrmPlaque.h"
#include "CHelpCarry.h"
#include "CSSCommand.h"
#include "CSSOption.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "FormsNumberText.h"
#include "FormsTextRules.h"
#include "NvMessageBox.h"
#include "PlaqueFonts.h"
#include "TextBoxLimits.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextOption>
#include <QVBoxLayout>

const char* const CFrmCaption::kInvalidSize = "Invalid Font Size";

namespace {

// Each of the two colours has three equal channel bytes, so it reads the same whether red or blue
// comes first.
constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::uint32_t kGrey = 0x00C0C0C0;

// Places in twips within the window (its design size 10530 x 10800 with
// the frame).
const CFormControlSpec kControls[] = {
    {.name = "SSPanel1", .kind = FormCtl::Panel3D, .left = 1740, .top = 120, .width = 6495, .height = 735,
     .text = "Specify Plaque Caption", .fontSize = 12, .alignment = 7},
    {.name = "lblFontCap", .kind = FormCtl::Label, .left = 540, .top = 1140, .width = 615, .height = 255,
     .text = "Font:", .helpFrom = "lblFont"},
    {.name = "lblFont", .kind = FormCtl::Label, .left = 540, .top = 1380, .width = 2775, .height = 375, .help = 9500,
     .backColor = kWhite, .style = 1, .border = 1},
    {.name = "lstFonts", .kind = FormCtl::ListBox, .left = 540, .top = 1860, .width = 2775, .height = 2700,
     .help = 9001, .backColor = kGrey, .style = 1},
    {.name = "lblStyleCap", .kind = FormCtl::Label, .left = 3660, .top = 1140, .width = 1155, .height = 255,
     .text = "Font Style:", .helpFrom = "lblStyle"},
    {.name = "lblStyle", .kind = FormCtl::Label, .left = 3660, .top = 1380, .width = 2235, .height = 375,
     .help = 9501, .backColor = kWhite, .style = 1, .border = 1},
    {.name = "lstStyles", .kind = FormCtl::ListBox, .left = 3660, .top = 1860, .width = 2235, .height = 1500,
     .help = 9002, .backColor = kGrey},
    {.name = "lblSize", .kind = FormCtl::Label, .left = 6300, .top = 1140, .width = 555, .height = 255,
     .text = "Size:", .helpFrom = "txtSize"},
    {.name = "txtSize", .kind = FormCtl::TextBox, .left = 6240, .top = 1380, .width = 975, .height = 375,
     .help = 9003},
    {.name = "lstSizes", .kind = FormCtl::ListBox, .left = 6240, .top = 1860, .width = 975, .height = 2700,
     .help = 9004, .backColor = kGrey},
    {.name = "pnlJustify", .kind = FormCtl::Panel3D, .left = 7620, .top = 1320, .width = 2415, .height = 1695,
     .text = "Text Justification", .helpFrom = "optJustify", .helpFromIndex = 1, .alignment = 6},
    {.name = "optJustify", .index = 1, .kind = FormCtl::Option3D, .parent = "pnlJustify", .left = 360, .top = 480,
     .width = 1815, .height = 255, .text = " Left Justify", .help = 9008},
    {.name = "optJustify", .index = 3, .kind = FormCtl::Option3D, .parent = "pnlJustify", .left = 360, .top = 840,
     .width = 1815, .height = 255, .text = " Center", .helpFrom = "optJustify", .helpFromIndex = 1},
    {.name = "optJustify", .index = 2, .kind = FormCtl::Option3D, .parent = "pnlJustify", .left = 360,
     .top = 1200, .width = 1815, .height = 255, .text = " Right Justify", .helpFrom = "optJustify",
     .helpFromIndex = 1},
    {.name = "pnlTextColor", .kind = FormCtl::Panel3D, .left = 7860, .top = 3360, .width = 1995, .height = 1575,
     .text = "Text Color", .help = 9503, .alignment = 6},
    {.name = "optTcolor", .index = 0, .kind = FormCtl::Option3D, .parent = "pnlTextColor", .left = 360,
     .top = 480, .width = 315, .height = 375, .helpFrom = "pnlTextColor"},
    {.name = "lblTcolor", .index = 0, .kind = FormCtl::Label, .parent = "pnlTextColor", .left = 720, .top = 540,
     .width = 795, .height = 315, .helpFrom = "pnlTextColor", .style = 1, .border = 1},
    {.name = "optTcolor", .index = 1, .kind = FormCtl::Option3D, .parent = "pnlTextColor", .left = 360,
     .top = 1020, .width = 315, .height = 315, .helpFrom = "pnlTextColor"},
    {.name = "lblTcolor", .index = 1, .kind = FormCtl::Label, .parent = "pnlTextColor", .left = 720, .top = 1020,
     .width = 795, .height = 315, .helpFrom = "pnlTextColor", .style = 1, .border = 1},
    {.name = "lblCaption", .kind = FormCtl::Label, .left = 540, .top = 4680, .width = 2175, .height = 255,
     .text = "Enter Caption Below:", .helpFrom = "txtCaption"},
    {.name = "txtCaption", .kind = FormCtl::MultiLineText, .left = 540, .top = 5040, .width = 5235, .height = 1215,
     .help = 9007, .backColor = kWhite},
    {.name = "cmdFontOK", .kind = FormCtl::Command3D, .left = 6600, .top = 5580, .width = 1335, .height = 495,
     .text = "OK", .help = 9005},
    {.name = "cmdFontCancel", .kind = FormCtl::Command3D, .left = 8460, .top = 5580, .width = 1335, .height = 495,
     .text = "Cancel", .help = 9006},
    {.name = "lblCaption2", .kind = FormCtl::Label, .left = 180, .top = 6420, .width = 3435, .height = 255,
     .text = "Caption Appearance on Plaque:", .helpFrom = "pnlCaption"},
    {.name = "pnlCaption", .kind = FormCtl::Panel3D, .left = 180, .top = 6780, .width = 9615, .height = 3015,
     .help = 9502, .alignment = 6},
    {.name = "cmdQuest", .kind = FormCtl::Command3D, .left = 9720, .top = 60, .width = 555, .height = 495,
     .text = "?", .fontSize = 12},
};

// The inner size is 10530 - 120 = 10410 wide and 10800 - 405 = 10395 high. Load gives the full
// 10530 x 10800 to FitFormToScreen, so the two pairs have to change together.
CFormSpec CaptionSpec()
{
    CFormSpec s;
    s.name = "frmCaption";
    s.caption = "Enter Caption(s) For The Plaque";
    s.width = 10410;   // the design size less the frame
    s.height = 10395;
    s.controlBox = false;
    s.fontSize = 9.75f;
    s.bold = true;
    s.help = 9000;
    return s;
}

// The pointer turns null by itself when the dialog is deleted, so Instance and Existing can test
// it instead of following a stale address.
QPointer<CFrmCaption>& TheDialog()
{
    static QPointer<CFrmCaption> dialog;
    return dialog;
}

QString FromStd(const std::string& s) { return QString::fromStdString(s); }

QStringList ToList(const std::vector<std::string>& items)
{
    QStringList out;
    for (const std::string& s : items) out << QString::fromStdString(s);
    return out;
}

// A list view that takes the focus by the keyboard with no current row
// makes its first row current. For the size list that would be a choice of
// size the user never made: the size typed in the box would give way to
// the first row's. The guard lets the list take the focus as usual and
// puts it back to no current row, with no signal of the change.
class CSizeListFocusGuard : public QObject {
public:
    // The list is the guard's parent, so the guard is deleted with it and m_list stays valid for
    // as long as the guard lives.
    explicit CSizeListFocusGuard(QListWidget* list) : QObject(list), m_list(list) { list->installEventFilter(this); }

    // Sending the event on brings it back through this filter; m_delivering lets that second pass
    // go to the list and so prevents an endless loop. A list that already has a current row needs
    // no help and gets its event untouched.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_list || event->type() != QEvent::FocusIn || m_delivering || m_list->currentRow() >= 0)
            return false;
        m_delivering = true;
        {
            // The block has to cover both the delivery, which may pick the first row, and the
            // reset to -1. Otherwise SizeListClick would run and overwrite the typed size.
            const QSignalBlocker quiet(m_list);
            QCoreApplication::sendEvent(m_list, event);
            m_list->setCurrentRow(-1);
        }
        m_delivering = false;
        // True stops the first event, because the list has already handled it inside sendEvent.
        return true;
    }

private:
    QListWidget* m_list;
    bool m_delivering = false;
};

}  // namespace

CFrmCaption::CFrmCaption() : CForm(CaptionSpec(), kControls)
{
    // The preview: the caption as it will look, lines and justification
    // included, over the panel.
    auto* panel = Ctl<CSSPanel>("pnlCaption");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 8);
    m_preview = new QLabel(panel);
    // Plain text keeps a caption such as "<b>" from being taken as markup.
    m_preview->setTextFormat(Qt::PlainText);
    // Mouse events pass through to pnlCaption, the control that carries the help number for this
    // area.
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_preview);

    // This signal also comes when code moves the current row, so FillLists and Open set off these
    // handlers too.
    connect(List("lstFonts"), &QListWidget::currentRowChanged, this, [this] { FontListClick(); });
    connect(List("lstStyles"), &QListWidget::currentRowChanged, this, [this] { StyleListClick(); });
    connect(List("lstSizes"), &QListWidget::currentRowChanged, this, [this] { SizeListClick(); });
    new CSizeListFocusGuard(List("lstSizes"));
    connect(Ctl<CTextBox>("txtSize"), &CTextBox::KeyUp, this, [this](int, int) { SizeKeyUp(); });
    for (int i = 1; i <= 3; ++i)
        connect(Ctl<CSSOption>("optJustify", i), &CSSOption::Click, this, [this, i](short value, bool) {
            // A zero value is an option going off and is ignored, so the alignment follows the
            // option that goes on.
            if (value) JustifyClick(i);
        });
    Ctl<CMultiLineText>("txtCaption")->SetLimit(Nv2TextBoxLimit(Nv2TextLimits::kCaption));
    connect(Ctl<CMultiLineText>("txtCaption"), &CMultiLineText::Change, this, [this] { CaptionChange(); });
    connect(Ctl<CSSCommand>("cmdFontOK"), &CSSCommand::Click, this, [this] { OkClick(); });
    connect(Ctl<CSSCommand>("cmdFontCancel"), &CSSCommand::Click, this, [this] { CancelClick(); });
    // The entry box stays centred whatever justification is chosen; the preview is where the
    // justification shows.
    Ctl<CMultiLineText>("txtCaption")->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    // No close box: a close by the system leaves through the plaque's Exit.
    SetExitRoutine(&CFrmPlaque::ExitFromCaptionDialog);
    // Without this an "&" in a font name would be taken as a shortcut mark. FontListClick also
    // reads the name back from this label, so the label's caption must be the exact name.
    Ctl<CFormLabel>("lblFont")->SetUseMnemonic(false);
    Ctl<CFormLabel>("lblStyle")->SetUseMnemonic(false);
}

CFrmCaption& CFrmCaption::Instance()
{
    QPointer<CFrmCaption>& dialog = TheDialog();
    // A dialog that was deleted or unloaded is replaced by a fresh one, whose lists are empty
    // until Open or FillLists fills them.
    if (!dialog || !dialog->IsLoaded()) {
        dialog = new CFrmCaption;
        dialog->Load();
    }
    return *dialog;
}

CFrmCaption* CFrmCaption::Existing()
{
    CFrmCaption* dialog = TheDialog().data();
    return dialog && dialog->IsLoaded() ? dialog : nullptr;
}

void CFrmCaption::Load()
{
    FitFormToScreen(10530, 10800, false, true);
    Ctl<CSSOption>("optJustify", 3)->SetValue(-1);
    Ctl<CSSOption>("optTcolor", 0)->SetValue(-1);
    // This matches option 3, centre: 3 * (3 - 1) = 6. Setting it here means the preview does not
    // depend on SetValue reporting a click.
    m_alignment = 6;
    ShowPreview();
}

// The name must be a list box in kControls, as the callers use the result without a null test.
QListWidget* CFrmCaption::List(const char* name) const { return Ctl<QListWidget>(name); }

QStringList CFrmCaption::StandardSizes()
{
    return {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"};
}

// The row number encodes the style as 2 * bold + italic, so "Bold Italic" is row 3. Open builds
// the row that way and SetStyleFromIndex takes it apart, so the order is fixed.
QStringList CFrmCaption::StandardStyles() { return {"Regular", "Italic", "Bold", "Bold Italic"}; }

void CFrmCaption::FillLists(const QStringList& fonts, const QStringList& sizes, const QStringList& styles)
{
    List("lstFonts")->clear();
    List("lstFonts")->addItems(fonts);
    List("lstSizes")->clear();
    List("lstSizes")->addItems(sizes);
    List("lstStyles")->clear();
    List("lstStyles")->addItems(styles);
    // Each of these moves runs its list's handler. On a first fill the font handler finds neither
    // a size row nor a typed size and falls back to 8, until the size row is set below.
    List("lstFonts")->setCurrentRow(0);
    List("lstStyles")->setCurrentRow(0);
    List("lstSizes")->setCurrentRow(0);
    // An empty list has no current item, and its label or box then keeps what it had.
    if (auto* f = List("lstFonts")->currentItem()) Ctl<CFormLabel>("lblFont")->SetCaption(f->text());
    if (auto* s = List("lstStyles")->currentItem()) Ctl<CFormLabel>("lblStyle")->SetCaption(s->text());
    if (auto* z = List("lstSizes")->currentItem()) SetSizeBox(z->text(), false);
}

void CFrmCaption::SetSwatchColours(const QColor& first, const QColor& second)
{
    for (int i = 0; i < 2; ++i) {
        auto* swatch = Ctl<QLabel>("lblTcolor", i);
        // A label paints its Window colour only with this switched on.
        swatch->setAutoFillBackground(true);
        QPalette p = swatch->palette();
        p.setColor(QPalette::Window, i == 0 ? first : second);
        swatch->setPalette(p);
    }
}

int CFrmCaption::ColourChoice() const { return Ctl<CSSOption>("optTcolor", 0)->Value() ? 0 : 1; }

bool CFrmCaption::Open(int editedCaption, const Edit* edit, std::function<void(CFrmCaption&)> apply)
{
    // The routine is kept just while the dialog is open and dropped after ShowModal, so whatever
    // it captured is not held until the next caption.
    m_apply = std::move(apply);
    m_dialogOK = false;
    // The lists the plaque window's font loading made.
    if (List("lstFonts")->count() == 0) {
        const plaque::CaptionFontLists& lists = plaque::CaptionLists();
        FillLists(ToList(lists.Fonts), ToList(lists.Sizes), ToList(lists.Styles));
    }
    // With no edit the controls are left alone, and a new caption starts from the font, style,
    // size, colour and justification of the last use.
    if (edit) {
        m_fontName = edit->FontName;
        m_bold = edit->Bold;
        m_italic = edit->Italic;
        m_size = static_cast<int>(edit->FontSize + 0.5);
        Ctl<CSSOption>("optTcolor", edit->ColourChoice != 0 ? 1 : 0)->SetValue(-1);
        // The caption's 0, 1 and 2 become the panel's 0, 3 and 6, the same scale JustifyClick
        // uses.
        m_alignment = 3 * edit->Alignment;
        QString text = edit->Text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        Ctl<CMultiLineText>("txtCaption")->setPlainText(text);
        CaptionChange();
        // Clearing the row may run FontListClick, which copies the label's old name into
        // m_fontName. The label is therefore written after it, and Activate reads the edited
        // caption's font from there.
        List("lstFonts")->setCurrentRow(-1);
        Ctl<CFormLabel>("lblFont")->SetCaption(edit->FontName);
        // The size rounded half up, with no list size selected.
        List("lstSizes")->setCurrentRow(-1);
        SetSizeBox(QString::number(static_cast<int>(edit->FontSize + 0.5)), false);
        List("lstStyles")->setCurrentRow(2 * (edit->Bold ? 1 : 0) + (edit->Italic ? 1 : 0));
        ShowPreview();
    }
    // This must be set before Activate, which empties the text box when the number is 0.
    m_editedCaption = editedCaption;
    Activate();
    ShowModal();
    m_apply = nullptr;
    return m_dialogOK;
}

// --- events ---------------------------------------------------------------------------------------------

void CFrmCaption::Activate()
{
    // The controls are read back into the working members, so a state left by the last use or
    // loaded by Open is settled before the dialog shows.
    FontListClick();
    StyleListClick();
    int v = SizeBoxValue();
    // A refused size left in the box gives way to the row still selected: with "4" typed in red
    // over a selected "12", the box goes back to "12".
    if (v < 6) {
        if (auto* selected = List("lstSizes")->currentItem()) {
            SetSizeBox(selected->text(), false);
            v = CInt(Val(selected->text().toStdString()));
        } else {
            SetSizeBox(QStringLiteral("6"), false);
            v = 6;
        }
    }
    if (m_editedCaption == 0) Ctl<CMultiLineText>("txtCaption")->clear();
    m_size = v;
    ShowPreview();
    CHelpCarry::Arm(Ctl<CSSCommand>("cmdQuest"));
}

void CFrmCaption::FontListClick()
{
    // With no row selected the label keeps its text, which is how the font of an edited caption
    // survives.
    if (auto* font = List("lstFonts")->currentItem()) Ctl<CFormLabel>("lblFont")->SetCaption(font->text());
    m_fontName = Ctl<CFormLabel>("lblFont")->Caption();
    const int style = List("lstStyles")->currentRow();
    if (style >= 0) SetStyleFromIndex(style);
    // A selected row counts before the typed text; the box is read when no row is selected.
    auto* size = List("lstSizes")->currentItem();
    int v = CInt(Val((size ? size->text() : Ctl<CTextBox>("txtSize")->text()).toStdString()));
    if (v < 6) {
        SetSizeBox(QStringLiteral("8"), false);
        v = 8;
    }
    m_size = v;
    ShowPreview();
}

void CFrmCaption::StyleListClick()
{
    auto* style = List("lstStyles")->currentItem();
    // With no row selected, bold and italic stay as they were.
    if (!style) return;
    Ctl<CFormLabel>("lblStyle")->SetCaption(style->text());
    SetStyleFromIndex(List("lstStyles")->currentRow());
    ShowPreview();
}

void CFrmCaption::SizeListClick()
{
    int v = 0;
    if (auto* size = List("lstSizes")->currentItem()) {
        SetSizeBox(size->text(), false);
        v = CInt(Val(size->text().toStdString()));
    } else {
        v = SizeBoxValue();
        if (v < 6) {
            // With no row to take a size from, a box value below 6 is raised to 6 and marked red.
            SetSizeBox(QStringLiteral("6"), true);
            v = 6;
        }
    }
    m_size = v;
    ShowPreview();
}

void CFrmCaption::SizeKeyUp()
{
    auto* box = Ctl<CTextBox>("txtSize");
    const QString text = box->text();
    // An emptied box keeps the last size in the preview, so the user can clear it and type anew.
    // OK still refuses the empty box, which reads as 0.
    if (text.isEmpty()) return;
    for (QChar c : text) {
        // One character that is not a digit, a point or a sign included, discards the whole entry:
        // the box returns to the selected row's size or goes empty, and m_size is unchanged.
        if (c < u'0' || c > u'9') {
            auto* size = List("lstSizes")->currentItem();
            SetSizeBox(size ? size->text() : QString(), false);
            return;
        }
    }
    int v = CInt(Val(text.toStdString()));
    // Typing 600 leaves a red "512" in the box, and 512 is still applied to the preview below.
    if (v > 512) {
        v = 512;
        SetSizeBox(QStringLiteral("512"), true);
        List("lstSizes")->blockSignals(true);
        List("lstSizes")->setCurrentRow(-1);
        List("lstSizes")->blockSignals(false);
    } else {
        SetSizeBox(text, false);
    }
    // Typing 12 passes through here: "1" shows red and leaves m_size alone, then "12" turns black
    // and is applied. The early return also keeps the list's row, which Activate can fall back on.
    if (v < 6) {
        SetSizeBox(text, true);   // shown red, not applied
        return;
    }
    // The list loses its selection without taking its value back.
    List("lstSizes")->blockSignals(true);
    List("lstSizes")->setCurrentRow(-1);
    List("lstSizes")->blockSignals(false);
    m_size = v;
    ShowPreview();
}

void CFrmCaption::JustifyClick(int index)
{
    // Options 1, 2 and 3 give 0 (left), 3 (right) and 6 (centre).
    m_alignment = 3 * (index - 1);
    ShowPreview();
}

void CFrmCaption::CaptionChange()
{
    QString text = Ctl<CMultiLineText>("txtCaption")->toPlainText();
    // Breaks are first brought to a single "\n", so an existing "\r\n" does not end up as
    // "\r\r\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    m_text = FromStd(EscapeAmpersands(text.toStdString()));
    ShowPreview();
}

void CFrmCaption::OkClick()
{
    // The box is tested rather than m_size, because a refused "4" leaves the last good size in
    // m_size.
    if (SizeBoxValue() < 6) {
        NvMessageBox(kInvalidSize, kInvalidSize, NvMb::Ok | NvMb::IconWarning);
        return;
    }
    m_dialogOK = true;
    // The routine runs with m_dialogOK already true and before the dialog hides, so it sees the
    // final state.
    if (m_apply) m_apply(*this);
    Hide();
}

void CFrmCaption::CancelClick()
{
    // The working members are not rolled back; the next new caption starts from them.
    m_dialogOK = false;
    Hide();
}

// --- helpers --------------------------------------------------------------------------------------------

int CFrmCaption::SizeBoxValue() const { return CInt(Val(Ctl<CTextBox>("txtSize")->text().toStdString())); }

void CFrmCaption::SetSizeBox(const QString& text, bool red)
{
    auto* box = Ctl<CTextBox>("txtSize");
    // Setting equal text would still move the cursor to the end, which would disturb typing in the
    // middle of the number.
    if (box->text() != text) box->setText(text);
    box->SetForeColor(red ? QColor(255, 0, 0) : QColor(0, 0, 0));
}

void CFrmCaption::SetStyleFromIndex(int index)
{
    m_bold = index == 2 || index == 3;
    m_italic = index == 1 || index == 3;
}

void CFrmCaption::ShowPreview()
{
    if (!m_preview) return;
    QFont font(m_fontName);
    font.setPointSizeF(m_size > 0 ? m_size : 8);
    font.setBold(m_bold);
    font.setItalic(m_italic);
    m_preview->setFont(font);
    Qt::Alignment h = Qt::AlignHCenter;
    if (m_alignment / 3 == 0) h = Qt::AlignLeft;
    else if (m_alignment / 3 == 1) h = Qt::AlignRight;
    m_preview->setAlignment(h | Qt::AlignTop);
    // The label shows an "&" as it is, so the doubled ones in m_text are made single and "A&&B"
    // appears as "A&B".
    QString shown = FromStd(UnescapeAmpersands(m_text.toStdString()));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_preview->setText(shown);
}
