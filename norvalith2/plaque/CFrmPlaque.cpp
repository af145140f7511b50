/*
 * Runs the window in which a finished simulation is resized, captioned and turned into a plaque,
 * then shown, saved and printed. The constructor builds the menus and connects the controls, Load
 * brings the window to its starting state and draws the simulation, and later clicks go to this
 * class or to the replaceable CPlaqueParts object. Images, slots and settings live in the shared
 * Program() and its engine, and some values are kept in both. The window also remembers which
 * resize and captions were last saved, so that leaving and printing can tell a saved plaque from a
 * changed one.
 */
#include "CFrmPlaque.h"
#include "PlaqueCaptions.h"
#include "PlaqueComposeParts.h"

#include "CFormLabel.h"
#include "CFormTimer.h"
#include "CPictureBox.h"
#include "CProgram.h"
#include "CSSCheck.h"
#include "CSSCommand.h"
#include "CSSFrame.h"
#include "CSSOption.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "ExitApplication.h"
#include "FormsBusy.h"
#include "FormsNumberText.h"
#include "FormsScreen.h"
#include "FormsStatus.h"
#include "FormsTextRules.h"
#include "Navigation.h"
#include "Nv2Strings.h"
#include "NvMessageBox.h"
#include "NvRound.h"
#include "ParamSetCommands.h"
#include "PictureDrawing.h"
#include "PlaqueFonts.h"
#include "PlaqueHelpTables.h"
#include "PlaqueParts.h"
#include "PlaqueSizes.h"
#include "ProgramStatus.h"
#include "ResultsEngine.h"
#include "WindowMenus.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPlaqueTopic = 160;     // the window's help topic
constexpr int kPlaqueHelp = 5000;     // the window's pop-up number
constexpr int kPlaqueIndex = 4;       // the window's element of ToolbarVisible (5th)

// Red goes in the low byte and blue in the third: Rgb(255, 128, 0) gives 0x000080FF.
constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r | (g << 8) | (b << 16));
}

