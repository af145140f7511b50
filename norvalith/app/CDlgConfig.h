// The splash timing dialog ("Admininstrator Configuration"): the three
// splash-screen times as texts and the "Show Splash" switch. OK reads the
// controls back into the members; nothing in the program uses the values:
// the splash screen always runs with the start-up's fixed times.
#pragma once

#include "CDialog.h"
#include "NvCommandIds.h"

#include <string>

class CDlgConfig : public CDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 169;
    static constexpr int kAnimationDelayId = 1026;
    static constexpr int kFadeOutDelayId = 1027;
    static constexpr int kLaunchDelayId = 1028;
    static constexpr int kShowSplashId = 1601;
    // The command that opens it (no menu entry, key or button sends it).
    static constexpr int kCommandId = NvCmd::SplashConfig;

    explicit CDlgConfig(QWidget* parent = nullptr);

    static CDialogTemplate MakeTemplate();

    // The command: the dialog with "Show Splash" checked and the start-up's
    // times 10, 2000 and 2000; on OK the texts are read as numbers, and
    // nothing is done with them. Returns the dialog's result.
    static int OnSplashConfig(QWidget* parent);

    std::string m_strAnimationDelay;
    std::string m_strFadeOutDelay;
    std::string m_strLaunchDelay;
    int m_nShowSplash = 0;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};
