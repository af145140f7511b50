// The G-code of a session written on a worker (NvWriteGcode), with the
// progress dialog's bar and its Cancel, which reaches the writer through
// the job's cancel test. File > Export > G-code... and Machine > Send to
// Laser... both write through it; what the writer gave back (its lines,
// the outlines, the estimate, the feed and power written, or why it
// failed) stays readable once the job has ended.
//
//     CGcodeWriteJob writer(doc.GcodeJob(), path);
//     jobs.RunJobWithProgress(writer, caption);
//     if (writer.Written()) ... writer.Result() ...
#pragma once

#include "CThreadJob.h"
#include "NvGcodeExport.h"

#include <string>

class CGcodeWriteJob final : public CThreadJob {
public:
    // The cancel question of the session's other long jobs.
    CGcodeWriteJob(CGcodeJob job, std::string path);
    ~CGcodeWriteJob() override;

    // 1 when the file was written (and put in place), else 0.
    int Run() override;

    // Read after the job has ended (Wait). The file is whole once Written,
    // even when a cancel was confirmed at the last report.
    bool Written() const { return m_bWritten; }
    const CGcodeResult& Result() const { return m_result; }

private:
    const CGcodeJob m_job;
    const std::string m_strPath;
    CGcodeResult m_result;
    bool m_bWritten = false;
};
