// The program-wide state of norvalith2: what every window reads and writes
// between windows, from start-up to the exit routine.
//
// One CProgram lives for the run (Program()); the start-up installs it and
// nothing else replaces it, apart from tests, which install a fresh one per
// test (with a window maker of their own). Windows keep their own state in
// their forms and come here only for what crosses windows. Values are named as the windows
// know them (CurrentParams, InputSlot, ImageDpi, ...), grouped by the
// window or routine that owns them. A window that brings program-wide
// values of its own adds them here, in a group of its own.
//
// Also program-wide, but kept by the layers below:
//   BusyFlag, CBusyScope          platform/forms/FormsBusy.h (handlers
//                                 return at once while BusyFlag is -1)
//   FreeSpaceMonitor              platform/forms/FormsStatus.h
//   FormsScreen()                 the screen facts (ScreenWidth,
//                                 TwipsPerPixelX, ScreenScaleX, ...)
//   CStringTable::App(), Nv2Text  the string table (Nv2Strings.h)
#pragma once

#include "CEngineState.h"
#include "CImageSlotStore.h"
#include "CMaterialPicture.h"
#include "CProgramFolders.h"
#include "CSessionState.h"
#include "MaterialFiles.h"
#include "Nv2Arrays.h"
#include "Nv2Screens.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CForm;
class IMainWindowMaker;

class CProgram {
public:
    // The state over the program's folders; the main windows are made by
    // windows (Navigation.h), which outlives the state.
    CProgram(nv2::CProgramFolders folders, IMainWindowMaker& windows);
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;

    // --- the main windows --------------------------------------------------------
    // What makes the input, material, process, results and plaque windows
    // (LoadMainWindow, MoveToWindow).
    IMainWindowMaker& Windows;

    // --- folders and files ----------------------------------------------------
    // AppFolder (what is shipped) and the data folder (state, current
    // machine library, PARAMS, TEMP).
    nv2::CProgramFolders Folders;
    std::string PopupHelpFile;                  // HELP/NVHLP1.TXT: the pop-up texts
    std::string TopicHelpFile;                  // HELP/NVHLP2.qhc: the topic pages

    // --- the session ----------------------------------------------------------
    // CurrentParams, CurrentMaterial, CurrentMachine, ParamSetName,
    // ParamSetPath, ParamSetDescription, RecentParams, RecentImages,
    // ImageFolder, ParamFolder, SimulationOption, TimeEstimateOption,
    // MaximizePower, MinimizeMessages, MachineDefined. Read at start-up,
    // written by the exit routine.
    nv2::CSessionState Session;
    // The material catalogue as the material list shows it.
    std::vector<nv2::MaterialListEntry> MaterialList;

    // --- start-up facts -------------------------------------------------------
    float SessionStart = 0;                     // seconds since midnight at start
    std::string VersionText;
    std::string VersionDate;
    std::string DevelopersText;
    std::string RightsLine;
    static constexpr float BytesPerMB = 1048576.0f;
    static constexpr int ViewWidth = 225;       // the material sample box
    static constexpr int ViewHeight = 225;
    static constexpr int ViewPixels = ViewWidth * ViewHeight;

    // --- images ---------------------------------------------------------------
    // ImageSlots: every image file the program has open (patterns, input,
    // material picture, stage images).
    nv2::CImageSlotStore Slots;
    // The two 256 x 256 screen patterns, element (x, 1) the bottom-left
    // pixel; their files stay open in their slots for the whole run.
    nv2::ByteImage SquigglePattern;
    nv2::ByteImage NoisePattern;
    std::int16_t SquiggleSlot = 0;
    std::int16_t NoiseSlot = 0;
    std::int32_t ScreenPatternWidth = 0;
    // The input image (input selection window).
    std::int16_t InputSlot = 0;
    std::int16_t InputFileNumber = 0;
    std::int16_t InputBitCount = 0;
    std::int32_t ImageWidth = 0;
    std::int32_t ImageHeight = 0;
    float ImageDpi = 0;
    // The material picture's slot (0 when none is loaded) and the stage
    // images of a processing pass: input, gray/edge, screen, engraved,
    // simulation, plaque canvas, plaque engraved.
    std::int16_t SampleSlot = 0;
    std::array<std::int16_t, 7> StageSlots {};

    // --- the material and the hand-over to processing ----------------------------
    // The material picture with its 225 x 225 sample (MaterialPixels,
    // SimPixels), its colour adjustment (ColorLUT) and MaterialColor. Its
    // slot is the one SampleSlot above names: whoever opens or closes the
    // picture keeps the two equal (MaterialSample.h in windows/).
    nv2::CMaterialPicture Material {Slots};
    // The global pattern parameters of a run and the screen cell and angle
    // they build (type, black width, grey width, angle, 2 unused).
    std::array<std::int16_t, 6> PatternParams {};
    nv2::ScreenCell ScreenCell;
    double PatternAngle = 0.0;

    // --- the processing pass ---------------------------------------------------
    // The engine the full-resolution pass runs on, over the slots, session
    // and material picture above (made by the results window, see
    // windows/ResultsEngine.h); its Results keep the result images' saved
    // state for the results, report and plaque windows. Declared after what
    // it refers to, so it goes first.
    std::unique_ptr<nv2::CEngineState> Engine;

    // --- the resolution dialog ------------------------------------------------
    std::int16_t DpiDialogMode = 0;             // 0 invalid resolution, 1 change
    std::int16_t DpiRejectFlag = 0;             // 0 OK, 1 CLOSE

    // --- printing -------------------------------------------------------------
    // The last answer of the print-size window (windows/PrintImage.h):
    // 1 Fit to Page or 2 Actual Size; 0 OK or -1 Cancel.
    std::array<std::int16_t, 2> PrintChoice {1, 0};
    // The information report's mode: 1 inputs (input selection window),
    // 2 full report (results window).
    std::int16_t ReportMode = 0;

    // --- working flags --------------------------------------------------------
    // ToolbarVisible(1..5): input, material, process, results, plaque
    // (element i at index i - 1); 1 shown, 0 hidden.
    std::array<std::int16_t, 5> ToolbarVisible {1, 1, 1, 1, 1};
    std::int16_t CalibrationMode = 0;
    std::int16_t PolarityByte = 0;              // 0 positive, 255 reverse
    std::int16_t ReminderPending = -1;          // the 'Always Use' reminder is still to come
    std::int16_t FontsLoaded = 0;               // the plaque's caption font list is filled

    // --- the end --------------------------------------------------------------
    // Set by the exit routine as it begins: a window that gets control back
    // from a modal window (or from any call that may have ended the program)
    // returns at once when it is set.
    bool Ending = false;
};

// The one program state; the start-up (or a test) installs it first.
CProgram& Program();
bool HasProgram();
// Installs the state for the run and returns it; the previous one, if any,
// is deleted.
CProgram& InstallProgram(std::unique_ptr<CProgram> program);
void RemoveProgram();

// Whether the exit routine has begun (false without a program).
bool ProgramEnding();
