// Raster G-code for a GRBL 1.1 laser in laser mode ($32=1) from the session's
// engraved one-bit image, and the time that G-code takes on the machine.
//
// For the joiners: the Export > G-code command and the command line call
// NvWriteGcode; the report, the status line and the Send to Laser window
// call NvEstimateGcode for a GRBL machine (other machines keep the session's
// own estimate). Both make the same moves from the same inputs (one move
// generator feeds the writer and the time model), so the time, the line
// count and the outline they return are the same; the G-code's header holds
// that time. They read the image row by row (memory stays that of a few
// rows), report progress on a 0..1000 scale and stop when the sink asks to
// cancel.
//
// The G-code (every line at most 79 characters and its newline, no spaces,
// modal words left out where they do not change, numbers with at most 3
// decimals and no trailing zeros):
//   (header: session, image size and resolution, machine, material, power,
//    speed, overscan, directions, origin, estimated time)
//   G21G90                    mm, absolute
//   M4S0                      dynamic laser power: off at G0, following speed
//   G0X-3.2Y29.95             to the start of a row, less the overscan
//   G1X0F6000                 the overscan at S0, up to speed
//   X1.5S800                  a run of black pixels at power% x $30
//   X2.1S0                    a run of white pixels
//   X3.3S800
//   X6.5S0                    the overscan after the last black pixel
//   G0X9.7Y29.85              the next row, the other way (both directions)
//   ...
//   G0X9.7Y29.75S0            S0 on a rapid that follows a burned run (no
//                             overscan): every rapid runs with the laser
//                             off, whatever $32 says
//   ...
//   M5                        laser off
//   G0X0Y0                    back to the origin
// One row of pixels a line, 25.4 / dpi mm apart; rows without black pixels
// are left out (an image without any gives a file of the start and the
// end alone: the engraving burns nothing). Where the pixels lie:
// CRasterGrid. Black is what the exported picture shows black:
// CEngravedRows.
//
// The feed is the set's speed, never above $110 (for a GRBL laser the
// machine's maximum speed is $110: CMachine::SetGrblMaxRate). Where $110
// caps it, S goes down in the same proportion (S x F used / F asked), so
// that each millimetre gets the energy the burn simulation shows. Where the
// S burned with, capped or not, is below 1 % of $30, which no laser burns
// with, the set does not suit the machine and no G-code is written (the
// estimate still gives the time); nor where the set's power gives S0. An
// image without black pixels is written whatever the power.
#pragma once

#include "CGrblMotionTime.h"
#include "CMachine.h"
#include "CParameterSet.h"
#include "NvProgress.h"

#include <cstdint>
#include <string>

// What a G-code export is made from.
struct CGcodeJob {
    // The image export's mirroring from the set (horizontal as the parameter
    // set's mirror, as the export dialog starts; not vertical).
    CGcodeJob(std::string engravedPath, const CMachine& machine, const CParameterSet& params);

    // The engraved one-bit BMP file the Final Process made (the session's
    // TEMP_ENGRAVED file), whose pixels the BMP and TIFF exports write.
    std::string strEngravedPath;
    // Make and model for the header; a machine driven over GRBL gives its
    // GRBL values (m_grbl), any other machine GRBL's defaults
    // (CGrblSettings()). Its maximum speed (inches/sec) makes the feed.
    CMachine machine;
    // Power and speed (percent), the image's resolution (m_fImageDpi), as
    // the burn simulation and the time estimate take them.
    CParameterSet params;
    // Names for the header (any bytes: the comments keep only what GRBL
    // cannot take for a command).
    std::string strSession;
    std::string strMaterial;
    bool bMirrorHorizontal = false;
    bool bMirrorVertical = false;
    // The machine's junction deviation ($11, mm) for the time estimate:
    // GRBL's default, or the machine's own as $$ reads it. Not kept in the
    // machines database.
    double dJunctionDeviation = CGrblMotionTime::kDefaultJunctionDeviation;
};

// Where the head goes, in micrometres of the G-code's coordinates.
struct CGcodeOutline {
    bool bEmpty = true;
    std::int64_t nMinX = 0, nMaxX = 0, nMinY = 0, nMaxY = 0;
    double MinXmm() const { return static_cast<double>(nMinX) / 1000.0; }
    double MaxXmm() const { return static_cast<double>(nMaxX) / 1000.0; }
    double MinYmm() const { return static_cast<double>(nMinY) / 1000.0; }
    double MaxYmm() const { return static_cast<double>(nMaxY) / 1000.0; }
    void Add(std::int64_t x, std::int64_t y);
};

