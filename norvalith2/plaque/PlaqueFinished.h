// The plaque window's last phase: "Finished" paints the captions into the
// plaque picture, shows the engraved plaque and changes the command row
// over to the outputs; Save Engraved, Save Simulation, Print Simulation
// and Print Engraved act on the finished plaque. The window's parts
// (PlaqueParts.h) run them.
#pragma once

#include "PlaqueSaves.h"

class CFrmPlaque;

namespace plaque {

// What the finishing commands take from the window: its plaque geometry,
// fill, entry polarity, the two plaque colours and its captions.
PlaqueFinishInputs FinishInputsOf(CFrmPlaque& window);

// cmdFinished.
void FinishPlaque(CFrmPlaque& window);
// cmdSaveBin and cmdSaveSim: the image in question is shown, the file
// saved with the output commands off meanwhile; true when written.
bool SaveEngravedCommand(CFrmPlaque& window);
bool SaveSimulationCommand(CFrmPlaque& window);

// cmdPrintSim (kind 1) and cmdPrintEngrv (kind 2): the picture shown, then
// printed on one page with its title, file line and footer.
void PrintPlaqueCommand(CFrmPlaque& window, int kind);

}  // namespace plaque
