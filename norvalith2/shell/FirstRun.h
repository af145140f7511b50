// The first run, as the input selection window starts it at its load:
// while no machine is defined, the first-run machine window; when that
// leaves the machine undefined (the last option), the preferences window.
// Returns false when the program is ending meanwhile (the caller returns).
#pragma once

class CForm;

bool ShowFirstRunWindows(CForm& inputWindow);
