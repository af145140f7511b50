// The engraver panel of the interactive process window (the fifth
// parameter panel, "Simulate Engraving"): laser power and speed, the
// machine's resolution and lens, the two focus offsets with their
// synchronisation and reset, the spot picture, polarity and mirror; and the
// hidden calibration mode with its energy and spot-width bars between the
// views.
//
// Every change that enters the laser model reruns the preview from the
// Simulation stage when that stage is on and redraws the red outline of the
// current spot; the blue outline is the reference spot the window took when
// it opened, applied a set or toggled the calibration mode.
//
// The calibration mode is switched by releasing the right mouse button
// with Shift and Ctrl held over the "=ON" swatch of the stage strip's
// legend (pnlCalibrationMode); no other button or key combination does it.
#pragma once

#include "EngraverRules.h"
#include "ProcessPart.h"

#include <QObject>

class CPictureBox;

class CProcessEngraver : public QObject, public CProcessPart {
    Q_OBJECT
public:
    // The gesture that toggles the calibration mode.
    static constexpr int kCalibrationButton = 2;   // right
    static constexpr int kCalibrationShift = 3;    // Shift + Ctrl

    explicit CProcessEngraver(CFrmProcess& form);

    // --- procedures of the window -------------------------------------------------------
    // The laser spot outline on the focus picture: mode 0 draws it afresh,
    // -1 redraws the transient outline. Returns at once while BusyFlag is -1.
    void DrawSpotOutline(int mode);

    // --- handlers (the controls' events) ----------------------------------------------
    void PowerChange(int value);
    void SpeedChange(int value);
    void TypedKeyUp(nv2proc::EngraverField field);
    void DpiClick();
    void LensClick();
    void FocusXChange(int value);
    void FocusYChange(int value);
    void FocusSynchClick();
    void ResetFocusClick();
    void ShowSpotClick();
    void PolarityClick(int index);
    void MirrorClick(int index);
    void CalibrationMouseUp(int button, int shift);
    void KenergyChange(int value);
    void KsigmaChange(int value);

    // The grey spot into the kept layer of picFocus (DrawSpotOutline's).
    void DrawSpotPicture();

private:
    void AddControls();
    void Connect();
    void ConnectCalibrationSwatch();
    // Reruns the preview from the Simulation stage when that stage is on.
    void Rerun();
    CPictureBox* Focus() const;

    bool m_swatchConnected = false;
};
