// Rounding and truncation to integers, as the image operations need them.
//
// Each operation of the engine names the rule it uses: the unsharp mask,
// error diffusion, burn kernel and resampler round half to even; resolutions,
// noise weights and the material palette round half away from zero; mixing
// weights and kernel sizes truncate. Conversions saturate: NaN gives 0 and
// values outside the int range give INT_MIN / INT_MAX, so no caller can reach
// an undefined float-to-int conversion.
#pragma once

#include <cmath>
#include <climits>
#include <cstdint>

namespace nv {

// Saturating conversion of an already integral double to int.
inline int SaturateToInt(double v)
{
    if (!(v == v)) return 0;                          // NaN
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int>(v);
}

inline std::int64_t SaturateToInt64(double v)
{
    if (!(v == v)) return 0;
    if (v >= 9223372036854775807.0) return INT64_MAX;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(v);
}

}  // namespace nv

// Ties go to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// Adding and removing 1.5 x 2^52 rounds in the FPU's default
// round-to-nearest-even mode; beyond 2^52 every double is already integral.
inline double RoundHalfEvenD(double v)
{
    if (!(std::fabs(v) < 4503599627370496.0)) return v;   // also passes NaN
    const double magic = 6755399441055744.0;
    return v >= 0 ? (v + magic) - magic : -((-v + magic) - magic);
}

inline int RoundHalfEven(double v) { return nv::SaturateToInt(RoundHalfEvenD(v)); }

// Ties go away from zero (2.5 -> 3, -2.5 -> -3).
inline double RoundHalfAwayD(double v) { return std::round(v); }

inline int RoundHalfAway(double v) { return nv::SaturateToInt(std::round(v)); }

// trunc(v + 0.5): ties go up (2.5 -> 3, -2.5 -> -2). The tone table and the
// grey conversion use it.
inline int RoundHalfUp(double v) { return nv::SaturateToInt(std::trunc(v + 0.5)); }

// Truncation toward zero.
inline int TruncToInt(double v) { return nv::SaturateToInt(std::trunc(v)); }

// Clamp helper used by the pixel loops.
inline int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
