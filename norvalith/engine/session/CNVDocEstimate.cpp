// The machine fit of the parameter set and the engraving-time estimate.
#include "CNVDoc.h"

#include "CBmpFileImage.h"
#include "NvGcodeExport.h"
#include "NvRound.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// An intensity the refit can scale by: finite and above zero.
bool Usable(float intensity) { return std::isfinite(intensity) && intensity > 0.0f; }

// The scan of one direction: lines (rows or columns) with the first and last
// position of their counted pixels go into groups of at most 16 consecutive
// non-blank lines and runs of blank lines.
class CLinePass {
public:
    static constexpr int kGroupSize = 16;

    void Add(int index, int first, int last)
    {
        if (first < 0) {
            if (m_bInGroup) {
                if (m_nGroup > 0) CloseGroup();
                m_nBlankStart = index;
            }
            m_bInGroup = false;
            m_bInBlank = true;
            return;
        }
        if (m_bInBlank) CloseBlank(index);
        if (m_nGroup == 0 || first < m_nGroupFirst) m_nGroupFirst = first;
        if (m_nGroup == 0 || last > m_nGroupLast) m_nGroupLast = last;
        ++m_nGroup;
        m_bInGroup = true;
        if (m_nGroup == kGroupSize) CloseGroup();
    }

    void Finish(int lastIndex)
    {
        if (m_bInBlank)
            CloseBlank(lastIndex);
        else if (m_bInGroup && m_nGroup > 0)
            CloseGroup();
    }

    std::int64_t m_nSpans = 0;        // P: span x lines, over the closed groups
    std::int64_t m_nLines = 0;        // R: non-blank lines in closed groups
    std::int64_t m_nBlanks = 0;       // B: blank lines counted
    std::int64_t m_nBlankRuns = 0;    // N: blank runs

private:
    void CloseGroup()
    {
        m_nSpans += static_cast<std::int64_t>(m_nGroupLast - m_nGroupFirst) * m_nGroup;
        m_nLines += m_nGroup;
        m_nGroup = 0;
    }
    void CloseBlank(int index)
    {
        ++m_nBlankRuns;
        // A run at the very start counts from line 1, so one line fewer; a
        // one-line image that is all blank would count -1 lines: never less
        // than none.
        if (index > m_nBlankStart) m_nBlanks += index - m_nBlankStart;
        m_bInBlank = false;
    }

    bool m_bInGroup = false;
    bool m_bInBlank = false;
    int m_nGroup = 0;
    int m_nGroupFirst = 0;
    int m_nGroupLast = 0;
    int m_nBlankStart = 1;
};

// Whole minutes and the remaining seconds (0 <= seconds < 60).
void SplitTime(double seconds, int& minutesOut, double& secondsOut)
{
    int minutes = TruncToInt(seconds * (1.0 / 60.0));
    double rest = seconds - static_cast<double>(minutes) * 60.0;
    if (rest >= 60.0) {
        rest = 0.0;
        if (minutes < INT_MAX) ++minutes;
    }
    minutesOut = minutes;
    secondsOut = rest;
}

}  // namespace

void CNVDoc::SyncMachineToParameters()
{
    CParameterSet& p = m_params;
    const float before = static_cast<float>(p.GetBurnIntensity());
    p.m_fImageDpi = static_cast<float>(m_nDpiX != 0 ? m_nDpiX : m_machine.m_nDpi);
    p.m_fMachineDpi = static_cast<float>(m_machine.m_nDpi);
    p.m_fLaserPower = m_machine.m_fPower;
    p.m_fSpotSize = m_machine.m_fSpotSize;
    p.m_fMaxSpeed = m_machine.m_fMaxSpeed;

    // Refit power and speed so the burn intensity stays what it was. An
    // intensity of zero (or one that is not a number: zero speed or dpi)
    // gives nothing to scale by; the percentages then stay as they are.
    const float after = static_cast<float>(p.GetBurnIntensity());
    if (!Usable(before) || !Usable(after)) return;
    const bool maximizePower = m_bMaximizePower != 0;
    p.ScalePowerSpeed(before / after, maximizePower);
    float previous = after;
    for (int i = 0; i < 10; ++i) {
        const float e = static_cast<float>(p.GetBurnIntensity());
        if (!Usable(e)) break;
        const float f = 1.0f / e;
        p.ScalePowerSpeed(before * f, maximizePower);
        if (std::fabs(e - previous) * f < 0.00005f) break;
        previous = e;
    }
}

