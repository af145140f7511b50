/*
 * Keeps the program's single pass engine in step with the program's settings, and copies the stage
 * slot list between the two around a pass.
 */
#include "ResultsEngine.h"

#include "CEngineState.h"
#include "CProgram.h"
#include "NvRound.h"

nv2::CEngineState& PassEngine()
{
    CProgram& p = Program();
    if (!p.Engine) p.Engine = std::make_unique<nv2::CEngineState>(p.Slots, p.Session, p.Material);
    nv2::CEngineState& e = *p.Engine;
    // A failed set resets the input, so nothing of an earlier image is carried into the pass.
    if (!e.SetInputImage(p.InputSlot)) e.Input = nv2::InputImage();
    // The resolution the user confirmed, which may differ from the file's.
    if (e.Input.InputSlot != 0) {
        e.Input.ImageDpi = RoundHalfEven(p.ImageDpi);
        e.Input.EffectiveDpi = e.Input.ImageDpi;
    }
    e.Screens.NoisePattern = p.NoisePattern;
    e.Screens.SquigglePattern = p.SquigglePattern;
    e.Screens.Cell = p.ScreenCell;
    e.Screens.PatternAngle = p.PatternAngle;
    e.StageSlots = p.StageSlots;
    return e;
}

// Must run after a pass and before the next PassEngine call, which overwrites the engine's list
// with the program's.
void KeepStageSlots()
{
    CProgram& p = Program();
    if (p.Engine) p.StageSlots = p.Engine->StageSlots;
}

void DeleteStageImages()
{
    CProgram& p = Program();
    p.Slots.DeleteTempImages(p.StageSlots, p.InputSlot);
    if (p.Engine) p.Engine->StageSlots = p.StageSlots;
}
