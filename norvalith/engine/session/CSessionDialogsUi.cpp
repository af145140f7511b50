/*
 * Answers session dialogs without a window: machine and material choices come back cancelled, and
 * the message box becomes a MessageBox question.
 */
#include "CSessionDialogsUi.h"

#include "NvMessageBox.h"

CSessionDialogsUi::~CSessionDialogsUi() = default;

int CSessionDialogsUi::SelectMachine(NVMACHINEINFO* /*info*/) { return NVDG_RESULT_CANCEL; }

int CSessionDialogsUi::SelectMaterial(NVMATERIALINFO* /*info*/) { return NVDG_RESULT_CANCEL; }

int CSessionDialogsUi::ShowDontShowBox(CDontShowBoxRequest& request)
{
    const unsigned type = (request.bShowCancel ? NvMb::YesNo : NvMb::Ok) | NvMb::IconQuestion;
    const int answer = MessageBox(request.strMessage, type, request.strTitle);
    // IDOK counts as button 1 because without bShowCancel the box offers only OK.
    return (answer == IDYES || answer == IDOK) ? 1 : 2;
}

CSessionDialogsUi& CSessionDialogsUi::Headless()
{
    // Built on the first call; callers share it and must not delete it.
    static CSessionDialogsUi ui;
    return ui;
}
