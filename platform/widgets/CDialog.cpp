#include "CDialog.h"

#include "NvWidgetMessageBox.h"

#include <QAbstractButton>
#include <QCheckBox>

CDialog::CDialog(const CDialogTemplate& tmpl, QWidget* parent) : QDialog(parent), m_template(tmpl)
{
    // A caption, and a close box only when the template has a system menu.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (tmpl.style & NvStyle::SysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
}

CDialog::~CDialog() = default;

bool CDialog::BuildControls()
{
    if (m_bBuilt) return true;
    if (!CFormBuilder::Build(m_template, this)) return false;
    m_bBuilt = true;
    const auto children = findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    for (QAbstractButton* b : children) {
        int id = 0;
        if (!CFormBuilder::ItemId(b, id)) continue;
        connect(b, &QAbstractButton::clicked, this, [this, id] {
            if (id == IDOK) OnOK();
            else if (id == IDCANCEL) OnCancel();
            else {
                OnCommand(id);
                emit commandIssued(id);
            }
        });
    }
    return true;
}

bool CDialog::InitDialog()
{
    if (m_bInitDone) return m_bInitResult;
    m_bInitDone = true;
    m_bInitResult = BuildControls();
    if (m_bInitResult) OnInitDialog();
    return m_bInitResult;
}

int CDialog::DoModal()
{
    if (!InitDialog()) return -1;
    // A splash screen still up would cover the dialog; the main window it
    // kept hidden comes up first.
    NvSplashGivesWay();
    // A dialog made without an owner belongs to the window the user is
    // working in, and opens over it.
    if (!parentWidget())
        if (QWidget* owner = NvDialogOwner(); owner && owner != this) setParent(owner, windowFlags());
    // The dialog is its caller's: it outlives an owner that goes while it
    // is up, and runs on for the user's answer (a run's own start, such as
    // a job's, is not repeated).
    CDialogOwnerWatch watch(*this);
    int result = exec();
    while (watch.Interrupted()) result = QDialog::exec();
    return result;
}

void CDialog::EndDialog(int result)
{
    QDialog::done(result);
}

bool CDialog::OnInitDialog()
{
    return true;
}

void CDialog::OnOK()
{
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::OnCommand(int) {}

void CDialog::accept()
{
    OnOK();
}

void CDialog::reject()
{
    OnCancel();
}

QWidget* CDialog::GetDlgItem(int id) const
{
    return CFormBuilder::FindItem(this, id);
}

void CDialog::SetDlgItemText(int id, const std::string& text)
{
    CFormBuilder::SetItemText(GetDlgItem(id), text);
}

std::string CDialog::GetDlgItemText(int id) const
{
    return CFormBuilder::GetItemText(GetDlgItem(id));
}

void CDialog::CheckDlgButton(int id, int check)
{
    QWidget* w = GetDlgItem(id);
    if (auto* c = qobject_cast<QCheckBox*>(w)) {
        c->setCheckState(check == 2 ? Qt::PartiallyChecked : check ? Qt::Checked : Qt::Unchecked);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable()) {
        b->setChecked(check != 0);
    }
}

int CDialog::IsDlgButtonChecked(int id) const
{
    QWidget* w = GetDlgItem(id);
    if (auto* c = qobject_cast<QCheckBox*>(w)) {
        switch (c->checkState()) {
        case Qt::Checked: return 1;
        case Qt::PartiallyChecked: return 2;
        default: return 0;
        }
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->isChecked() ? 1 : 0;
    return 0;
}

void CDialog::ShowDlgItem(int id, bool show)
{
    if (QWidget* w = GetDlgItem(id)) w->setVisible(show);
}

void CDialog::EnableDlgItem(int id, bool enable)
{
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(enable);
}

QRect CDialog::MapDialogRect(const QRect& dialogUnits) const
{
    return CFormBuilder::MapDialogRect(this, dialogUnits);
}

void CDialog::SetWindowSize(int width, int height)
{
    const bool fixed = minimumSize() == maximumSize();
    if (fixed) setFixedSize(width, height);
    else resize(width, height);
}
