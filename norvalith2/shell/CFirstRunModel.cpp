/*
 * Reads the default machine library, tracks the chosen machine and its power text, and on OK turns
 * them into the session's current machine and a machine file. Open must run before Ok, because it
 * sets the session pointer that Ok uses.
 */
#include "CFirstRunModel.h"

#include "FileReportBox.h"
#include "FormsNumberText.h"
#include "Nv2Strings.h"
#include "NvCp1252.h"
#include "NvMessageBox.h"

void CFirstRunModel::Open(nv2::CSessionState& session, const std::string& defaultFile,
                          const std::string& currentFile)
{
    m_session = &session;
    m_currentFile = currentFile;
    m_library = nv2::MachineLibrary();
    const nv2::CFileReport report = nv2::ReadMachineFile(m_library, defaultFile);
    ShowFileReport(report);
    m_selected = 0;
    txtWatts.clear();
    if (m_library.MachineCount() > 0) Choose(1);
    session.SimulationOption = session.TimeEstimateOption = session.MaximizePower = -1;
}

std::vector<std::string> CFirstRunModel::Captions() const
{
    std::vector<std::string> captions;
    for (const nv2::MachineLibraryEntry& e : m_library.Entries) captions.push_back(Cp1252ToUtf8(e.Name.Trimmed()) + " ");
    return captions;
}

void CFirstRunModel::Choose(int position)
{
    // A position outside 1 to the count leaves both selection and power text as they were.
    if (position < 1 || position > m_library.MachineCount()) return;
    m_selected = position;
    txtWatts = FormatGeneral(m_library.Entry(position).LaserWatts);
}

bool CFirstRunModel::Ok(const std::function<void()>& refit)
{
    nv2::CSessionState& session = *m_session;
    // The last option (or an empty library) defines no machine.
    if (m_selected >= m_library.MachineCount()) {
        session.MachineDefined = 0;
        return true;
    }
    const float w = static_cast<float>(Val(txtWatts));
    // Written as a negated range so that NaN is refused too.
    if (!(w >= 1.0f && w <= 300.0f)) {
        NvMessageBox(Nv2Text(Nv2Ids::MsgPowerText), Nv2Text(Nv2Ids::MsgPowerTitle), NvMb::Ok | NvMb::IconWarning);
        return false;
    }
    const int k = m_selected;
    nv2::MachineRecord m = nv2::PackLibraryEntry(m_library, k);
    m.MachineName = m_library.Entry(k).Name.Trimmed();
    m.LaserWatts = w;
    m.AlwaysUseLens = 0;
    m.AlwaysUseDpi = 0;
    session.CurrentMachine = m;
    if (w >= 50.0f) session.MaximizePower = 0;
    // The callback is optional; it runs with the new machine already in the session but before
    // MachineDefined is set.
    if (refit) refit();
    session.MachineDefined = -1;
    m_writeReport = nv2::WriteCurrentMachineFile(m_library, m_currentFile, k, w);
    // A message from the write is shown but does not keep the window open.
    if (m_writeReport.HasMessage())
        NvMessageBox(m_writeReport.text, m_writeReport.title, NvMb::Ok | NvMb::IconWarning);
    return true;
}
