// Machine > Send to Laser...: the session's engraved image as G-code for its
// GRBL machine, handed to the Send to Laser window.
//
// The G-code is written into this copy's own working folder (its Temp
// folder, which only this user may enter) by the write job of File >
// Export > G-code... (CGcodeWriteJob), with the progress dialog and its
// Cancel; the window gets the job (the file, its lines, the outlines of
// what burns and of every move, the estimate, the GRBL values it was
// written for and what the feed cap did) and the machine's port and baud
// rate. Where the machine's own values differ, the window has the same
// session write the job again for them (and may keep them in the
// machine's entry of the machines database) through CSendToLaserJobs. The
// file goes when the window closes; a write that fails or is cancelled
// leaves none and opens no window, and a failure says why.
#pragma once

#include "CGrblJobMaker.h"

#include <string>

class CNVApp;
class CNVDoc;
struct CGcodeJob;

// The command's rule: a session whose machine is driven over GRBL and that
// holds an engraved image (a Final Process done).
bool NvCanSendToLaser(const CNVDoc* doc);

// Why the rule refuses the command for the session (null: no session
// active) and what enables it, in the words of the menu item's tip; empty
// when it does not refuse. A session keeps the machine it was made with:
// one whose machine became a GRBL laser in the defaults afterwards (File ›
// System Defaults › Select Machine...) is told to choose it again with
// Image › Select Machine.
std::string NvWhySendToLaserIsOff(const CNVDoc* doc);

// The G-code file of a Send to Laser in this copy's working folder.
std::string NvSendToLaserPath(CNVApp& app);

// The session's G-code for the Send to Laser window: written with the
// program's progress, and again for other GRBL values; the machine's entry
// of the machines database keeps values the user saves, as does the
// session's machine (and the program's default machine where it is the
// same).
class CSendToLaserJobs final : public CGrblJobMaker {
public:
    CSendToLaserJobs(CNVApp& app, CNVDoc& doc, std::string path);

    // The session's job as its machine has it. False with why (empty when
    // the user cancelled).
    bool MakeJob(CGrblJob& job, std::string& why);

    bool RemakeJob(const CGrblSettings& values, double junctionDeviation, CGrblJob& job,
                   std::string& why) override;
    bool SaveMachineValues(const CGrblSettings& values, std::string& why) override;
    std::string MachineName() const override;

private:
    bool Write(const CGcodeJob& gcode, CGrblJob& job, std::string& why);

    CNVApp& m_app;
    CNVDoc& m_doc;
    const std::string m_strPath;
};

// Runs the command for the session (nothing when NvCanSendToLaser refuses
// it).
void NvSendToLaser(CNVApp& app, CNVDoc& doc);
