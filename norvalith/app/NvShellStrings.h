// The texts of the main window's bars: the primary toolbar's status prompts
// and tooltips ("prompt\ntooltip" under each command id) and the status
// bar's key indicators. Added to the main program's string table where they
// are missing; idempotent.
#pragma once

void NvAddShellStrings();
