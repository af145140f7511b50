// frmMaterial, the "Modify Material Window": the user picks the engraving
// material from the catalogue, sees its picture fitted and a 225 x 225
// sample of it, and tints the sample with five bars (brightness, contrast,
// red, green and blue tint). Interactive Process and Auto Process hand the
// adjusted sample and the bar values on with the parameters; there is no
// way back to the input selection window.
#pragma once

#include "CForm.h"

class CFormScrollBar;
class CFormTimer;
class CPictureBox;

class CFrmMaterial : public CForm {
    Q_OBJECT
public:
    CFrmMaterial();

    static CForm* LoadNew();
    void Load();

    // The commands.
    void AcceptMaterial();
    void ResetCommand();
    void ReselectCommand();
    void InteractiveProcessCommand();
    void AutoProcessCommand();
    void ViewToolBarCommand();

    // LUT from the bars, MaterialPixels through it into SimPixels, shown.
    void ApplyMaterialAdjustment();
    void LayoutMaterialWindow();

    CFormScrollBar& Bar(int index) const;
    CPictureBox& MaterialBox() const;
    CPictureBox& SampleBox() const;
    // How often the adjustment ran (for checks that Reset runs it once).
    int AdjustmentCount() const { return m_adjustments; }

    // The value text of bar index (1 brightness, 2..5 factors).
    static std::string ValueText(int index, int value);

private:
    void BarChanged(int index);
    void Leave(bool fullRun);
    void ShowChoosing();

    int m_suppressAdjust = 0;
    int m_adjustments = 0;
    CFormTimer* m_clock = nullptr;
};
