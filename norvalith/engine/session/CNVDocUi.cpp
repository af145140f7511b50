/*
 * Supplies the windowless answers of the session interface: queries report nothing available,
 * selections count as cancelled, and only the question box and the job runner do real work.
 */
#include "CNVDocUi.h"

#include "CThreadJob.h"
#include "NvMessageBox.h"

CNVDocUi::~CNVDocUi() = default;

std::unique_ptr<CProgressSink> CNVDocUi::CreateProgress(const std::string& /*title*/, const std::string& /*message*/)
{
    return nullptr;
}

bool CNVDocUi::GetSessionClientSize(int& /*width*/, int& /*height*/) { return false; }

void CNVDocUi::SetPaneSplitter(int /*rowHeight*/, int /*rowMinimum*/, int /*columnWidth*/, int /*columnMinimum*/) {}

bool CNVDocUi::GetPaneClientRect(int /*pane*/, CNvRect& /*rect*/) { return false; }

bool CNVDocUi::GetPrimaryToolbarCheck(int /*id*/, int& /*checked*/) { return false; }

int CNVDocUi::SelectMachine(NVMACHINEINFO* /*info*/) { return NVDG_RESULT_CANCEL; }

int CNVDocUi::SelectMaterial(NVMATERIALINFO* /*info*/) { return NVDG_RESULT_CANCEL; }

int CNVDocUi::ShowDontShowBox(CDontShowBoxRequest& request)
{
    // With bShowCancel set, Yes gives 1 and No gives 2; with it 0, the box has only OK, which
    // gives 1.
    const unsigned type = (request.bShowCancel ? NvMb::YesNo : NvMb::Ok) | NvMb::IconQuestion;
    const int answer = MessageBox(request.strMessage, type, request.strTitle);
    return (answer == IDYES || answer == IDOK) ? 1 : 2;
}

int CNVDocUi::RunJobWithProgress(CThreadJob& job, const std::string& /*caption*/)
{
    // A job that did not start must return here, before the wait.
    if (!job.Start(nullptr, 0)) return IDCANCEL;
    job.Wait();
    return (job.IsCancelled() || job.Failed()) ? IDCANCEL : IDOK;
}

CNVDocUi& CNVDocUi::Headless()
{
    // Every caller shares this one object, built on first use.
    static CNVDocUi ui;
    return ui;
}