// Inner area 15240 x 10830 twips below the menu bar: the command row, the
// plaque pictures, the size panel over the whole window, the font notice
// and the four status panels.
const CFormControlSpec kControls[] = {
    // The command row: the composing commands, and on their places the
    // output commands of a finished plaque.
    {.name = "pnlCommands", .kind = FormCtl::Panel3D, .left = 60, .top = 0, .width = 15075, .height = 555,
     .help = kHelpNone, .visible = false},
    {.name = "cmdResize", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 60, .top = 60,
     .width = 1335, .height = 435, .text = "Resize", .help = 5001, .bold = 1},
    {.name = "cmdOriginalSize", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 1380, .top = 60,
     .width = 1335, .height = 435, .text = "Orig. Size", .help = 5002, .bold = 1},
    {.name = "cmdAddText", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 5220, .top = 60,
     .width = 1335, .height = 435, .text = "Add Text", .help = 5003, .bold = 1},
    {.name = "cmdHcap", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 6945, .top = 60,
     .width = 555, .height = 435, .text = "<->", .help = 5020, .bold = 1, .visible = false},
    {.name = "cmdVcap", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 7500, .top = 60,
     .width = 555, .height = 435, .text = "^v", .help = 5021, .bold = 1, .visible = false},
    {.name = "cmdDeleteCap", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 8385, .top = 60,
     .width = 1335, .height = 435, .text = "Delete", .help = 5022, .bold = 1, .visible = false},
    {.name = "cmdFinished", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 10200, .top = 60,
     .width = 1455, .height = 435, .text = "Finished", .help = 5004, .bold = 1},
    {.name = "cmdNewImage", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 11760, .top = 60,
     .width = 1395, .height = 435, .text = "New Image", .help = 5005, .bold = 1},
    {.name = "cmdQuest", .index = 1, .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 13320,
     .top = 60, .width = 555, .height = 435, .text = "?", .bold = 1},
    {.name = "cmdExit", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 13980, .top = 60,
     .width = 1035, .height = 435, .text = "Exit", .help = 5006, .bold = 1},
    {.name = "cmdSaveSim", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 60, .top = 60,
     .width = 1815, .height = 435, .text = "Save Simulation", .help = 5023, .bold = 1, .visible = false},
    {.name = "cmdSaveBin", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 1860, .top = 60,
     .width = 1815, .height = 435, .text = "Save Engraved", .help = 5024, .bold = 1, .visible = false},
    {.name = "cmdSaveParams", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 4200, .top = 60,
     .width = 1515, .height = 435, .text = "Save Params", .help = 5025, .bold = 1, .visible = false},
    {.name = "cmdDisplayEither", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 6150, .top = 60,
     .width = 2055, .height = 435, .text = "Display Engraved", .help = 5029, .bold = 1, .visible = false},
    {.name = "cmdPrintSim", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 8280, .top = 60,
     .width = 1755, .height = 435, .text = "Print Simulation", .help = 5026, .bold = 1, .visible = false},
    {.name = "cmdPrintEngrv", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 10020, .top = 60,
     .width = 1635, .height = 435, .text = "Print Engraved", .help = 5027, .bold = 1, .visible = false},

    // The pictures: the simulation or plaque, the finished engraved plaque,
    // and the hidden box the captions are rasterised in.
    {.name = "picPlaque", .kind = FormCtl::PictureBox, .left = 600, .top = 700, .width = 14000, .height = 9400,
     .help = 5007, .border = 0, .visible = false},
    {.name = "lblText", .index = 1, .kind = FormCtl::Label, .parent = "picPlaque", .left = 0, .top = 0,
     .width = 100, .height = 100, .text = "", .alignment = 2, .visible = false},
    {.name = "picBinary", .kind = FormCtl::PictureBox, .left = 600, .top = 700, .width = 14000, .height = 9400,
     .help = 5030, .border = 0, .visible = false},
    {.name = "picCap", .kind = FormCtl::PictureBox, .left = 0, .top = 700, .width = 3000, .height = 1000,
     .backColor = Rgb(255, 255, 255), .border = 0, .visible = false},

    // The size panel over the whole window, with the size choice in pnlSpec
    // and the free-placement preview beneath it.
    {.name = "pnlSize", .kind = FormCtl::Panel3D, .left = 0, .top = 0, .width = 15240, .height = 10380,
     .text = "Plaque Size", .help = kHelpForm, .fontSize = 12, .bold = 1, .alignment = CSSPanel::CentreTop,
     .visible = false},
    {.name = "pnlSpec", .kind = FormCtl::Panel3D, .parent = "pnlSize", .left = 1020, .top = 600, .width = 13200,
     .height = 8700, .text = "Specify Size", .help = kHelpForm, .fontSize = 9.75f, .bold = 1,
     .alignment = CSSPanel::CentreTop},

    {.name = "fraOriginalSize", .kind = FormCtl::Frame3D, .parent = "pnlSpec", .left = 300, .top = 500,
     .width = 4000, .height = 2700, .text = " Original Size", .help = 5504, .bold = 1},
    {.name = "lblOsizeCaps", .index = 1, .kind = FormCtl::Label, .parent = "fraOriginalSize", .left = 120, .top = 420, .width = 760, .height = 255, .text = "Width", .helpFrom = "fraOriginalSize"},
    {.name = "lblorigWinches", .kind = FormCtl::Label, .parent = "fraOriginalSize", .left = 900, .top = 420, .width = 760, .height = 255, .helpFrom = "fraOriginalSize", .alignment = 1},
    {.name = "lblOsizeCaps", .index = 2, .kind = FormCtl::Label, .parent = "fraOriginalSize", .left = 1720, .top = 420, .width = 660, .height = 255, .text = "inches", .helpFrom = "fraOriginalSize"},
    {.name = "lblorigWpixels", .kind = FormCtl::Label, .parent = "fraOriginalSize", .left = 2400, .top = 420, .width = 760, .height = 255, .helpFrom = "fraOriginalSize", .alignment = 1},
    {.name = "lblOsizeCaps", .index = 3, .kind = FormCtl::Label, .parent = "fraOriginalSize", .left = 3220, .top = 420, .width = 700, .height = 255, .text = "pixels", .helpFrom = "fraOriginalSize"},
    {.name = "lblOsizeCaps", .index = 4, .kind = FormCtl::Label, .parent = "fraOriginalSize", .left = 120, .top = 900, .width = 760, .height = 255, .text = "Height", .helpFrom = "fraOriginalSize"},
    {.name = "lblorigHinches", .kind = FormCtl::Label, .parent = "fraOriginalSize", .left = 900, .top = 900, .width = 760, .height = 255, .helpFrom = "fraOriginalSize", .alignment = 1},
    {.name = "lblOsizeCaps", .index = 5, .kind = FormCtl::Label, .parent = "fraOriginalSize", .left = 1720, .top = 900, .width = 660, .height = 255, .text = "inches", .helpFrom = "fraOriginalSize"},
    {.name = "lblorigHpixels", .kind = FormCtl::Label, .parent = "fraOriginalSize", .left = 2400, .top = 900, .width = 760, .height = 255, .helpFrom = "fraOriginalSize", .alignment = 1},
    {.name = "lblOsizeCaps", .index = 6, .kind = FormCtl::Label, .parent = "fraOriginalSize", .left = 3220, .top = 900, .width = 700, .height = 255, .text = "pixels", .helpFrom = "fraOriginalSize"},
    {.name = "lblOsizeCaps", .index = 7, .kind = FormCtl::Label, .parent = "fraOriginalSize", .left = 120, .top = 1500, .width = 760, .height = 255, .text = "dpi:", .helpFrom = "fraOriginalSize"},
    {.name = "lbldpi", .kind = FormCtl::Label, .parent = "fraOriginalSize", .left = 900, .top = 1500, .width = 760, .height = 255, .helpFrom = "fraOriginalSize", .alignment = 1},
    {.name = "lblOsizeCaps", .index = 8, .kind = FormCtl::Label, .parent = "fraOriginalSize", .left = 120, .top = 2040, .width = 1000, .height = 255, .text = "File Size:", .helpFrom = "fraOriginalSize"},
    {.name = "lblOrigFsize", .kind = FormCtl::Label, .parent = "fraOriginalSize", .left = 1140, .top = 2040, .width = 1000, .height = 255, .helpFrom = "fraOriginalSize", .alignment = 1},
    {.name = "lblOsizeCaps", .index = 9, .kind = FormCtl::Label, .parent = "fraOriginalSize", .left = 2220, .top = 2040, .width = 900, .height = 255, .text = "MBytes", .helpFrom = "fraOriginalSize"},

    {.name = "fraCurrentSize", .kind = FormCtl::Frame3D, .parent = "pnlSpec", .left = 4600, .top = 500,
     .width = 4000, .height = 2700, .text = " Current Size", .help = 5505, .bold = 1},
    {.name = "lblCsizeCaps", .index = 1, .kind = FormCtl::Label, .parent = "fraCurrentSize", .left = 120, .top = 420, .width = 760, .height = 255, .text = "Width", .helpFrom = "fraCurrentSize"},
    {.name = "lblWinches", .kind = FormCtl::Label, .parent = "fraCurrentSize", .left = 900, .top = 420, .width = 760, .height = 255, .helpFrom = "fraCurrentSize", .alignment = 1},
    {.name = "lblCsizeCaps", .index = 2, .kind = FormCtl::Label, .parent = "fraCurrentSize", .left = 1720, .top = 420, .width = 660, .height = 255, .text = "inches", .helpFrom = "fraCurrentSize"},
    {.name = "lblWpixels", .kind = FormCtl::Label, .parent = "fraCurrentSize", .left = 2400, .top = 420, .width = 760, .height = 255, .helpFrom = "fraCurrentSize", .alignment = 1},
    {.name = "lblCsizeCaps", .index = 3, .kind = FormCtl::Label, .parent = "fraCurrentSize", .left = 3220, .top = 420, .width = 700, .height = 255, .text = "pixels", .helpFrom = "fraCurrentSize"},
    {.name = "lblCsizeCaps", .index = 4, .kind = FormCtl::Label, .parent = "fraCurrentSize", .left = 120, .top = 900, .width = 760, .height = 255, .text = "Height", .helpFrom = "fraCurrentSize"},
    {.name = "lblHinches", .kind = FormCtl::Label, .parent = "fraCurrentSize", .left = 900, .top = 900, .width = 760, .height = 255, .helpFrom = "fraCurrentSize", .alignment = 1},
    {.name = "lblCsizeCaps", .index = 5, .kind = FormCtl::Label, .parent = "fraCurrentSize", .left = 1720, .top = 900, .width = 660, .height = 255, .text = "inches", .helpFrom = "fraCurrentSize"},
    {.name = "lblHpixels", .kind = FormCtl::Label, .parent = "fraCurrentSize", .left = 2400, .top = 900, .width = 760, .height = 255, .helpFrom = "fraCurrentSize", .alignment = 1},
    {.name = "lblCsizeCaps", .index = 6, .kind = FormCtl::Label, .parent = "fraCurrentSize", .left = 3220, .top = 900, .width = 700, .height = 255, .text = "pixels", .helpFrom = "fraCurrentSize"},
    {.name = "lblCsizeCaps", .index = 7, .kind = FormCtl::Label, .parent = "fraCurrentSize", .left = 120, .top = 2040, .width = 1000, .height = 255, .text = "File Size:", .helpFrom = "fraCurrentSize"},
    {.name = "lblCurrentFsize", .kind = FormCtl::Label, .parent = "fraCurrentSize", .left = 1140, .top = 2040, .width = 1000, .height = 255, .helpFrom = "fraCurrentSize", .alignment = 1},
    {.name = "lblCsizeCaps", .index = 8, .kind = FormCtl::Label, .parent = "fraCurrentSize", .left = 2220, .top = 2040, .width = 900, .height = 255, .text = "MBytes", .helpFrom = "fraCurrentSize"},

    {.name = "fraNewSize", .kind = FormCtl::Frame3D, .parent = "pnlSpec", .left = 8900, .top = 500,
     .width = 4000, .height = 2700, .text = " New Size", .help = 5506, .bold = 1},
    {.name = "lblNsizeCaps", .index = 1, .kind = FormCtl::Label, .parent = "fraNewSize", .left = 120, .top = 420, .width = 760, .height = 255, .text = "Width", .helpFrom = "fraNewSize"},
    {.name = "txtWinches", .kind = FormCtl::TextBox, .parent = "fraNewSize", .left = 900, .top = 360, .width = 760, .height = 360, .helpFrom = "fraNewSize"},
    {.name = "lblNsizeCaps", .index = 2, .kind = FormCtl::Label, .parent = "fraNewSize", .left = 1720, .top = 420, .width = 660, .height = 255, .text = "inches", .helpFrom = "fraNewSize"},
    {.name = "txtWpixels", .kind = FormCtl::TextBox, .parent = "fraNewSize", .left = 2400, .top = 360, .width = 760, .height = 360, .helpFrom = "fraNewSize"},
    {.name = "lblNsizeCaps", .index = 3, .kind = FormCtl::Label, .parent = "fraNewSize", .left = 3220, .top = 420, .width = 700, .height = 255, .text = "pixels", .helpFrom = "fraNewSize"},
    {.name = "lblNsizeCaps", .index = 4, .kind = FormCtl::Label, .parent = "fraNewSize", .left = 120, .top = 900, .width = 760, .height = 255, .text = "Height", .helpFrom = "fraNewSize"},
    {.name = "txtHinches", .kind = FormCtl::TextBox, .parent = "fraNewSize", .left = 900, .top = 840, .width = 760, .height = 360, .helpFrom = "fraNewSize"},
    {.name = "lblNsizeCaps", .index = 5, .kind = FormCtl::Label, .parent = "fraNewSize", .left = 1720, .top = 900, .width = 660, .height = 255, .text = "inches", .helpFrom = "fraNewSize"},
    {.name = "txtHpixels", .kind = FormCtl::TextBox, .parent = "fraNewSize", .left = 2400, .top = 840, .width = 760, .height = 360, .helpFrom = "fraNewSize"},
    {.name = "lblNsizeCaps", .index = 6, .kind = FormCtl::Label, .parent = "fraNewSize", .left = 3220, .top = 900, .width = 700, .height = 255, .text = "pixels", .helpFrom = "fraNewSize"},
    {.name = "lblNsizeCaps", .index = 7, .kind = FormCtl::Label, .parent = "fraNewSize", .left = 120, .top = 2040, .width = 1000, .height = 255, .text = "File Size:", .helpFrom = "fraNewSize"},
    {.name = "lblNewFsize", .kind = FormCtl::Label, .parent = "fraNewSize", .left = 1140, .top = 2040, .width = 1000, .height = 255, .helpFrom = "fraNewSize", .alignment = 1},
    {.name = "lblNsizeCaps", .index = 8, .kind = FormCtl::Label, .parent = "fraNewSize", .left = 2220, .top = 2040, .width = 900, .height = 255, .text = "MBytes", .helpFrom = "fraNewSize"},

    {.name = "pnlStdSizes", .kind = FormCtl::Panel3D, .parent = "pnlSpec", .left = 200, .top = 3500,
     .width = 4300, .height = 3600, .text = "Standard Plaque Sizes", .help = 5507, .bold = 1,
     .alignment = CSSPanel::CentreTop},
    {.name = "lblStdSizes", .kind = FormCtl::Label, .parent = "pnlStdSizes", .left = 120, .top = 360,
     .width = 4060, .height = 255, .text = "Width x Height (in inches)", .helpFrom = "pnlStdSizes", .alignment = 2},
    {.name = "optPlqSize", .index = 1, .kind = FormCtl::Option3D, .parent = "pnlStdSizes", .left = 300, .top = 800, .width = 1600, .height = 375, .helpFrom = "pnlStdSizes"},
    {.name = "optPlqSize", .index = 2, .kind = FormCtl::Option3D, .parent = "pnlStdSizes", .left = 300, .top = 1320, .width = 1600, .height = 375, .helpFrom = "pnlStdSizes"},
    {.name = "optPlqSize", .index = 3, .kind = FormCtl::Option3D, .parent = "pnlStdSizes", .left = 300, .top = 1840, .width = 1600, .height = 375, .helpFrom = "pnlStdSizes"},
    {.name = "optPlqSize", .index = 4, .kind = FormCtl::Option3D, .parent = "pnlStdSizes", .left = 300, .top = 2360, .width = 1600, .height = 375, .helpFrom = "pnlStdSizes"},
    {.name = "optPlqSize", .index = 5, .kind = FormCtl::Option3D, .parent = "pnlStdSizes", .left = 300, .top = 2880, .width = 1600, .height = 375, .helpFrom = "pnlStdSizes"},
    {.name = "optPlqSize", .index = 6, .kind = FormCtl::Option3D, .parent = "pnlStdSizes", .left = 2200, .top = 800, .width = 1600, .height = 375, .helpFrom = "pnlStdSizes"},
    {.name = "optPlqSize", .index = 7, .kind = FormCtl::Option3D, .parent = "pnlStdSizes", .left = 2200, .top = 1320, .width = 1600, .height = 375, .helpFrom = "pnlStdSizes"},
    {.name = "optPlqSize", .index = 8, .kind = FormCtl::Option3D, .parent = "pnlStdSizes", .left = 2200, .top = 1840, .width = 1600, .height = 375, .helpFrom = "pnlStdSizes"},
    {.name = "optPlqSize", .index = 9, .kind = FormCtl::Option3D, .parent = "pnlStdSizes", .left = 2200, .top = 2360, .width = 1600, .height = 375, .helpFrom = "pnlStdSizes"},
    {.name = "optPlqSize", .index = 10, .kind = FormCtl::Option3D, .parent = "pnlStdSizes", .left = 2200, .top = 2880, .width = 1600, .height = 375, .helpFrom = "pnlStdSizes"},

    {.name = "optPosition", .index = 1, .kind = FormCtl::Option3D, .parent = "pnlSpec", .left = 4700,
     .top = 3500, .width = 3000, .height = 375, .text = "FreeForm Positioning", .help = 5008, .bold = 1},
    {.name = "optPosition", .index = 2, .kind = FormCtl::Option3D, .parent = "pnlSpec", .left = 4700,
     .top = 3950, .width = 3000, .height = 375, .text = "Grid Positioning", .help = 5009, .bold = 1},
    {.name = "lblPlacement", .kind = FormCtl::Label, .parent = "pnlSpec", .left = 4700, .top = 4550,
     .width = 1400, .height = 255, .text = "Placement:", .helpFrom = "pnlPlace"},
    {.name = "pnlPlace", .kind = FormCtl::Panel3D, .parent = "pnlSpec", .left = 5400, .top = 4900,
     .width = 1860, .height = 1860, .help = 5509},
    {.name = "lblPlace", .index = 7, .kind = FormCtl::Label, .parent = "pnlPlace", .left = 60, .top = 60, .width = 540, .height = 540, .helpFrom = "pnlPlace", .backColor = Rgb(192, 192, 192), .style = 1, .border = 1},
    {.name = "lblPlace", .index = 8, .kind = FormCtl::Label, .parent = "pnlPlace", .left = 660, .top = 60, .width = 540, .height = 540, .helpFrom = "pnlPlace", .backColor = Rgb(192, 192, 192), .style = 1, .border = 1},
    {.name = "lblPlace", .index = 9, .kind = FormCtl::Label, .parent = "pnlPlace", .left = 1260, .top = 60, .width = 540, .height = 540, .helpFrom = "pnlPlace", .backColor = Rgb(192, 192, 192), .style = 1, .border = 1},
    {.name = "lblPlace", .index = 4, .kind = FormCtl::Label, .parent = "pnlPlace", .left = 60, .top = 660, .width = 540, .height = 540, .helpFrom = "pnlPlace", .backColor = Rgb(192, 192, 192), .style = 1, .border = 1},
    {.name = "lblPlace", .index = 5, .kind = FormCtl::Label, .parent = "pnlPlace", .left = 660, .top = 660, .width = 540, .height = 540, .helpFrom = "pnlPlace", .backColor = Rgb(128, 128, 128), .style = 1, .border = 1},
    {.name = "lblPlace", .index = 6, .kind = FormCtl::Label, .parent = "pnlPlace", .left = 1260, .top = 660, .width = 540, .height = 540, .helpFrom = "pnlPlace", .backColor = Rgb(192, 192, 192), .style = 1, .border = 1},
    {.name = "lblPlace", .index = 1, .kind = FormCtl::Label, .parent = "pnlPlace", .left = 60, .top = 1260, .width = 540, .height = 540, .helpFrom = "pnlPlace", .backColor = Rgb(192, 192, 192), .style = 1, .border = 1},
    {.name = "lblPlace", .index = 2, .kind = FormCtl::Label, .parent = "pnlPlace", .left = 660, .top = 1260, .width = 540, .height = 540, .helpFrom = "pnlPlace", .backColor = Rgb(192, 192, 192), .style = 1, .border = 1},
    {.name = "lblPlace", .index = 3, .kind = FormCtl::Label, .parent = "pnlPlace", .left = 1260, .top = 1260, .width = 540, .height = 540, .helpFrom = "pnlPlace", .backColor = Rgb(192, 192, 192), .style = 1, .border = 1},

    {.name = "chkBevel", .kind = FormCtl::Check3D, .parent = "pnlSpec", .left = 8900, .top = 3500,
     .width = 2700, .height = 375, .text = " Show Bevel Width of", .help = 5010, .bold = 1},
    {.name = "txtBevel", .kind = FormCtl::TextBox, .parent = "pnlSpec", .left = 11650, .top = 3500,
     .width = 700, .height = 360, .text = ".25", .help = 5011},
    {.name = "lblBevel", .kind = FormCtl::Label, .parent = "pnlSpec", .left = 12420, .top = 3560, .width = 700,
     .height = 255, .text = "inches", .helpFrom = "txtBevel"},
    {.name = "pnlMatT2", .kind = FormCtl::Panel3D, .parent = "pnlSpec", .left = 8800, .top = 4200,
     .width = 4300, .height = 2200, .text = "Fill Color for New Areas", .help = 5508, .bold = 1,
     .alignment = CSSPanel::CentreTop},
    {.name = "optMatT2", .index = 0, .kind = FormCtl::Option3D, .parent = "pnlMatT2", .left = 240, .top = 600,
     .width = 2200, .height = 375, .text = "Material Texture", .helpFrom = "pnlMatT2"},
    {.name = "lblMatT2", .index = 0, .kind = FormCtl::Label, .parent = "pnlMatT2", .left = 2700, .top = 600,
     .width = 1000, .height = 375, .helpFrom = "pnlMatT2", .style = 1, .border = 1},
    {.name = "optMatT2", .index = 1, .kind = FormCtl::Option3D, .parent = "pnlMatT2", .left = 240, .top = 1300,
     .width = 2200, .height = 375, .text = "Second Color", .helpFrom = "pnlMatT2"},
    {.name = "lblMatT2", .index = 1, .kind = FormCtl::Label, .parent = "pnlMatT2", .left = 2700, .top = 1300,
     .width = 1000, .height = 375, .helpFrom = "pnlMatT2", .style = 1, .border = 1},

    {.name = "cmdNewSize", .kind = FormCtl::Command3D, .parent = "pnlSpec", .left = 4400, .top = 7600,
     .width = 1500, .height = 495, .text = "OK", .help = 5012, .bold = 1},
    {.name = "cmdSpecOK", .kind = FormCtl::Command3D, .parent = "pnlSpec", .left = 4400, .top = 7600,
     .width = 1500, .height = 495, .text = "OK", .help = 5013, .bold = 1},
    {.name = "cmdCancel", .kind = FormCtl::Command3D, .parent = "pnlSpec", .left = 7300, .top = 7600,
     .width = 1500, .height = 495, .text = "Cancel", .help = 5014, .bold = 1},

    // The free-placement preview: the frame stands for the plaque, the
    // picture in it for the image.
    {.name = "picFrame", .kind = FormCtl::PictureBox, .parent = "pnlSize", .left = 1500, .top = 1000,
     .width = 12000, .height = 8000, .help = 5019, .backColor = Rgb(192, 255, 192), .border = 0,
     .visible = false},
    {.name = "picPlaque2", .kind = FormCtl::PictureBox, .parent = "picFrame", .left = 0, .top = 0,
     .width = 6000, .height = 4000, .help = 5028, .border = 0, .visible = false},
    {.name = "lblInstruct", .kind = FormCtl::Label, .parent = "pnlSize", .left = 300, .top = 9680,
     .width = 3700, .height = 255, .text = "Drag the image to its place on the plaque.", .visible = false},
    {.name = "cmdHcenter", .kind = FormCtl::Command3D, .parent = "pnlSize", .left = 4200, .top = 9600,
     .width = 1500, .height = 435, .text = "Horizontal", .help = 5015, .bold = 1, .visible = false},
    {.name = "lblCenter", .kind = FormCtl::Label, .parent = "pnlSize", .left = 5760, .top = 9680, .width = 1800,
     .height = 255, .text = "<- Center ->", .alignment = 2, .visible = false},
    {.name = "cmdVcenter", .kind = FormCtl::Command3D, .parent = "pnlSize", .left = 7620, .top = 9600,
     .width = 1500, .height = 435, .text = "Vertical", .help = 5016, .bold = 1, .visible = false},
    {.name = "cmdpnlSizeOK", .kind = FormCtl::Command3D, .parent = "pnlSize", .left = 10200, .top = 9600,
     .width = 1300, .height = 435, .text = "OK", .help = 5017, .bold = 1, .visible = false},
    {.name = "cmdpnlSizeCancel", .kind = FormCtl::Command3D, .parent = "pnlSize", .left = 11640, .top = 9600,
     .width = 1300, .height = 435, .text = "Cancel", .help = 5018, .bold = 1, .visible = false},
    {.name = "cmdQuest", .index = 2, .kind = FormCtl::Command3D, .parent = "pnlSize", .left = 14400, .top = 9600,
     .width = 555, .height = 435, .text = "?", .bold = 1},

    // The font notice of the first opening in a run.
    {.name = "pnlLoadFonts", .kind = FormCtl::Panel3D, .left = 4500, .top = 3600, .width = 6240, .height = 3000,
     .text = "Loading Fonts for Plaque", .fontSize = 12, .bold = 1, .alignment = CSSPanel::CentreTop,
     .visible = false},
    {.name = "pnlStatus", .kind = FormCtl::Panel3D, .parent = "pnlLoadFonts", .left = 600, .top = 700,
     .width = 5040, .height = 450, .bold = 1},
    {.name = "Label16", .kind = FormCtl::Label, .parent = "pnlLoadFonts", .left = 600, .top = 1250,
     .width = 5040, .height = 255, .text = "% Complete", .alignment = 2},
    {.name = "Label17", .kind = FormCtl::Label, .parent = "pnlLoadFonts", .left = 600, .top = 1750,
     .width = 5040, .height = 300, .text = "Please be Patient !", .fontSize = 9.75f, .bold = 1, .alignment = 2},
    {.name = "Label24", .kind = FormCtl::Label, .parent = "pnlLoadFonts", .left = 150, .top = 2350,
     .width = 5940, .height = 255, .text = "This Delay occurs only once for each Norvalith execution",
     .alignment = 2},
};

