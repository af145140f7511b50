// G-code for GRBL lasers from the session's engraved image: the job the
// export and the time estimate make it from, and File > Export > G-code...
#include "CNVDoc.h"

#include "CNVDocStrings.h"
#include "CStringTable.h"
#include "CThreadJob.h"
#include "NvCp1252.h"
#include "NvGcodeExport.h"
#include "NvMessageBox.h"
#include "NvPathHelpers.h"

namespace {

const char kExportGcodeTitle[] = "Exporting the ENGRAVED Image as G-code: Save As...";
const char kGcodeFilter[] = "G-code for GRBL (*.gcode;*.nc)|*.gcode;*.nc|All Files (*.*)|*.*||";
const char kWritingGcode[] = "Writing G-code...";
const char kGcodeNotWritten[] = "ERROR:  The G-code has not been written.";

// NvWriteGcode on the job's worker: the progress dialog shows its reports
// and its Cancel reaches the writer through the job's cancel test.
class CGcodeWriteJob final : public CThreadJob {
public:
    CGcodeWriteJob(const CGcodeJob& job, std::string path) : m_job(job), m_strPath(std::move(path))
    {
        // The cancel question of the session's other long jobs.
        m_strConfirmCaption = "Aborting Job...";
        m_strConfirmText = "Are you sure you would want to ABORT this job?";
        m_strCancellingCaption = "Cancelling Job...Please Wait";
    }
    ~CGcodeWriteJob() override { Wait(); }

    int Run() override
    {
        const bool written = NvWriteGcode(m_job, m_strPath, *this, m_result);
        if (!written && !m_result.bCancelled) MarkFailed();
        ReportProgress(written && !IsCancelled() ? kFinished : kCancelled, 0);
        return written ? 1 : 0;
    }
    const CGcodeResult& Result() const { return m_result; }

private:
    const CGcodeJob& m_job;
    const std::string m_strPath;
    CGcodeResult m_result;
};

}  // namespace

CGcodeJob CNVDoc::GcodeJob() const
{
    CGcodeJob job(GetTempFilePath(TEMP_ENGRAVED), m_machine, m_params);
    // The header names the session file, else the photograph.
    job.strSession = GetFileNamePart(GetPathName().empty() ? GetUserImagePath() : GetPathName());
    job.strMaterial = Cp1252ToUtf8(m_material.m_strName);
    return job;
}

bool CNVDoc::ExportGcode(const std::string& path)
{
    m_strExportError.clear();
    m_strGcodeNote.clear();
    const CGcodeJob job = GcodeJob();
    CGcodeWriteJob writer(job, path);
    Jobs().RunJobWithProgress(writer, kWritingGcode);
    // The file is whole once the writer has put it in place, even when a
    // cancel was confirmed at the last report; a worker that could not
    // start wrote nothing.
    if (writer.GetResult() == 1) {
        m_strGcodeNote = NvGcodeResultText(writer.Result());
        return true;
    }
    m_strExportError = writer.Result().strWhy;
    if (m_strExportError.empty() && writer.IsCancelled()) m_strExportError = "The export was cancelled.";
    return false;
}

void CNVDoc::OnExportGcode()
{
    if (!m_bFinalDone) return;
    CFileDialogRequest request;
    request.bOpen = false;
    request.strTitle = kExportGcodeTitle;
    request.strFilter = kGcodeFilter;
    request.strDefaultExt = "gcode";
    request.strFileName = GetImageTitle() + " (" + CStringTable::App().Get(NvIds::SuffixEngraved) + ").gcode";
    request.flags = NvOfn::OverwritePrompt | NvOfn::HideReadOnly;
    if (!Dialogs().PromptFileName(request)) return;
    if (ExportGcode(request.strFileName)) {
        if (!m_strGcodeNote.empty()) Dialogs().MessageBox(m_strGcodeNote, NvMb::Ok | NvMb::IconInformation);
        return;
    }
    const std::string text = kGcodeNotWritten;
    Dialogs().MessageBox(m_strExportError.empty() ? text : text + "\n\n" + m_strExportError,
                         NvMb::Ok | NvMb::IconWarning);
}
