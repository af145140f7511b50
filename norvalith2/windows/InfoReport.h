// The information report: the one-page record of an engraving job (program
// version, session duration, date and time; the input image; the material,
// parameter set and every processing parameter; the laser engraver; from
// the results window also the result images, the time estimates and the
// processing time). PrintReport draws it with the same texts on the
// printer, where it is a page of ruled boxes, or on the report window,
// whose own surface takes the title block and whose slate the body.
//
// Mode 1 is the report of the inputs ("Norvalith Inputs", from the input
// selection window); any other mode the full report ("Norvalith Report",
// with the Process Results section; mode 2 from the results window).
#pragma once

#include "CEngineState.h"
#include "ParameterRecord.h"

#include <QString>

#include <cstdint>
#include <string>

class CDrawSurface;
class QWidget;

// Seconds as words: "1 hour 2 mins. 5 secs.", "1 min. "; "Less than 1
// sec." for a duration above 0 that rounds (halves to even) to 0, such as
// a whole processing pass of a small photograph; "Unknown" for 0 or less
// (nothing timed, as the process time before any run).
std::string FormatDuration(float seconds);

// Seconds from startTime to endTime, both seconds since midnight; when
// start is later than end the clock passed midnight, and startTime moves
// back a day (the caller's variable changes).
float ElapsedSeconds(float endTime, float& startTime);

// "On" for any non-zero flag, "Off" for 0.
std::string OnOffText(int flag);

// The x at which text, in the target's current font, is centred across
// width.
double CenterTextX(const CDrawSurface& target, const QString& text, double width);

// The screen width whose report font and slate size a screen uses: 1024,
// 800 or 640, the nearest of them for any other width.
int ReportScreenClass(int screenWidth);

// The report's base font size on the screen: 12, 10 or 8 points by the
// screen class, scaled by the screen's twips per pixel against 15.
double ReportScreenFontSize(int screenWidth, double twipsPerPixelX);

// A result image of the Process Results section.
struct ReportResultImage {
    std::int16_t State = 0;          // 0 none, 1 made but unsaved, 2 saved
    std::string SavedName;           // the saved file (state 2)
    std::int64_t SavedSize = 0;
    std::int32_t Width = 0;          // the stage image's
    std::int32_t Height = 0;
    std::int32_t BitCount = 0;
    std::int64_t StageSize = 0;      // the stage file's size (state 1)
};

// Everything the report shows, as the program holds it (texts of the
// records converted for display).
struct ReportFacts {
    std::string VersionText;
    std::string VersionDate;
    float SessionStart = 0;          // seconds since midnight at start-up
    float Now = 0;                   // seconds since midnight now
    std::string Date;                // "Medium Date" and "Medium Time" of now
    std::string Time;

    bool HasInput = false;           // an input image is open
    std::string InputPath;
    std::int32_t ImageWidth = 0;
    std::int32_t ImageHeight = 0;
    std::int16_t InputBitCount = 0;
    float ImageDpi = 0;
    std::int64_t InputFileSize = 0;

    nv2::ParameterRecord Params;
    std::string MaterialType;        // all 20 characters
    std::string MaterialName;        // trimmed
    std::string MachineName;         // all 20 characters
    float MaxSpeed = 0;
    float TurnTime = 0;
    std::string ParamSetName;
    std::string ParamSetPath;
    std::string ParamSetDescription;

    ReportResultImage Engraved;
    ReportResultImage Simulation;
    nv2::EstimateTimes Estimate;
    std::int16_t TimeEstimateOption = 0;   // -1 when times are estimated
    float ProcessTime = 0;
};

// The facts of the running program (Program(), its engine and the clock).
ReportFacts ProgramReportFacts();

// What drawing the report changed of the facts: the working grey levels
// (taken from the record when its black level is 0 or more) and the
// session start (moved back a day once the clock passed midnight).
struct ReportEffects {
    bool LevelsTaken = false;
    std::int16_t Levels[3] = {0, 0, 0};
    float SessionStart = 0;
};

// Draws the report of facts. On a printer target it is a page (or, when it
// runs past the bottom, more pages) of ruled boxes that ends with the
// comments heading; on a screen target the title block goes on target and
// the body on slate (target itself when there is none). The target is left
// with the report's last font and position; the print job is not ended.
ReportEffects DrawInfoReport(CDrawSurface& target, CDrawSurface* slate, int mode, const ReportFacts& facts);

// The report of the running program: its facts drawn, then the effects
// kept (the engine's working levels, the session start).
void PrintReport(CDrawSurface& target, int mode, CDrawSurface* slate = nullptr);

// Writes one line of text at x on a printer after the report (the report
// window's comments): the page is turned first when the line would run past
// the bottom margin.
void PrintReportLine(CDrawSurface& printer, double x, const QString& text);

// The Print Information commands of the input and results windows: the
// printer set-up, the report of that mode on the program's printer and the
// end of the job. False when cancelled; a printer that fails is reported.
bool PrintInformationCommand(QWidget* owner, int mode);