// Works on a copy of the table with the status panels added, so the constant table stays as
// written. The new help numbers are matched by control name; a renamed status panel would silently
// keep its old number.
std::vector<CFormControlSpec> PlaqueControls()
{
    std::vector<CFormControlSpec> all = WithStatusPanels(kControls);
    // The status panels answer with the plaque window's own numbers.
    for (CFormControlSpec& c : all) {
        const std::string name = c.name;
        if (name == "pnlStatImg") c.help = 5500;
        else if (name == "pnlStatMat") c.help = 5501;
        else if (name == "pnlStatDate") c.help = 5502;
        else if (name == "pnlStatTime") c.help = 5503;
    }
    return all;
}

// Starts from the settings the main windows share and replaces just what differs here.
CFormSpec PlaqueSpec()
{
    CFormSpec s = MainWindowSpec("frmPlaque", kPlaqueTopic);
    s.caption = "Text/Resize Window";
    s.help = kPlaqueHelp;
    s.keep = true;
    return s;
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The constructor sets this pointer and the destructor clears it. Being a QPointer it also turns
// null if the window goes away in some other way, so Instance can test it.
QPointer<CFrmPlaque>& Current()
{
    static QPointer<CFrmPlaque> current;
    return current;
}

}  // namespace

// --- construction -------------------------------------------------------------------------------

