#include "CDlgComments.h"

#include "NvCommentText.h"
#include "NvCp1252.h"

#include <QPlainTextEdit>

namespace {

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
    SetDlgItemText(kEditId, Cp1252ToUtf8(ToEditLines(m_strComments)));
    if (QWidget* edit = GetDlgItem(kEditId)) edit->setFocus();
    return true;
}

void CDlgComments::OnOK()
{
    // What was typed or pasted, as a comment keeps it (a vertical tab or a
    // form feed as a line break), so that the session's file holds it and
    // opens again.
    m_strComments = NvCommentText(ToStoredLines(Utf8ToCp1252(GetDlgItemText(kEditId))));
    CDialog::OnOK();
}
