/*
 * Packs and unpacks the 110-byte machine record and checks the values that come out of it. Unpack
 * stores whatever the bytes say, so a record from a file goes through ClampCounts, then
 * SinglesInRange, then ClampValues before its values are relied on.
 */
#include "MachineRecord.h"

#include "PackCursor.h"
#include "RecordRanges.h"

#include <algorithm>
#include <cmath>

namespace nv2 {

namespace {

// Pack and Unpack share this walk, so the two directions cannot differ in layout. The order of the
// calls is the file format: moving one shifts the fields after it. The two arrays take 40 and 20
// bytes, the name 20 and the other fields 30.
template <class Cursor, class Rec>
void WalkMachine(Cursor& c, Rec& r)
{
    c.Text(r.MachineName);
    c.I16(r.Spare);
    c.I16(r.MachineIndex);
    c.F32(r.LaserWatts);
    c.I16(r.LensCount);
    for (std::size_t k = 0; k < r.LensSpots.size(); ++k) c.F32(r.LensSpots[k]);
    c.F32(r.MaxSpeed);
    c.F32(r.TurnTime);
    c.I16(r.DpiCount);
    for (std::size_t k = 0; k < r.Dpis.size(); ++k) c.I16(r.Dpis[k]);
    c.I16(r.LensIndex);
    c.I16(r.DpiIndex);
    c.F32(r.AlwaysUseLens);
    c.I16(r.AlwaysUseDpi);
}

bool ClampCount(std::int16_t& n, int hi)
{
    if (n >= 0 && n <= hi) return false;
    n = static_cast<std::int16_t>(n < 0 ? 0 : hi);
    return true;
}

// With a count of 3, an index of 4 or -2 becomes -1, while 0 and -1 both stay as they are.
bool ClampIndex(std::int16_t& i, int count)
{
    if (i == -1 || i == 0 || (i >= 1 && i <= count)) return false;
    i = -1;
    return true;
}

}  // namespace

void MachineRecord::Pack(std::uint8_t* out) const
{
    detail::CPackCursor c(out);
    WalkMachine(c, *this);
}

void MachineRecord::Unpack(const std::uint8_t* in)
{
    detail::CUnpackCursor c(in);
    WalkMachine(c, *this);
}

bool MachineRecord::ClampCounts()
{
    bool changed = ClampCount(LensCount, kMaxLenses);
    changed |= ClampCount(DpiCount, kMaxDpis);
    return changed;
}

bool MachineRecord::SinglesInRange() const
{
    using namespace ranges;
    // All ten places must be finite, even those beyond LensCount; only the listed ones must also
    // lie within the lens range.
    for (float v : LensSpots)
        if (!std::isfinite(v)) return false;
    const int lenses = std::clamp<int>(LensCount, 0, kMaxLenses);
    for (int k = 1; k <= lenses; ++k)
        if (!ZeroOrInRange(LensSpots(k), kLensMin, kLensMax)) return false;
    return ZeroOrInRange(LaserWatts, kWattsMin, kWattsMax) && ZeroOrInRange(MaxSpeed, kSpeedMin, kSpeedMax) &&
           InRange(TurnTime, 0.0f, kTurnMax) && ZeroOrInRange(AlwaysUseLens, kLensMin, kLensMax);
}

void MachineRecord::ClampValues()
{
    // Needs counts already within 0..10, so ClampCounts has to run before this.
    ClampIndex(LensIndex, LensCount);
    ClampIndex(DpiIndex, DpiCount);
    for (float& v : LensSpots) ranges::ZeroIfNotFinite(v);
    for (float* v : {&LaserWatts, &MaxSpeed, &TurnTime, &AlwaysUseLens}) ranges::ZeroIfNotFinite(*v);
}

}  // namespace nv2