CFrmPlaque::CFrmPlaque() : CForm(PlaqueSpec(), PlaqueControls())
{
    // This is set before the window is loaded, so Instance checks IsLoaded as well and does not
    // hand out a window that is still being built.
    Current() = this;

    QMenu* file = AddMenu(nullptr, "mnuFile", QStringLiteral("&File"));
    // Adds a menu entry and ties it to its action. The window is the context of the connection, so
    // the action cannot run after the window is destroyed. The entry is returned so that a caller
    // can disable it or make it checkable in the same statement; an index of -1 is used for
    // entries that are not part of an indexed group.
    auto item = [this](QMenu* menu, const char* name, const char* caption, auto&& action, int index = -1) {
        QAction* a = AddMenuItem(menu, name, QString::fromLatin1(caption), index);
        connect(a, &QAction::triggered, this, action);
        return a;
    };
    // Makes a menu entry act as a press of its button, so both take one path and a disabled button
    // blocks its menu entry too. The name is kept as a bare pointer, so it has to be a string
    // literal or something else that outlives the window.
    auto click = [this](const char* name) {
        return [this, name] {
            if (auto* c = Ctl<CSSCommand>(name); c && c->isEnabled()) emit c->Click();
        };
    };
    item(file, "mnuSaveSim", "Save Simulation Image", click("cmdSaveSim"));
    item(file, "mnuSaveBin", "Save Engraved Image", click("cmdSaveBin"));
    AddMenuItem(file, "mnuSep0B", QStringLiteral("-"));
    item(file, "mnuSaveParams", "Save Parameter Set", click("cmdSaveParams"));
    AddMenuItem(file, "mnuSep1", QStringLiteral("-"));
    item(file, "mnuPrintSim", "Print Simulation Image", click("cmdPrintSim"));
    item(file, "mnuPrintEngrv", "Print Engraved Image", click("cmdPrintEngrv"));
    AddMenuItem(file, "mnuSep2", QStringLiteral("-"));
    // This calls the command directly rather than through the button, so the entry's own enabled
    // state is what holds it back.
    item(file, "mnuNewImage", "Restart - New Image", [this] { NewImageCommand(); });
    AddMenuItem(file, "mnuSep3", QStringLiteral("-"));
    item(file, "mnuExit", "E&xit", [this] { ExitCommand(); });

    QMenu* tools = AddMenu(nullptr, "mnuTools", QStringLiteral("Tools"));
    item(tools, "mnuResize", "Resize", [this] { ResizeCommand(); });
    // This starts disabled, as the plaque has its original size; Load and DropCanvas set the same
    // state again.
    item(tools, "mnuOrigSize", "Original Size", [this] { OriginalSizeCommand(); })->setEnabled(false);
    AddMenuItem(tools, "mnuSep4", QStringLiteral("-"));
    item(tools, "mnuAddText", "Add Text to Plaque", click("cmdAddText"));
    item(tools, "mnuHcenter", "Center Text Horiz.", click("cmdHcap"))->setEnabled(false);
    item(tools, "mnuVcenter", "Center Text Vert.", click("cmdVcap"))->setEnabled(false);
    item(tools, "mnuDeleteText", "Delete Text", click("cmdDeleteCap"))->setEnabled(false);
    AddMenuItem(tools, "mnuSep5", QStringLiteral("-"));
    item(tools, "mnuFinish", "Plaque Finished", click("cmdFinished"));

    QMenu* view = AddMenu(nullptr, "mnuView", QStringLiteral("View"));
    // Entry 1 stands for the engraved picture and entry 2 for the simulation. Both stay hidden
    // until EnableOutputCommands(true) shows them.
    for (int i = 1; i <= 2; ++i) {
        QAction* a = item(view, "mnuDisplayEither", i == 1 ? "Engraved Image" : "Simulation Image",
                          [this, i] { DisplayEitherMenu(i); }, i);
        // Qt flips the mark of a checkable entry by itself when it is chosen. DisplayEitherCommand
        // therefore sets both marks outright, so that exactly one is on.
        a->setCheckable(true);
        a->setVisible(false);
    }
    AddMenuItem(view, "mnuSep6", QStringLiteral("-"))->setVisible(false);
    item(view, "mnuViewToolBar", "Hide ToolBar", [this] { ToolBarCommand(); });

    AddHelpMenu(*this, Nv2Ids::HelpNamePlaque, kPlaqueTopic);

    // Commands of this window.
    connect(Ctl<CSSCommand>("cmdNewImage"), &CSSCommand::Click, this, [this] { NewImageCommand(); });
    connect(Ctl<CSSCommand>("cmdExit"), &CSSCommand::Click, this, [this] { ExitCommand(); });
    connect(Ctl<CSSCommand>("cmdDisplayEither"), &CSSCommand::Click, this, [this] { DisplayEitherCommand(); });
    connect(Ctl<CSSCommand>("cmdResize"), &CSSCommand::Click, this, [this] { ResizeCommand(); });
    connect(Ctl<CSSCommand>("cmdOriginalSize"), &CSSCommand::Click, this, [this] { OriginalSizeCommand(); });
    connect(Ctl<CSSPanel>("pnlStatMat"), &CSSPanel::Click, this, [this] { ShowMaterialStatus(*this, 0); });

    // The parts: the caption model over the plaque view, then the canvas,
    // captions, finished plaque, saves and prints.
    m_parts = std::make_unique<CPlaqueParts>(*this, MakePlaqueCaptions(*this));
    // The handler looks up m_parts at the time of the click, not when it is connected. A parts
    // object handed in later through UseParts is therefore used without connecting the buttons
    // again.
    auto part = [this](const char* name, void (CPlaqueParts::*command)()) {
        connect(Ctl<CSSCommand>(name), &CSSCommand::Click, this, [this, command] { (*m_parts.*command)(); });
    };
    part("cmdAddText", &CPlaqueParts::AddText);
    part("cmdHcap", &CPlaqueParts::CentreCaptionHorizontally);
    part("cmdVcap", &CPlaqueParts::CentreCaptionVertically);
    part("cmdDeleteCap", &CPlaqueParts::DeleteCaption);
    part("cmdFinished", &CPlaqueParts::Finished);
    part("cmdPrintSim", &CPlaqueParts::PrintSimulation);
    part("cmdPrintEngrv", &CPlaqueParts::PrintEngraved);
    // Saves go through the window's own methods rather than straight to the parts, because those
    // methods also record what was saved. ComposedUnsaved and PrintedFileLine depend on that
    // record.
    connect(Ctl<CSSCommand>("cmdSaveBin"), &CSSCommand::Click, this, [this] { SaveEngraved(); });
    connect(Ctl<CSSCommand>("cmdSaveSim"), &CSSCommand::Click, this, [this] { SaveSimulation(); });
    connect(Ctl<CSSCommand>("cmdSaveParams"), &CSSCommand::Click, this, [this] { SaveParameterSet(*this); });

    // The size panel.
    connect(Ctl<CSSCommand>("cmdCancel"), &CSSCommand::Click, this, [this] { SizePanelCancel(); });
    for (int i = 1; i <= 10; ++i)
        connect(Ctl<CSSOption>("optPlqSize", i), &CSSOption::Click, this, [this, i](short value, bool) {
            // A click counts when the option goes on (-1) and is enabled; an option going off
            // passes through here without effect.
            if (value == -1 && Ctl<QWidget>("optPlqSize", i)->isEnabled()) StandardSizeChosen(i);
        });
    // The textEdited signal comes from the user's typing and not from setText, so a value written
    // into a box by code does not start SizeBoxTyped. Enter and leaving the box have their own
    // handlers. The pointer captured as box refers to a string literal and stays valid.
    for (const char* box : {"txtWinches", "txtHinches", "txtWpixels", "txtHpixels"}) {
        auto* text = Ctl<CTextBox>(box);
        connect(text, &QLineEdit::textEdited, this, [this, box] { SizeBoxTyped(box); });
        connect(text, &QLineEdit::returnPressed, this, [this, box] { CheckSizeBox(box); });
        connect(text, &CTextBox::LostFocus, this, [this, box] { SizeBoxLeft(box); });
    }
    // The file size is tied to the two pixel boxes alone; the inch boxes have no connection of
    // their own to it.
    for (const char* box : {"txtWpixels", "txtHpixels"})
        connect(Ctl<CTextBox>(box), &CTextBox::Change, this, [this] { UpdateNewFileSize(); });

    // Placement.
    for (int i = 1; i <= 2; ++i)
        connect(Ctl<CSSOption>("optPosition", i), &CSSOption::Click, this, [this](short value, bool) {
            // Choosing one option turns the other off, so the test for -1 keeps the mode change
            // from being handled twice.
            if (value == -1) PositionModeChosen();
        });
    // The cells are numbered like a numeric keypad: 7, 8, 9 in the top row, 4, 5, 6 in the middle
    // and 1, 2, 3 at the bottom. Cell 5 is the centre, the value Load gives PlacementKey.
    for (int i = 1; i <= 9; ++i)
        connect(Ctl<CFormLabel>("lblPlace", i), &CFormLabel::MouseUp, this,
                [this, i](int, int, double, double) { GridCellChosen(i); });
    // This OK button and cmdSpecOK lie on the same spot of the panel and lead to different steps,
    // one for the grid and one for free placement. Whichever is visible decides what OK does.
    connect(Ctl<CSSCommand>("cmdNewSize"), &CSSCommand::Click, this, [this] { GridOk(); });
    connect(Ctl<CSSCommand>("cmdSpecOK"), &CSSCommand::Click, this, [this] { FreeOk(); });
    connect(Ctl<CSSCommand>("cmdHcenter"), &CSSCommand::Click, this, [this] { CentrePreviewHorizontally(); });
    connect(Ctl<CSSCommand>("cmdVcenter"), &CSSCommand::Click, this, [this] { CentrePreviewVertically(); });
    connect(Ctl<CSSCommand>("cmdpnlSizeOK"), &CSSCommand::Click, this, [this] { FreePlacementOk(); });
    connect(Ctl<CSSCommand>("cmdpnlSizeCancel"), &CSSCommand::Click, this, [this] { FreePlacementCancel(); });
    auto* preview = Ctl<CPictureBox>("picPlaque2");
    connect(preview, &CPictureBox::MouseDown, this, [this](int, int, double x, double y) { PreviewGrabbed(x, y); });
    connect(preview, &CPictureBox::MouseMove, this, [this](int button, int, double, double) {
        // Movement counts during a drag with a button held down; plain hovering over the preview
        // is ignored.
        if (!m_dragging || button == 0) return;
        // The pointer is measured against picFrame from its place on the screen, so the result
        // does not depend on where picPlaque2 lies inside the frame at that moment.
        const QPoint at = Ctl<QWidget>("picFrame")->mapFromGlobal(QCursor::pos());
        const CScreenFacts& screen = FormsScreen();
        // Qt gives pixels while the layout works in twips. At 15 twips to the pixel, a pointer 100
        // pixels into the frame is passed on as 1500.
        PreviewDroppedOnFrame(at.x() * screen.twipsPerPixelX, at.y() * screen.twipsPerPixelY);
    });
    connect(preview, &CPictureBox::MouseUp, this, [this](int, int, double, double) {
        if (!m_dragging) return;
        // The drag ends before the last position is applied, so a move event that arrives during
        // that step is ignored.
        m_dragging = false;
        const QPoint at = Ctl<QWidget>("picFrame")->mapFromGlobal(QCursor::pos());
        const CScreenFacts& screen = FormsScreen();
        PreviewDroppedOnFrame(at.x() * screen.twipsPerPixelX, at.y() * screen.twipsPerPixelY);
    });

    m_clock = AddStatusClock(*this, 5000);
    // A close by the system takes the same way out as the Exit button, with its question about
    // unsaved images.
    SetExitRoutine([this] { ExitCommand(); });
}

