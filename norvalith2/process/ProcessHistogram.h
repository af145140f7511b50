// The gray panel's histogram picture and its three level markers.
//
// The arithmetic comes first, as free functions over plain arrays, so it is
// tested without a window: the scaling of the raw and the equalised curve,
// which marker a press picks, how a dragged marker moves, the gamma text and
// the levels Auto Gray leaves. CProcessHistogram then draws the picture
// `picHist` and answers its mouse and the "Auto Gray" and "Hist Eq" buttons.
//
// The picture's own coordinates: x from -20 (left edge) to 275 (right edge),
// so gray level g lies at x = g; y from 110 (top) to -20 (bottom). Curves
// are 0..100 high; the markers lie at y = -14..-8 under the base line at
// y = -15; a press counts as a press on the markers for -16 <= y <= -5.
#pragma once

#include "GammaFigure.h"

#include <QObject>

#include <cstdint>
#include <string>

class CForm;
class CPictureBox;

namespace nv2 {

class CEngineState;
class CPreviewPipeline;

// Picture coordinates of the histogram.
constexpr double kHistLeft = -20.0;
constexpr double kHistRight = 275.0;
constexpr double kHistTop = 110.0;
constexpr double kHistBottom = -20.0;
constexpr double kHistBaseLine = -15.0;
constexpr double kMarkerBandLow = -16.0;
constexpr double kMarkerBandHigh = -5.0;

// The captions of the equalisation button: the state in force.
constexpr const char* kHistEqOnText = "Hist Eq On";
constexpr const char* kHistEqOffText = "Hist Eq Off";

// The raw curve's heights from the counts. With r = largest bin / mean bin:
// for 8 < r < 128 a bin is count / mean x 60 (the mean at 60), cut at 100;
// otherwise 100 / largest x count, so the largest reaches 100. An empty
// histogram gives no heights.
void ScaleRawHistogram(const std::int32_t counts[256], std::int32_t heights[256]);

// The equalised curve: the raw heights moved through the equalisation
// table (heights, not counts, are moved), then scaled over the occupied
// bins: max / mean > 8 puts the mean at 60 and cuts at 100, else the largest
// reaches 100.
void ScaleEqualizedHistogram(const std::int32_t rawHeights[256], const std::uint8_t equalizeTable[256],
                             std::int32_t heights[256]);

// The marker a press at (x, y) picks: 1 black, 2 mid, 3 white, 0 none. A
// press outside the marker band or more than 7 (rounded) from every marker
// picks none; a marker picks only when nearer than the earlier one's rounded
// distance, so a tie goes to the lower marker.
int MarkerAt(double x, double y, const std::int16_t levels[3]);

// Moves a dragged marker to the pointer's x (held to 0..255). Black moves
// only left of both white - 20 and mid, white only right of both black + 20
// and mid, keeping dragGamma by moving mid; mid moves only strictly between
// black and white. True when a level changed.
bool DragMarker(int marker, double x, std::int16_t levels[3], float dragGamma);

// The gamma as the gamma field shows it (GammaFigure.h), and of the levels.
using ::GammaText;
std::string GammaText(const std::int16_t levels[3]);

// Auto Gray's last step: levels holds the new black and white (at 1 % and
// 99 % of the histogram) and the old mid; mid is set from the gamma of the
// previous levels and put strictly between black and white. When black and
// white leave no level between them (a flat image) the previous levels are
// put back and the result is false.
bool SettleAutoGrayLevels(std::int16_t levels[3], const std::int16_t previous[3], float previousGamma);

// One segment of a curve, in picture coordinates, and whether it is drawn
// red (both ends cut at 100).
struct HistSegment {
    double x1, y1, x2, y2;
    bool cut;
};
// The raw curve: the rise at 0, the 255 bin-to-bin segments and the fall at
// 255 (first and last never red).
int RawCurveSegments(const std::int32_t heights[256], HistSegment out[258]);
// The equalised curve: the rise at 0, then segments joining the occupied
// levels only, then the last point to (255, E(255)).
int EqualizedCurveSegments(const std::int32_t heights[256], HistSegment out[258]);

// What the histogram needs of the window (its panels implement it).
class IHistogramHost {
public:
    virtual CEngineState& Engine() const = 0;          // Levels, HistEqFlag, EqualizeTable
    virtual CPreviewPipeline* Pipeline() const = 0;    // PreviewHistogram; nullptr while there is none
    virtual bool GrayOn() const = 0;                   // chkGray ticked
    virtual void RunProcess(int firstStage) = 0;       // FirstStage = n; Process

protected:
    ~IHistogramHost() = default;
};

// The picture `picHist` with its markers, the three fields and the two
// buttons of the gray panel. The controls are made by AddControls.
class CProcessHistogram : public QObject {
public:
    CProcessHistogram(CForm& form, IHistogramHost& host);

    // The gray panel's controls inside pnlP(1) and their handlers.
    void AddControls();

    void PlotHist();
    void TrianglePlot();

    // Handlers (public so the window and tests drive them directly).
    void MouseDown(int button, double x, double y);
    void MouseMove(int button, double x);
    void MouseUp(int button);
    void AutoGrayClick();
    void HistEqClick();

    // The marker being dragged: 0 none, 1 black, 2 mid, 3 white.
    int DraggedMarker() const { return m_dragged; }
    // A parameter record was put into the controls: the Hist Eq button names
    // the equalisation now in force and no marker drag goes on.
    void ControlsLoaded();

private:
    std::int16_t* Levels() const;

    CForm& m_form;
    IHistogramHost& m_calls;
    int m_dragged = 0;
    float m_dragGamma = 0.0f;
};

}  // namespace nv2
