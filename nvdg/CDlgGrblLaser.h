// "The Laser's Own Values": asked where the machine dialog makes a machine a
// GRBL laser (its "Driven over GRBL" ticked, at the first start too). A
// GRBL laser is engraved at its own wattage and at its own maximum rate
// ($110, which is also its maximum speed), and the parameter sets are fitted
// to them; the wattage the model carried (a CO2 tube's 40 W) and GRBL's
// compiled-in $110=500 mm/min burn nothing a diode can use. So neither is
// taken in silence: the edits start empty, each showing the value it
// replaces, and OK waits until both hold numbers above zero.
#pragma once

#include "CDialog.h"

class CDlgGrblLaser : public CDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 7011;
    enum : int { kWatts = 1751, kMaxRate = 1752 };

    // The values the machine has now, shown as the values to replace.
    CDlgGrblLaser(float watts, float maxRate, QWidget* parent = nullptr);

    static CDialogTemplate MakeTemplate();

    // What OK took (numbers above zero).
    float m_fWatts = 0.0f;
    float m_fMaxRate = 0.0f;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void EnableOk();
    // The edit's text as a number above zero, else 0.
    float Value(int id) const;

    float m_fShownWatts;
    float m_fShownMaxRate;
};
