/*
 * Both run calls end in RunJobWithProgress, which blocks the caller until the job has ended and
 * folds a failed start, a cancel and a failure into IDCANCEL.
 */
#include "CJobProgressUi.h"

#include "CThreadJob.h"
#include "NvMessageBox.h"

CJobProgressUi::~CJobProgressUi() = default;

std::unique_ptr<CProgressSink> CJobProgressUi::CreateProgress(const std::string& /*title*/,
                                                              const std::string& /*message*/)
{
    return nullptr;
}

int CJobProgressUi::RunJobWithProgress(CThreadJob& job, const std::string& /*caption*/)
{
    if (!job.Start(nullptr, 0)) return IDCANCEL;
    job.Wait();
    return (job.IsCancelled() || job.Failed()) ? IDCANCEL : IDOK;
}

int CJobProgressUi::RunJobWithMessage(CThreadJob& job, const std::string& caption, const std::string& /*message*/)
{
    return RunJobWithProgress(job, caption);
}

CJobProgressUi& CJobProgressUi::Headless()
{
    // Built on the first call and shared by every session without windows.
    static CJobProgressUi ui;
    return ui;
}
