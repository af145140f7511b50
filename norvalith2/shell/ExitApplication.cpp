#include "ExitApplication.h"

#include "CForm.h"
#include "CFormTimer.h"
#include "CFrmResources.h"
#include "CHelpService.h"
#include "CProgram.h"
#include "FileReportBox.h"
#include "FormsBusy.h"
#include "FormsServices.h"
#include "Nv2Strings.h"
#include "NvMessageBox.h"
#include "StartUp.h"

#include <QCoreApplication>

#include <utility>

namespace {

EndProgramHook& EndHook()
{
    static EndProgramHook hook;
    return hook;
}

}  // namespace

EndProgramHook SetEndProgramHook(EndProgramHook hook)
{
    EndProgramHook previous = std::move(EndHook());
    EndHook() = std::move(hook);
    return previous;
}

void ExitApplication()
{
    if (!HasProgram() || Program().Ending) return;
    CProgram& p = Program();
    p.Ending = true;
    // A later start no longer takes this copy, which is ending, for one
    // that runs.
    EndInstance(kInstanceTitle);

    // 1. The help viewer and any pop-up of this program close.
    if (!CForm::Forms().empty()) CHelpService::Instance().Quit();

    // 2. The free-space timer stops before any window goes.
    if (CFrmResources* resources = CFrmResources::Instance()) {
        resources->Timer1().SetInterval(0);
        DoEvents();
        resources->Timer1().SetEnabled(false);
        DoEvents();
    }

    // 3. Every window, in bounded passes (an unload handler may unload
    // other windows with it).
    CForm::UnloadAllForms();

    // 4. The temporary stage images and the temporary material picture.
    p.Slots.DeleteTempImages(p.StageSlots, p.InputSlot);
    p.Slots.RemoveTempMaterial(p.SampleSlot);

    // 5. The screen patterns.
    p.SquigglePattern = nv2::ByteImage();
    p.NoisePattern = nv2::ByteImage();

    // 6. The session state; a state that cannot be written is told, the old
    // file stays as it was.
    const nv2::CFileReport saved = p.Session.SaveSession(p.Folders);
    ShowFileReport(saved);

    // 7. Every file still open, then the end.
    for (std::int16_t i = 1; i <= nv2::kImageSlotCount; ++i) {
        std::int16_t slot = i;
        p.Slots.CloseImage(slot);
    }
    p.InputSlot = 0;
    p.SquiggleSlot = p.NoiseSlot = 0;
    // This run's working folder in TEMP goes with whatever is left in it
    // (the help's working copy); other runs' folders stay.
    p.Folders.ReleaseTempFolder();
    const EndProgramHook end = EndHook();
    if (end) end();
    else QCoreApplication::exit(0);
}

bool ConfirmExit()
{
    return Program().Session.MinimizeMessages ||
           NvMessageBox(Nv2Text(Nv2Ids::ExitQuestion), Nv2Text(Nv2Ids::ExitTitle), NvMb::YesNo | NvMb::IconQuestion) ==
               IDYES;
}

bool ExitWithQuestion()
{
    if (!HasProgram() || Program().Ending) return true;
    if (!ConfirmExit()) return false;
    ExitApplication();
    return true;
}
