/*
 * Shows the splash times and switch for editing and reads them back on OK. The members carry the
 * values both ways: a caller fills them before DoModal, OnInitDialog copies them into the
 * controls, and OnOK copies the controls back. Leaving by Cancel skips that copy, so the members
 * keep what the caller set.
 */
#include "CDlgConfig.h"

#include "NvFormat.h"

CDlgConfig::CDlgConfig(QWidget* parent) : CDialog(MakeTemplate(), parent) {}

CDialogTemplate CDlgConfig::MakeTemplate()
{
    using namespace NvStyle;
    constexpr std::uint32_t edit = Child | Visible | Border | TabStop | EditAutoHScroll;
    constexpr std::uint32_t label = Child | Visible | StaticRight;
    CDialogTemplate t =
        NvDialogTemplate(kTemplateId, "Admininstrator Configuration", 179, 166, ModalDialog | DialogSetFont);
    // The labels end at 14 + 90 = 104, four units before the edits at 108, and sit two units lower
    // than their edit. The rows are 23 units apart; a new row has to keep that step and make the
    // group box taller.
    t.items = {
        {-1, "BUTTON", "Splash Delays in Milliseconds (1000ms = 1 sec)", 7, 7, 165, 117,
         Child | Visible | ButtonGroupBox, 0},
        {kShowSplashId, "BUTTON", "Show Splash", 18, 24, 80, 10, Child | Visible | TabStop | ButtonAutoCheckBox, 0},
        {-1, "STATIC", "Animation Delay:", 14, 50, 90, 8, label, 0},
        {kAnimationDelayId, "EDIT", "", 108, 48, 52, 14, edit, 0},
        {-1, "STATIC", "Fade Out Delay:", 14, 73, 90, 8, label, 0},
        {kFadeOutDelayId, "EDIT", "", 108, 71, 52, 14, edit, 0},
        {-1, "STATIC", "Application Launch Delay:", 14, 96, 90, 8, label, 0},
        {kLaunchDelayId, "EDIT", "", 108, 94, 52, 14, edit, 0},
        {IDOK, "BUTTON", "OK", 33, 139, 50, 14, Child | Visible | TabStop | ButtonDefPush, 0},
        {IDCANCEL, "BUTTON", "Cancel", 96, 139, 50, 14, Child | Visible | TabStop | ButtonPush, 0},
    };
    return t;
}

bool CDlgConfig::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckDlgButton(kShowSplashId, m_nShowSplash ? 1 : 0);
    SetDlgItemText(kAnimationDelayId, m_strAnimationDelay);
    SetDlgItemText(kFadeOutDelayId, m_strFadeOutDelay);
    SetDlgItemText(kLaunchDelayId, m_strLaunchDelay);
    return true;
}

void CDlgConfig::OnOK()
{
    // The texts are stored as typed, with no check for digits or range, and before the base class
    // closes the dialog.
    m_strAnimationDelay = GetDlgItemText(kAnimationDelayId);
    m_strFadeOutDelay = GetDlgItemText(kFadeOutDelayId);
    m_strLaunchDelay = GetDlgItemText(kLaunchDelayId);
    m_nShowSplash = IsDlgButtonChecked(kShowSplashId);
    CDialog::OnOK();
}

int CDlgConfig::OnSplashConfig(QWidget* parent)
{
    // The dialog is local, so its members are gone on return and the caller gets only the result
    // code.
    CDlgConfig dlg(parent);
    dlg.m_nShowSplash = 1;
    dlg.m_strAnimationDelay = NvFormat("%d", 10);
    dlg.m_strFadeOutDelay = NvFormat("%d", 2000);
    dlg.m_strLaunchDelay = NvFormat("%d", 2000);
    const int result = dlg.DoModal();
    if (result == IDOK) {
        // Read as the start-up would read them; the splash screen keeps its
        // fixed times.
        [[maybe_unused]] const int animation = NvAtoi(dlg.m_strAnimationDelay);
        [[maybe_unused]] const int fadeOut = NvAtoi(dlg.m_strFadeOutDelay);
        [[maybe_unused]] const int launch = NvAtoi(dlg.m_strLaunchDelay);
    }
    return result;
}
