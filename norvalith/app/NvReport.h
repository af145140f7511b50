// The session report: the information sheet of a session (title with date
// and program version, the original and simulated images side by side, the
// image facts, the processing parameters with the engraving-time
// estimates, the engraver's data and the engraver's comments), one page
// where the paper holds it, else continued on further sheets.
//
// The report is laid out by a pure function of the printer's capabilities,
// a snapshot of the session, the local time and a text measurer, all in the
// printer's device units; drawing the layout is a separate step that needs
// only a painter and the two images. So the layout is tested without a
// printer, and printing, the preview and a PDF draw the same pages.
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
class QPagedPaintDevice;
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
    double gcodeFeed = 0.0;             // a GRBL laser's feed, the G-code's F in mm/min; else 0
    std::string materialType, materialName;

    int horzMinutes = 0, vertMinutes = 0;
    double horzSeconds = 0.0, vertSeconds = 0.0;
    bool timeNotComputed = false;       // no estimate for this image: "not computed"
    bool timeRowsOnly = false;          // a GRBL laser's G-code time, by rows: no vertical time

    std::string fileVersion;
};

// The size of a text in device units (width, height).
struct CReportExtent {
    int cx = 0;
    int cy = 0;
};
using CReportMeasure = std::function<CReportExtent(const std::string& text)>;

// A line of the report (the rules between its blocks).
struct CReportLine {
    CNvPoint from, to;
};

// One sheet of the report, in layout units.
struct CReportPage {
    CNvRect frame;
    CNvRect boxA, boxB;          // the two image boxes (zero: the images are on another sheet)
    CNvRect fitA, fitB;          // where the images go (empty: no image)
    std::vector<CReportLine> lines;
    std::vector<ReportTextItem> items;
};

// A laid-out report. Where every block fits on the printer's page the
// report is that one page, in the printer's device units. A page too
// narrow or too low for a block has its frame's content scaled down until
// the widest line and the tallest block fit, image boxes no taller than
// the frame; the blocks that still do not fit below the ones before them
// continue on further sheets, each with the title, the date and the
// version. Layout units map to device units as
//     device = origin + scale x layout.
struct CReportLayout {
    std::vector<CReportPage> pages;
    double scale = 1.0;
    double originX = 0.0, originY = 0.0;

    // The figures the report was built from.
    struct Font {
        int height = 0, width = 0;
    };
    Font title, small, path, caption, parameter, heading;
    int g = 0;                   // vertical step
    int colX = 0;                // text column
    CNvRect commentBlock;        // the first comment line's box
    int commentLines = 0;        // comment lines printed (at most 11)

    using Line = CReportLine;
};

// At most this many comment lines print.
constexpr int kReportMaxCommentLines = 11;
// A paragraph of comments wider than this (device units at 600 dpi; the
// same width in inches at any resolution) wraps.
constexpr int kReportWrapWidth = 2200;
// The report reads at most this many characters of the comments (a line
// break one), as many as the comments box holds: a session may keep
// megabytes, of which only the start can print.
constexpr int kReportCommentChars = 4000;
// The last comment line that prints, in place of the comments' own, when
// they go on past what the report prints.
constexpr char kReportCommentsCut[] = "(The rest of the comments does not fit on the report.)";

// The report's texts in the main program's string table. Idempotent.
void NvAddReportStrings();

// "%#x (%#I:%M %p)": the long date, a blank, and in parentheses the hour on
// the 12-hour clock without leading zero, the minutes and AM or PM.
std::string NvReportDateText(const std::tm& now);

// The comment lines as the report wraps them at the width: the lines that
// print (at most kReportMaxCommentLines), from at most the first
// kReportCommentChars characters of the comments. A paragraph wider than
// the width wraps at the word that crosses it, which stays on the line it
// crossed; a word wider than the width itself breaks into pieces of whole
// characters that each fill a line, its last piece going on as a word.
// Where text of the comments is left over (past the lines that print or
// the characters read), the last line is kReportCommentsCut; left-over
// blanks and line breaks are nothing to say. The wrap stops at the line
// after the last that prints: what cannot print is not measured.
std::vector<std::string> NvWrapReportComments(const std::string& comments, const CReportMeasure& measure,
                                              int wrapWidth = kReportWrapWidth);

// The report of the snapshot on a printer with the capabilities at the
// time. measure gives extents in the parameter font: the comments are
// wrapped with it, and it tells whether the texts fit the page's width.
CReportLayout NvLayoutReport(const CPrinterCaps& caps, const CReportSnapshot& snapshot, const std::tm& now,
                             const CReportMeasure& measure);

// The session's values for the report; fileVersion is the program's file
// version text.
CReportSnapshot NvReportSnapshot(const CNVDoc& doc, const std::string& fileVersion);

// A measurer in the report's parameter font of the layout's resolution.
CReportMeasure NvReportMeasure(const CPrinterCaps& caps);

// Draws one sheet of the report on the painter (in device units of the
// printer, origin at the printable area's corner): the frame, the images
// resampled to the device size of their places, their outlines, the rules
// and the texts. The images may be null.
void NvDrawReport(QPainter& painter, const CReportLayout& layout, int page, const CDibImage* original,
                  const CDibImage* simulated);

// Draws every sheet of the report, a new page of the device before each
// after the first. False when the device refused a new page.
bool NvDrawReportPages(QPainter& painter, QPagedPaintDevice& device, const CReportLayout& layout,
                       const CDibImage* original, const CDibImage* simulated);

// Draws one text item with its own font (Arial of the item's cell height,
// average width, weight and styles).
void NvDrawReportItem(QPainter& painter, const ReportTextItem& item);