CFrmPlaque::~CFrmPlaque()
{
    // A newer window may already have become the current one; clearing the pointer without this
    // test would hide that window from Instance.
    if (Current() == this) Current() = nullptr;
}

void CFrmPlaque::UseParts(std::unique_ptr<CPlaqueParts> parts)
{
    // A null argument is ignored, because the button handlers use m_parts without a test. The old
    // object is destroyed here, so this must not be called from inside one of its own commands.
    if (parts) m_parts = std::move(parts);
}

CForm* CFrmPlaque::LoadNew()
{
    return MakeAndLoad<CFrmPlaque>();
}

CFrmPlaque* CFrmPlaque::Instance()
{
    // A window that exists but is not loaded counts as none, so callers need to handle nullptr.
    CFrmPlaque* f = Current();
    return f && f->IsLoaded() ? f : nullptr;
}

// --- shared values ------------------------------------------------------------------------------

std::uint8_t CFrmPlaque::PolarityByte()
{
    CProgram& p = Program();
    // The engine's value comes first when there is an engine; the program's own copy serves until
    // then.
    return p.Engine ? p.Engine->Work.PolarityByte : static_cast<std::uint8_t>(p.PolarityByte);
}

// Writes both places that PolarityByte can read from, so the value does not change when an engine
// appears or goes away.
void CFrmPlaque::SetPolarityByte(std::uint8_t value)
{
    CProgram& p = Program();
    p.PolarityByte = value;
    if (p.Engine) p.Engine->Work.PolarityByte = value;
}

