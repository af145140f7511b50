/*
 * Connects the resolution dialog's widgets to CDpiDialogModel and passes its results to the
 * program's ImageDpi and DpiRejectFlag. Each edit goes through BoxTyped, which updates the printed
 * size and sets m_unjudged; Enter, leaving the box or OK leads to JudgeBox, which clears the mark
 * and lets the model accept or restore the text. The mark ensures that one edit is judged once,
 * however many of these events follow it. OK stores only after that judgement, while CLOSE skips
 * it.
 */
#include "CFrmDPI.h"

#include "CFormLabel.h"
#include "CHelpCarry.h"
#include "CProgram.h"
#include "CSSCommand.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "FormsBusy.h"
#include "FormsScreen.h"
#include "FormsStatus.h"
#include "Nv2Strings.h"
#include "NvMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QPointer>

namespace {

using namespace Nv2Ids;

// A help number for the form; that it equals the highest valid dpi has no meaning.
constexpr int kDpiHelp = 2400;

// Inner area 8055 x 6180 twips: the title panel with the explanation, the
// two ways out (1. a resolution and OK, 2. CLOSE), the printed size.
const CFormControlSpec kControls[] = {
    {.name = "pnlDPI", .kind = FormCtl::Panel3D, .left = 240, .top = 180, .width = 7575, .height = 1800,
     .help = kHelpForm, .fontSize = 12, .bold = 1, .alignment = 6, .visible = false},
    {.name = "lblInform", .kind = FormCtl::Label, .parent = "pnlDPI", .left = 240, .top = 600, .width = 7095,
     .height = 1020, .help = kHelpForm, .fontSize = 9.75f, .bold = 0},
    {.name = "Label3", .kind = FormCtl::Label, .left = 360, .top = 2340, .width = 360, .height = 315,
     .textId = DpiStep1, .help = kHelpForm, .bold = 1},
    {.name = "txtDPI", .kind = FormCtl::TextBox, .left = 720, .top = 2280, .width = 1080, .height = 375,
     .help = 2401, .alignment = 1},
    {.name = "lbldpicap", .kind = FormCtl::Label, .left = 1920, .top = 2340, .width = 600, .height = 315,
     .textId = DpiUnit, .helpFrom = "txtDPI"},
    {.name = "Label7", .kind = FormCtl::Label, .left = 2640, .top = 2340, .width = 840, .height = 315,
     .textId = DpiOkWord, .help = kHelpForm, .bold = 1, .foreColor = kColorBlue},
    {.name = "lblDPIA", .index = 2, .kind = FormCtl::Label, .left = 720, .top = 2790, .width = 5400, .height = 315,
     .textId = DpiValidValues, .help = kHelpForm},
    {.name = "lblDPIA", .index = 4, .kind = FormCtl::Label, .left = 360, .top = 3180, .width = 840, .height = 375,
     .textId = DpiOr, .help = kHelpForm, .fontSize = 12, .bold = 1, .foreColor = kColorBlue},
    {.name = "Label6", .kind = FormCtl::Label, .left = 360, .top = 3660, .width = 360, .height = 315,
     .textId = DpiStep2, .help = kHelpForm, .bold = 1},
    {.name = "lblClose", .kind = FormCtl::Label, .left = 720, .top = 3660, .width = 5400, .height = 315,
     .help = kHelpForm},
    {.name = "Label8", .kind = FormCtl::Label, .left = 1320, .top = 3660, .width = 1020, .height = 315,
     .textId = DpiCloseWord, .help = kHelpForm, .bold = 1, .foreColor = kColorBlue, .alignment = 2},
    {.name = "cmdOK", .kind = FormCtl::Command3D, .left = 6360, .top = 2220, .width = 1440, .height = 495,
     .textId = PrefOk, .help = 2403, .bold = 1},
    {.name = "cmdClose", .kind = FormCtl::Command3D, .left = 6360, .top = 3600, .width = 1440, .height = 495,
     .textId = DpiCloseWord, .help = 2404, .bold = 1},
    {.name = "lblDPI", .index = 1, .kind = FormCtl::Label, .left = 360, .top = 4500, .width = 3180, .height = 315,
     .textId = DpiSizeIntro, .helpFrom = "lblWide"},
    {.name = "lblWide", .kind = FormCtl::Label, .left = 3540, .top = 4500, .width = 720, .height = 315,
     .help = 2402, .bold = 1, .foreColor = kColorBlue, .alignment = 1},
    {.name = "lblDPI", .index = 2, .kind = FormCtl::Label, .left = 4260, .top = 4500, .width = 900, .height = 315,
     .textId = DpiWide, .helpFrom = "lblWide"},
    {.name = "lblHigh", .kind = FormCtl::Label, .left = 5160, .top = 4500, .width = 720, .height = 315,
     .helpFrom = "lblWide", .bold = 1, .foreColor = kColorBlue, .alignment = 1},
    {.name = "lblDPI", .index = 3, .kind = FormCtl::Label, .left = 5880, .top = 4500, .width = 840, .height = 315,
     .textId = DpiHigh, .helpFrom = "lblWide"},
    {.name = "cmdQuest", .kind = FormCtl::Command3D, .left = 7260, .top = 5460, .width = 555, .height = 495,
     .textId = QuestButton, .fontSize = 12, .bold = 1},
};

CFormSpec DpiSpec()
{
    CFormSpec s;
    s.name = "frmDPI";
    s.captionId = DpiCaption;
    s.width = 8055;
    s.height = 6180;
    s.controlBox = false;
    s.fontSize = 9.75f;
    s.help = kDpiHelp;
    return s;
}

}  // namespace

