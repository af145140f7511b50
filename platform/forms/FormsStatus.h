// The status panels of the main windows and the free-space figure in
// captions, on a form's controls named pnlStatImg, pnlStatMat, pnlStatDate
// and pnlStatTime (3-D panels). A form without them is left alone.
#pragma once

#include "StatusTexts.h"

#include <string>

class CForm;

// Program-wide: the free-space monitor (-1 on) and the folder whose disk it
// watches (the program folder).
extern short FreeSpaceMonitor;
void SetFreeSpaceFolder(const std::string& folder);

// Puts the four panels on the bottom edge of the form's inner area, keeping
// their left places and widths, then lets pending events run.
void LayoutStatusPanels(CForm& form);

// Fills the four panels: the image line (path empty without an image), the
// material line, today's date ("Medium Date") and the time ("Medium Time").
void ShowStatusPanels(CForm& form, const std::string& imagePath, const std::string& materialName,
                      const std::string& paramSetName);

// Sets pnlStatMat by mode (0 switch, 1 machine line, 2 material line); on
// the processing window (alwaysMaterial) the material line whatever the mode.
void ShowMaterialStatus(CForm& form, int mode, const std::string& materialLine, const std::string& machineLine,
                        bool alwaysMaterial = false);

// Shows only the time in pnlStatTime (the clock timers).
void ShowStatusTime(CForm& form);

// Appends the free space of the program's disk to the caption, unless the
// monitor is off, the form shows no figure or is minimised.
void ShowDiskSpaceCaption(CForm& form);
