// The primary toolbar of the main window: a dialog bar from template 128
// whose nine large shaded picture buttons give the main session commands.
// Interactive Mode (1074) and Split Window (1078) are check buttons whose
// state the active session reads and sets (GetButton(id)->GetCheck/SetCheck).
//
// The bar keeps the environment's "show primary toolbar" switch in step
// with what the user does to it: closing the floating bar clears the
// switch, docking a floating bar sets the switch to whether the bar is
// visible, and showing or hiding it from the main window's bar menu sets it
// to the bar's new state.
#pragma once

#include "CDialogBar.h"
#include "CShadedButton.h"
#include "NvCommandIds.h"

class CAppEnvironment;

class CNVDlgBar : public CDialogBar {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 128;
    static constexpr int kBarId = 103;
    static constexpr int kSeparatorBitmap = 139;
    static constexpr int kButtonCount = 9;
    // The buttons in the order they are set up (the order of m_btn).
    static constexpr int kButtonIds[kButtonCount] = {
        NvCmd::OpenImage, NvCmd::SelectMaterial, NvCmd::ResizeImage, NvCmd::FinalProcess, NvCmd::SaveImages,
        NvCmd::ZoomToFit, NvCmd::DisplayInfo,    NvCmd::SplitWindow, NvCmd::InteractiveMode};

    explicit CNVDlgBar(CAppEnvironment& env, QWidget* parent = nullptr);
    ~CNVDlgBar() override;

    static CDialogTemplate MakeTemplate();
    // The shade colour of the plain buttons: the button face plus 0x1E3296
    // as one 32-bit value (red gains 150, green 50, blue 30, each channel
    // carrying into the next).
    static NvColorRef ShadeColorFromFace(NvColorRef face);

    // Builds the bar from template 128 and sets up its buttons. False when
    // the template is not 128 or cannot be built.
    bool Create(QWidget* parent, int templateId = kTemplateId,
                Qt::DockWidgetAreas areas = Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea, int barId = kBarId);

    // The button of a command id, or null.
    CShadedButton* GetButton(int id);

    // The floating state at creation or after the last completed move.
    int m_bWasFloating = 0;
    CShadedButton m_btn[kButtonCount];

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnTopLevelChanged(bool floating);
    void OnViewActionTriggered(bool checked);

    CAppEnvironment& m_env;
};
