/*
 * Puts the program's fixed texts into the shared string table and reads them back by number. The
 * numbers come from the constants in Nv2Ids and the words from the list below, so a text can be
 * reworded here without touching the code that shows it. Filling and reading are separate steps: a
 * lookup does not start the fill, so Nv2AddProgramStrings has to run before the first text is
 * wanted. Both go through CStringTable::App(), which is the only state they share.
 */
#include "Nv2Strings.h"

#include "CStringTable.h"

#include <mutex>
#include <utility>

// Builds a list of number and text pairs and adds them to the table one by one, under a once flag.
// The first caller does the work; a caller on another thread that arrives meanwhile waits until it
// is finished, so the texts are in the table whenever this returns normally. Later calls find the
// flag set and return without touching the table, which is why start-up code and tests can both
// call it in any order.
void Nv2AddProgramStrings()
{
    // Static, so that every call shares the one flag. An ordinary local would be new on each call
    // and the list would be added again each time. The language initialises it once, even when
    // several threads enter together.
    static std::once_flag once;
    // The flag counts as set only when the lambda returns normally. Should an exception leave it,
    // for example when memory runs out, call_once passes the exception on and the next call starts
    // again from the first pair, including those already added. The lambda captures nothing, since
    // it needs only constants and the table.
    std::call_once(once, [] {
        using namespace Nv2Ids;
        // Each row carries its own number, so its place in the list has no meaning beyond grouping
        // by window. Many texts are pieces that callers join, so blanks at their ends count: "The
        // file " + path + " is missing or damaged." reads properly only with both. A long text
        // split over two literals also needs its blank at the join. Limits named in messages, such
        // as 1 to 300 watts, are plain words and do not follow a changed check. Equal words may
        // have several numbers: "OK" is 548, 629 and 742, so each window's can change alone.
        const std::pair<int, const char*> texts[] = {
            // Start-up, splash and exit.
            {StartCaption, "Change the Display Palette to High Color or True Color"},
            {DisplayTitle, "Display Properties Need to be Changed"},
            {DisplayText1, "Your display is currently set to support a palette of 256 or fewer colors."},
            {DisplayText2, "Norvalith requires a High Color or True Color palette (15 or more bits/pixel)"},
            {DisplayText3,
             "Change your display's properties to High Color or True Color before executing Norvalith "
             "(See the Norvalith User's guide, Section x.x.x)."},
            {VersionText, "Norvalith Version 2.11"},
            {VersionDate, "November 14, 2000"},
            {DevelopersText, "Corvanta, LLC"},
            {RightsBefore, "Copyright "},
            {QuestButton, "?"},
            {RightsAfter, " 2000 Corvanta, LLC.  All rights reserved."},
            {SplashCaption, "The Laser Engraver Program"},
            {DevelopedBy, "Developed By:"},
            {SplashScroll, ". . . To Start , Click Anywhere. . . . "},
            {AssetTitle, "Norvalith Cannot Start"},
            {AssetText1, "The file "},
            {AssetText2,
             " is missing or damaged.  Norvalith cannot run without it.  Please install Norvalith again "
             "to restore it."},
            {ExitQuestion, "Do you really want to EXIT the Norvalith Program?"},
            {ExitTitle, "Are You Sure You Want to EXIT?"},
            {HelpContents, "Table of Contents"},
            {HelpSearch, "Search for Help On . . ."},
            {HelpHowTo, "How to Use Help"},
            {HelpAbout, "About Norvalith"},
            {HelpWindowSuffix, " Window"},
            {HelpNameInput, "Input Selection"},
            {HelpNameMaterial, "Modify Material"},
            {HelpNameProcess, "Interactive Process"},
            {HelpNameResults, "Engraving Results"},
            {HelpNamePlaque, "Text/Resize"},
            {PlaceholderText, "This window is on its way.  Close it, or use EXIT, to leave Norvalith."},
            {PlaceholderExit, "EXIT"},

            // Parameter sets.
            {SaveSetTitle, "Specify Name of Parameter Set to be Saved"},
            {SaveSetFilter, "Parameter Files (*.prm)|*.prm|All Files|*.*"},
            {MediumTime, "Medium Time"},
            {OverwriteTitle, "File Already Exists"},
            {OverwriteText1, "The File "},
            {OverwriteText2, " already exists.  Do you want to overwrite this existing file?"},
            {DescripCaption, "Parameter Set Description Window"},
            {DescripPanel, "Parameter Set Description"},
            {DescripOk, "OK"},

            // Preferences window.
            {PrefCaption, "Preferences Window"},
            {PrefTitle, "  Preferences Window  "},
            {PrefMachineModel, "  Machine Model  "},
            {PrefLoad, "Load"},
            {PrefRestoreDefault, "Restore Default"},
            {PrefProperties, "  Machine Properties  "},
            {PrefEngraverSuffix, " Engraver"},
            {PrefNoValidMachine, "No Valid Machine"},
            {PrefLaserPower, "Laser Power"},
            {PrefWatts, "watts"},
            {PrefMaxSpeed, "Max. Speed"},
            {PrefInchesPerSec, "inches/sec."},
            {PrefTurnTime, "Turn Time"},
            {PrefSeconds, "seconds"},
            {PrefLensSizes, "  Lens Spot Sizes  "},
            {PrefLenses, "Lenses"},
            {PrefInches, "inches"},
            {PrefAdd, "Add"},
            {PrefDelete, "Delete"},
            {PrefAlwaysUseCheck, " Always Use:"},
            {PrefResolutions, "  Machine Resolutions  "},
            {PrefDpis, "dpi's"},
            {PrefDotsPerInch, "dots per inch"},
            {PrefOptions, "  Norvalith Options "},
            {PrefSimulated, " Simulated Engravings"},
            {PrefEstimates, " Estimates of Engraving Times"},
            {PrefMaximizePower, " Maximize Power"},
            {PrefMaximizeSpeed, " Maximize Speed"},
            {PrefMinimizeMessages, " Minimize Cautionary Messages"},
            {PrefOk, "OK"},
            {PrefCancel, "Cancel"},
            {MsgLoadNoMachineText, "You must select a Machine before choosing the Load button."},
            {MsgNoMachineSelectedTitle, "No Machine Selected"},
            {FontArial, "Arial"},
            {MsgRestoreNoMachineText,
             "You must first select a Machine for which you want to load the default parameters."},
            {MediumDate, "Medium Date"},
            {MsgTenDpisText,
             "The limit of ten dpi's for any machine has been exceeded.  You will have to delete one or more "
             "existing dpi's before adding any dpi's to the list."},
            {MsgTenDpisTitle, "The Limit of 10 dpi's per Machine has been Exceeded."},
            {MsgInvalidDpiText, "The dpi you wish to add to the list must be greater than 0 and less than 2001."},
            {MsgInvalidDpiTitle, "Attempt to Add Invalid dpi"},
            {MsgSimilarDpiText,
             "The dpi you wish to add to the list is similar to one already in the list.  Do you wish to add it "
             "anyway?"},
            {MsgSimilarDpiTitle, "Similar dpi Already Exists in List"},
            {MsgQuestionableDpiText,
             "The dpi you want to add to the list is a questionable value for the selected machine.  Do you wish "
             "to add it anyway?"},
            {MsgQuestionableDpiTitle, "Questionable dpi for Specified Machine"},
            {MsgFiveLensesText,
             "The limit of five lens spot sizes for any machine has been exceeded.  You will have to delete one "
             "or more existing spot sizes before adding any spot sizes to the list."},
            {MsgFiveLensesTitle, "The Limit of 5 Lens Spot Sizes per Machine has been Exceeded."},
            {MsgInvalidSpotText, "The spot size you wish to add to the list must be greater than .001 and less than .02"},
            {MsgInvalidSpotTitle, "Attempt to Add Invalid Spot Size"},
            {MsgCancelNoEngraverText,
             "No valid Laser Engraver is currently selected.  Click Ok below, specify an Engraver, and then Exit "
             "the Preferences screen by selecting OK rather than Cancel."},
            {MsgCancelNoEngraverTitle, "No Valid Laser Engraver In Effect"},
            {MsgOkNoMachineText,
             "You have not specified a specific Laser Engraver.  Please do so before selecting OK to exit this "
             "Preferences screen."},
            {MsgOkNoMachineTitle, "No Laser Engraver Has Been Specified"},
            {MsgPowerText,
             "The specified Laser Power lies outside the valid range of 1 to 300 watts.  Please specify a valid "
             "Laser Power value."},
            {MsgPowerTitle, "Laser Power is Invalid"},
            {MsgSpeedText,
             "The specified Maximum Laser Speed lies outside the valid range of 10 to 50 inches/second.  Please "
             "specify a valid Maximum Laser Speed value."},
            {MsgSpeedTitle, "Maximum Laser Speed is Invalid"},
            {MsgTurnText,
             "The specified Turn Time lies outside the valid range of 0 to 1 second.  Please specify a valid "
             "Turn Time value."},
            {MsgTurnTitle, "Turn Time is Invalid"},
            {MsgLensCountText,
             "The specified Number of Lens Spot Sizes lies outside the valid range of 1 to 5.  Please specify at "
             "least 1 but not more than 5 Lens Spot Sizes."},
            {MsgLensCountTitle, "Number of Lens Spot Sizes is Invalid"},
            {MsgDpiCountText,
             "The specified Number of dpi's lies outside the valid range of 1 to 10.  Please specify at least 1 "
             "but not more than 10 dpi's."},
            {MsgDpiCountTitle, "Number of dpi's is Invalid"},
            {MsgDefaultLensText,
             "The default lens size must be blank or be one of the entries in the list of lenses.  Please select "
             "or enter a valid Lens Spot Size."},
            {MsgDefaultLensTitle, "Invalid Default Lens"},
            {MsgDefaultDpiText,
             "The default Engraver Resolution must be blank or be one of the entries in the list of Engraver "
             "dpis.  Please select or enter a valid Engraver Resolution."},
            {MsgDefaultDpiTitle, "Invalid Engraver Resolution"},
            {MsgInconsistentTitle, "Inconsistent Specification"},
            {MsgInconsistent1, "There is a value entered in the "},
            {MsgInconsistentLens, "Lens Spot Size / Always Use"},
            {MsgInconsistentDpi, "Machine Resolutions / Always Use"},
            {MsgInconsistent3, " text box but the "},
            {MsgInconsistentAlwaysUse, "Always Use"},
            {MsgInconsistent5, " check box is not checked.  Please either delete the value or check the box."},

            // First-run machine window.
            {WelcomeCaption, "Welcome to Norvalith"},
            {WelcomeSelectMachine, "Select Machine"},
            {WelcomeEnterPower, "Enter maximum power "},

            // Image resolution dialog.
            {DpiCaption, "DPI Specification Window"},
            {DpiStep1, "1."},
            {DpiOkWord, "OK"},
            {DpiValidValues, "Valid values are integers from 1 to 2400."},
            {DpiOr, "OR"},
            {DpiStep2, "2."},
            {DpiCloseWord, "CLOSE"},
            {DpiUnit, "dpi"},
            {DpiSizeIntro, "For this dpi, the image size will be"},
            {DpiWide, "\" wide  X"},
            {DpiHigh, "\" high"},
            {DpiInvalidTitle, "Invalid dpi Value"},
            {DpiChangeTitle, "Change the Image dpi Value"},
            {DpiInvalidInform1, "    The image you have specified has an invalid dpi (dots per inch) value = "},
            {DpiInvalidInform2, ".  Norvalith requires a valid dpi value."},
            {DpiChangeInform1, "    The image you have specified has a dpi (dots per inch) value = "},
            {DpiChangeInform2, " which you wish to change."},
            {DpiInvalidClose, "Select                 for other options."},
            {DpiChangeClose, "Select                 to retain the current dpi."},

            // Read by number by the report and its window.
            {ReportMeasureText, "W"},
            {ReportFontName, "Arial"},
            {FiveBlanks, "     "},
            {TwoBlanks, "  "},
            {ReportWindowCaption, "Info Report Window"},
            {ReportInputsTitle, "Norvalith Inputs"},
            {ReportTitle, "Norvalith Report"},
            {OffText, "Off"},
            {OnText, "On"},
        };
        // A reference, because the texts must go into the program's own table; a copy would be
        // filled and then thrown away when the lambda ends, leaving later lookups without them.
        CStringTable& table = CStringTable::App();
        // Takes each pair apart by reference, without copying it: the first pass adds the display
        // caption under 500, the last adds "On" under 1232. The list itself goes away when the
        // lambda ends, but the pointers in it lead to string literals, which last as long as the
        // program.
        for (const auto& [id, text] : texts) table.Add(id, text);
    });
}

// Returns a std::string of the caller's own, so pieces can be joined with + directly, as in
// Nv2Text(OverwriteText1) + path + Nv2Text(OverwriteText2). A number without a text raises no
// error here: the joined message simply lacks that piece. Callers should therefore pass the named
// constants rather than bare numbers, so that a mistyped name is caught when the program is built.
std::string Nv2Text(int id)
{
    // Asks for the table on each call and keeps nothing between calls, so a text added to it later
    // by other code is found too.
    return CStringTable::App().Get(id);
}
