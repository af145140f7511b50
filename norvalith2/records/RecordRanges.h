// The ranges the Single (32-bit float) fields of the version-2 records may
// hold: what the windows can show and set, and what the laser model can
// compute with. A record read from a file with a Single outside its range
// (a NaN, an infinity, a negative or huge value) is damaged, and the file is
// refused as a whole.
#pragma once

#include <cmath>

namespace nv2::ranges {

// A NaN or an infinity becomes 0; true when it was one.
inline bool ZeroIfNotFinite(float& v)
{
    if (std::isfinite(v)) return false;
    v = 0.0f;
    return true;
}

// Gamma of the grey levels: the histogram's mid marker lies between black
// and white for 0.1 to 10 (the gamma of every pair of distinct levels is
// inside this range).
constexpr float kGammaMin = 0.1f;
constexpr float kGammaMax = 10.0f;
// Power % and speed % (the engraver bars, 0 to 100 %).
constexpr float kPercentMax = 100.0f;
// Lens spot sizes in inches (the preferences window adds .001 to .02).
constexpr float kLensMin = 0.001f;
constexpr float kLensMax = 0.02f;
// Laser power in watts, maximum speed in inches/second, turn time in
// seconds (the preferences window's bounds).
constexpr float kWattsMin = 1.0f;
constexpr float kWattsMax = 300.0f;
constexpr float kSpeedMin = 10.0f;
constexpr float kSpeedMax = 50.0f;
constexpr float kTurnMax = 1.0f;
// A material's base energy and base spot width (the calibration bars,
// 10 to 3000 and 0.1 to 5).
constexpr float kEnergyMin = 10.0f;
constexpr float kEnergyMax = 3000.0f;
constexpr float kSigmaMin = 0.1f;
constexpr float kSigmaMax = 5.0f;
// A colour level of the material model.
constexpr float kColourMax = 255.0f;
// Values no window shows (calibration pairs): finite and at most this.
constexpr float kPlainMax = 10000.0f;

// False for a NaN as well.
inline bool InRange(float v, float lo, float hi)
{
    return v >= lo && v <= hi;
}

// 0 (none) or within lo..hi.
inline bool ZeroOrInRange(float v, float lo, float hi)
{
    return v == 0.0f || InRange(v, lo, hi);
}

}  // namespace nv2::ranges
