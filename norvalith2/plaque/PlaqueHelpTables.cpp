/*
 * Holds the help tables of the plaque window and the caption dialog, which map each listed control
 * to a help number. A row gives the control's name, its index (-1 for a control without one) and
 * the number. A row with number 0 names another control whose help it shares, with that control's
 * index where it has one; each such control has a numbered row of its own in the same table, so
 * one step is enough. For lblBevel that step leads to txtBevel and 5011. Some rows carry kWindow
 * or kSilent in place of a number.
 */
#include "PlaqueHelpTables.h"

namespace nv2help {

namespace {

// A short name that keeps the rows narrow. It stands where all members of a control array share
// one row, as with lblText; arrays whose members differ, such as optPosition, have a row for each
// index instead.
constexpr int A = kAnyMember;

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


// Ties the form's name and the window's own number, 5000, to its rows. The control names in the
// rows are plain strings, so renaming a control on the form means changing it here as well, both
// in its own row and in the rows that point to it.
const HelpTable kPlaqueTable {"frmPlaque", 5000, kPlaqueTargets};
// The dialog's numbers start from 9000, apart from the plaque window's, so no number occurs in
// both tables.
const HelpTable kCaptionTable {"frmCaption", 9000, kCaptionTargets};

}  // namespace

// The tables are private to this unit and last for the whole program run, so a caller may keep the
// reference.
const HelpTable& PlaqueHelpTable() { return kPlaqueTable; }
const HelpTable& CaptionHelpTable() { return kCaptionTable; }

}  // namespace nv2help