// Hands out the engine's live results by reference, so callers see each change of the saved states
// and file names at once.
nv2::PassResults& CFrmPlaque::SaveStates()
{
    return PassEngine().Results;
}

// The slot number may be unusable when no simulation is open; ShowSourceFitted checks its range
// and its file before drawing.
std::int16_t CFrmPlaque::SourceSlot()
{
    return Program().StageSlots[nv2::kStageSimulation];
}

QColor CFrmPlaque::FillColor(int index) const
{
    // An index other than 1 means the first colour. The colour is read back from the swatch
    // itself, so PaintFillColours must have run before the answer means anything.
    auto* swatch = Ctl<CFormLabel>("lblMatT2", index == 1 ? 1 : 0);
    return swatch->palette().color(QPalette::Window);
}

// --- start-up -----------------------------------------------------------------------------------

void CFrmPlaque::Load()
{
    CProgram& p = Program();
    FitFormToScreen(15360, 11520, false, true);
    // The window is shown early so that the font notice and the layout steps below take place on a
    // visible window. Its commands are held disabled until the picture is drawn.
    Show();
    SetTexts();
    // The status panels have to be in place before the size panel and the plaque box are fitted,
    // because PlaqueBand measures up to the top of the first status panel.
    LayoutStatusPanels(*this);
    FitSizePanelAboveStatus();
    // The caption-centring arrows of the smaller screens.
    const int sw = FormsScreen().width;
    // Two screen widths have their own arrow pictures, for example icons/harow800.ico; on other
    // widths the buttons keep their text.
    if (sw == 800 || sw == 640) {
        const std::string size = sw == 800 ? "800" : "640";
        const QImage h(Q(p.Folders.AppPath("icons/harow" + size + ".ico")));
        const QImage v(Q(p.Folders.AppPath("icons/varow" + size + ".ico")));
        // A picture takes the place of the layout's text.
        for (const auto& [name, picture] : {std::pair {"cmdHcap", h}, std::pair {"cmdVcap", v}}) {
            // A missing or unreadable icon file gives a null image, and the button then keeps its
            // "<->" or "^v".
            if (picture.isNull()) continue;
            auto* command = Ctl<CSSCommand>(name);
            command->SetPicture(picture);
            command->SetCaption(QString());
        }
    }
    ShowDiskSpaceCaption(*this);
    DoEvents();
    // The flag belongs to the program, not to the window, so a second plaque window in the same
    // run skips the notice and the wait.
    if (p.FontsLoaded == 0) LoadFonts();
    EnableMainCommands(false);
    // This also turns off New Image, Exit and the Help menu, which both command groups share.
    // EnableMainCommands(true) near the end turns those on again and leaves the save and print
    // commands off.
    EnableOutputCommands(false);

    // The toolbar has to be settled before the box is fitted, since PlaqueBand adds the command
    // row's height only while the toolbar is marked visible.
    ShowToolBarAsKept(*this, kPlaqueIndex);
    DoEvents();

    // NewImageCommand puts this value back, so a polarity changed while composing does not carry
    // over to the next image.
    EntryPolarity = PolarityByte();
    // This gives the box its largest size for the image's proportions. ShowSourceFitted further
    // down uses that size as its limit, so the order of the two calls matters.
    FitPlaqueBox(p.ImageWidth, p.ImageHeight);
    Ctl<QWidget>("picPlaque")->show();
    Ctl<CSSCommand>("cmdDisplayEither")->SetCaption(QStringLiteral("Display Engraved"));
    PlacementKey = 5;
    // The flag holds 0 for the original size and -1 for a resized plaque, and Composed and
    // CompositionKey compare it with -1.
    PlaqueResized = 0;
    CaptionCount = 0;
    SelectedCaption = 0;
    // These buttons and their menu entries act on a selected caption, and a fresh window has none.
    for (const char* name : {"cmdHcap", "cmdVcap", "cmdDeleteCap"}) Ctl<QWidget>(name)->hide();
    for (const char* name : {"mnuHcenter", "mnuVcenter", "mnuDeleteText"}) MenuItem(name)->setEnabled(false);
    Ctl<QWidget>("cmdOriginalSize")->setEnabled(false);
    MenuItem("mnuOrigSize")->setEnabled(false);
    Ctl<CSSCheck>("chkBevel")->SetValue(-1);
    Ctl<CTextBox>("txtBevel")->setText(QStringLiteral(".25"));
    // This is the number behind the ".25" just put in the text box; the two have to agree when
    // either default changes.
    Geometry.BevelWidth = 0.25f;
    Geometry.Fill = 0;
    CaptionDataStart = 1079;
    Ctl<CSSOption>("optPosition", 1)->SetValue(-1);
    Ctl<CSSOption>("optMatT2", 0)->SetValue(-1);
    PaintFillColours();
    // The layout leaves the ten size options without text; their captions come from the same
    // numbering, 1 to 10, that StandardSizeChosen receives.
    for (int i = 1; i <= 10; ++i) Ctl<CSSOption>("optPlqSize", i)->SetCaption(Q(plaque::StdSizeCaption(i)));
    ShowStatusPanels(*this);
    m_clock->SetEnabled(true);
    ShowSourceFitted(true);
    // Commands come on after the picture is drawn, so none can run on a half-prepared window.
    EnableMainCommands(true);
    nv2help::ArmContextHelp(*this, nv2help::PlaqueHelpTable());
    DoEvents();
}

void CFrmPlaque::SetTexts()
{
    // The captions the layout does not carry: the help menu's window name
    // and the window's caption (the layout's texts are the window's own).
    SetCaption(QStringLiteral("Text/Resize Window"));
}

void CFrmPlaque::PaintFillColours()
{
    // The two colour sources store their channels in opposite orders. MaterialColor starts with
    // blue, so its elements are passed as 2, 1, 0, while BurnColors counts from 1 and starts with
    // red.
    const CProgram& p = Program();
    const auto& mc = p.Material.MaterialColor;   // blue, green, red
    const QColor first(mc[2], mc[1], mc[0]);
    // The second swatch stays black unless the material is in colour mode 2, the one case in which
    // its burn colour is read.
    QColor second(0, 0, 0);
    const auto& m = p.Session.CurrentMaterial;
    if (m.ColorMode == 2) second = QColor(m.BurnColors(1, 1), m.BurnColors(2, 1), m.BurnColors(3, 1));
    Ctl<QWidget>("pnlMatT2")->show();
    Ctl<CFormLabel>("lblMatT2", 0)->SetBackColor(first);
    Ctl<CFormLabel>("lblMatT2", 1)->SetBackColor(second);
}

