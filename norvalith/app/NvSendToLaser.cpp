#include "NvSendToLaser.h"

#include "CAppDialogs.h"
#include "CAppJobs.h"
#include "CDlgSendToLaser.h"
#include "CNVApp.h"
#include "CNVDoc.h"
#include "CThreadJob.h"
#include "NvCp1252.h"
#include "NvFormat.h"
#include "NvGcodeExport.h"
#include "NvMessageBox.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

const char kWritingTitle[] = "Send to Laser";
const char kWritingMessage[] = "Writing the G-code....Please Wait";
const char kWriteFailed[] = "The G-code for the laser could not be written.";

// NvWriteGcode on a worker, with the progress dialog's bar and Cancel.
class CGcodeWriteJob : public CThreadJob {
public:
    CGcodeWriteJob(CGcodeJob job, std::string path) : m_job(std::move(job)), m_strPath(std::move(path)) {}
    ~CGcodeWriteJob() override { Wait(); }

    int Run() override
    {
        written = NvWriteGcode(m_job, m_strPath, *this, result);
        if (!written && !result.bCancelled) MarkFailed();
        ReportProgress(written && !IsCancelled() ? kFinished : kCancelled, 0);
        return 0;
    }

    // Read after the job has ended.
    bool written = false;
    CGcodeResult result;

private:
    CGcodeJob m_job;
    std::string m_strPath;
};

// The file goes with the scope, whatever way it is left.
struct CRemovedAtEnd {
    std::string path;
    ~CRemovedAtEnd()
    {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

}  // namespace

bool NvCanSendToLaser(const CNVDoc* doc)
{
    return doc && doc->m_machine.m_grbl.m_bDriven && doc->m_bFinalDone;
}

std::string NvWhySendToLaserIsOff(const CNVDoc* doc)
{
    if (!doc)
        return "Send to Laser sends the engraving of the active session:\nopen a photograph or a session and run "
               "Image › Final Process.";
    const CMachine& machine = doc->m_machine;
    if (!machine.m_grbl.m_bDriven) {
        const std::string name = Cp1252ToUtf8(machine.m_strMake) + ": " + Cp1252ToUtf8(machine.m_strModel);
        const CMachine& chosen = doc->Env().m_machine;
        if (chosen.m_grbl.m_bDriven && chosen.m_strMake == machine.m_strMake &&
            chosen.m_strModel == machine.m_strModel)
            return NvFormat("This session's machine, %s, is a GRBL laser in your defaults now but not in this "
                            "session:\na session keeps the machine it was made with.\nChoose it again for this "
                            "session with Image › Select Machine:\ncheck Driven over GRBL there and give the laser's "
                            "port.",
                            name.c_str());
        return NvFormat("This session's machine, %s, is not a GRBL laser.\nChoose a GRBL laser for this session "
                        "with Image › Select Machine\n(Driven over GRBL checked in its group GRBL).",
                        name.c_str());
    }
    if (!doc->m_bFinalDone)
        return "Send to Laser sends the engraved image of the session:\nrun Image › Final Process first.";
    return std::string();
}

std::string NvSendToLaserPath(CNVApp& app)
{
    return app.Env().m_strTempFolder + "/send-to-laser.gcode";
}

void NvSendToLaser(CNVApp& app, CNVDoc& doc)
{
    if (!NvCanSendToLaser(&doc)) return;
    // The same job File > Export > G-code writes.
    const CRemovedAtEnd file{NvSendToLaserPath(app)};
    CGcodeWriteJob job(doc.GcodeJob(), file.path);
    job.m_strConfirmCaption = "Aborting Job...";
    job.m_strConfirmText = "Are you sure you would want to ABORT this job?";
    job.m_strCancellingCaption = "Cancelling Job...Please Wait";
    app.Jobs().RunJobWithMessage(job, kWritingTitle, kWritingMessage);
    job.Wait();
    if (!job.written || job.IsCancelled()) {
        // A cancel is the user's choice: nothing to say. A failure says why.
        if (!job.IsCancelled() && !job.result.bCancelled) {
            const std::string why = job.result.strWhy.empty() ? std::string() : "\n\n" + job.result.strWhy;
            app.Dialogs().MessageBox(kWriteFailed + why, NvMb::Ok | NvMb::IconWarning);
        }
        return;
    }

    const CGcodeResult& r = job.result;
    CGrblJob grblJob;
    grblJob.gcodePath = file.path;
    grblJob.lineCount = r.nLines;
    grblJob.minX = r.travel.MinXmm();
    grblJob.minY = r.travel.MinYmm();
    grblJob.maxX = r.travel.MaxXmm();
    grblJob.maxY = r.travel.MaxYmm();
    grblJob.estimatedSeconds = r.dSeconds;
    CGrblConnection connection;
    connection.portName = doc.m_machine.m_grbl.m_strPort;
    connection.baud = doc.m_machine.m_grbl.m_nBaud;

    CDlgSendToLaser window(grblJob, connection, app.GetMainWindowWidget());
    window.exec();
}
