#include "CDlgMessageBoxDontShow.h"

#include "CStringTable.h"

namespace {

constexpr int kIdsYes = 5139;
constexpr int kIdsNo = 5140;

}  // namespace

void NvAddEngineUiStrings()
{
    CStringTable& t = CStringTable::App();
    t.AddIfMissing(5139, "YES");
    t.AddIfMissing(5140, "NO");
    t.AddIfMissing(5205, "Don't show this message again.");
    t.AddIfMissing(5207, "OK");
}

CDialogTemplate CDlgMessageBoxDontShow::MakeTemplate()
{
    using namespace NvStyle;
    CDialogTemplate t = NvDialogTemplate(kTemplateId, "Dialog", 289, 132, ModalDialog);
    t.items = {
        {kMessageId, "STATIC", "Would you like to save the ORIGINAL image with this Sesison?",
         7, 15, 275, 84, Visible | StaticLeft | StaticNoPrefix, 0},
        {kAlwaysId, "BUTTON", "Always save original image with session",
         7, 103, 141, 9, Visible | TabStop | ButtonAutoCheckBox, 0},
        {kDontShowId, "BUTTON", "Don't show this message again.",
         7, 114, 141, 11, Visible | TabStop | ButtonAutoCheckBox, 0},
        {IDOK, "BUTTON", "YES", 249, 111, 33, 14, Visible | TabStop | ButtonDefPush, 0},
        {IDCANCEL, "BUTTON", "NO", 194, 111, 33, 14, Visible | TabStop | ButtonDefPush, 0},
    };
    return t;
}

CDlgMessageBoxDontShow::CDlgMessageBoxDontShow(QWidget* parent) : CDialog(MakeTemplate(), parent)
{
    NvAddEngineUiStrings();
    m_strOkText = CStringTable::App().Get(kIdsYes);
    m_strCancelText = CStringTable::App().Get(kIdsNo);
}

bool CDlgMessageBoxDontShow::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowTitle(NvQ(m_strTitle));
    SetDlgItemText(kMessageId, m_strMessage);
    SetDlgItemText(kDontShowId, m_strDontShowText);
    SetDlgItemText(kAlwaysId, m_strAlwaysText);
    SetDlgItemText(IDOK, m_strOkText);
    SetDlgItemText(IDCANCEL, m_strCancelText);
    CheckDlgButton(kDontShowId, m_bDontShow ? 1 : 0);
    CheckDlgButton(kAlwaysId, m_bAlways ? 1 : 0);
    ShowDlgItem(IDOK, m_bShowOk != 0);
    ShowDlgItem(IDCANCEL, m_bShowCancel != 0);
    ShowDlgItem(kDontShowId, m_bShowDontShow != 0);
    ShowDlgItem(kAlwaysId, m_bShowAlways != 0);

    // The window takes the caller's size; the buttons and check boxes keep
    // their sizes and move to the bottom edge, the buttons to the right.
    const QPoint topLeft = pos();
    SetWindowSize(m_nWidth, m_nHeight);
    move(topLeft);
    const int right = m_nWidth;
    const int bottom = m_nHeight;
    if (QWidget* b1 = GetDlgItem(IDOK)) {
        const QSize s = b1->size();
        b1->move(right - 10 - s.width(), bottom - 11 - s.height());
    }
    if (QWidget* b2 = GetDlgItem(IDCANCEL)) {
        const QSize s = b2->size();
        b2->move(right - 2 * s.width() - 20, bottom - 11 - s.height());
    }
    if (QWidget* c = GetDlgItem(kDontShowId)) c->move(c->x(), bottom - 11 - c->height());
    if (QWidget* c = GetDlgItem(kAlwaysId)) c->move(c->x(), bottom - 2 * c->height() - 15);
    return true;
}

void CDlgMessageBoxDontShow::StoreCheckBoxes()
{
    m_bDontShow = IsDlgButtonChecked(kDontShowId) ? 1 : 0;
    m_bAlways = IsDlgButtonChecked(kAlwaysId) ? 1 : 0;
}

void CDlgMessageBoxDontShow::OnOK()
{
    StoreCheckBoxes();
    CDialog::OnOK();
}

void CDlgMessageBoxDontShow::OnCancel()
{
    StoreCheckBoxes();
    CDialog::OnCancel();
}

int CDlgMessageBoxDontShow::DoModalForAlert(int& alertSwitch, bool storeAfterButton2)
{
    if (!alertSwitch) return 0;
    const int answer = DoModal();
    if (answer == IDOK || storeAfterButton2) alertSwitch = m_bDontShow ? 0 : 1;
    return answer;
}
