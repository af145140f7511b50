/*
 * Maps the controls of three windows to pop-up help numbers and wires those numbers into live
 * forms. The tables pair a control name and member index with a number, a window or silent marker,
 * or the name of another control whose pop-up is shared. LookUpHelp resolves a name through a
 * table without needing a form, while ApplyHelpTable walks the same rows and stores them on a
 * form's controls, so both work from one source. ArmContextHelp applies a table first and then
 * arms the form's cmdQuest buttons.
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

// Short form of the any-member index for the tables below. A row carrying it serves the members of
// a control array that have no row of their own; a lone control, looked up with a negative index,
// does not match through it.
constexpr int A = kAnyMember;

// The interactive process window (3000).
const HelpTarget kProcessTargets[] = {
    // The views and the picture area.
    {"picLeft", -1, 3001},
    {"picRight", -1, 3002},
    {"chkSynch", -1, 3003},
    {"pnlScale", -1, 3503},
    {"pnlPic", -1, kWindow},
    {"pnlInput", -1, kSilent},
    {"pnlOutput", -1, kSilent},
    // The engraver panel. Power's bar and box share one pop-up.
    {"vsbPower", -1, 3005},
    {"txtPower", -1, 3005},
    {"vsbSpeed", -1, 3006},
    {"txtSpeed", -1, 3007},
    {"cmbDPI", -1, 3008},
    {"cmbLens", -1, 3009},
    {"chkFocusSynch", -1, 3010},
    {"chkShowSpot", -1, 3011},
    {"chkEngrave", -1, 3012},
    {"vsbFocusY", -1, 3013},
    {"txtFocusY", -1, 3014},
    {"hsbFocusX", -1, 3015},
    {"txtFocusX", -1, 3016},
    {"picFocus", -1, 3017},
    {"lblResetFocus", -1, 3500},
    {"pnlPolarity", -1, 3501},
    {"optPolarity", A, 0, "pnlPolarity"},
    {"pnlMirror", -1, 3502},
    {"optMirror", A, 0, "pnlMirror"},
    {"pnlMsg", -1, kSilent},
    // The grey read-out.
    {"txtGray", -1, 3018},
    {"lblGray", -1, 0, "txtGray"},
    // The command panel.
    {"pnlCommands", -1, kSilent},
    {"cmdLoadParams", -1, 3019},
    {"cmdSaveParams", -1, 3020},
    {"cmdRestore", -1, 3021},
    {"chkBigPics", -1, 3022},
    {"chkBigQuality", -1, 3023},
    {"cmdProceed", -1, 3024},
    {"cmdExit", -1, 3025},
    // The enhance panel.
    {"chkSharp", -1, 3026},
    {"txtSmooth", -1, 3027},
    {"hsbSmooth", -1, 3028},
    {"txtStrength", -1, 3029},
    {"hsbStrength", -1, 3030},
    // The threshold panel.
    {"hsbScreen", -1, 3031},
    {"txtScreen", -1, 3032},
    {"hsbThresh", -1, 3033},
    {"txtThresh", -1, 3034},
    {"chkThresh", -1, 3035},
    {"lblThresh", -1, 0, "chkThresh"},
    // The grey panel.
    {"chkGray", -1, 3036},
    {"picHist", -1, 3037},
    {"cmdAutoGray", -1, 3038},
    {"txtBlack", -1, 3039},
    {"txtWhite", -1, 3040},
    {"txtGamma", -1, 3041},
    {"cmdHE", -1, 3042},
    {"lblBlack", -1, 0, "txtBlack"},
    {"lblWhite", -1, 0, "txtWhite"},
    {"lblGamma", -1, 0, "txtGamma"},
    {"lblrawhist", -1, 3519},
    {"lbleqhist", -1, 3520},
    // The screen panel.
    {"chkScreen", -1, 3043},
    {"optDither", -1, 3044},
    {"optPattern", -1, 3045},
    {"hsbEDdensity", -1, 3046},
    {"hsbNoise", -1, 3047},
    {"cmbPatterns", -1, 3048},
    {"hsbPattern", -1, 3049},
    {"hsbTheta", -1, 3050},
    {"hsbBlackWidth", -1, 3051},
    {"hsbGrayWidth", -1, 3052},
    {"txtEDdensity", -1, 0, "hsbEDdensity"},
    {"txtNoise", -1, 0, "hsbNoise"},
    {"txtPattern", -1, 0, "hsbPattern"},
    {"txtTheta", -1, 0, "hsbTheta"},
    {"txtBlackWidth", -1, 0, "hsbBlackWidth"},
    {"txtGrayWidth", -1, 0, "hsbGrayWidth"},
    {"pnlDiffusion", -1, kSilent},
    {"pnlPattern", -1, kSilent},
    {"lblScrnParam", -1, kSilent},
    // The stage strip: the buttons, their captions, the legend.
    {"picFunctions", -1, kWindow},
    {"pnlF", 1, 3504},
    {"pnlF", 2, 3505},
    {"pnlF", 3, 3506},
    {"pnlF", 4, 3507},
    {"pnlF", 5, 3508},
    {"pnlF", 6, 3509},
    {"pnlF", 7, 3510},
    {"lblF", 2, 0, "pnlF", 2},
    {"lblF", 3, 0, "pnlF", 3},
    {"lblF", 4, 0, "pnlF", 4},
    {"lblF", 5, 0, "pnlF", 5},
    {"lblF", 6, 0, "pnlF", 6},
    {"pnlOff", -1, 3511},
    {"pnlCalibrationMode", -1, 3512},
    {"pnlP", A, kSilent},
    // The machine and image information panels.
    {"pnlMachine", -1, 3513},
    {"lblMachineName", -1, 0, "pnlMachine"},
    {"lblLaserPower", -1, 0, "pnlMachine"},
    {"lblLensSpot", -1, 0, "pnlMachine"},
    {"lblEngSpecs", A, 0, "pnlMachine"},
    {"pnlInfo", -1, 3514},
    {"lblImgName", -1, 0, "pnlInfo"},
    {"lblNpix", -1, 0, "pnlInfo"},
    {"lblNlines", -1, 0, "pnlInfo"},
    {"lbldpi", -1, 0, "pnlInfo"},
    {"lblXinches", -1, 0, "pnlInfo"},
    {"lblYinches", -1, 0, "pnlInfo"},
    {"lblImgInfo", A, 0, "pnlInfo"},
    {"cmdHideInfo", -1, 0, "pnlInfo"},
    // The status bar.
    {"pnlStatImg", -1, 3515},
    {"pnlStatMat", -1, 3516},
    {"pnlStatDate", -1, 3517},
    {"pnlStatTime", -1, 3518},
    // The calibration controls answer no drop.
    {"hsbKenergy", -1, kSilent},
    {"txtKenergy", -1, kSilent},
    {"lblKenergy", -1, kSilent},
    {"hsbKsigma", -1, kSilent},
    {"txtKsigma", -1, kSilent},
    {"lblKsigma", -1, kSilent},
    {"lblCalibrationMode", -1, kSilent},
};

// The plaque window (5000).
const HelpTarget kPlaqueTargets[] = {
    {"cmdResize", -1, 5001},
    {"cmdOriginalSize", -1, 5002},
    {"cmdAddText", -1, 5003},
    {"cmdFinished", -1, 5004},
    {"cmdNewImage", -1, 5005},
    {"cmdExit", -1, 5006},
    {"picPlaque", -1, 5007},
    {"optPosition", 1, 5008},
    {"optPosition", 2, 5009},
    {"chkBevel", -1, 5010},
    {"txtBevel", -1, 5011},
    {"lblBevel", -1, 0, "txtBevel"},
    {"cmdNewSize", -1, 5012},
    {"cmdSpecOK", -1, 5013},
    {"cmdCancel", -1, 5014},
    {"cmdHcenter", -1, 5015},
    {"cmdVcenter", -1, 5016},
    {"cmdpnlSizeOK", -1, 5017},
    {"cmdpnlSizeCancel", -1, 5018},
    {"picFrame", -1, 5019},
    {"cmdHcap", -1, 5020},
    {"cmdVcap", -1, 5021},
    {"cmdDeleteCap", -1, 5022},
    {"cmdSaveSim", -1, 5023},
    {"cmdSaveBin", -1, 5024},
    {"cmdSaveParams", -1, 5025},
    {"cmdPrintSim", -1, 5026},
    {"cmdPrintEngrv", -1, 5027},
    {"picPlaque2", -1, 5028},
    {"cmdDisplayEither", -1, 5029},
    {"picBinary", -1, 5030},
    // A caption label lies on the plaque picture (the window picks the
    // placement preview's pop-up instead while that one is shown).
    {"lblText", A, 0, "picPlaque"},
    {"pnlStatImg", -1, 5500},
    {"pnlStatMat", -1, 5501},
    {"pnlStatDate", -1, 5502},
    {"pnlStatTime", -1, 5503},
    {"fraOriginalSize", -1, 5504},
    {"lblorigWinches", -1, 0, "fraOriginalSize"},
    {"lblorigHinches", -1, 0, "fraOriginalSize"},
    {"lblorigWpixels", -1, 0, "fraOriginalSize"},
    {"lblorigHpixels", -1, 0, "fraOriginalSize"},
    {"lbldpi", -1, 0, "fraOriginalSize"},
    {"lblOrigFsize", -1, 0, "fraOriginalSize"},
    {"lblOsizeCaps", A, 0, "fraOriginalSize"},
    {"fraCurrentSize", -1, 5505},
    {"lblWinches", -1, 0, "fraCurrentSize"},
    {"lblHinches", -1, 0, "fraCurrentSize"},
    {"lblWpixels", -1, 0, "fraCurrentSize"},
    {"lblHpixels", -1, 0, "fraCurrentSize"},
    {"lblCurrentFsize", -1, 0, "fraCurrentSize"},
    {"lblCsizeCaps", A, 0, "fraCurrentSize"},
    {"fraNewSize", -1, 5506},
    {"txtWinches", -1, 0, "fraNewSize"},
    {"txtHinches", -1, 0, "fraNewSize"},
    {"txtWpixels", -1, 0, "fraNewSize"},
    {"txtHpixels", -1, 0, "fraNewSize"},
    {"lblNewFsize", -1, 0, "fraNewSize"},
    {"lblNsizeCaps", A, 0, "fraNewSize"},
    {"pnlStdSizes", -1, 5507},
    {"lblStdSizes", -1, 0, "pnlStdSizes"},
    {"optPlqSize", A, 0, "pnlStdSizes"},
    {"pnlMatT2", -1, 5508},
    {"optMatT2", A, 0, "pnlMatT2"},
    {"lblMatT2", A, 0, "pnlMatT2"},
    {"pnlPlace", -1, 5509},
    {"lblPlacement", -1, 0, "pnlPlace"},
    {"lblPlace", A, 0, "pnlPlace"},
    {"pnlSize", -1, kWindow},
    {"pnlSpec", -1, kWindow},
    {"pnlCommands", -1, kSilent},
    {"picCap", -1, kSilent},
    {"pnlLoadFonts", -1, kSilent},
    {"lblCenter", -1, kSilent},
    {"lblInstruct", -1, kSilent},
};

// The caption dialog (9000).
const HelpTarget kCaptionTargets[] = {
    {"lstFonts", -1, 9001},
    {"lstStyles", -1, 9002},
    {"txtSize", -1, 9003},
    {"lstSizes", -1, 9004},
    {"cmdFontOK", -1, 9005},
    {"cmdFontCancel", -1, 9006},
    {"txtCaption", -1, 9007},
    {"optJustify", 1, 9008},
    // Every justification option and their panel show the first option's.
    {"optJustify", 2, 0, "optJustify", 1},
    {"optJustify", 3, 0, "optJustify", 1},
    {"pnlJustify", -1, 0, "optJustify", 1},
    {"lblFont", -1, 9500},
    {"lblStyle", -1, 9501},
    {"pnlCaption", -1, 9502},
    {"pnlTextColor", -1, 9503},
    {"lblFontCap", -1, 0, "lblFont"},
    {"lblStyleCap", -1, 0, "lblStyle"},
    {"lblSize", -1, 0, "txtSize"},
    {"lblCaption", -1, 0, "txtCaption"},
    {"lblCaption2", -1, 0, "pnlCaption"},
    {"optTcolor", A, 0, "pnlTextColor"},
    {"lblTcolor", A, 0, "pnlTextColor"},
    {"SSPanel1", -1, kSilent},
};

// The second value is the window's own pop-up. Rows marked kWindow resolve to it and an empty
// control name looks it up, so picFunctions in the process window gives 3000.
const HelpTable kProcessTable {"frmProcess", 3000, kProcessTargets};
const HelpTable kPlaqueTable {"frmPlaque", 5000, kPlaqueTargets};
const HelpTable kCaptionTable {"frmCaption", 9000, kCaptionTargets};

// The row of a control: an exact member first, then a row for any member.
const HelpTarget* RowOf(const HelpTable& table, std::string_view name, int index)
{
    // Held back until the loop ends, because an exact row may stand after the any-member row and
    // has to win. For lblEngSpecs with index 4 no exact row exists, so the any-member row is
    // returned; for lblF with index 1 there is neither, and the result is null.
    const HelpTarget* any = nullptr;
    for (const HelpTarget& t : table.Targets) {
        if (name != t.Name) continue;
        if (t.Index == index) return &t;
        if (t.Index == kAnyMember && index >= 0) any = &t;
    }
    return any;
}

// Turns a row into a number without following its From reference. A positive Help is the answer
// itself and kWindow stands for the window's pop-up; whatever remains, a null row included, gives
// no number. A row that other rows borrow from must therefore carry its own number or kWindow.
std::optional<int> OwnNumber(const HelpTable& table, const HelpTarget* row)
{
    if (!row) return std::nullopt;
    if (row->Help > 0) return row->Help;
    if (row->Help == kWindow && table.WindowHelp > 0) return table.WindowHelp;
    return std::nullopt;
}

}  // namespace

const HelpTable& ProcessHelpTable() { return kProcessTable; }
const HelpTable& PlaqueHelpTable() { return kPlaqueTable; }
const HelpTable& CaptionHelpTable() { return kCaptionTable; }

std::optional<int> LookUpHelp(const HelpTable& table, std::string_view name, int index)
{
    // An empty name asks for the window itself, and a table whose window number is not positive
    // has no answer for it.
    if (name.empty()) return table.WindowHelp > 0 ? std::optional<int>(table.WindowHelp) : std::nullopt;
    const HelpTarget* row = RowOf(table, name, index);
    // A borrowed pop-up is followed for one step only. In the process table lblF(2) refers to
    // pnlF(2), whose row holds 3505, so 3505 is returned. If the row referred to were itself a
    // borrowing row with Help 0, the result would be empty, so new rows should point straight at
    // the control that owns the number.
    if (row && row->From) return OwnNumber(table, RowOf(table, row->From, row->FromIndex));
    return OwnNumber(table, row);
}

std::vector<int> HelpNumbersOf(const HelpTable& table)
{
    // The set sorts the numbers and drops repeats: 3005 stands in the process table for both the
    // power bar and the power box but is listed once.
    std::set<int> numbers;
    for (const HelpTarget& t : table.Targets)
        if (t.Help > 0) numbers.insert(t.Help);
    std::vector<int> out;
    // The window's number leads the list whatever its value, and the loop below skips it so that
    // it cannot appear twice. The caption table gives 9000, then 9001 to 9008, then 9500 to 9503.
    if (table.WindowHelp > 0) out.push_back(table.WindowHelp);
    for (int n : numbers)
        if (n != table.WindowHelp) out.push_back(n);
    return out;
}

// Stores the table on the form and returns how many controls were set, which can differ from the
// number of rows: an any-member row counts once for each member found, and a row without a control
// adds nothing. Rows are applied in table order, so a name with both an any-member row and an
// exact row would have the exact member set twice. The tables here have no such name; if one is
// added, the exact row belongs last, to agree with LookUpHelp.
int ApplyHelpTable(CForm& form, const HelpTable& table, std::vector<std::string>* missing)
{
    form.SetHelpNumber(table.WindowHelp);
    int applied = 0;
    auto put = [&](QWidget* w, const HelpTarget& t) {
        // A borrowing row hands over the name and index of the owner instead of a number, leaving
        // the reference to be resolved from the control. For the other rows the table's kWindow
        // marker is translated into the form's own kHelpForm; silent rows and plain numbers pass
        // through as they are.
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
        // The list is optional, and an absent control is not an error either way. Array members
        // are reported with their index, as in pnlF(3), lone controls by name alone.
        if (controls.empty() && missing) {
            missing->push_back(t.Index >= 0 ? std::string(t.Name) + "(" + std::to_string(t.Index) + ")" : t.Name);
        }
        for (QWidget* w : controls) put(w, t);
    }
    return applied;
}

// Applies the table before arming any button. No list of missing controls is requested, so rows
// without a control pass silently here. The result is the carry object of the first button found,
// or null when the form has no cmdQuest; the others are armed as well but not returned.
CHelpCarry* ArmContextHelp(CForm& form, const HelpTable& table)
{
    ApplyHelpTable(form, table);
    CHelpCarry* first = nullptr;
    std::vector<QWidget*> buttons;
    // The button may be a lone control or a control array, so both forms are looked up.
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
