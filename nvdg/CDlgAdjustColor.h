// "Modificar el Color del Material": brightness, contrast and red, green and
// blue tints of a material, each with a slider and an edit, over a live
// preview of the 512 x 512 material picture.
//
// The dialog works on a copy of the caller's working record; OK copies the
// whole copy back, Cancel leaves both caller records untouched.
// "Predeterminados" takes all fields of the defaults record, "Reiniciar"
// those of the caller's working record (still the starting values).
//
// Scales: a slider position is the value. The brightness edit shows the
// value truncated ("%d"); the other edits show value x 0.01 - 1 ("%1.2f"),
// so 100 (unchanged) shows 0.00. A typed number x gives x for brightness and
// (x + 1) x 100 for the others, limited to the slider's range.
//
// On a screen too short for the whole dialog (800 x 600) the picture frame
// gives way as the dialog shows: it is cut from below by what the dialog
// lacks, and the controls under it move up by as much, so the dialog and
// its buttons fit the screen's work area with room for a window manager's
// title bar. The preview shows what the shorter frame holds.
#pragma once

#include "CDialog.h"
#include "CMaterialImage.h"
#include "NvdgExports.h"

#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

class CDlgAdjustColor : public CDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 7007;
    enum : int {
        kPicture = 1063,
        kDefaultsButton = 3,
        kResetButton = 4,
    };
    // Sliders 1100..1104 and their edits 1001..1005, in this order.
    enum EValue : int { kBrightness = 0, kContrast = 1, kRed = 2, kGreen = 3, kBlue = 4 };
    static constexpr int kSliderIds[5] = {1100, 1101, 1102, 1103, 1104};
    static constexpr int kEditIds[5] = {1001, 1002, 1003, 1004, 1005};

    CDlgAdjustColor(NVCOLORADJUST* working, const NVCOLORADJUST* defaults, QWidget* parent = nullptr);
    ~CDlgAdjustColor() override;

    static CDialogTemplate MakeTemplate();

    // The value of one field of the working copy.
    float Value(EValue v) const;

    NVCOLORADJUST m_adjust{};                   // the working copy
    NVCOLORADJUST* m_pWorking;                  // the caller's records
    const NVCOLORADJUST* m_pDefaults;
    std::unique_ptr<CMaterialImage> m_pImage;   // only while a picture is shown
    // The display image: 512 x 512 pixels of blue, green, red, 0, rows in the
    // picture's stored order (bottom row first); empty without a picture.
    std::vector<std::uint8_t> m_display;
    QRect m_rcPreview;                          // the frame less 5 pixels each side
    bool m_bBusy = false;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int id) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Shortens the picture frame so that the dialog fits its screen.
    void FitToScreen();
    // Reads or synthesises the picture; false leaves no picture.
    bool MakePicture();
    void ShowValues();
    void RebuildPreview();
    void OnEditChanged(EValue v);
    void OnSliderMoved(EValue v, int position);
    float& Field(EValue v);
    void SetSlider(EValue v);
    void SetEdit(EValue v);
};
