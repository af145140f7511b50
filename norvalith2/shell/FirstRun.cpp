/*
 * Runs the first-run windows in turn, checking the ending flag and the machine again after the
 * first, since both can change while it is open.
 */
#include "FirstRun.h"

#include "CFrmPreferences.h"
#include "CFrmWelcome.h"
#include "CProgram.h"

bool ShowFirstRunWindows(CForm& inputWindow)
{
    if (ProgramEnding()) return false;
    if (Program().Session.MachineDefined != 0) return true;
    CFrmWelcome::ShowFor(&inputWindow);
    if (ProgramEnding()) return false;
    if (Program().Session.MachineDefined == 0) CFrmPreferences::ShowFor(&inputWindow);
    return !ProgramEnding();
}
