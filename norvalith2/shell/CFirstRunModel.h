// What the first-run machine window does, apart from its widgets: one
// option per machine of the default library, the power of the chosen one
// in a box the user may change, and OK.
//
// The last machine of the default library stands for none: OK on it
// leaves MachineDefined at 0 and writes nothing, and the input window then
// opens the preferences. Any other choice becomes the current machine with
// the typed power (1 to 300 watts; 50 watts or more maximise speed rather
// than power) and the whole library is written as the current machine
// file, the chosen machine with the typed power.
#pragma once

#include "CFileReport.h"
#include "CSessionState.h"
#include "MachineLibrary.h"

#include <functional>
#include <string>
#include <vector>

class CFirstRunModel {
public:
    // The window's load: the library read and the first machine chosen;
    // the simulation, time-estimate and maximize-power options on.
    void Open(nv2::CSessionState& session, const std::string& defaultFile, const std::string& currentFile);

    int MachineCount() const { return m_library.MachineCount(); }
    // The option captions: each name trimmed and followed by one space.
    std::vector<std::string> Captions() const;
    int Selected() const { return m_selected; }
    // An option chosen (1-based): its power replaces the box's text.
    void Choose(int position);

    // OK: true when the window closes (a machine defined, or the last
    // option chosen); false with the power message.
    bool Ok(const std::function<void()>& refit);

    std::string txtWatts;
    const nv2::MachineLibrary& Library() const { return m_library; }
    const nv2::CFileReport& WriteReport() const { return m_writeReport; }

private:
    nv2::CSessionState* m_session = nullptr;
    std::string m_currentFile;
    nv2::MachineLibrary m_library;
    int m_selected = 0;
    nv2::CFileReport m_writeReport;
};
