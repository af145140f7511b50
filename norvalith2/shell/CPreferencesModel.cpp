/*
 * Keeps the working copy behind the preferences window: the machine library, the selected
 * position, the lens and resolution lists and the box texts in T. Open must come first, as it sets
 * the session pointer and reads the library. ChooseMachine only selects; Load then copies the
 * entry into the working lists and permits editing. The add and delete methods change those lists
 * alone. Ok checks the entries and then updates the session and the user's machine file, while
 * Cancel leaves both unwritten. Methods that reject input may leave a box name for TakeFocus.
 */
#include "CPreferencesModel.h"

#include "FileReportBox.h"
#include "FormsNumberText.h"
#include "FormsTextRules.h"
#include "Nv2Strings.h"
#include "NvCp1252.h"
#include "NvMessageBox.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

void Tell(int textId, int titleId)
{
    NvMessageBox(Nv2Text(textId), Nv2Text(titleId), NvMb::Ok | NvMb::IconWarning);
}

// Any answer other than Yes counts as No.
bool Ask(int textId, int titleId)
{
    return NvMessageBox(Nv2Text(textId), Nv2Text(titleId), NvMb::YesNo | NvMb::IconQuestion) == IDYES;
}

std::string Trim(const std::string& s) { return TrimBlanks(s); }

std::string Lower(std::string s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a signed char gives for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Library names are Windows-1252 text with padding; the boxes and lists hold UTF-8.
std::string DisplayName(const nv2::MachineLibraryEntry& e)
{
    return Cp1252ToUtf8(e.Name.Trimmed());
}

}  // namespace

// Reads the user's library if a machine is defined and falls back on the shipped one, then sets
// the boxes from the session. The session flags use -1 for true, which is why the boxes are set to
// -1 or 0.
void CPreferencesModel::Open(nv2::CSessionState& session, const std::string& currentFile,
                             const std::string& defaultFile)
{
    // The session is kept by address and must outlive the model's use of it, since Ok writes
    // through this pointer.
    m_session = &session;
    m_currentFile = currentFile;
    m_defaultFile = defaultFile;
    m_library = nv2::MachineLibrary();
    const bool defined = session.MachineDefined == -1;
    if (defined) {
        ShowFileReport(nv2::ReadCurrentMachineFile(m_library, currentFile));
        // Without a usable library of the user's own, the shipped one.
        if (m_library.MachineCount() == 0) m_library = nv2::MachineLibrary();
    }
    if (m_library.MachineCount() == 0) ShowFileReport(nv2::ReadMachineFile(m_library, defaultFile));

    if (defined) {
        T.chkSim = session.SimulationOption ? -1 : 0;
        T.chkTimeEst = session.TimeEstimateOption ? -1 : 0;
        T.chkMaximizePower = session.MaximizePower ? -1 : 0;
        // The session stores one flag for the pair, so the speed box is derived as the opposite of
        // the power box.
        T.chkMaximizeSpeed = session.MaximizePower ? 0 : -1;
        T.chkMinimizeMessages = session.MinimizeMessages ? -1 : 0;
        const int index = session.CurrentMachine.MachineIndex;
        if (index >= 1 && index <= m_library.MachineCount()) {
            m_selected = index;
            T.txtMachine = DisplayName(m_library.Entry(index));
            Load();
        } else {
            // A stored index outside the library chooses nothing.
            m_selected = 0;
            T.txtMachine.clear();
            EnableMachineEditing(false);
        }
    } else {
        T.chkSim = T.chkTimeEst = T.chkMaximizePower = -1;
        T.chkMaximizeSpeed = T.chkMinimizeMessages = 0;
        // Without a defined machine the starting choices go straight into the session as well as
        // the boxes, without waiting for Ok.
        session.SimulationOption = session.TimeEstimateOption = session.MaximizePower = -1;
        session.MinimizeMessages = 0;
        m_selected = 0;
        EnableMachineEditing(false);
    }
    // Cancel needs to know whether a machine was in force at opening, so this is taken once and
    // not changed by later choices. It is 0 on a first run or after a stored index outside the
    // library.
    m_atOpening = m_selected;
}

std::vector<std::string> CPreferencesModel::MachineNames() const
{
    std::vector<std::string> names;
    for (const nv2::MachineLibraryEntry& e : m_library.Entries) names.push_back(DisplayName(e));
    return names;
}

