#include "CDlgComments.h"

#include "CPlainTextEdit.h"
#include "NvCommentText.h"
#include "NvCp1252.h"
#include "NvMessageBox.h"

#include <QPlainTextEdit>
#include <QTimer>

namespace {

const char kCaption[] = "Engraver's Comments";

const char kLeftOut[] =
    "The Engraver's Comments hold at most 4,000 characters, a printed page of text: "
    "the rest of what was pasted or dropped was left out.";

const char kShortened[] =
    "These comments are longer than the 4,000 characters this box holds, so it shows only their start.\n\n"
    "They are kept whole unless you change them here and click OK.";

// "\r\n" (and a lone "\r") to "\n" for the edit, and back.
std::string ToEditLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string ToStoredLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += "\r\n";
        else out += c;
    }
    return out;
}

}  // namespace

CDialogTemplate CDlgComments::MakeTemplate()
{
    using namespace NvStyle;
    CDialogTemplate t = NvDialogTemplate(kTemplateId, " Engraver's Comments", 196, 121, ModalDialog);
    t.items = {
        {kEditId, "EDIT", "", 7, 7, 182, 88,
         Visible | Border | TabStop | EditMultiLine | EditAutoVScroll | EditWantReturn | VScroll, 0},
        {IDOK, "BUTTON", "OK", 139, 100, 50, 14, Visible | TabStop | ButtonDefPush, 0},
        {IDCANCEL, "BUTTON", "Cancel", 7, 100, 50, 14, Visible | TabStop | ButtonPush, 0},
    };
    return t;
}

CDlgComments::CDlgComments(const std::string& comments, QWidget* parent)
    : CDialog(MakeTemplate(), parent), m_strComments(comments)
{
}

bool CDlgComments::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* edit = dynamic_cast<CPlainTextEdit*>(GetDlgItem(kEditId));
    if (!edit) return true;
    edit->SetLimit({kMaxChars, 1, kLeftOut, kCaption});
    // One byte of the comments is one character of the box, and "\r\n" one
    // line break: the first kMaxChars bytes of the edit's lines are what it
    // holds. Longer comments are cut before they reach the box, whose layout
    // of a long line would hold the program.
    std::string lines = ToEditLines(m_strComments);
    m_bShortened = lines.size() > static_cast<std::size_t>(kMaxChars);
    if (m_bShortened) lines.resize(kMaxChars);
    SetDlgItemText(kEditId, Cp1252ToUtf8(lines));
    m_strShown = edit->toPlainText();
    edit->setFocus();
    if (m_bShortened)
        QTimer::singleShot(0, this, [] { NvMessageBox(kShortened, kCaption, NvMb::Ok | NvMb::IconInformation); });
    return true;
}

void CDlgComments::OnOK()
{
    // Comments longer than the box, left as it showed them, stay whole.
    const auto* edit = qobject_cast<const QPlainTextEdit*>(GetDlgItem(kEditId));
    if (m_bShortened && edit && edit->toPlainText() == m_strShown) {
        CDialog::OnOK();
        return;
    }
    // What was typed or pasted, as a comment keeps it (a vertical tab or a
    // form feed as a line break), so that the session's file holds it and
    // opens again.
    m_strComments = NvCommentText(ToStoredLines(Utf8ToCp1252(GetDlgItemText(kEditId))));
    CDialog::OnOK();
}
