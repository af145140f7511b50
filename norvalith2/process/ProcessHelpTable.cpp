/*
 * Maps the controls of the process window to help topic numbers. A row gives a control name, an
 * index and a topic; a row whose topic is 0 names another control instead and borrows that one's
 * topic. Each control borrowed from has a numbered row of its own, so one step is enough to reach
 * a number. Rows marked kSilent or kWindow carry those special values in place of a topic. The
 * engraver controls repeat their numbers as help values in ProcessEngraver.cpp, so a renumbered
 * topic has to be changed in both places.
 */
#include "ProcessHelpTable.h"

namespace nv2help {

namespace {

// Short name to keep the rows narrow. It stands in the index column where one row serves a whole
// control array, as for optPolarity; -1 stands there for a control without an index. Arrays whose
// members have separate topics are listed one by one: lblF 3 borrows from pnlF 3 and so leads to
// 3506.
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


// Joins the form name, the window's own topic 3000 and the rows above. The name column holds plain
// strings, so the compiler does not notice when a control is renamed; the row has to be changed by
// hand, along with any row that borrows from it.
const HelpTable kProcessTable {"frmProcess", 3000, kProcessTargets};

}  // namespace

// Gives out the one table of this file by constant reference. It lives as long as the program, so
// a caller may keep the reference and has nothing to free.
const HelpTable& ProcessHelpTable() { return kProcessTable; }

}  // namespace nv2help
