// The splash timing dialog: the command shows the start-up's times, OK
// reads the controls back, and neither OK nor Cancel changes a setting.
#include "CDlgConfig.h"
#include "CProfile.h"
#include "NvTestSupport.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs act on the modal dialog once it shows.
void WhenModal(std::function<void(CDlgConfig&)> act)
{
    // The zero delay queues act for the next event loop turn, which is the loop the modal dialog
    // itself runs. The lambda holds its own copy of act because WhenModal returns before the timer
    // fires.
    QTimer::singleShot(0, [act] {
        auto* dlg = qobject_cast<CDlgConfig*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        act(*dlg);
    });
}

}  // namespace

TEST(DlgConfig, CommandShowsTheStartUpTimesAndChangesNoSetting)
{
    CTempDir dir;
    const std::string ini = dir.File("settings.ini");
    CProfile::CScopedFile scoped(ini);
    // Puts a known entry in the file, so the byte comparisons below have real content to compare.
    ASSERT_TRUE(CProfile::WriteInt("Settings", "SessionSettings", 4369));
    const std::vector<std::uint8_t> before = ReadAll(ini);

    // Must be queued before OnSplashConfig, which returns only once the dialog has been closed
    // from inside this callback.
    WhenModal([](CDlgConfig& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Admininstrator Configuration"));
        EXPECT_EQ(dlg.GetDlgItemText(CDlgConfig::kAnimationDelayId), "10");
        EXPECT_EQ(dlg.GetDlgItemText(CDlgConfig::kFadeOutDelayId), "2000");
        EXPECT_EQ(dlg.GetDlgItemText(CDlgConfig::kLaunchDelayId), "2000");
        EXPECT_EQ(dlg.IsDlgButtonChecked(CDlgConfig::kShowSplashId), 1);
        GrabAndSave(&dlg, "dlg_config");
        // One text and the check box are changed before OK, so the equal bytes afterwards show
        // that edited values are not written either.
        dlg.SetDlgItemText(CDlgConfig::kAnimationDelayId, "25");
        dlg.CheckDlgButton(CDlgConfig::kShowSplashId, 0);
        QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(CDlgConfig::OnSplashConfig(nullptr), IDOK);
    EXPECT_EQ(ReadAll(ini), before);

    WhenModal([](CDlgConfig& dlg) { QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(IDCANCEL), Qt::LeftButton); });
    EXPECT_EQ(CDlgConfig::OnSplashConfig(nullptr), IDCANCEL);
    EXPECT_EQ(ReadAll(ini), before);
}

TEST(DlgConfig, OkReadsTheControlsBackAndCancelLeavesTheValues)
{
    // This dialog is never run modally: the members are set first, InitDialog carries them into
    // the controls, and the buttons are clicked directly.
    CDlgConfig dlg;
    dlg.m_strAnimationDelay = "10";
    dlg.m_strFadeOutDelay = "2000";
    dlg.m_strLaunchDelay = "2000";
    dlg.m_nShowSplash = 1;
    ASSERT_TRUE(dlg.InitDialog());
    auto* edit = dlg.GetDlgItemAs<QLineEdit>(CDlgConfig::kFadeOutDelayId);
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("1500"));
    dlg.GetDlgItemAs<QCheckBox>(CDlgConfig::kShowSplashId)->setChecked(false);
    QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(IDCANCEL), Qt::LeftButton);
    EXPECT_EQ(dlg.m_strFadeOutDelay, "2000");
    EXPECT_EQ(dlg.m_nShowSplash, 1);
    // The controls outlive the Cancel click with their edits, so this OK on the same dialog takes
    // 1500 and the cleared box without setting them again.
    QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_strAnimationDelay, "10");
    EXPECT_EQ(dlg.m_strFadeOutDelay, "1500");
    EXPECT_EQ(dlg.m_strLaunchDelay, "2000");
    EXPECT_EQ(dlg.m_nShowSplash, 0);
}