CFrmDPI::CFrmDPI() : CForm(DpiSpec(), kControls)
{
    auto* box = Ctl<CTextBox>("txtDPI");
    // Qt sends textEdited for the user's edits only, so the setText calls in Load and JudgeBox do
    // not mark the text as unjudged.
    connect(box, &QLineEdit::textEdited, this, [this] { BoxTyped(); });
    connect(box, &QLineEdit::returnPressed, this, [this] { JudgeBox(); });
    connect(box, &CTextBox::LostFocus, this, [this] { BoxLeft(); });
    connect(box, &CTextBox::Change, this, [this, box] {
        // Even "abc" enables OK; the press itself judges the text.
        Control("cmdOK")->setEnabled(CDpiDialogModel::OkAllowed(box->text().toStdString()));
    });
    connect(Ctl<CSSCommand>("cmdOK"), &CSSCommand::Click, this, [this] { OkClicked(); });
    connect(Ctl<CSSCommand>("cmdClose"), &CSSCommand::Click, this, [this] { CloseClicked(); });
}

void CFrmDPI::Load()
{
    FitFormToScreen(8175, 6585, true, true);
    ShowDiskSpaceCaption(*this);
    DoEvents();
    CProgram& p = Program();
    // ImageDpi goes in by reference, so in mode 0 the program's own value is bounded here, before
    // the user has chosen anything.
    m_model.Open(p.DpiDialogMode, p.ImageDpi, p.ImageWidth, p.ImageHeight);
    auto* panel = Ctl<CSSPanel>("pnlDPI");
    panel->SetCaption(QString::fromStdString(m_model.Title()));
    panel->SetForeColor(FormsColor(m_model.TitleColor()));
    Ctl<CFormLabel>("lblInform")->setText(QString::fromStdString(m_model.Inform()));
    Ctl<CFormLabel>("lblInform")->setWordWrap(true);
    auto* close = Ctl<CFormLabel>("lblClose");
    close->setText(QString::fromStdString(m_model.CloseLine()));
    // CLOSE goes into the run of blanks after "Select", whatever the font.
    {
        const QFontMetrics fm(close->font());
        const QString line = close->text();
        // The gap runs from character 6, after "Select", over 17 characters. Both edges are
        // measured in the line's font and the word in its own. With edges at 40 and 108 and a word
        // 48 wide, the offset is (40 + 108 - 48) / 2 = 50, which leaves 10 on each side.
        const int gapStart = fm.horizontalAdvance(line.left(6));
        const int gapEnd = fm.horizontalAdvance(line.left(6 + 17));
        QWidget* word = Control("Label8");
        const int width = QFontMetrics(word->font()).horizontalAdvance(Text(DpiCloseWord)) + 4;
        word->setGeometry(close->x() + (gapStart + gapEnd - width) / 2, close->y(), width, close->height());
    }
    panel->show();
    // This must match the 250 that Open proposes, since the size shown next comes from the model
    // and not from this text.
    Ctl<CTextBox>("txtDPI")->setText(QStringLiteral("250"));
    ShowSize();
    CHelpCarry::Arm(Ctl<CSSCommand>("cmdQuest"));
}