std::vector<std::string> CPreferencesModel::LensRows() const
{
    std::vector<std::string> rows;
    for (float s : m_lenses) rows.push_back(FormatGeneral(s));
    return rows;
}

std::vector<std::string> CPreferencesModel::DpiRows() const
{
    std::vector<std::string> rows;
    for (std::int16_t d : m_dpis) rows.push_back(std::to_string(d));
    return rows;
}

// The swap hands the name over and empties the member, so one rejection moves the focus once; a
// second call returns an empty string.
std::string CPreferencesModel::TakeFocus()
{
    std::string f;
    f.swap(m_focus);
    return f;
}

// Switching on only sets the two flags; Load has filled the fields by then. Switching off also
// empties the lists and number boxes and puts the "no valid machine" text in the label, which Ok
// tests for. The selection and the machine name are kept, so Load can follow.
void CPreferencesModel::EnableMachineEditing(bool on)
{
    m_loaded = on;
    T.lblMachineValid = on;
    if (on) return;
    m_lenses.clear();
    m_dpis.clear();
    T.txtWatts.clear();
    T.txtSpeed.clear();
    T.txtTurn.clear();
    T.txtSpot.clear();
    T.txtDefaultSpot.clear();
    T.txtDPI.clear();
    T.txtDefaultDPI.clear();
    T.lblMachine = Nv2Text(Nv2Ids::PrefNoValidMachine);
}

// Positions count from 1, and one outside the library is ignored. The previous machine's values
// are cleared at once, so Ok refuses until Load has run for the new choice.
void CPreferencesModel::ChooseMachine(int position)
{
    if (position < 1 || position > m_library.MachineCount()) return;
    m_selected = position;
    T.txtMachine = DisplayName(m_library.Entry(position));
    EnableMachineEditing(false);
}

bool CPreferencesModel::Load()
{
    if (Trim(T.txtMachine).empty() || m_selected < 1 || m_selected > m_library.MachineCount()) {
        Tell(Nv2Ids::MsgLoadNoMachineText, Nv2Ids::MsgNoMachineSelectedTitle);
        return false;
    }
    const nv2::MachineLibraryEntry& e = m_library.Entry(m_selected);
    T.lblMachine = DisplayName(e) + Nv2Text(Nv2Ids::PrefEngraverSuffix);
    T.txtWatts = FormatNumber(e.LaserWatts, "##0.0");
    T.txtSpeed = FormatNumber(e.MaxSpeed, "###0.0#");
    T.txtTurn = FormatNumber(e.TurnTime, "#0.0##");

    // The working lists hold 5 lenses and 10 resolutions; an entry with
    // more brings its first ones.
    m_lenses.clear();
    const int lenses = std::clamp<int>(e.LensCount, 0, kMaxLenses);
    for (int i = 1; i <= lenses; ++i) m_lenses.push_back(e.LensSpots(i));
    T.txtDefaultSpot.clear();
    T.chkEngraverLens = 0;
    // In the library 0 means that no lens is always used. The check box is derived from that: .003
    // ticks it and fills the default box, 0 leaves both empty. The resolution below follows the
    // same rule.
    if (e.AlwaysUseLens != 0) {
        T.txtDefaultSpot = FormatNumber(e.AlwaysUseLens, ".000");
        T.chkEngraverLens = -1;
    }
    m_dpis.clear();
    const int dpis = std::clamp<int>(e.DpiCount, 0, kMaxDpis);
    for (int i = 1; i <= dpis; ++i) m_dpis.push_back(e.Dpis(i));
    T.txtDefaultDPI.clear();
    T.chkEngraverdpi = 0;
    if (e.AlwaysUseDpi != 0) {
        T.txtDefaultDPI = FormatNumber(static_cast<int>(e.AlwaysUseDpi), "###0");
        T.chkEngraverdpi = -1;
    }
    EnableMachineEditing(true);
    return true;
}

bool CPreferencesModel::RestoreDefault()
{
    if (Trim(T.txtMachine).empty() || m_selected < 1) {
        Tell(Nv2Ids::MsgRestoreNoMachineText, Nv2Ids::MsgNoMachineSelectedTitle);
        return false;
    }
    // The selected entry is replaced in the library in memory and then shown through Load, which
    // discards edits in the boxes. The user's file is not written until Ok.
    ShowFileReport(nv2::ReadDefaultMachine(m_library, m_selected, m_defaultFile));
    return Load();
}

