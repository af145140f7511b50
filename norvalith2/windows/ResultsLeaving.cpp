/*
 * Guards and carries out the departure from a window with result images. MayLeaveResults decides,
 * through CheckUnsavedImages, whether the window may go; RestartWithNewImage then clears the
 * images and opens the input window. It asks nothing itself, so callers check first.
 */
#include "ResultsLeaving.h"

#include "CFrmImage.h"
#include "CProgram.h"
#include "FormsBusy.h"
#include "Navigation.h"
#include "NvMessageBox.h"
#include "ResultsEngine.h"

#include <string>

int CheckUnsavedImages(LeavingFor reason, IResultImageSaves& saves)
{
    const std::string tail = reason == LeavingFor::Exit ? " exiting?" : " selecting a new image?";
    struct Ask {
        bool engraved;
        const char* text;
        const char* title;
    };
    static const Ask asks[2] = {
        {true, "You have NOT saved the Engraved Image.  Do you want to save that image before",
         "Engraved Image NOT saved"},
        {false, "You have NOT saved the Simulation Image.  Do you want to save that image before",
         "Simulation Image NOT saved"},
    };
    for (const Ask& a : asks) {
        // Asked at each image's turn, so a save made for the first question already counts for the
        // second.
        if (!saves.ResultImageUnsaved(a.engraved)) continue;
        const int answer = NvMessageBox(a.text + tail, a.title, NvMb::YesNoCancel | NvMb::IconQuestion);
        if (answer == IDCANCEL) return -1;
        if (answer == IDYES && !saves.SaveResultImage(a.engraved)) return -1;
    }
    return 0;
}

bool MayLeaveResults(LeavingFor reason, IResultImageSaves& saves)
{
    return Program().Session.MinimizeMessages != 0 || CheckUnsavedImages(reason, saves) != -1;
}

void RestartWithNewImage(CForm& from)
{
    CProgram& p = Program();
    // Goes before the input slot is closed and zeroed, because the deletion is told that slot's
    // number.
    DeleteStageImages();
    p.Slots.CloseImage(p.InputSlot);
    p.InputSlot = 0;
    p.InputFileNumber = 0;
    CHourglass wait;
    CForm* next = MoveToWindow(from, MainWindow::Input);
    // The cast yields null if no input window came, and then no dialog opens.
    if (auto* input = qobject_cast<CFrmImage*>(next)) {
        input->OpenImageCommand();
        DoEvents();
    }
}
