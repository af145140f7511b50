#include "MachineFit.h"

#include "CEngineState.h"
#include "CLaserModel.h"
#include "CProgram.h"
#include "NvMessageBox.h"
#include "NvRound.h"

void MatchMachineSettings(CForm* /*form*/)
{
    CProgram& p = Program();
    nv2::CSessionState& s = p.Session;
    // A machine without a lens or a resolution (none defined yet, or one the
    // machine window refuses) has nothing to fit the parameters to.
    if (s.CurrentMachine.LensCount < 1 || s.CurrentMachine.DpiCount < 1) return;
    nv2::CLaserModel own;
    own.CalibrationMode = p.CalibrationMode;
    nv2::CLaserModel& model = p.Engine ? p.Engine->Laser : own;
    const nv2::MessageSink warn = [](const std::string& text, const std::string& title) {
        NvMessageBox(text, title, NvMb::Ok | NvMb::IconWarning);
    };
    const std::int32_t imageDpi = p.ImageDpi > 0 ? RoundHalfEven(p.ImageDpi) : 0;
    model.MatchMachineSettings(s.CurrentParams, s.CurrentMachine, s.CurrentMaterial, imageDpi, p.InputSlot != 0,
                               s.MaximizePower, warn);
}
