// G-code for GRBL lasers from the session's engraved image: the job the
// export and the time estimate make it from, and File > Export > G-code...
#include "CNVDoc.h"

#include "CGcodeWriteJob.h"
#include "CNVDocStrings.h"
#include "CStringTable.h"
#include "NvCp1252.h"
#include "NvGcodeExport.h"
#include "NvMessageBox.h"
#include "NvPathHelpers.h"

namespace {

const char kExportGcodeTitle[] = "Exporting the ENGRAVED Image as G-code: Save As...";
const char kGcodeFilter[] = "G-code for GRBL (*.gcode;*.nc)|*.gcode;*.nc|All Files (*.*)|*.*||";
const char kWritingGcode[] = "Writing G-code...";
const char kGcodeNotWritten[] = "ERROR:  The G-code has not been written.";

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
    CGcodeResult result;
    return ExportGcode(path, result);
}

bool CNVDoc::ExportGcode(const std::string& path, CGcodeResult& result)
{
    m_strExportError.clear();
    CGcodeWriteJob writer(GcodeJob(), path);
    Jobs().RunJobWithProgress(writer, kWritingGcode);
    writer.Wait();
    result = writer.Result();
    // The file is whole once the writer has put it in place, even when a
    // cancel was confirmed at the last report; a worker that could not
    // start wrote nothing.
    if (writer.Written()) return true;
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
    // The dialog asked only whether to replace a file: the session's own
    // photograph or session file is never replaced.
    if (const std::string refusal = ExportOverwriteRefusal(request.strFileName); !refusal.empty()) {
        Dialogs().MessageBox(refusal, NvMb::Ok | NvMb::IconWarning);
        return;
    }
    if (ExportGcode(request.strFileName)) return;
    const std::string text = kGcodeNotWritten;
    Dialogs().MessageBox(m_strExportError.empty() ? text : text + "\n\n" + m_strExportError,
                         NvMb::Ok | NvMb::IconWarning);
}