// Rows count from 0, unlike machine positions. The value goes into the edit box, ready for
// deleting, and into the default box.
void CPreferencesModel::ClickLens(int row)
{
    if (!m_loaded || row < 0 || row >= static_cast<int>(m_lenses.size())) return;
    T.txtSpot = T.txtDefaultSpot = FormatNumber(m_lenses[static_cast<std::size_t>(row)], ".000");
}

void CPreferencesModel::ClickDpi(int row)
{
    if (!m_loaded || row < 0 || row >= static_cast<int>(m_dpis.size())) return;
    T.txtDPI = T.txtDefaultDPI = FormatNumber(static_cast<int>(m_dpis[static_cast<std::size_t>(row)]), "####0");
}

void CPreferencesModel::RejectDpi()
{
    T.txtDPI.clear();
    m_focus = "txtDPI";
}

// Empties the box and asks for the focus to return to it, so the user can type another value;
// RejectDpi does the same for resolutions.
void CPreferencesModel::RejectLens()
{
    T.txtSpot.clear();
    m_focus = "txtSpot";
}

// Adds the typed resolution after checking room, range, duplicates, closeness to listed values and
// fit with the first one. Each rejection leaves the list unchanged.
void CPreferencesModel::AddDpi()
{
    if (Trim(T.txtDPI).empty() || !m_loaded) return;
    if (static_cast<int>(m_dpis.size()) >= kMaxDpis) {
        Tell(Nv2Ids::MsgTenDpisText, Nv2Ids::MsgTenDpisTitle);
        RejectDpi();
        return;
    }
    const int a = CInt(Val(T.txtDPI));
    if (a < 1 || a > 2000) {
        Tell(Nv2Ids::MsgInvalidDpiText, Nv2Ids::MsgInvalidDpiTitle);
        RejectDpi();
        return;
    }
    bool questionable = false;
    if (!m_dpis.empty()) {
        // The list runs from large to small, so the front is the largest resolution and the one
        // the others are measured against.
        const int first = m_dpis.front();
        for (std::int16_t b : m_dpis) {
            // A duplicate is refused without a message, before the closeness test, which would
            // otherwise ask about a difference of 0.
            if (a == b) {
                RejectDpi();
                return;
            }
            // The difference is taken relative to the listed value: 980 against 1000 gives 0.02
            // and asks, 900 gives 0.1 and does not.
            if (b != 0 && std::fabs(static_cast<double>(a - b)) / b < 0.05 &&
                !Ask(Nv2Ids::MsgSimilarDpiText, Nv2Ids::MsgSimilarDpiTitle)) {
                RejectDpi();
                return;
            }
            // A value above the largest cannot divide it, so it is questionable at once. The rest
            // of a falling list is smaller still, and no further comparison is needed.
            if (a > first) {
                questionable = true;
                break;
            }
            // How far the largest resolution is from a whole multiple of a.
            const float q = static_cast<float>(first) / static_cast<float>(a);
            // Rounds to the nearest whole number. For 1000 and 300, q is 3.33 and n is 3, an error
            // of 0.11, which is over 0.01 and questionable; for 333 the error is 0.001 and passes.
            const float n = std::trunc(q + 0.5f);
            if (n != 0 && std::fabs(static_cast<double>(q) - n) / n > 0.01) questionable = true;
        }
    }
    // The loop only marks the value, so the user gets this question once, however many entries led
    // to it.
    if (questionable && !Ask(Nv2Ids::MsgQuestionableDpiText, Nv2Ids::MsgQuestionableDpiTitle)) {
        RejectDpi();
        return;
    }
    // Inserting before the first smaller entry keeps the falling order that AddDpi relies on: 333
    // goes between 500 and 250, and a value smaller than all goes to the end.
    const auto at = std::find_if(m_dpis.begin(), m_dpis.end(), [a](std::int16_t b) { return b < a; });
    m_dpis.insert(at, static_cast<std::int16_t>(a));
    T.txtDPI.clear();
}

void CPreferencesModel::DeleteDpi()
{
    if (Trim(T.txtDPI).empty() || !m_loaded) return;
    const int v = CInt(Val(T.txtDPI));
    const auto before = m_dpis.size();
    m_dpis.erase(std::remove(m_dpis.begin(), m_dpis.end(), v), m_dpis.end());
    T.txtDPI.clear();
    // When something was removed, the default box is emptied whatever it held, so it cannot go on
    // naming the deleted resolution. If nothing matched, the default stays.
    if (m_dpis.size() != before) T.txtDefaultDPI.clear();
}

