// The status panel texts of the current session, for the main windows:
// the material line (" Material:  Cherry  --  mywood") and the machine line
// ("Arcwright AW-40 (40 watts, .005 Lens, 300 dpi) 60% Pwr  50% Spd   "),
// and ShowMaterialStatus over them.
#pragma once

#include <string>

class CForm;

std::string CurrentMaterialLine();
std::string CurrentMachineLine();
std::string CurrentImageLine();

// Sets the form's pnlStatMat by mode: 0 switches between the two lines, 1
// the machine line, 2 the material line. The interactive process window
// (frmProcess) always shows the material line.
void ShowMaterialStatus(CForm& form, int mode);
// Fills the four status panels of a main window from the session.
void ShowStatusPanels(CForm& form);
