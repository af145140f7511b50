#include "MachineFit.h"

#include "CProgram.h"

void MatchMachineSettings(CForm* form)
{
    if (!HasProgram()) return;
    // A copy: the fitter may show a warning, and the program may be replaced
    // meanwhile only by a test.
    const auto fitter = Program().MachineFitter;
    if (fitter) fitter(form);
}