// What an export or an estimate gives back.
struct CGcodeResult {
    // Why it failed, as sentences for the user (empty on success): an image
    // that cannot be read or is not one bit a pixel, values that make no
    // G-code (a power of 0 %, no speed, unusable GRBL values, a job beyond
    // GRBL's coordinates), the write's cause ("The disk is full."), or the
    // cancel.
    std::string strWhy;
    bool bCancelled = false;
    // The time the machine takes, in seconds (CGrblMotionTime over the
    // job's moves, from the origin back to it).
    double dSeconds = 0;
    // Lines of the G-code, header included (each ends in a newline), and
    // its bytes (NvWriteGcode only).
    std::int64_t nLines = 0;
    std::int64_t nBytes = 0;
    // The burned moves (G1 with S above 0): the job's outline, for Frame.
    CGcodeOutline burned;
    // Every point the head reaches: the overscans and the origin too, for
    // the check against the machine's travel.
    CGcodeOutline travel;
    // The values: the feed the set asks for and the F written, in mm/min,
    // and whether $110 capped it; the S of the set's power and the S of the
    // burned runs (lower by the cap's proportion where capped); whether that
    // S is below what a laser burns with (1 % of the full power $30: the
    // export is then refused); the overscan in mm.
    double dFeedAsked = 0;
    double dFeed = 0;
    bool bFeedCapped = false;
    double dPowerSetS = 0;
    double dPowerS = 0;
    double dFullPower = 0;
    bool bPowerUnusable = false;
    double dOverscan = 0;
    // What decides whether the set suits the machine, for the refusal's
    // words: the machine's wattage and $110 (mm/min), whether it is driven
    // over GRBL (else GRBL's defaults stood in), the set's power and speed
    // (percent), and the lowest S a laser burns with (1 % of $30). Where the set is refused, what would make it
    // suit: the highest wattage and the lowest $110 at which the set,
    // fitted to the machine again, keeps S at that floor (rounded to values
    // the user types), and the highest whole Speed % of the panel that does
    // (0: none), with the set's power, or where that power is below 1 %
    // (bFitRaisesPower), with Power raised to 1 %.
    double dWatts = 0;
    double dMaxRate = 0;
    bool bGrblDriven = false;
    double dPowerPercent = 0;
    double dSpeedPercent = 0;
    double dLowestS = 0;
    double dFitWatts = 0;
    double dFitMaxRate = 0;
    int nFitSpeedPercent = 0;
    bool bFitRaisesPower = false;
    // The overscan's source (the acceleration $120, else given in the
    // machine dialog), that acceleration, and the job's own width in mm.
    bool bOverscanFromAcceleration = false;
    double dAcceleration = 0;
    double dJobWidth = 0;
};

// What a caller says once the G-code is written or made (an information
// for the user; empty when there is nothing to say): the feed capped at
// $110, from what to what, and the power used in its place (or, where that
// power is below what a laser can use, that the set does not suit the
// machine: the values that decide it, those that would make it suit and
// where each is changed), an engraving that burns nothing, and an overscan
// longer than the job's own width, with what it comes from.
std::string NvGcodeResultText(const CGcodeResult& result);

// Where the G-code is made with no window to ask in (the command line), for
// a machine that is not driven over GRBL: that it is not set up as a GRBL
// laser, the GRBL defaults taken in its place, and where it is set up. The
// machine's make and model as the user knows them.
std::string NvGcodeDefaultsText(const std::string& machineName);

// The feed the G-code runs the set at, in mm/min (the F it writes): the
// set's speed of the machine's maximum speed, never above $110 (GRBL's
// default for a machine not driven over GRBL).
double NvGcodeFeed(const CMachine& machine, const CParameterSet& params);

// A progress sink for callers without a window (the command line).
class CNoGcodeProgress final : public CProgressSink {
public:
    void ReportProgress(int) override {}
};

// Writes the G-code of the job to outPath through the replace-on-success save
// (CAtomicFile): the file appears only when every byte is written. False
// with result.strWhy on failure or cancel; no file is then left, and a file
// that was at outPath stays as it was.
bool NvWriteGcode(const CGcodeJob& job, const std::string& outPath, CProgressSink& progress, CGcodeResult& result);

// The time, line count and outline of the job's G-code without writing it
// (one pass over the image's rows).
bool NvEstimateGcode(const CGcodeJob& job, CProgressSink& progress, CGcodeResult& result);