void CFrmDPI::ShowFor()
{
    if (ProgramEnding()) return;
    QPointer<CFrmDPI> form = new CFrmDPI;
    form->Load();
    form->ShowModal();
    // OK and CLOSE unload the form themselves; this covers a form that was merely hidden. The
    // guarded pointer is null if the form is already deleted.
    if (form && form->IsLoaded() && !form->isVisible()) form->Unload();
}

void CFrmDPI::ShowSize()
{
    Ctl<CFormLabel>("lblWide")->setText(QString::fromStdString(m_model.Wide()));
    Ctl<CFormLabel>("lblHigh")->setText(QString::fromStdString(m_model.High()));
}

void CFrmDPI::BoxTyped()
{
    // Marks the text as new, so the next Enter, focus change or OK judges it again.
    m_unjudged = true;
    m_model.Typed(Ctl<CTextBox>("txtDPI")->text().toStdString());
    ShowSize();
}

bool CFrmDPI::JudgeBox()
{
    // A text already judged counts as accepted, because after a refusal the box holds the last
    // valid value again.
    if (!m_unjudged) return true;
    // Cleared before the message appears: the message box takes the focus from the text box, and
    // BoxLeft would otherwise judge the same text a second time.
    m_unjudged = false;
    auto* box = Ctl<CTextBox>("txtDPI");
    std::string text = box->text().toStdString();
    std::string message;
    const bool taken = m_model.Judge(text, message);
    if (!taken) NvMessageBox(message, CDpiDialogModel::RefusedTitle(), NvMb::Ok | NvMb::IconWarning);
    // Written only when the text differs, as when 007 becomes 7.
    if (box->text().toStdString() != text) box->setText(QString::fromStdString(text));
    ShowSize();
    if (!taken && box->isVisible()) {
        // After a refusal the restored value is selected, so the next key typed replaces it.
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
    }
    return taken;
}

void CFrmDPI::BoxLeft()
{
    if (!m_unjudged) return;
    const QWidget* next = QApplication::focusWidget();
    // When the focus goes to another window or to none, the judgement waits; the mark stays set
    // for the next event.
    if (!next || next->window() != window()) return;
    // A button pressed with the mouse: its click follows.
    if (qobject_cast<const QAbstractButton*>(next) && QApplication::mouseButtons() != Qt::NoButton) return;
    JudgeBox();
}

void CFrmDPI::OkClicked()
{
    CProgram& p = Program();
    // A refusal keeps the dialog open. After 5000 is refused the box shows 250, and a second press
    // of OK stores 250.
    if (!JudgeBox()) return;
    // This stops an empty box, which JudgeBox lets pass; nothing is stored and the dialog stays
    // open.
    if (!m_model.Ok(Ctl<CTextBox>("txtDPI")->text().toStdString(), p.ImageDpi, p.DpiRejectFlag)) return;
    Unload();
}

void CFrmDPI::CloseClicked()
{
    CProgram& p = Program();
    // The text in the box is not read, so an unjudged value is dropped without a message.
    m_model.Close(p.ImageDpi, p.DpiRejectFlag);
    Unload();
}
