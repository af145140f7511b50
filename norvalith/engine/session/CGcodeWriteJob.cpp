/*
 * Runs the G-code writer on the worker and turns its outcome into the written flag, a failure mark
 * and one last report.
 */
#include "CGcodeWriteJob.h"

#include <utility>

CGcodeWriteJob::CGcodeWriteJob(CGcodeJob job, std::string path) : m_job(std::move(job)), m_strPath(std::move(path))
{
    m_strConfirmCaption = "Aborting Job...";
    m_strConfirmText = "Are you sure you would want to ABORT this job?";
    m_strCancellingCaption = "Cancelling Job...Please Wait";
}

CGcodeWriteJob::~CGcodeWriteJob() { Wait(); }

int CGcodeWriteJob::Run()
{
    m_bWritten = NvWriteGcode(m_job, m_strPath, *this, m_result);
    // A cancelled write is not marked as failed, though both end in kCancelled below.
    if (!m_bWritten && !m_result.bCancelled) MarkFailed();
    // A cancel confirmed after the file was written still reports kCancelled, while Run returns 1.
    ReportProgress(m_bWritten && !IsCancelled() ? kFinished : kCancelled, 0);
    return m_bWritten ? 1 : 0;
}