// Works like AddDpi with fewer questions: room, range from 0.001 to 0.02 and exact duplicates are
// checked, with no test for similar values.
void CPreferencesModel::AddLens()
{
    if (Trim(T.txtSpot).empty() || !m_loaded) return;
    if (static_cast<int>(m_lenses.size()) >= kMaxLenses) {
        Tell(Nv2Ids::MsgFiveLensesText, Nv2Ids::MsgFiveLensesTitle);
        RejectLens();
        return;
    }
    // The value is narrowed to float before it is compared, because the list and the limits are
    // floats; a double 0.003 would not equal the float 0.003.
    const float s = static_cast<float>(Val(T.txtSpot));
    if (s < 0.001f || s > 0.02f) {
        Tell(Nv2Ids::MsgInvalidSpotText, Nv2Ids::MsgInvalidSpotTitle);
        RejectLens();
        return;
    }
    if (std::find(m_lenses.begin(), m_lenses.end(), s) != m_lenses.end()) {
        RejectLens();
        return;
    }
    // Lenses run from small to large, the reverse of the resolutions, so the new one goes before
    // the first larger entry.
    const auto at = std::find_if(m_lenses.begin(), m_lenses.end(), [s](float b) { return b > s; });
    m_lenses.insert(at, s);
    T.txtSpot.clear();
}

void CPreferencesModel::DeleteLens()
{
    if (Trim(T.txtSpot).empty() || !m_loaded) return;
    // Narrowed to float as in AddLens, so that the same text finds the entry it added.
    const float s = static_cast<float>(Val(T.txtSpot));
    const auto before = m_lenses.size();
    m_lenses.erase(std::remove(m_lenses.begin(), m_lenses.end(), s), m_lenses.end());
    T.txtSpot.clear();
    if (m_lenses.size() != before) T.txtDefaultSpot.clear();
}

// Called after the clicked box has taken its new state; the other box is set to the opposite.
// Unticking one therefore ticks the other, and one of the two stays on.
void CPreferencesModel::MaximizeClicked(bool power)
{
    if (power) T.chkMaximizeSpeed = T.chkMaximizePower ? 0 : -1;
    else T.chkMaximizePower = T.chkMaximizeSpeed ? 0 : -1;
}

void CPreferencesModel::ShowInconsistent(int boxNameId)
{
    const std::string q = "\"";
    NvMessageBox(Nv2Text(Nv2Ids::MsgInconsistent1) + q + Nv2Text(boxNameId) + q + Nv2Text(Nv2Ids::MsgInconsistent3) +
                     q + Nv2Text(Nv2Ids::MsgInconsistentAlwaysUse) + q + Nv2Text(Nv2Ids::MsgInconsistent5),
                 Nv2Text(Nv2Ids::MsgInconsistentTitle), NvMb::Ok | NvMb::IconWarning);
}