void CNVDoc::EstimateEngravingTime()
{
    // A GRBL laser takes as long as the moves of the G-code the session
    // writes for it; G-code that cannot be made leaves the previous
    // estimate, as a missing speed does below.
    if (m_machine.m_grbl.m_bDriven) {
        CNoGcodeProgress quiet;
        CGcodeResult result;
        if (!NvEstimateGcode(GcodeJob(), quiet, result) || !std::isfinite(result.dSeconds)) return;
        SplitTime(result.dSeconds, m_nHorzMinutes, m_dHorzSeconds);
        m_nVertMinutes = 0;
        m_dVertSeconds = 0.0;
        m_bGrblTimeEstimate = true;
        m_bTimeEstimated = true;
        return;
    }
    const double imageDpi = m_params.m_fImageDpi;
    const double machineDpi = m_params.m_fMachineDpi;
    const double speed = static_cast<double>(m_machine.m_fMaxSpeed) * m_params.m_fSpeedPercent * 0.01;
    const double turn = m_machine.m_fTurnTime;
    // Without a speed or resolution there is no time to compute: the
    // previous estimate stays.
    if (!(imageDpi > 0.0) || !(machineDpi > 0.0) || !(speed > 0.0) || !std::isfinite(imageDpi) ||
        !std::isfinite(machineDpi) || !std::isfinite(speed) || !std::isfinite(turn))
        return;
    // The 8-bit engravable image is never inverted: with positive polarity
    // the laser runs over its white pixels.
    const std::uint8_t counted = m_params.m_nReversePolarity == 1 ? 0 : 255;

    bool ok = false;
    CBmpFileImage file(GetTempFilePath(TEMP_ENGRAVED8), ok);
    if (!ok || file.BitsPerPixel() != 8 || !file.Open()) return;
    const int width = file.Width();
    const int height = file.Height();
    std::vector<std::uint8_t> row(static_cast<std::size_t>(file.GetRowStride()));
    std::vector<int> firstRow(static_cast<std::size_t>(width), -1);
    std::vector<int> lastRow(static_cast<std::size_t>(width), -1);

    CLinePass rows;
    for (int y = 0; y < height; ++y) {
        if (!file.ReadRow(row.data(), y)) {
            file.Close();
            return;
        }
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x) {
            if (row[static_cast<std::size_t>(x)] != counted) continue;
            if (first < 0) first = x;
            last = x;
            if (firstRow[static_cast<std::size_t>(x)] < 0) firstRow[static_cast<std::size_t>(x)] = y;
            lastRow[static_cast<std::size_t>(x)] = y;
        }
        rows.Add(y, first, last);
    }
    rows.Finish(height - 1);
    file.Close();

    CLinePass columns;
    for (int x = 0; x < width; ++x)
        columns.Add(x, firstRow[static_cast<std::size_t>(x)], lastRow[static_cast<std::size_t>(x)]);
    columns.Finish(width - 1);

    auto timeOf = [&](const CLinePass& pass) {
        return (machineDpi / imageDpi) *
                   (static_cast<double>(pass.m_nSpans) / imageDpi / speed + static_cast<double>(pass.m_nLines) * turn) +
               (static_cast<double>(pass.m_nBlanks) / imageDpi / speed + static_cast<double>(pass.m_nBlankRuns) * turn);
    };
    const double horizontal = timeOf(rows);
    const double vertical = timeOf(columns);
    if (!std::isfinite(horizontal) || !std::isfinite(vertical)) return;
    SplitTime(horizontal, m_nHorzMinutes, m_dHorzSeconds);
    SplitTime(vertical, m_nVertMinutes, m_dVertSeconds);
    m_bGrblTimeEstimate = false;
    m_bTimeEstimated = true;
}

void CNVDoc::EstimateForNewMachine()
{
    m_nHorzMinutes = m_nVertMinutes = 0;
    m_dHorzSeconds = m_dVertSeconds = 0.0;
    m_bTimeEstimated = false;
    m_bGrblTimeEstimate = false;
    if (m_bFinalDone) EstimateEngravingTime();
}
