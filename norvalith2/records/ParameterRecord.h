// The processing parameters of one engraving job: 39 fields, 118 bytes
// packed. The same packed record lives in material data files (at offset
// 300), parameter-set files (at offset 109) and the session-state file (at
// offset 0). Array fields keep their declared bounds: ColorAdjust(1..5),
// Levels(1..3), PatternParams(1..6).
#pragma once

#include "CFixedText.h"
#include "CRangeArray.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nv {
class CByteReader;
class CByteWriter;
}

namespace nv2 {

// A value a reader brought into its range: the name the windows show it
// by, the value as stored and as taken, as text.
struct ClampedValue {
    std::string name;
    std::string stored;
    std::string taken;
    bool operator==(const ClampedValue&) const = default;
};
using ClampedValues = std::vector<ClampedValue>;

struct ParameterRecord {
    static constexpr std::size_t kSize = 118;

    CFixedText<8> MaterialCode;                 // file stem of the material
    std::int16_t ColorAdjusted = 0;             // flag: a colour bar is off neutral
    CRangeArray<std::int16_t, 1, 5> ColorAdjust; // brightness, contrast, red, green, blue
    std::int16_t GrayOn = 0;
    std::int16_t SharpOn = 0;
    std::int16_t ScreenOn = 0;
    std::int16_t DitherOn = 0;
    std::int16_t PatternOn = 0;
    std::int16_t ThreshOn = 0;
    std::int16_t EngraveOn = 0;
    std::int16_t SynchOn = 0;
    std::int16_t BigPicsOn = 0;
    std::int16_t BigQualityOn = 0;
    std::int16_t FocusSynchOn = 0;
    std::int16_t ShowSpotOn = 0;
    CRangeArray<std::int16_t, 1, 3> Levels;     // black, mid, white; negative black = from the image
    float Gamma = 0.0f;
    std::int16_t HistEqOn = 0;
    std::int16_t SmoothExtent = 0;
    std::int16_t SharpStrength = 0;
    std::int16_t NoiseGain = 0;
    std::int16_t EDdensity = 0;
    std::int16_t PatternDpi = 0;
    CRangeArray<std::int16_t, 1, 6> PatternParams; // type, black width, grey width, angle, 2 unused
    std::int16_t ScreenPercent = 0;
    std::int16_t ThreshLevel = 0;
    float PowerPercent = 0.0f;
    float SpeedPercent = 0.0f;
    std::int16_t EngraveDpi = 0;
    std::int16_t ImageDpi = 0;
    std::int16_t Spare = 0;
    float LensSpot = 0.0f;                      // inches
    std::int16_t FocusX = 0;
    std::int16_t FocusY = 0;
    float LaserWatts = 0.0f;
    float MaxSpeed = 0.0f;                      // inches per second
    std::int16_t MirrorOn = 0;
    std::int16_t Polarity = 0;                  // 0 positive, 1 reverse
    std::int16_t SelectedPanel = 0;

    void Pack(std::uint8_t* out) const;         // exactly kSize bytes
    void Unpack(const std::uint8_t* in);        // exactly kSize bytes
    void Pack(nv::CByteWriter& out) const;      // appends kSize bytes
    // Reads kSize bytes at the reader's position; false, record unchanged,
    // when fewer remain.
    bool Unpack(nv::CByteReader& in);

    // Brings every value into the range the program's windows can set
    // (stage values, percentages, resolutions, lens, machine figures; a gamma
    // or a Single that is not a finite number gets a usable value). Records
    // read from files go through this before anyone computes with them.
    // True when something had to change. Given a list, each value it
    // changed is added to it in the record's order, for a note to the user;
    // the grey levels are left out of it, as every reader takes them from
    // the next image.
    bool ClampToRanges(ClampedValues* listed = nullptr);
    // Whether every Single is a finite number within the range its window
    // shows: gamma 0.1 to 10, power % and speed % 0 to 100, lens spot .001
    // to .02 inches, laser 1 to 300 watts at 10 to 50 inches/second. A
    // record read from a file that fails this is refused with the file.
    bool SinglesInRange() const;

    // Image-dependent grey levels: all three -1.
    void ResetLevels();

    bool operator==(const ParameterRecord&) const = default;
};

}  // namespace nv2
