/*
 * Writes the session's engraving to one temporary G-code file, describes that file in a CGrblJob
 * and runs the laser window on the pair. NvSendToLaser drives it: it tests the session, makes the
 * first job through CSendToLaserJobs and hands that same object to the window, whose callbacks
 * rewrite the file for other GRBL values or store them. First write and rewrite share Write, so
 * file and CGrblJob are produced together. The path stays the same throughout, so a rewrite goes
 * to the path of the job before it.
 */
#include "NvSendToLaser.h"

#include "CAppDialogs.h"
#include "CAppJobs.h"
#include "CDlgSendToLaser.h"
#include "CDocumentUi.h"
#include "CGcodeWriteJob.h"
#include "CNVApp.h"
#include "CNVDoc.h"
#include "NvCp1252.h"
#include "NvFormat.h"
#include "NvGcodeExport.h"
#include "NvMessageBox.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace {

const char kWritingTitle[] = "Send to Laser";
const char kWritingMessage[] = "Writing the G-code....Please Wait";
const char kWriteFailed[] = "The G-code for the laser could not be written.";

// The file goes with the scope, whatever way it is left.
struct CRemovedAtEnd {
    std::string path;
    ~CRemovedAtEnd()
    {
        // The error_code overload does not throw, which a destructor needs. A file that was never
        // written is no error either, so this also covers a failed or cancelled write.
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

}  // namespace

bool NvCanSendToLaser(const CNVDoc* doc)
{
    return doc && doc->m_machine.m_grbl.m_bDriven && doc->m_bFinalDone;
}

// Tests the conditions of NvCanSendToLaser in the same order, so the text is empty exactly when
// that function returns true. A condition added to one has to be added to the other.
std::string NvWhySendToLaserIsOff(const CNVDoc* doc)
{
    if (!doc)
        return "Send to Laser sends the engraving of the active session:\nopen a photograph or a session and run "
               "Image › Final Process.";
    const CMachine& machine = doc->m_machine;
    if (!machine.m_grbl.m_bDriven) {
        const std::string name = Cp1252ToUtf8(machine.m_strMake) + ": " + Cp1252ToUtf8(machine.m_strModel);
        const CMachine& chosen = doc->Env().m_machine;
        // The defaults hold the same make and model with GRBL on, so telling the user that the
        // machine is no GRBL laser would contradict what they see there; this case gets its own
        // text.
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

CSendToLaserJobs::CSendToLaserJobs(CNVApp& app, CNVDoc& doc, std::string path)
    : m_app(app), m_doc(doc), m_strPath(std::move(path))
{
}

bool CSendToLaserJobs::MakeJob(CGrblJob& job, std::string& why) { return Write(m_doc.GcodeJob(), job, why); }

bool CSendToLaserJobs::RemakeJob(const CGrblSettings& values, double junctionDeviation, CGrblJob& job,
                                 std::string& why)
{
    // The new values go into this local job, from which Write takes both the file's content and
    // the values reported in job.grbl, so the two agree.
    CGcodeJob gcode = m_doc.GcodeJob();
    gcode.machine.m_grbl = values;
    gcode.dJunctionDeviation = junctionDeviation;
    return Write(gcode, job, why);
}

// Fills job only on success; on false the caller's job is as it was. An empty why together with
// false means cancelled, and callers rely on that to stay silent.
bool CSendToLaserJobs::Write(const CGcodeJob& gcode, CGrblJob& job, std::string& why)
{
    why.clear();
    // The same job File > Export > G-code writes.
    CGcodeWriteJob writer(gcode, m_strPath);
    m_app.Jobs().RunJobWithMessage(writer, kWritingTitle, kWritingMessage);
    // The outcome is read only after this wait. A cancelled run counts as not written even if
    // Written() is true.
    writer.Wait();
    if (!writer.Written() || writer.IsCancelled()) {
        // A cancel is the user's choice: nothing to say. A failure says why.
        if (!writer.IsCancelled() && !writer.Result().bCancelled)
            why = writer.Result().strWhy.empty() ? std::string(kWriteFailed) : writer.Result().strWhy;
        return false;
    }
    const CGcodeResult& r = writer.Result();
    // Starts from a fresh job, because a remake may be handed one that still carries the values of
    // the previous write.
    job = CGrblJob();
    job.gcodePath = m_strPath;
    job.name = gcode.strSession;
    job.lineCount = r.nLines;
    job.burned = CGrblBox{r.burned.MinXmm(), r.burned.MinYmm(), r.burned.MaxXmm(), r.burned.MaxYmm()};
    job.travel = CGrblBox{r.travel.MinXmm(), r.travel.MinYmm(), r.travel.MaxXmm(), r.travel.MaxYmm()};
    job.estimatedSeconds = r.dSeconds;
    job.grbl = gcode.machine.m_grbl;
    job.feed = r.dFeed;
    job.powerS = r.dPowerS;
    job.junctionDeviation = gcode.dJunctionDeviation;
    job.feedNote = NvGcodeResultText(r);
    return true;
}

// Works in the order load, check, save, apply. Each failure returns before the session or the
// program's machine is touched, so memory does not take values that the database refused.
bool CSendToLaserJobs::SaveMachineValues(const CGrblSettings& values, std::string& why)
{
    why.clear();
    CMachine& session = m_doc.m_machine;
    // The machine's user entry as the file holds it, its other values kept.
    CMachine entry(session);
    if (!entry.LoadAsStored(0)) {
        why = "The machines database " + session.m_strPath + " holds no entry of " + MachineName() +
              " that could be read.";
        return false;
    }
    // An entry of a machine not driven over GRBL holds no GRBL values to
    // replace, and a save gives it none.
    if (!entry.m_grbl.m_bDriven) {
        why = "The machines database holds " + MachineName() + " as a machine not driven over GRBL.";
        return false;
    }
    // Three values are taken over from the window; the entry's others, such as port and baud rate,
    // stay as loaded.
    entry.m_grbl.m_fFullPower = values.m_fFullPower;
    entry.SetGrblMaxRate(values.m_fMaxRate);
    entry.m_grbl.m_fAcceleration = values.m_fAcceleration;
    if (!entry.HasUsableValues()) {
        why = entry.UnusableValuesText();
        return false;
    }
    std::string cause;
    if (!entry.Save(0, cause)) {
        why = NvSaveFailureText(entry.m_strPath, cause);
        return false;
    }
    // The session's machine and the program's, where it is the same
    // entry, take them too: their next jobs are written for them, and the
    // session's estimate is the machine's. The maximum speed went with
    // $110: the session's set is fitted to it again, so that it burns as
    // before.
    bool sessionTook = false;
    for (CMachine* machine : {&session, &m_app.Env().m_machine}) {
        // Path, make and model must all match: the same model in another database file is a
        // different entry and keeps its values.
        if (machine->m_strPath != entry.m_strPath || machine->m_strMake != entry.m_strMake ||
            machine->m_strModel != entry.m_strModel)
            continue;
        machine->m_grbl.m_fFullPower = values.m_fFullPower;
        machine->SetGrblMaxRate(values.m_fMaxRate);
        machine->m_grbl.m_fAcceleration = values.m_fAcceleration;
        // Remembers whether the session's own machine was among those changed, since the
        // parameters are fitted again only then.
        sessionTook = sessionTook || machine == &session;
    }
    if (sessionTook) m_doc.SyncMachineToParameters();
    m_doc.EstimateEngravingTime();
    m_doc.UpdateStatusPanes();
    m_doc.RefreshViews();
    return true;
}

std::string CSendToLaserJobs::MachineName() const
{
    return Cp1252ToUtf8(m_doc.m_machine.m_strMake) + " " + Cp1252ToUtf8(m_doc.m_machine.m_strModel);
}

void NvSendToLaser(CNVApp& app, CNVDoc& doc)
{
    if (!NvCanSendToLaser(&doc)) return;
    // Declared before the jobs and the window, so it is destroyed after them: the file exists as
    // long as the window may read it, and the early return below removes it too.
    const CRemovedAtEnd file{NvSendToLaserPath(app)};
    CSendToLaserJobs jobs(app, doc, file.path);
    CGrblJob job;
    std::string why;
    if (!jobs.MakeJob(job, why)) {
        // An empty why is a cancel and shows nothing. The general sentence is put before a
        // specific cause, but not before itself when it already is the cause.
        if (!why.empty())
            app.Dialogs().MessageBox(why == kWriteFailed ? why : std::string(kWriteFailed) + "\n\n" + why,
                                     NvMb::Ok | NvMb::IconWarning);
        return;
    }
    CGrblConnection connection;
    connection.portName = doc.m_machine.m_grbl.m_strPort;
    connection.baud = doc.m_machine.m_grbl.m_nBaud;
    CDlgSendToLaser window(job, connection, jobs, app.GetMainWindowWidget());
    // Runs until the window is closed; the job, connection and jobs object it was given are locals
    // here and outlive it.
    window.exec();
}
