/*
 * Converts a material record between its fields and 300 packed bytes, and tests or repairs its
 * numbers. One template walks the fields in layout order; Pack and Unpack give it a writing or a
 * reading cursor, so both directions share one layout. Unpack takes the bytes as they come, and
 * the checks then work on the fields.
 */
#include "MaterialRecord.h"

#include "PackCursor.h"
#include "RecordRanges.h"

#include <algorithm>
#include <cmath>

namespace nv2 {

namespace {

// The order of calls is the layout, because the cursor only adds up field sizes: texts 60, four
// whole numbers 8, ColorModel 80 and two whole numbers 4 put BurnColors at 152, which is
// kBurnColorsOffset. Dropping or moving a line, even a spare, shifts whatever follows it.
template <class Cursor, class Rec>
void WalkMaterial(Cursor& c, Rec& r)
{
    c.Text(r.MaterialType);
    c.Text(r.MaterialName);
    c.I16(r.SampleDpiX);
    c.I16(r.SampleDpiY);
    c.I16(r.SynthSample);
    c.I16(r.Spare1);
    for (std::size_t k = 0; k < r.ColorModel.size(); ++k) c.F32(r.ColorModel[k]);
    c.I16(r.ColorMode);
    c.I16(r.Spare2);
    for (std::size_t k = 0; k < r.BurnColors.size(); ++k) c.U8(r.BurnColors[k]);
    c.I16(r.CalibCount);
    for (std::size_t k = 0; k < r.CalibTable.size(); ++k) c.F32(r.CalibTable[k]);
    c.I16(r.SigmaCount);
    for (std::size_t k = 0; k < r.SigmaTable.size(); ++k) c.F32(r.SigmaTable[k]);
    c.I16(r.Spare3);
    c.F32(r.CalibLens);
    c.F32(r.CalibWatts);
    c.F32(r.CalibMaxSpeed);
    c.F32(r.Spare4);
    c.F32(r.CalibSpeedPercent);
    c.I16(r.Spare5);
    c.I16(r.Spare6);
}

}  // namespace

void MaterialRecord::Pack(std::uint8_t* out) const
{
    detail::CPackCursor c(out);
    WalkMaterial(c, *this);
}

void MaterialRecord::Unpack(const std::uint8_t* in)
{
    detail::CUnpackCursor c(in);
    WalkMaterial(c, *this);
}

bool MaterialRecord::ClampCounts()
{
    bool changed = false;
    for (std::int16_t* count : {&CalibCount, &SigmaCount}) {
        if (*count < 0 || *count > 11) {
            *count = *count < 0 ? 0 : 11;
            changed = true;
        }
    }
    return changed;
}

bool MaterialRecord::SinglesInRange() const
{
    using namespace ranges;
    for (float v : ColorModel)
        if (!std::isfinite(v)) return false;
    for (const auto* table : {&CalibTable, &SigmaTable})
        for (float v : *table)
            if (!std::isfinite(v)) return false;
    if (!std::isfinite(Spare4)) return false;
    for (int k = 1; k <= 6; ++k)
        if (!InRange(ColorModel(k), 0.0f, kColourMax)) return false;
    if (!InRange(CalibTable(1), kEnergyMin, kEnergyMax)) return false;
    // The (power %, value) pairs the calibration has.
    const int count = std::clamp<int>(CalibCount, 0, 11);
    // A pair needs both its elements within the count: 11 gives five pairs, 4 gives only (2, 3),
    // and 1 or less gives none.
    for (int k = 2; k + 1 <= count; k += 2) {
        if (!(CalibTable(k) > 0.0f && CalibTable(k) <= kPlainMax)) return false;
        if (!InRange(CalibTable(k + 1), 0.0f, kPlainMax)) return false;
    }
    return InRange(SigmaTable(1), kSigmaMin, kSigmaMax) && InRange(CalibLens, kLensMin, kLensMax) &&
           InRange(CalibWatts, kWattsMin, kWattsMax) && InRange(CalibMaxSpeed, kSpeedMin, kSpeedMax) &&
           CalibSpeedPercent > 0.0f && CalibSpeedPercent <= kPercentMax;
}

// Zero may itself be out of range, as for CalibLens with its minimum of .001, so this does not
// make a refused record pass SinglesInRange.
void MaterialRecord::ClampValues()
{
    for (float& v : ColorModel) ranges::ZeroIfNotFinite(v);
    for (float& v : CalibTable) ranges::ZeroIfNotFinite(v);
    for (float& v : SigmaTable) ranges::ZeroIfNotFinite(v);
    for (float* v : {&CalibLens, &CalibWatts, &CalibMaxSpeed, &Spare4, &CalibSpeedPercent}) ranges::ZeroIfNotFinite(*v);
}

}  // namespace nv2
