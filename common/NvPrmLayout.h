// Byte layout of the version-2 parameter record and of the .prm parameter
// file that holds one. Version 2 reads and writes these files; the main
// program imports them. Both take their offsets from here.
//
// The .prm file: the 9-byte signature "NORVALITH" (no terminator), a
// description of 100 single-byte characters padded with spaces, then the
// 118-byte parameter record. Little-endian; Integer fields are 16-bit
// signed, Single fields 32-bit IEEE 754, flags are Integers 0 (off) or -1
// (on); no padding between fields.
#pragma once

#include <cstddef>

namespace nv::prm {

constexpr std::size_t kSignatureSize = 9;
constexpr char kSignature[kSignatureSize + 1] = "NORVALITH";
constexpr std::size_t kDescriptionOffset = 9;
constexpr std::size_t kDescriptionSize = 100;
constexpr std::size_t kRecordOffset = 109;
constexpr std::size_t kRecordSize = 118;
constexpr std::size_t kFileSize = 227;

// Offsets inside the parameter record (add kRecordOffset for the file).
enum RecordOffset : std::size_t {
    kMaterialCode = 0,          // fixed text of 8: the material's file stem
    kMaterialCodeSize = 8,
    kColorAdjusted = 8,         // flag
    kColorAdjust = 10,          // 5 Integers: brightness, contrast, red, green, blue
    kGrayOn = 20,               // flags, 2 bytes each, in this order
    kSharpOn = 22,
    kScreenOn = 24,
    kDitherOn = 26,
    kPatternOn = 28,
    kThreshOn = 30,
    kEngraveOn = 32,
    kSynchOn = 34,
    kBigPicsOn = 36,
    kBigQualityOn = 38,
    kFocusSynchOn = 40,
    kShowSpotOn = 42,
    kLevels = 44,               // 3 Integers: black, mid, white
    kGamma = 50,                // Single
    kHistEqOn = 54,             // flag
    kSmoothExtent = 56,         // Integers
    kSharpStrength = 58,
    kNoiseGain = 60,
    kEDdensity = 62,
    kPatternDpi = 64,
    kPatternParams = 66,        // 6 Integers
    kScreenPercent = 78,
    kThreshLevel = 80,
    kPowerPercent = 82,         // Single
    kSpeedPercent = 86,         // Single
    kEngraveDpi = 90,           // Integer
    kImageDpi = 92,             // Integer
    kSpare = 94,                // Integer
    kLensSpot = 96,             // Single, inches
    kFocusX = 100,              // Integers
    kFocusY = 102,
    kLaserWatts = 104,          // Single
    kMaxSpeed = 108,            // Single
    kMirrorOn = 112,            // flag
    kPolarity = 114,            // Integer 0 positive, 1 reverse
    kSelectedPanel = 116,       // Integer
};

}  // namespace nv::prm
