// The engraving-time estimate of a thresholded engraved image, once for
// engraving along the rows (horizontal) and once along the columns
// (vertical). A pixel burns when its byte equals the polarity value. Lines
// (rows or columns) that burn are taken in blocks of up to 16 consecutive
// lines, each charged the machine's turn time and travel over the block's
// burned span (leftmost first to rightmost last burned pixel); a run of
// blank lines costs one turn and the travel across it. Burned lines count
// EngraverDpi / ImageDpi engraver lines each; blank lines do not.
//
//   T = blank / dpi / speed + turn x runs + (E / I)(turn x burned + travel / dpi / speed)
//
// in single precision, then whole minutes and the seconds left. The image
// is read once: the column extents are gathered while the rows are read.
#pragma once

#include <cstdint>

namespace nv2 {

class CImageSlotStore;
struct MachineRecord;

struct EstimateTimes {
    bool Valid = false;               // false: no speed or resolution to divide by ("n/a")
    std::int32_t HorzMinutes = 0;
    float HorzSeconds = 0.0f;
    std::int32_t VertMinutes = 0;
    float VertSeconds = 0.0f;
};

// The working figures of one direction, as the estimate accumulates them.
struct BurnLineCounts {
    float Travel = 0.0f;              // pixels across the burned spans
    std::int32_t BurnedLines = 0;
    std::int32_t BlankRuns = 0;
    float BlankLines = 0.0f;
};

// Minutes and seconds of T seconds: minutes = Fix(T / 60), seconds the
// rest; seconds that come out at 60 become 0 with one more minute.
void SplitMinutes(float seconds, std::int32_t& minutes, float& rest);
// T of one direction from its counts.
float DirectionSeconds(const BurnLineCounts& counts, float imageDpi, float engraverDpi, float speed, float turn);

// The estimate of the 8-bit engraved image open as fileNumber (width x
// height pixels). engraverSpeed is in % of the machine's maximum speed.
// False (times not Valid) when the speed or the image resolution is 0 or a
// row cannot be read.
bool EstimateEngravingTime(CImageSlotStore& store, std::int16_t fileNumber, std::int32_t width, std::int32_t height,
                           std::uint8_t polarity, std::int32_t imageDpi, float engraverDpi, float engraverSpeed,
                           const MachineRecord& machine, EstimateTimes& times);

// What the report shows for a time that could not be estimated.
constexpr const char* kEstimateNotAvailable = "n/a";

}  // namespace nv2
