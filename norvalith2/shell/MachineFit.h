// Fitting the current parameters to the current machine and image
// (MatchMachineSettings): every window that loads a parameter set, a
// material or a machine calls it with itself as the calling window.
//
// The fit belongs to the laser model of the engine. It is handed in
// through Program().MachineFitter, so the windows call this one function
// whatever fits; with no fitter installed the parameters stay as they are.
#pragma once

class CForm;

void MatchMachineSettings(CForm* form);
