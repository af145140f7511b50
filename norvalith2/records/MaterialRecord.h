// The material being engraved: 22 fields, 300 bytes packed, the first part
// of a material data file MATERIAL/<stem>.DAT. The program only reads it.
// Array fields keep their declared bounds: ColorModel(1..20),
// BurnColors(channel 1..3 red green blue, colour 1..10), CalibTable(1..11),
// SigmaTable(1..11).
#pragma once

#include "CFixedText.h"
#include "CRangeArray.h"

#include <cstddef>
#include <cstdint>

namespace nv2 {

struct MaterialRecord {
    static constexpr std::size_t kSize = 300;
    // Offsets a reader of the packed form may need.
    static constexpr std::size_t kBurnColorsOffset = 152;
    static constexpr std::size_t kCalibTableOffset = 184;

    CFixedText<20> MaterialType;
    CFixedText<40> MaterialName;
    std::int16_t SampleDpiX = 0;                // resolution of a synthesised picture
    std::int16_t SampleDpiY = 0;
    std::int16_t SynthSample = 0;               // non-zero: synthesise the picture
    std::int16_t Spare1 = 0;
    CRangeArray<float, 1, 20> ColorModel;       // (1)-(3) blue, green, red bases; (4)-(6) spreads
    std::int16_t ColorMode = 0;                 // 1 one-colour, 2 two-colour
    std::int16_t Spare2 = 0;
    CRangeArray2<std::uint8_t, 1, 3, 1, 10> BurnColors;
    std::int16_t CalibCount = 0;                // used elements of CalibTable
    CRangeArray<float, 1, 11> CalibTable;       // base energy, then (power %, value) pairs
    std::int16_t SigmaCount = 0;
    CRangeArray<float, 1, 11> SigmaTable;       // (1) base spot width
    std::int16_t Spare3 = 0;
    float CalibLens = 0.0f;
    float CalibWatts = 0.0f;
    float CalibMaxSpeed = 0.0f;
    float Spare4 = 0.0f;
    float CalibSpeedPercent = 0.0f;
    std::int16_t Spare5 = 0;
    std::int16_t Spare6 = 0;

    void Pack(std::uint8_t* out) const;         // exactly kSize bytes
    void Unpack(const std::uint8_t* in);        // exactly kSize bytes

    // The counts of CalibTable and SigmaTable within 0..11. True when a
    // count had to change: the record was damaged.
    bool ClampCounts();
    // Singles that are not finite numbers become 0.
    void ClampValues();
    // Whether every Single is a finite number, and those the windows and
    // the laser model use lie within their ranges: the colour bases and
    // spreads 0 to 255, the base energy 10 to 3000, the calibration pairs'
    // powers above 0 and values from 0 (both at most 10000), the base spot
    // width 0.1 to 5, the calibration lens .001 to .02 inches, laser 1 to
    // 300 watts at 10 to 50 inches/second and a speed % above 0 and at most
    // 100. A material file whose record fails this is refused.
    bool SinglesInRange() const;

    bool operator==(const MaterialRecord&) const = default;
};

}  // namespace nv2
