// The engine of the processing pass as the windows see it: one engine over
// the program's slots, session and material picture, made on first use and
// brought up to date with the program's input image, resolution and screen
// patterns each time a pass is to run.
#pragma once

namespace nv2 {
class CEngineState;
}

// The program's engine (Program().Engine), made when missing and synced
// from the program: the input image and its resolution, the two screen
// patterns and the screen cell, the stage images.
nv2::CEngineState& PassEngine();

// The engine's stage images handed back to the program (after a pass).
void KeepStageSlots();
// The pass's temporary images deleted (the input image stays open) and
// the program's and the engine's stage entries cleared alike.
void DeleteStageImages();
