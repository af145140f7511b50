/*
 * Works out how long a thresholded image takes to engrave along its rows and along its columns,
 * from one reading of the image. EstimateEngravingTime hands the burned extent of each row to a
 * CLineScan while it notes the first and last burned row of each column; a second CLineScan then
 * takes the columns from those notes without going back to the store. Each scan reduces its lines
 * to a BurnLineCounts, which DirectionSeconds turns into seconds and SplitMinutes into minutes and
 * seconds. A scan needs its lines in ascending order from 1, with Finish called once after the
 * last.
 */
#include "Nv2TimeEstimate.h"

#include "CImageSlotStore.h"
#include "MachineRecord.h"
#include "Nv2Numbers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace nv2 {

namespace {

// Also the size of m_first and m_last: Add empties the group as soon as it is full, so the index
// stays below this.
constexpr int kGroupLines = 16;

// One direction's scan: burned lines in groups, blank lines in runs.
class CLineScan {
public:
    explicit CLineScan(std::int32_t lineLength) : m_nLength(lineLength) {}

    // Line j (1-based) with its first and last burned position; burns says
    // whether it has any.
    void Add(std::int32_t j, std::int32_t first, std::int32_t last, bool burns)
    {
        if (burns) {
            if (m_bInBlank) {
                CloseBlank(j);
                m_bInBlank = false;
            }
            m_bInBurn = true;
            m_first[m_nGroup] = first;
            m_last[m_nGroup] = last;
            if (++m_nGroup == kGroupLines) AccumulateBurnGroup();
        } else {
            if (m_bInBurn) {
                // A gap closes the group early, so no span reaches across blank lines: 20 burned
                // lines and then a blank one are charged as groups of 16 and 4.
                if (m_nGroup > 0) AccumulateBurnGroup();
                m_bInBurn = false;
                m_nStart = j;
            }
            m_bInBlank = true;
        }
    }

    // After the last line j.
    void Finish(std::int32_t j)
    {
        if (m_bInBlank)
            CloseBlank(j);
        else if (m_bInBurn && m_nGroup > 0)
            AccumulateBurnGroup();
    }

    const BurnLineCounts& Counts() const { return m_counts; }

private:
    // The group's span from its lowest first to its highest last position,
    // as if the head covered it on every line of the group.
    void AccumulateBurnGroup()
    {
        // The lowest first starts above every position of a line (any width).
        std::int32_t lo = m_nLength + 1, hi = -1;
        for (int g = 0; g < m_nGroup; ++g) {
            lo = std::min(lo, m_first[g]);
            hi = std::max(hi, m_last[g]);
        }
        // Two lines burning 10..50 and 20..80 share the span 80 - 10 = 70 and add 140. The product
        // is formed in double, out of reach of 32-bit overflow.
        m_counts.Travel = F32(static_cast<double>(m_counts.Travel) + static_cast<double>(hi - lo) * m_nGroup);
        m_counts.BurnedLines += m_nGroup;
        m_nGroup = 0;
    }
    void CloseBlank(std::int32_t j)
    {
        ++m_counts.BlankRuns;
        m_counts.BlankLines = F32(static_cast<double>(m_counts.BlankLines) + (j - m_nStart));
    }

    std::int32_t m_nLength;
    BurnLineCounts m_counts;
    std::int32_t m_first[kGroupLines] = {};
    std::int32_t m_last[kGroupLines] = {};
    int m_nGroup = 0;
    // Starts at 1 because Add sets it only where burning stops, and an image may begin with blank
    // lines.
    std::int32_t m_nStart = 1;
    bool m_bInBlank = false;
    bool m_bInBurn = false;
};

}  // namespace

void SplitMinutes(float seconds, std::int32_t& minutes, float& rest)
{
    minutes = Fix(seconds / 60.0);
    rest = F32(seconds - static_cast<double>(minutes) * 60.0);
    // 125.5 seconds give 2 minutes and 5.5. The negated test also catches a NaN rest, and the
    // limit below keeps the increment from overflowing.
    if (!(rest < 60.0f)) {
        rest = 0.0f;
        if (minutes < INT32_MAX) ++minutes;
    }
}

