// What the preferences window does, apart from its widgets: the machine
// library it edits, the machine chosen and loaded, the working lists of
// lens sizes and resolutions with their add and delete rules, the four
// options, and the checks and stores of OK and Cancel.
//
// The model holds the window's texts (the boxes, the machine label and its
// colour, the two lists as shown) and its check boxes; the window copies
// its boxes in before a command (the user types into them) and shows the
// model after it. Messages and questions go through NvMessageBox with the
// window's texts; Focus names the box that should take the focus after a
// refused entry.
//
// The library comes from the current machine file once a machine is
// defined, else from the default file; a current file that is missing or
// holds no machine is replaced by the default file, so a machine can
// always be chosen. Entries with more than 5 lenses or 10 resolutions load
// their first 5 and 10. A stored machine index outside the library selects
// nothing.
#pragma once

#include "CSessionState.h"
#include "MachineLibrary.h"

#include <functional>
#include <string>
#include <vector>

class CPreferencesModel {
public:
    static constexpr int kMaxLenses = 5;
    static constexpr int kMaxDpis = 10;

    // The window's texts and check boxes (check boxes -1 on, 0 off).
    struct Texts {
        std::string txtMachine, txtWatts, txtSpeed, txtTurn;
        std::string txtSpot, txtDefaultSpot, txtDPI, txtDefaultDPI;
        std::string lblMachine;
        bool lblMachineValid = false;          // blue (a loaded machine) or red
        short chkEngraverLens = 0, chkEngraverdpi = 0;
        short chkSim = 0, chkTimeEst = 0, chkMaximizePower = 0, chkMaximizeSpeed = 0, chkMinimizeMessages = 0;
    };

    // The window's load: the library read, the options set, the defined
    // machine selected and loaded. Messages of the library files are shown.
    void Open(nv2::CSessionState& session, const std::string& currentFile, const std::string& defaultFile);

    // The machine list: a click chooses an entry (1-based) and unloads the
    // properties; a double click also runs Load.
    void ChooseMachine(int position);
    // Load and Restore Default; false when refused with a message.
    bool Load();
    bool RestoreDefault();
    // A click in the lens or resolution list (0-based row).
    void ClickLens(int row);
    void ClickDpi(int row);
    void AddDpi();
    void DeleteDpi();
    void AddLens();
    void DeleteLens();
    // A mouse click on Maximize Power (true) or Maximize Speed (false) that
    // left the box with its new value: the other box takes the opposite.
    void MaximizeClicked(bool power);

    // OK: true when every check passed and the machine, the options and the
    // library were stored (the window then closes). refit runs where the
    // input window's parameters are fitted to the new machine.
    bool Ok(const std::function<void()>& refit);
    // Cancel: true when the window may close (after the refit); false, with
    // the message, when no machine was defined at opening.
    bool Cancel(const std::function<void()>& refit);

    Texts T;
    const nv2::MachineLibrary& Library() const { return m_library; }
    int Selected() const { return m_selected; }
    bool MachineLoaded() const { return m_loaded; }
    int PositionAtOpening() const { return m_atOpening; }
    const std::vector<float>& Lenses() const { return m_lenses; }
    const std::vector<std::int16_t>& Dpis() const { return m_dpis; }
    // The machine list and the two lists as shown.
    std::vector<std::string> MachineNames() const;
    std::vector<std::string> LensRows() const;
    std::vector<std::string> DpiRows() const;
    // The box to give the focus after a refused entry ("" none); taken once.
    std::string TakeFocus();
    // The report of writing the current machine file on the last OK.
    const nv2::CFileReport& WriteReport() const { return m_writeReport; }

private:
    void EnableMachineEditing(bool on);
    void RejectDpi();
    void RejectLens();
    void ShowInconsistent(int boxNameId);

    nv2::CSessionState* m_session = nullptr;
    std::string m_currentFile;
    std::string m_defaultFile;
    nv2::MachineLibrary m_library;
    int m_selected = 0;
    bool m_loaded = false;
    int m_atOpening = 0;
    std::vector<float> m_lenses;
    std::vector<std::int16_t> m_dpis;
    std::string m_focus;
    nv2::CFileReport m_writeReport;
};