// Checks run from top to bottom and stop at the first failure with a message and false. The
// session is not touched until they have all passed, so a refused OK changes nothing there.
bool CPreferencesModel::Ok(const std::function<void()>& refit)
{
    const std::string label = Trim(T.lblMachine);
    if (!m_loaded || m_selected < 1 || m_selected > m_library.MachineCount() || label.empty() ||
        Lower(label) == Lower(Nv2Text(Nv2Ids::PrefNoValidMachine))) {
        Tell(Nv2Ids::MsgOkNoMachineText, Nv2Ids::MsgOkNoMachineTitle);
        return false;
    }
    const float w = static_cast<float>(Val(T.txtWatts));
    // Written as a negated range so that a value that is not a number, for which comparisons are
    // false, would also be refused.
    if (!(w >= 1.0f && w <= 300.0f)) {
        Tell(Nv2Ids::MsgPowerText, Nv2Ids::MsgPowerTitle);
        return false;
    }
    const float s = static_cast<float>(Val(T.txtSpeed));
    if (!(s >= 10.0f && s <= 50.0f)) {
        Tell(Nv2Ids::MsgSpeedText, Nv2Ids::MsgSpeedTitle);
        return false;
    }
    const float t = static_cast<float>(Val(T.txtTurn));
    if (!(t >= 0.0f && t <= 1.0f)) {
        Tell(Nv2Ids::MsgTurnText, Nv2Ids::MsgTurnTitle);
        return false;
    }
    if (m_lenses.empty() || static_cast<int>(m_lenses.size()) > kMaxLenses) {
        Tell(Nv2Ids::MsgLensCountText, Nv2Ids::MsgLensCountTitle);
        return false;
    }
    if (m_dpis.empty() || static_cast<int>(m_dpis.size()) > kMaxDpis) {
        Tell(Nv2Ids::MsgDpiCountText, Nv2Ids::MsgDpiCountTitle);
        return false;
    }
    // 0 means no default lens. With the box ticked, a nonzero default must be in the list; with it
    // unticked, a nonzero default contradicts the box and is refused. The resolution is checked in
    // the same way below.
    const float d = static_cast<float>(Val(T.txtDefaultSpot));
    if (T.chkEngraverLens) {
        if (d != 0 && std::find(m_lenses.begin(), m_lenses.end(), d) == m_lenses.end()) {
            Tell(Nv2Ids::MsgDefaultLensText, Nv2Ids::MsgDefaultLensTitle);
            return false;
        }
    } else if (d != 0) {
        ShowInconsistent(Nv2Ids::MsgInconsistentLens);
        return false;
    }
    const std::int16_t e = CInt(Val(T.txtDefaultDPI));
    if (T.chkEngraverdpi) {
        if (e != 0 && std::find(m_dpis.begin(), m_dpis.end(), e) == m_dpis.end()) {
            Tell(Nv2Ids::MsgDefaultDpiText, Nv2Ids::MsgDefaultDpiTitle);
            return false;
        }
    } else if (e != 0) {
        ShowInconsistent(Nv2Ids::MsgInconsistentDpi);
        return false;
    }

    nv2::CSessionState& session = *m_session;
    nv2::MachineRecord& m = session.CurrentMachine;
    // The record is emptied first, so lens and resolution slots beyond the new counts keep nothing
    // from the previous machine.
    m = nv2::MachineRecord();
    m.MachineName = m_library.Entry(m_selected).Name.Trimmed();
    m.MachineIndex = static_cast<std::int16_t>(m_selected);
    m.LaserWatts = w;
    m.LensCount = static_cast<std::int16_t>(m_lenses.size());
    // The vector counts from 0 and the record's slots from 1, hence the + 1.
    for (std::size_t i = 0; i < m_lenses.size(); ++i) m.LensSpots(static_cast<int>(i) + 1) = m_lenses[i];
    m.MaxSpeed = s;
    m.TurnTime = t;
    m.DpiCount = static_cast<std::int16_t>(m_dpis.size());
    for (std::size_t i = 0; i < m_dpis.size(); ++i) m.Dpis(static_cast<int>(i) + 1) = m_dpis[i];
    m.LensIndex = -1;
    m.DpiIndex = -1;
    m.AlwaysUseLens = d;
    m.AlwaysUseDpi = e;
    nv2::UnpackLibraryEntry(m, m_library, m_selected);

    // The fit runs with the maximize choice in force before this OK.
    if (refit) refit();
    session.SimulationOption = T.chkSim ? -1 : 0;
    session.TimeEstimateOption = T.chkTimeEst ? -1 : 0;
    session.MaximizePower = T.chkMaximizePower ? -1 : 0;
    session.MinimizeMessages = T.chkMinimizeMessages ? -1 : 0;
    // Makes the next Open try the user's own machine file before the shipped one.
    session.MachineDefined = -1;
    // The report is kept and shown, but it does not change the result: the session already holds
    // the new machine, so true is returned either way.
    m_writeReport = nv2::WriteCurrentMachineFile(m_library, m_currentFile);
    ShowFileReport(m_writeReport);
    return true;
}

bool CPreferencesModel::Cancel(const std::function<void()>& refit)
{
    // With no machine at opening there is nothing to fall back on, and cancelling is refused even
    // if a machine has been loaded since. Otherwise the refit runs with the session's machine,
    // which the edits have not touched.
    if (m_atOpening == 0) {
        Tell(Nv2Ids::MsgCancelNoEngraverText, Nv2Ids::MsgCancelNoEngraverTitle);
        return false;
    }
    if (refit) refit();
    return true;
}
