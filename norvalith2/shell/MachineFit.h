// Fitting the current parameters to the current machine and image
// (MatchMachineSettings): every window that loads a parameter set, a
// material or a machine calls it with itself as the calling window.
//
// The fit is the laser model's (nv2::CLaserModel::MatchMachineSettings):
// the machine's resolution and lens nearest to the wanted ones, then power
// and speed refitted when the laser, its maximum speed, the resolution, the
// lens or the image resolution changed. It works on the session's records,
// the input image's resolution and the MaximizePower preference; while the
// processing engine exists its laser model fits (so the calibration mode's
// energy and spot width count), otherwise a model with the program's
// calibration switch; a machine without a lens or a resolution leaves the
// parameters as they are. The model's warnings (an 'Always Use' value that the
// machine does not list) are shown as message boxes.
#pragma once

class CForm;

void MatchMachineSettings(CForm* form);
