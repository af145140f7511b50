/*
 * Resolves help numbers from a window's table in two ways: directly by lookup, or by putting the
 * rows on the form's controls for the forms layer to resolve. Arming does the latter and then
 * prepares the "?" buttons. Both ways read the same rows, so a table edit reaches both.
 */
#include "ContextHelpDrag.h"

#include "CForm.h"
#include "CHelpCarry.h"
#include "CHelpService.h"

#include <QWidget>

#include <algorithm>
#include <set>

namespace nv2help {

namespace {

// The row of a control: an exact member first, then a row for any member.
const HelpTarget* RowOf(const HelpTable& table, std::string_view name, int index)
{
    // An exact row wins wherever it stands in the table; the fallback needs an index of 0 or more,
    // so a plain control (-1) never takes a kAnyMember row.
    const HelpTarget* any = nullptr;
    for (const HelpTarget& t : table.Targets) {
        if (name != t.Name) continue;
        if (t.Index == index) return &t;
        if (t.Index == kAnyMember && index >= 0) any = &t;
    }
    return any;
}

std::optional<int> OwnNumber(const HelpTable& table, const HelpTarget* row)
{
    if (!row) return std::nullopt;
    if (row->Help > 0) return row->Help;
    // A window number of 0 or less counts as none, so a kWindow row then stays silent.
    if (row->Help == kWindow && table.WindowHelp > 0) return table.WindowHelp;
    return std::nullopt;
}

}  // namespace

std::optional<int> LookUpHelp(const HelpTable& table, std::string_view name, int index)
{
    if (name.empty()) return table.WindowHelp > 0 ? std::optional<int>(table.WindowHelp) : std::nullopt;
    const HelpTarget* row = RowOf(table, name, index);
    // The reference is followed one step only: From must name a row with its own or the window's
    // number, because a From on that second row is not read.
    if (row && row->From) return OwnNumber(table, RowOf(table, row->From, row->FromIndex));
    return OwnNumber(table, row);
}

std::vector<int> HelpNumbersOf(const HelpTable& table)
{
    // The set sorts and removes duplicates: window number 5 with rows 9, 5, 3, 9 gives 5, 3, 9.
    std::set<int> numbers;
    for (const HelpTarget& t : table.Targets)
        if (t.Help > 0) numbers.insert(t.Help);
    std::vector<int> out;
    if (table.WindowHelp > 0) out.push_back(table.WindowHelp);
    for (int n : numbers)
        if (n != table.WindowHelp) out.push_back(n);
    return out;
}

int ApplyHelpTable(CForm& form, const HelpTable& table, std::vector<std::string>* missing)
{
    form.SetHelpNumber(table.WindowHelp);
    int applied = 0;
    auto put = [&](QWidget* w, const HelpTarget& t) {
        // The reference is stored by name and index, not as a number.
        if (t.From) CForm::SetControlHelp(w, kSilent, t.From, t.FromIndex);
        else CForm::SetControlHelp(w, t.Help == kWindow ? kHelpForm : t.Help);
        ++applied;
    };
    for (const HelpTarget& t : table.Targets) {
        std::vector<QWidget*> controls;
        if (t.Index == kAnyMember) {
            for (int i : form.Indexes(t.Name))
                if (QWidget* w = form.Control(t.Name, i)) controls.push_back(w);
        } else if (QWidget* w = form.Control(t.Name, t.Index)) {
            controls.push_back(w);
        }
        if (controls.empty() && missing) {
            // An array member is reported as name(index); a plain or kAnyMember row by its name
            // alone.
            missing->push_back(t.Index >= 0 ? std::string(t.Name) + "(" + std::to_string(t.Index) + ")" : t.Name);
        }
        for (QWidget* w : controls) put(w, t);
    }
    return applied;
}

CHelpCarry* ArmContextHelp(CForm& form, const HelpTable& table)
{
    ApplyHelpTable(form, table);
    CHelpCarry* first = nullptr;
    std::vector<QWidget*> buttons;
    if (QWidget* w = form.Control("cmdQuest")) buttons.push_back(w);
    for (int i : form.Indexes("cmdQuest"))
        if (QWidget* w = form.Control("cmdQuest", i)) buttons.push_back(w);
    for (QWidget* b : buttons) {
        CHelpCarry* c = CHelpCarry::Arm(b);
        if (!first) first = c;
    }
    return first;
}

QString PopupTextFor(int number) { return CHelpService::Instance().PopupText(number); }

}  // namespace nv2help