void CFrmPlaque::LoadFonts()
{
    auto* notice = Ctl<CSSPanel>("pnlLoadFonts");
    auto* progress = Ctl<CSSPanel>("pnlStatus");
    notice->show();
    notice->raise();
    progress->SetFloodOn(true);
    progress->SetFloodShowPercent(true);
    progress->SetFloodPercent(0);
    // The notice has to be drawn before the long work starts, because no events are handled while
    // the lists are being filled.
    DoEvents();
    const std::vector<std::string> fonts = plaque::ScreenFonts();
    // A direct repaint shows each step of the bar at once without running the event loop, so no
    // click can get in between while the lists are half filled.
    plaque::FillCaptionLists(fonts, [progress](int percent) {
        progress->SetFloodPercent(percent);
        progress->repaint();
    });
    // The flag is set after the lists are complete, so an attempt that fails partway with an
    // exception does not count as loaded.
    Program().FontsLoaded = -1;
    notice->hide();
}

// --- enabling -----------------------------------------------------------------------------------

void CFrmPlaque::EnableMainCommands(bool enable)
{
    // Original Size is not in this list, as its state depends on whether the plaque was resized
    // and not on whether the window is busy.
    for (const char* name : {"cmdResize", "cmdAddText", "cmdFinished", "cmdNewImage", "cmdExit"})
        Ctl<QWidget>(name)->setEnabled(enable);
    // The menu is switched as a whole and its entries keep their own states, so entries that are
    // disabled one by one, such as mnuOrigSize, stay so when Tools comes back.
    if (QMenu* tools = Menu("mnuTools")) tools->menuAction()->setEnabled(enable);
    for (const char* name : {"mnuNewImage", "mnuExit", "mnuViewToolBar"}) MenuItem(name)->setEnabled(enable);
    if (QMenu* help = Menu("mnuHelp")) help->menuAction()->setEnabled(enable);
}

void CFrmPlaque::EnableTopMenus(bool enable)
{
    // Covers the four top menus at once and skips one that does not exist. The state of the
    // entries inside is left alone.
    for (const char* name : {"mnuFile", "mnuTools", "mnuView", "mnuHelp"})
        if (QMenu* m = Menu(name)) m->menuAction()->setEnabled(enable);
}

// New Image, Exit, the toolbar entry and Help appear both here and in EnableMainCommands, so of
// two calls in a row the later one decides for them. The two picture entries of the View menu and
// their separator are hidden rather than greyed.
void CFrmPlaque::EnableOutputCommands(bool enable)
{
    for (const char* name : {"cmdSaveSim", "cmdSaveBin", "cmdSaveParams", "cmdDisplayEither", "cmdPrintSim",
                             "cmdPrintEngrv", "cmdNewImage", "cmdExit"})
        Ctl<QWidget>(name)->setEnabled(enable);
    for (const char* name : {"mnuSaveSim", "mnuSaveBin", "mnuSaveParams", "mnuPrintSim", "mnuPrintEngrv",
                             "mnuViewToolBar", "mnuNewImage", "mnuExit"})
        MenuItem(name)->setEnabled(enable);
    if (QMenu* help = Menu("mnuHelp")) help->menuAction()->setEnabled(enable);
    MenuItem("mnuDisplayEither", 1)->setVisible(enable);
    MenuItem("mnuDisplayEither", 2)->setVisible(enable);
    MenuItem("mnuSep6")->setVisible(enable);
}

// --- the plaque picture -------------------------------------------------------------------------

void CFrmPlaque::PlaqueBand(double& top, double& height) const
{
    // Works out the free strip between the command row and the status panels, in twips. With the
    // layout's row at 0 and 555 high and status panels starting at 10000, say, the strip starts at
    // 555 and is 9445 high; with the toolbar hidden it starts at 0 and is 10000 high.
    const CFitRect commands = TwipsRect(Ctl<QWidget>("pnlCommands"));
    top = commands.top + (Program().ToolbarVisible[kPlaqueIndex] == 1 ? commands.height : 0.0);
    height = TwipsRect(Ctl<QWidget>("pnlStatImg")).top - top;
}

void CFrmPlaque::FitPlaqueBox(std::int32_t width, std::int32_t height)
{
    double top = 0, band = 0;
    PlaqueBand(top, band);
    const CScreenFacts& screen = FormsScreen();
    const plaque::TwipsBox b =
        plaque::FitPlaqueRect(ScaleWidthTwips(), top, band, screen.twipsPerPixelX, screen.twipsPerPixelY, width, height);
    // An empty result, in width or in height, leaves the box where it was instead of collapsing
    // it.
    if (b.Width <= 0 || b.Height <= 0) return;
    Move(Ctl<QWidget>("picPlaque"), b.Left, b.Top, b.Width, b.Height);
}

// Draws the simulation as large as the box allows and then shrinks the box to the drawn size. The
// box's present size is the limit, so FitPlaqueBox has to run first, as in Load and DropCanvas;
// otherwise an earlier, smaller fit would stay in force. With show false the picture is drawn but
// the box is not made visible.
void CFrmPlaque::ShowSourceFitted(bool show)
{
    CProgram& p = Program();
    auto* box = Ctl<CPictureBox>("picPlaque");
    const std::int16_t slot = SourceSlot();
    // Slots count from 1, and a file number of 0 means the slot holds no open image. In either
    // case the method returns without touching the box.
    if (slot < 1 || slot > nv2::kImageSlotCount || p.Slots.Slot(slot).FileNumber == 0) return;
    std::int32_t bw = 0, bh = 0;
    BoxPixels(*box, bw, bh);
    nv2::ViewRect source, destination;
    if (!nv2::FitBoxToImage(p.Slots.Slot(slot), bw, bh, source, destination)) return;
    const CScreenFacts& screen = FormsScreen();
    // The fit is worked out in screen pixels and the window is laid out in twips: 600 columns at
    // 15 twips each make a box 9000 wide.
    const double width = destination.Columns * static_cast<double>(screen.twipsPerPixelX);
    const double height = destination.Rows * static_cast<double>(screen.twipsPerPixelY);
    double top = 0, band = 0;
    PlaqueBand(top, band);
    // Centres the box in both directions. In a window 15240 wide a picture of 9000 gets a left
    // edge of 3120; in a strip starting at 555 and 9825 high, a picture of 6000 gets a top of 555
    // + 3825 * 0.5 = 2467.5.
    Move(box, (ScaleWidthTwips() - width) / 2, top + (RoundHalfEvenD(band) - height) * 0.5, width, height);
    std::int16_t status = 0;
    DrawSlotInBox(slot, *box, destination, source, status, show);
    CHourglass wait;
    // The scale is tied to the image's size, not to the box's, so positions in the box are given
    // in image pixels however small it is drawn.
    box->Scale(1, p.ImageHeight, p.ImageWidth, 1);
    if (show) box->show();
}

// Goes back from a resized plaque to the plain simulation: the canvas image is closed and its file
// deleted, the picture is fitted and drawn again and the captions are laid out anew.
void CFrmPlaque::DropCanvas()
{
    CProgram& p = Program();
    // This is a reference, so setting it to 0 below clears the program's own entry.
    std::int16_t& canvas = p.StageSlots[nv2::kStagePlaqueCanvas];
    // The canvas can share its slot with the input image. That slot is left open, because closing
    // it would also delete the user's input file.
    if (canvas > 0 && canvas != p.InputSlot && canvas <= nv2::kImageSlotCount) {
        // The path is copied before the slot is closed, since the slot's record may not hold it
        // afterwards. Closing comes before removing because Windows does not delete a file that is
        // still held open.
        const std::string path = p.Slots.Slot(canvas).FilePath;
        p.Slots.CloseImage(canvas);
        canvas = 0;
        if (!path.empty()) QFile::remove(Q(path));
    }
    // The engine keeps its own table of slots, which has to match the program's; otherwise it
    // could still point to the closed canvas.
    if (p.Engine) p.Engine->StageSlots[nv2::kStagePlaqueCanvas] = canvas;
    auto* box = Ctl<CPictureBox>("picPlaque");
    box->SetKeep(true);
    box->Cls();
    box->hide();
    // The box may still have the shape of the resized plaque, so it is first set back to the
    // image's proportions and then drawn.
    FitPlaqueBox(p.ImageWidth, p.ImageHeight);
    ShowSourceFitted(true);
    if (CPlaqueCaptions* captions = PlaqueCaptionsOf(*this)) captions->Relayout();   // captions keep their place
    // From here on CompositionKey leaves the plaque's geometry out, and captions alone can make
    // the window count as changed.
    PlaqueResized = 0;
    Ctl<QWidget>("cmdOriginalSize")->setEnabled(false);
    MenuItem("mnuOrigSize")->setEnabled(false);
}

// --- unsaved images and the ways out ------------------------------------------------------------

int CFrmPlaque::CheckForSaves(int wherefrom)
{
    // The number must be one of the LeavingFor values, as it is converted without a check.
    return CheckUnsavedImages(static_cast<LeavingFor>(wherefrom), *this);
}

