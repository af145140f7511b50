/*
 * Edits the session's one description in a small modal dialog. Load turns the stored Windows-1252
 * text into box text with bare line feeds, KeepToLimit trims it after each change, and OkClicked
 * turns it back into the stored form. Trimming and storing both count with CharsThatFit, so what
 * the box shows is what is kept. ShowModalDialog runs that sequence and reads the confirmed flag
 * once the modal loop has ended.
 */
#include "CFrmParamDescrip.h"

#include "CHelpCarry.h"
#include "CProgram.h"
#include "CSSCommand.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "Nv2Strings.h"
#include "NvCp1252.h"
#include "TextBoxLimits.h"

#include <QPointer>
#include <QTextCursor>

namespace {

using namespace Nv2Ids;

// Inner area 8565 x 5340 twips.
const CFormControlSpec kControls[] = {
    {.name = "pnlDescrip", .kind = FormCtl::Panel3D, .left = 240, .top = 240, .width = 8085, .height = 4020,
     .textId = DescripPanel, .help = kHelpForm, .fontSize = 9.75f, .bold = 1, .alignment = 6},
    {.name = "txtDescrip", .kind = FormCtl::MultiLineText, .parent = "pnlDescrip", .left = 240, .top = 480,
     .width = 7605, .height = 3300, .help = 2301, .fontSize = 9.75f, .bold = 0},
    {.name = "cmdOK", .kind = FormCtl::Command3D, .left = 3480, .top = 4560, .width = 1560, .height = 555,
     .textId = DescripOk, .help = 2302, .fontSize = 9.75f, .bold = 1},
    {.name = "cmdQuest", .kind = FormCtl::Command3D, .left = 7770, .top = 4590, .width = 555, .height = 495,
     .textId = QuestButton, .fontSize = 12, .bold = 1},
};

CFormSpec DescripSpec()
{
    CFormSpec s;
    s.name = "frmParamDescrip";
    s.captionId = DescripCaption;
    s.width = 8565;
    s.height = 5340;
    s.controlBox = false;
    s.help = 2300;
    return s;
}

// The description as the file keeps it: a line break is CR LF, and it
// counts two of the 100 characters.
QString StoredText(const QString& text)
{
    // Existing CR LF pairs are folded to LF first; without that step the second replace would turn
    // them into CR CR LF.
    QString stored = text;
    stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    stored.replace(u'\n', QStringLiteral("\r\n"));
    return stored;
}

// Returns how many leading characters fit when a line break costs two. With 99 letters and then a
// break, the count goes from 99 to 101 at index 99, so 99 is returned and the break is dropped
// whole, not split.
int CharsThatFit(const QString& text)
{
    int used = 0;
    for (int i = 0; i < text.size(); ++i) {
        used += text[i] == u'\n' ? 2 : 1;
        if (used > CFrmParamDescrip::kMaxChars) return i;
    }
    return static_cast<int>(text.size());
}

}  // namespace

CFrmParamDescrip::CFrmParamDescrip() : CForm(DescripSpec(), kControls)
{
    connect(Ctl<CSSCommand>("cmdOK"), &CSSCommand::Click, this, [this] { OkClicked(); });
    // A paste, a drop or typing takes what the description keeps.
    Ctl<CMultiLineText>("txtDescrip")->SetLimit(Nv2TextBoxLimit(kMaxChars, 2));
    connect(Ctl<CMultiLineText>("txtDescrip"), &CMultiLineText::Change, this, [this] { KeepToLimit(); });
}

void CFrmParamDescrip::Load()
{
    FitFormToScreen(8685, 5745, false, true);
    // The description of the set in hand, to keep or change.
    QString current = QString::fromStdString(Cp1252ToUtf8(Program().Session.ParamSetDescription.Trimmed()));
    current.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto* box = Ctl<CMultiLineText>("txtDescrip");
    box->setPlainText(current);
    box->moveCursor(QTextCursor::End);
    CHelpCarry::Arm(Ctl<CSSCommand>("cmdQuest"));
}

bool CFrmParamDescrip::ShowModalDialog()
{
    if (ProgramEnding()) return false;
    // The window can be destroyed while the modal loop runs; the guarded pointer is then null and
    // the answer is false.
    QPointer<CFrmParamDescrip> form = new CFrmParamDescrip;
    form->Load();
    form->ShowModal();
    const bool confirmed = form && form->Confirmed();
    if (form && form->IsLoaded() && !form->isVisible()) form->Unload();
    return confirmed && !ProgramEnding();
}

void CFrmParamDescrip::KeepToLimit()
{
    auto* box = Ctl<CMultiLineText>("txtDescrip");
    const QString text = box->toPlainText();
    const int fits = CharsThatFit(text);
    if (fits == text.size()) return;
    // Replacing the whole text resets the cursor, so its position is saved first and held within
    // the shortened text.
    QTextCursor cursor = box->textCursor();
    const int position = std::min(cursor.position(), fits);
    box->setPlainText(text.left(fits));
    cursor = box->textCursor();
    cursor.setPosition(position);
    box->setTextCursor(cursor);
}

void CFrmParamDescrip::OkClicked()
{
    const QString text = Ctl<CMultiLineText>("txtDescrip")->toPlainText();
    Program().Session.ParamSetDescription = Utf8ToCp1252(StoredText(text.left(CharsThatFit(text))).toStdString());
    m_confirmed = true;
    Unload();
}