float DirectionSeconds(const BurnLineCounts& c, float imageDpi, float engraverDpi, float speed, float turn)
{
    const float travel = F32(c.Travel / static_cast<double>(imageDpi));
    // With 500 image and 1000 engraver dpi, speed 10 and turn 0.5, a Travel of 5000 over 10 burned
    // lines gives 2 x (5 + 10 / 10) = 12 seconds.
    const float burn = F32(static_cast<double>(engraverDpi) / imageDpi *
                           (static_cast<double>(turn) * c.BurnedLines + static_cast<double>(travel) / speed));
    const float skip = F32(c.BlankLines / static_cast<double>(imageDpi) / speed + static_cast<double>(turn) * c.BlankRuns);
    return F32(static_cast<double>(skip) + burn);
}

bool EstimateEngravingTime(CImageSlotStore& store, std::int16_t fileNumber, std::int32_t width, std::int32_t height,
                           std::uint8_t polarity, std::int32_t imageDpi, float engraverDpi, float engraverSpeed,
                           const MachineRecord& machine, EstimateTimes& times)
{
    // Cleared first, so that every early return leaves Valid false.
    times = EstimateTimes();
    const float speed = F32(static_cast<double>(engraverSpeed) * machine.MaxSpeed * 0.01);
    const float turn = machine.TurnTime;
    // Without a speed or an image resolution there is nothing to divide by.
    if (!(speed > 0.0f) || !std::isfinite(speed) || imageDpi <= 0 || width < 1 || height < 1) return false;
    const std::int16_t slot = store.FindImageSlot(fileNumber);
    if (slot == 0 || store.Slot(slot).RowStride < width) return false;

    std::vector<std::uint8_t> row(static_cast<std::size_t>(store.Slot(slot).RowStride));
    // Rows count from 1, so 0 marks a column without a burned pixel. Reading the rows in ascending
    // order makes the first hit the top and the latest one the bottom.
    std::vector<std::int32_t> firstRow(static_cast<std::size_t>(width), 0), lastRow(firstRow.size(), 0);
    CLineScan rows(width);
    for (std::int32_t j = 1; j <= height; ++j) {
        std::int16_t status = kImageDone;
        store.GetImageRow(fileNumber, j, row, status);
        if (status != kImageDone) return false;
        std::int32_t first = 0, last = 0;
        for (std::int32_t x = 1; x <= width; ++x) {
            if (row[static_cast<std::size_t>(x - 1)] != polarity) continue;
            if (first == 0) first = x;
            last = x;
            std::int32_t& top = firstRow[static_cast<std::size_t>(x - 1)];
            if (top == 0) top = j;
            lastRow[static_cast<std::size_t>(x - 1)] = j;
        }
        rows.Add(j, first, last, first != 0 && last >= first);
    }
    rows.Finish(height);

    // Positions along a column are row numbers, so the line length here is the height.
    CLineScan columns(height);
    for (std::int32_t x = 1; x <= width; ++x) {
        const std::int32_t first = firstRow[static_cast<std::size_t>(x - 1)];
        const std::int32_t last = lastRow[static_cast<std::size_t>(x - 1)];
        columns.Add(x, first, last, first != 0 && last >= first);
    }
    columns.Finish(width);

    const float dpi = static_cast<float>(imageDpi);
    const float horizontal = DirectionSeconds(rows.Counts(), dpi, engraverDpi, speed, turn);
    const float vertical = DirectionSeconds(columns.Counts(), dpi, engraverDpi, speed, turn);
    // Checked before the split, so that no infinite or NaN time is converted to whole minutes.
    if (!std::isfinite(horizontal) || !std::isfinite(vertical)) return false;
    SplitMinutes(horizontal, times.HorzMinutes, times.HorzSeconds);
    SplitMinutes(vertical, times.VertMinutes, times.VertSeconds);
    times.Valid = true;
    return true;
}

}  // namespace nv2
