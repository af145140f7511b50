// The session report: the one-page information sheet of a session (title
// with date and program version, the original and simulated images side by
// side, the image facts, the processing parameters with the engraving-time
// estimates, the engraver's data and the engraver's comments).
//
// The page is laid out by a pure function of the printer's capabilities,
// a snapshot of the session, the local time and a text measurer, all in the
// printer's device units; drawing the layout is a separate step that needs
// only a painter and the two images. So the layout is tested without a
// printer, and printing, the preview and a PDF draw the same page.
#pragma once

#include "CPrinterCaps.h"
#include "NvGeometry.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

class CDibImage;
class CNVDoc;
class QPainter;

// DrawText formats the report uses.
namespace NvReportFormat {
constexpr unsigned Center = 41;       // single line, bottom, centred
constexpr unsigned Right = 42;        // single line, bottom, right
constexpr unsigned Left = 40;         // single line, bottom, left
constexpr unsigned Middle = 36;       // single line, vertically centred, left
}  // namespace NvReportFormat

// One text of the report, drawn in "Arial" in its clip rectangle (or, when
// that is all zero, at its position in its measured size).
struct ReportTextItem {
    std::string text;                 // UTF-8
    std::string face = "Arial";
    CNvRect clip;
    CNvPoint position;
    int fontWidth = 0;                // average character width
    int fontHeight = 0;               // cell height
    unsigned format = NvReportFormat::Middle;
    int weight = 400;
    std::uint32_t colour = 0;         // 0x00BBGGRR
    int underline = 0;
    int strikeOut = 0;
    int italic = 0;
};

// What the report shows of a session, copied out of it at drawing time.
// Texts from session records are UTF-8 here.
struct CReportSnapshot {
    bool hasOriginal = false;
    bool hasSimulated = false;
    int originalWidth = 0, originalHeight = 0;      // pixels of the images as held
    int simulatedWidth = 0, simulatedHeight = 0;

    int width = 0, height = 0, dpiX = 0, dpiY = 0;
    int origWidth = 0, origHeight = 0, origDpiX = 0, origDpiY = 0;
    std::int64_t origFileSize = 0;
    int sourceBpp = 0;
    std::string imagePath;
    std::string originalName;
    std::string comments;                          // paragraphs separated by carriage returns

    float gamma = 1.0f;
    int black = 0, white = 255, extent = 0, strength = 0, noiseGain = 0, edDensity = 0, screenMix = 0,
        threshold = 0, reversePolarity = 0;
    float powerPercent = 0.0f, speedPercent = 0.0f;
    int grayAdjust = 0, enhanceEdges = 0, imageScreenMix = 0, applyScreen = 0, applyThreshold = 0, mirror = 0,
        simulation = 0;

    std::string machineMake, machineModel;
    float machinePower = 0.0f, machineMaxSpeed = 0.0f, machineTurnTime = 0.0f, machineSpotSize = 0.0f;
    int machineDpi = 0;
    std::string materialType, materialName;

    int horzMinutes = 0, vertMinutes = 0;
    double horzSeconds = 0.0, vertSeconds = 0.0;
    bool timeNotComputed = false;       // no estimate for this image: "not computed"

    std::string fileVersion;
};

// The size of a text in device units (width, height).
struct CReportExtent {
    int cx = 0;
    int cy = 0;
};
using CReportMeasure = std::function<CReportExtent(const std::string& text)>;

// A laid-out page: everything in the printer's device units.
struct CReportLayout {
    CNvRect frame;
    CNvRect boxA, boxB;          // the two image boxes
    CNvRect fitA, fitB;          // where the images go (empty: no image)
    struct Line {
        CNvPoint from, to;
    };
    std::vector<Line> lines;     // the two rules under the image facts and the parameters
    std::vector<ReportTextItem> items;

    // The figures the page was built from.
    struct Font {
        int height = 0, width = 0;
    };
    Font title, small, path, caption, parameter, heading;
    int g = 0;                   // vertical step
    int colX = 0;                // text column
    CNvRect commentBlock;        // the first comment line's box
    int commentLines = 0;        // comment lines on the page (at most 11)
};

// At most this many comment lines print.
constexpr int kReportMaxCommentLines = 11;
// A paragraph of comments wider than this (device units) wraps.
constexpr int kReportWrapWidth = 2200;

// The report's texts in the main program's string table. Idempotent.
void NvAddReportStrings();

// "%#x (%#I:%M %p)": the long date, a blank, and in parentheses the hour on
// the 12-hour clock without leading zero, the minutes and AM or PM.
std::string NvReportDateText(const std::tm& now);

// The comment lines as the report wraps them (all of them; the report
// prints the first 11).
std::vector<std::string> NvWrapReportComments(const std::string& comments, const CReportMeasure& measure);

// The page of the snapshot on a printer with the capabilities at the time.
// measure gives the comments' extents in the parameter font.
CReportLayout NvLayoutReport(const CPrinterCaps& caps, const CReportSnapshot& snapshot, const std::tm& now,
                             const CReportMeasure& measure);

// The session's values for the report; fileVersion is the program's file
// version text.
CReportSnapshot NvReportSnapshot(const CNVDoc& doc, const std::string& fileVersion);

// A measurer in the report's parameter font of the layout's resolution.
CReportMeasure NvReportMeasure(const CPrinterCaps& caps);

// Draws the page on the painter (in device units of the printer, origin at
// the printable area's corner): the frame, the images resampled to the
// device size of their places, their outlines, the rules and the texts.
// The images may be null.
void NvDrawReport(QPainter& painter, const CReportLayout& layout, const CDibImage* original,
                  const CDibImage* simulated);

// Draws one text item with its own font (Arial of the item's cell height,
// average width, weight and styles).
void NvDrawReportItem(QPainter& painter, const ReportTextItem& item);