// State 0 gives false whatever was composed, 1 gives true, and 2 stands for a saved image. With
// state 2 the answer is true again once the plaque has been resized or captioned differently since
// that save.
bool CFrmPlaque::ResultImageUnsaved(bool engraved) const
{
    const nv2::PassResults& r = SaveStates();
    const std::int16_t state = engraved ? r.EngravedState : r.SimState;
    // A resize and the captions are work of this window that the saved
    // result images do not hold: they are asked about until the plaque is
    // saved as it stands.
    return state == 1 || (state != 0 && ComposedUnsaved(engraved));
}

// Uses the same methods as the two save buttons, so a save made while leaving the window is
// recorded in the same way.
bool CFrmPlaque::SaveResultImage(bool engraved) { return engraved ? SaveEngraved() : SaveSimulation(); }

bool CFrmPlaque::Composed() const
{
    // A resize or one caption with text is enough. Captions without text do not count, and
    // CompositionKey skips them too, so the two methods agree on what a change is.
    if (PlaqueResized == -1) return true;
    if (const CPlaqueCaptions* captions = PlaqueCaptionsOf(*this))
        for (const PlaqueCaption& c : captions->Captions())
            if (!c.Text.isEmpty()) return true;
    return false;
}

// Writes the resize and the captions out as one string, so that two states can be compared with a
// single test. Whatever changes the look of the plaque has to be included here, or a change to it
// would go unnoticed when the user leaves.
std::string CFrmPlaque::CompositionKey() const
{
    std::string key;
    // Numbers are written with six decimals and a space, so a bevel of 0.25 becomes "0.250000 ".
    // Differences smaller than that do not count as a change.
    const auto add = [&key](double v) { key += std::to_string(v) + ' '; };
    // The geometry counts only for a resized plaque, so a value changed in the size panel and then
    // cancelled does not alter the key.
    if (PlaqueResized == -1) {
        const plaque::PlaqueGeometry& g = Geometry;
        for (double v : {double(g.PlaqueWidth), double(g.PlaqueHeight), double(g.BevelWidth), double(g.Fill),
                         double(g.Placement.PadLeft), double(g.Placement.PadBottom),
                         double(g.Placement.FirstSourceColumn), double(g.Placement.FirstSourceRow)})
            add(v);
    }
    // The bar separates the geometry from the captions and is written even when there is neither,
    // so a plain plaque has the key "|".
    key += '|';
    if (const CPlaqueCaptions* captions = PlaqueCaptionsOf(*this))
        for (const PlaqueCaption& c : captions->Captions()) {
            if (c.Text.isEmpty()) continue;
            // The captions are written in the order they are stored, each with its text, look and
            // position, so moving one by a single unit gives a different key.
            key += c.Text.toStdString() + '\n' + c.FontName.toStdString() + ' ';
            for (double v : {double(c.Bold), double(c.Italic), c.FontSize, double(c.ColourChoice),
                             double(c.Alignment), double(c.Left), double(c.Top)})
                add(v);
            key += '|';
        }
    return key;
}

// Element 0 belongs to the engraved image and element 1 to the simulation, so saving one does not
// mark the other as saved. Moving a caption away and back to its old place gives the saved key
// again, and no question is asked.
bool CFrmPlaque::ComposedUnsaved(bool engraved) const
{
    return Composed() && m_savedComposition[engraved ? 0 : 1] != CompositionKey();
}

bool CFrmPlaque::SaveEngraved()
{
    // A save that fails or is given up leaves the old record alone, so the plaque still counts as
    // unsaved.
    if (!m_parts->SaveEngraved()) return false;
    // The record is made just for a window that is still loaded when the save returns. The key is
    // taken after the save, with the file name the results then hold.
    if (IsLoaded()) {
        m_savedComposition[0] = CompositionKey();
        m_savedFile[0] = SaveStates().EngravedName;
    }
    return true;
}

// Follows the same steps as SaveEngraved, with element 1 for the key and the file name.
bool CFrmPlaque::SaveSimulation()
{
    if (!m_parts->SaveSimulation()) return false;
    if (IsLoaded()) {
        m_savedComposition[1] = CompositionKey();
        m_savedFile[1] = SaveStates().SimName;
    }
    return true;
}

// Gives the line that names the file on a printout. A name is given when what is on the screen is
// what that file holds; in other cases the text says that the image is not saved.
std::string CFrmPlaque::PrintedFileLine(bool engraved) const
{
    const nv2::PassResults& r = SaveStates();
    const std::size_t k = engraved ? 0 : 1;
    const bool saved = (engraved ? r.EngravedState : r.SimState) == 2;
    const std::string& name = engraved ? r.EngravedName : r.SimName;
    // The results must say saved, this window must have saved the image itself under the same
    // name, and nothing may have been composed since. Moving one caption after a save is enough to
    // get the text for an unsaved image.
    if (saved && !m_savedFile[k].empty() && name == m_savedFile[k] && m_savedComposition[k] == CompositionKey())
        return name;
    return Nv2Text(Nv2Ids::PrintNotSaved);
}

void CFrmPlaque::NewImageCommand()
{
    // The user can still stay here, so this comes before anything is cleared.
    if (!MayLeaveResults(LeavingFor::NewImage, *this)) return;
    auto* box = Ctl<CPictureBox>("picPlaque");
    box->SetKeep(true);
    box->Cls();
    Ctl<CFormLabel>("lblText", 1)->SetCaption(QString());
    // Label 1 belongs to the layout and is just emptied; the others were added while the window
    // ran and are unloaded from the highest number down. With four captions, labels 4, 3 and 2 go,
    // and a missing one is skipped.
    for (int i = CaptionCount; i >= 2; --i)
        if (Control("lblText", i)) UnloadControl("lblText", i);
    CaptionCount = 0;
    // The polarity goes back to what it was on entry before the restart, so the next image begins
    // with the value this window found.
    SetPolarityByte(EntryPolarity);
    RestartWithNewImage(*this);
}

void CFrmPlaque::ExitCommand()
{
    // The program ends when MayLeaveResults agrees; otherwise the window stays as it is.
    if (MayLeaveResults(LeavingFor::Exit, *this)) ExitApplication();
}

void CFrmPlaque::ExitFromCaptionDialog()
{
    // This is the caption dialog's exit routine and needs no window of its own. With a plaque
    // window loaded, its question about unsaved images is asked first; without one the program
    // ends directly.
    if (CFrmPlaque* plaque = Instance()) plaque->ExitCommand();
    else ExitApplication();
}

// --- display, toolbar, help ---------------------------------------------------------------------

void CFrmPlaque::DisplayEitherCommand()
{
    auto* command = Ctl<CSSCommand>("cmdDisplayEither");
    // The button's caption holds the state: it names the picture a press would bring up, so
    // "Display Simulation" means that the engraved one is showing. A change to this wording has to
    // be made here, in Load and in DisplayEitherMenu alike.
    const bool showingEngraved = command->Caption().compare(QStringLiteral("Display Simulation"), Qt::CaseInsensitive) == 0;
    if (!showingEngraved) {
        Ctl<QWidget>("picPlaque")->hide();
        Ctl<QWidget>("picBinary")->show();
        command->SetCaption(QStringLiteral("Display Simulation"));
        // Both marks are set because the entries are independent checkable actions, and marking
        // one does not clear the other.
        MenuItem("mnuDisplayEither", 1)->setChecked(true);
        MenuItem("mnuDisplayEither", 2)->setChecked(false);
    } else {
        Ctl<QWidget>("picBinary")->hide();
        Ctl<QWidget>("picPlaque")->show();
        command->SetCaption(QStringLiteral("Display Engraved"));
        MenuItem("mnuDisplayEither", 2)->setChecked(true);
        MenuItem("mnuDisplayEither", 1)->setChecked(false);
    }
}

void CFrmPlaque::DisplayEitherMenu(int index)
{
    // The caption is first set as if the other picture were showing, and the toggle then lands on
    // the wanted one. Choosing Engraved while the engraved picture is already up therefore keeps
    // it up instead of switching away.
    Ctl<CSSCommand>("cmdDisplayEither")
        ->SetCaption(index == 1 ? QStringLiteral("Display Engraved") : QStringLiteral("Display Simulation"));
    DisplayEitherCommand();
}

void CFrmPlaque::ToolBarCommand()
{
    // The index picks this window's own entry of ToolbarVisible, the one PlaqueBand reads when it
    // works out the room for the picture.
    ToggleToolBar(*this, kPlaqueIndex);
    DoEvents();
}
