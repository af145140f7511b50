// The interactive parameter panel: the form of template 101 in the session
// window's lower pane, which edits the session's current parameter set while
// the session is in interactive mode. Step switches, track bars with their
// number boxes, reset buttons, the power or speed choice, the session's
// Preview, Import and Export, and the levels control (control 2000, made by
// class id from the template through the component layer and driven through
// CNVLevelsOCX) with the grey histogram and the black, mid and white levels.
//
// The panel keeps no parameter values of its own: every update rewrites all
// controls from the session, every handler writes straight into the
// session's current set, and the session's preview runs after a change when
// the session's auto preview is on (a track bar or a level slider when it is
// let go, Enter always). It never computes images itself.
//
// Without the levels control (its class cannot be created) the panel shows
// an empty frame in its place and works on.
#pragma once

#include "CIconButton.h"
#include "CNVLevelsOCX.h"
#include "CSessionView.h"
#include "CShadedButton.h"
#include "CDialogTemplate.h"

#include <QImage>

#include <cstdint>
#include <string>

class CNVDoc;
class QTimer;

class CNVViewDlg : public CSessionView {
    Q_OBJECT

public:
    static constexpr int kTemplateId = NvViewId::Interactive;
    static constexpr int kLevelsId = 2000;
    // The bitmaps of a step switch that is on and off, of the reset buttons,
    // and the Preview button's cursor.
    static constexpr int kBitmapOn = 4024;
    static constexpr int kBitmapOff = 4025;
    static constexpr int kBitmapReset = 193;
    static constexpr int kCursorPreview = 163;
    // The scroll code of a track bar let go (end of tracking).
    static constexpr int kEndTrack = 8;

    explicit CNVViewDlg(QWidget* parent = nullptr);
    ~CNVViewDlg() override;

    static CDialogTemplate MakeTemplate();

    // The framework's updates: the initial update sets up the controls'
    // pictures, tooltips, limits and ranges once, then updates; an update
    // rewrites every control from the session.
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, long hint, void* object) override;

    // What the session sends its panel: the command of a check box (1005
    // Auto Preview, 1006 Show Mirror, 1007 Progress On toggle their option),
    // and the check state of the radio pair (1023 Power, 1024 Speed).
    void SendPanelCommand(int id) override;
    void CheckPanelButton(int id, int checked) override;

    // The idle update: the enabled state of every control whose command the
    // session answers (Preview, Import, Export); the others stay as they
    // are. A timer runs it while the panel shows.
    void OnIdleUpdateCmdUI();

    // The handler of the levels control's SliderMoved (its event 1): the
    // vertical slider's pixel is the session's histogram zoom; a black, mid
    // or white slider sets its level and the gamma or the mid level that
    // goes with it. No preview here: it runs when the slider is let go.
    void OnSliderMoved(double value, std::int32_t pixel, std::uint16_t index);

    QWidget* GetDlgItem(int id) const;
    CNVLevelsOCX& Levels() { return m_levels; }
    // The index of the last level slider the control reported (-1: none
    // since the last left-button release).
    int GetLastDraggedSlider() const { return m_nLastSlider; }

protected:
    // The panel's message pre-translation: sees every event of the panel
    // and its controls before they do (see the .cpp).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetUpControls();
    void MoveGroupTitles();
    void BindLevelsControl();
    void ConnectControls();

    // Texts of controls; SetBoxText also runs the box's change handler, once
    // per write, as the box's change notification would.
    void SetItemText(int id, const std::string& text);
    std::string GetItemText(int id) const;
    void SetBoxText(int id, const std::string& text);
    void SetCheck(int id, bool checked);
    void SetTrackPos(int id, int pos);
    void ShowSwitchBitmap(int id);

    // Handlers.
    void OnBoxChanged(int box);
    // Typing ended (Enter, or the box lost the focus): the box shows the
    // value it stored, within its bar's range.
    void OnBoxEditingFinished(int box);
    void OnMachineDpiChanged();
    void OnHScroll(int track, int code);
    void OnStepSwitch(int id);
    void OnOptionBox(int id);
    void OnMaximizeChoice();
    void OnResetButton(int id);
    void OnRestore();
    void OnResetToMaterial();
    void OnResetToSession();
    void OnSessionCommand(int id);

    void RunPreview();
    void PreviewIfAuto();

    QWidget* m_pPage = nullptr;   // the form, scrolled within the panel
    CIconButton m_reset[9];
    CShadedButton m_preview;
    CNVLevelsOCX m_levels;
    QImage m_bmpOn;
    QImage m_bmpOff;
    QTimer* m_pIdleTimer = nullptr;
    int m_bUpdating = 0;
    int m_nLastSlider = -1;
    bool m_bSetUp = false;
};
