// The number rules every part of the version-2 engine follows.
//
// - Round: nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// - Fix: drops the fraction (toward zero); Int: the largest integer not
//   above the value (floor).
// - F32: a value the engine stores as a 32-bit float is rounded to single
//   precision when it is formed; the arithmetic inside one formula runs in
//   double (the build has -ffp-contract=off, so no fused multiply-add
//   changes a result).
// - Wrap1: the 1-based wrap ((r - 1) mod n) + 1 of rows and columns that
//   repeat with period n.
//
// Conversions to integers saturate (NaN gives 0), so no value read from a
// file or a record can reach an undefined conversion.
#pragma once

#include "NvRound.h"

#include <cmath>
#include <cstdint>

namespace nv2 {

// Nearest integer, halves to even, as a double (NaN and huge values pass).
inline double RoundD(double v) { return RoundHalfEvenD(v); }
// Nearest integer, halves to even, saturated to int.
inline int Round(double v) { return RoundHalfEven(v); }

inline double FixD(double v) { return std::trunc(v); }
inline int Fix(double v) { return TruncToInt(v); }

inline double IntD(double v) { return std::floor(v); }
inline int Int(double v) { return nv::SaturateToInt(std::floor(v)); }

inline float F32(double v) { return static_cast<float>(v); }

// Round to the nearest integer (halves to even), then hold within lo..hi.
inline int RoundClamp(double v, int lo, int hi) { return ClampInt(Round(v), lo, hi); }

// A byte from a value already held within 0..255: clamp, then round halves
// to even. NaN gives 0.
inline std::uint8_t ClampRoundByte(double v)
{
    if (!(v > 0.0)) return 0;                 // also NaN
    if (v > 255.0) return 255;
    return static_cast<std::uint8_t>(RoundHalfEvenD(v));
}

// ((r - 1) mod n) + 1 for n >= 1, always within 1..n (rows and columns
// below 1 wrap from the far end).
inline std::int32_t Wrap1(std::int64_t r, std::int32_t n)
{
    std::int64_t m = (r - 1) % n;
    if (m < 0) m += n;
    return static_cast<std::int32_t>(m + 1);
}

}  // namespace nv2
