// Context help by drag and drop for the windows that carry a "?" button
// (the interactive process window, the plaque window and the caption
// dialog; each window's table lies beside it: ProcessHelpTable.h,
// PlaqueHelpTables.h).
//
// The user picks the "?" up, carries it over the window and drops it on a
// control; the drop shows the pop-up text of the help number that control
// answers with. Which number a control answers with is data, one table per
// window:
//   - a control with a number of its own shows it;
//   - a control that belongs to another one (a label of a text box, a text
//     box of a scroll bar, a caption of a stage button, a field of a framed
//     group) shows the other control's number;
//   - the window's background and a few large containers show the window's
//     own number;
//   - every other control does not answer: the drop shows nothing.
//
// ArmContextHelp puts a window's table on its controls (the forms layer
// keeps the numbers with the controls and resolves drops through them) and
// arms its "?" button(s), so that a press picks the "?" up and a release
// over a control shows that control's pop-up (CHelpCarry). LookUpHelp gives
// the same answer from the table alone, for windows and tests that have no
// form at hand.
//
// Only the "?" makes a help drop: other drags in these windows (the plaque's
// caption labels) follow their own mouse events and never reach the help,
// so a caption let go over a control shows no pop-up.
#pragma once

#include <QString>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CForm;
class CHelpCarry;
class QWidget;

namespace nv2help {

// The help of one control (or of every member of a control array when
// Index is kAnyMember): its own number (> 0), the window's (kWindow), none
// (0: the control does not answer a drop), or the number of control From
// (with FromIndex for a member of an array).
constexpr int kAnyMember = -2;
constexpr int kWindow = -1;
constexpr int kSilent = 0;

struct HelpTarget {
    const char* Name;
    int Index;              // -1 a plain control, a member's index, or kAnyMember
    int Help;               // > 0, kWindow or kSilent; ignored when From is set
    const char* From = nullptr;
    int FromIndex = -1;
};

struct HelpTable {
    const char* Window;     // the form's name
    int WindowHelp;         // the number the window's background shows
    std::span<const HelpTarget> Targets;
};

// What a drop on control name (member index, -1 for a plain control) shows
// by the table: the number, or nothing for a control that does not answer.
// The window's background is the empty name.
std::optional<int> LookUpHelp(const HelpTable& table, std::string_view name, int index = -1);

// Every number a drop on the window can show (the window's own first, then
// ascending, each once): the pop-up texts the program must ship.
std::vector<int> HelpNumbersOf(const HelpTable& table);

// Puts the table's numbers on the form's controls and the window's number
// on the form. Controls the form does not have are skipped; their names go
// to missing when given. Returns the number of controls given a number.
int ApplyHelpTable(CForm& form, const HelpTable& table, std::vector<std::string>* missing = nullptr);

// ApplyHelpTable, then arms every "?" button of the form (the control
// "cmdQuest" and the members of a "cmdQuest" array): from now on a press
// picks the "?" up. Arming again does no harm. Returns the carrier of the
// first "?" button (nullptr when the form has none).
CHelpCarry* ArmContextHelp(CForm& form, const HelpTable& table);

// The pop-up text the program shows for a help number.
QString PopupTextFor(int number);

}  // namespace nv2help
