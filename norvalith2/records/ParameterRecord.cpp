/*
 * Moves the processing parameters between fields and a 118-byte block, and checks or corrects
 * their values. The raw Pack and Unpack place each field at a named layout offset, and the stream
 * overloads wrap them. Unpack checks no values, so a record from a file goes through
 * SinglesInRange, which only answers yes or no, and then ClampToRanges, which changes fields. The
 * clamping runs through a small helper that remembers whether anything changed and can list the
 * changes as text.
 */
#include "ParameterRecord.h"

#include "NvBytes.h"
#include "NvPrmLayout.h"
#include "RecordRanges.h"

#include <cmath>
#include <cstdio>

namespace nv2 {

namespace L = nv::prm;

// The header and the layout each state the record size. If they differ the build stops, since
// callers size their buffers by kSize while the offsets come from the layout.
static_assert(ParameterRecord::kSize == L::kRecordSize);

// Each field has its own offset, so the order of these lines is free, but a field must use the
// same offset and width here and in Unpack. Array elements lie two bytes apart and the index
// counts from 0: ColorAdjust(3) is ColorAdjust[2], stored at kColorAdjust + 4.
void ParameterRecord::Pack(std::uint8_t* out) const
{
    MaterialCode.Store(out + L::kMaterialCode);
    nv::PutI16(out + L::kColorAdjusted, ColorAdjusted);
    for (std::size_t k = 0; k < ColorAdjust.size(); ++k) nv::PutI16(out + L::kColorAdjust + 2 * k, ColorAdjust[k]);
    nv::PutI16(out + L::kGrayOn, GrayOn);
    nv::PutI16(out + L::kSharpOn, SharpOn);
    nv::PutI16(out + L::kScreenOn, ScreenOn);
    nv::PutI16(out + L::kDitherOn, DitherOn);
    nv::PutI16(out + L::kPatternOn, PatternOn);
    nv::PutI16(out + L::kThreshOn, ThreshOn);
    nv::PutI16(out + L::kEngraveOn, EngraveOn);
    nv::PutI16(out + L::kSynchOn, SynchOn);
    nv::PutI16(out + L::kBigPicsOn, BigPicsOn);
    nv::PutI16(out + L::kBigQualityOn, BigQualityOn);
    nv::PutI16(out + L::kFocusSynchOn, FocusSynchOn);
    nv::PutI16(out + L::kShowSpotOn, ShowSpotOn);
    for (std::size_t k = 0; k < Levels.size(); ++k) nv::PutI16(out + L::kLevels + 2 * k, Levels[k]);
    nv::PutF32(out + L::kGamma, Gamma);
    nv::PutI16(out + L::kHistEqOn, HistEqOn);
    nv::PutI16(out + L::kSmoothExtent, SmoothExtent);
    nv::PutI16(out + L::kSharpStrength, SharpStrength);
    nv::PutI16(out + L::kNoiseGain, NoiseGain);
    nv::PutI16(out + L::kEDdensity, EDdensity);
    nv::PutI16(out + L::kPatternDpi, PatternDpi);
    for (std::size_t k = 0; k < PatternParams.size(); ++k)
        nv::PutI16(out + L::kPatternParams + 2 * k, PatternParams[k]);
    nv::PutI16(out + L::kScreenPercent, ScreenPercent);
    nv::PutI16(out + L::kThreshLevel, ThreshLevel);
    nv::PutF32(out + L::kPowerPercent, PowerPercent);
    nv::PutF32(out + L::kSpeedPercent, SpeedPercent);
    nv::PutI16(out + L::kEngraveDpi, EngraveDpi);
    nv::PutI16(out + L::kImageDpi, ImageDpi);
    nv::PutI16(out + L::kSpare, Spare);
    nv::PutF32(out + L::kLensSpot, LensSpot);
    nv::PutI16(out + L::kFocusX, FocusX);
    nv::PutI16(out + L::kFocusY, FocusY);
    nv::PutF32(out + L::kLaserWatts, LaserWatts);
    nv::PutF32(out + L::kMaxSpeed, MaxSpeed);
    nv::PutI16(out + L::kMirrorOn, MirrorOn);
    nv::PutI16(out + L::kPolarity, Polarity);
    nv::PutI16(out + L::kSelectedPanel, SelectedPanel);
}

void ParameterRecord::Unpack(const std::uint8_t* in)
{
    MaterialCode.Load(in + L::kMaterialCode);
    ColorAdjusted = nv::GetI16(in + L::kColorAdjusted);
    for (std::size_t k = 0; k < ColorAdjust.size(); ++k) ColorAdjust[k] = nv::GetI16(in + L::kColorAdjust + 2 * k);
    GrayOn = nv::GetI16(in + L::kGrayOn);
    SharpOn = nv::GetI16(in + L::kSharpOn);
    ScreenOn = nv::GetI16(in + L::kScreenOn);
    DitherOn = nv::GetI16(in + L::kDitherOn);
    PatternOn = nv::GetI16(in + L::kPatternOn);
    ThreshOn = nv::GetI16(in + L::kThreshOn);
    EngraveOn = nv::GetI16(in + L::kEngraveOn);
    SynchOn = nv::GetI16(in + L::kSynchOn);
    BigPicsOn = nv::GetI16(in + L::kBigPicsOn);
    BigQualityOn = nv::GetI16(in + L::kBigQualityOn);
    FocusSynchOn = nv::GetI16(in + L::kFocusSynchOn);
    ShowSpotOn = nv::GetI16(in + L::kShowSpotOn);
    for (std::size_t k = 0; k < Levels.size(); ++k) Levels[k] = nv::GetI16(in + L::kLevels + 2 * k);
    Gamma = nv::GetF32(in + L::kGamma);
    HistEqOn = nv::GetI16(in + L::kHistEqOn);
    SmoothExtent = nv::GetI16(in + L::kSmoothExtent);
    SharpStrength = nv::GetI16(in + L::kSharpStrength);
    NoiseGain = nv::GetI16(in + L::kNoiseGain);
    EDdensity = nv::GetI16(in + L::kEDdensity);
    PatternDpi = nv::GetI16(in + L::kPatternDpi);
    for (std::size_t k = 0; k < PatternParams.size(); ++k)
        PatternParams[k] = nv::GetI16(in + L::kPatternParams + 2 * k);
    ScreenPercent = nv::GetI16(in + L::kScreenPercent);
    ThreshLevel = nv::GetI16(in + L::kThreshLevel);
    PowerPercent = nv::GetF32(in + L::kPowerPercent);
    SpeedPercent = nv::GetF32(in + L::kSpeedPercent);
    EngraveDpi = nv::GetI16(in + L::kEngraveDpi);
    ImageDpi = nv::GetI16(in + L::kImageDpi);
    Spare = nv::GetI16(in + L::kSpare);
    LensSpot = nv::GetF32(in + L::kLensSpot);
    FocusX = nv::GetI16(in + L::kFocusX);
    FocusY = nv::GetI16(in + L::kFocusY);
    LaserWatts = nv::GetF32(in + L::kLaserWatts);
    MaxSpeed = nv::GetF32(in + L::kMaxSpeed);
    MirrorOn = nv::GetI16(in + L::kMirrorOn);
    Polarity = nv::GetI16(in + L::kPolarity);
    SelectedPanel = nv::GetI16(in + L::kSelectedPanel);
}

void ParameterRecord::Pack(nv::CByteWriter& out) const
{
    // The fields are written by offset and not in sequence, so the whole block is built here first
    // and then appended in one piece.
    std::uint8_t bytes[kSize];
    Pack(bytes);
    out.Bytes(bytes, kSize);
}

bool ParameterRecord::Unpack(nv::CByteReader& in)
{
    // The view is null when fewer than kSize bytes remain. Testing it before the first field is
    // read keeps the record unchanged on failure.
    const std::uint8_t* p = in.View(kSize);
    if (!p) return false;
    Unpack(p);
    return true;
}

namespace {

std::string SingleText(float v)
{
    // The C library's own text for a NaN differs between platforms, so it gets fixed words here.
    // An infinity goes on to the %g below.
    if (std::isnan(v)) return "not a number";
    char text[32];
    // With %g there are at most six significant digits, so 32 characters hold any float, and 0.02f
    // reads as 0.02 without its rounding error.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// Brings each value into its range and notes the ones it changed, under
// their names, when a list is given (a null name: changed but not listed).
class CClamper {
public:
    explicit CClamper(ClampedValues* listed) : m_listed(listed) {}

    // Both ends are allowed values, and a value inside the range returns before Note, so only real
    // changes are recorded. A Brightness of 140 with bounds -100 and 100 becomes 100 and is noted
    // as "140" and "100". The bounds must fit in 16 bits, as they are cast to the field's type.
    void Whole(const char* name, std::int16_t& v, int lo, int hi)
    {
        const std::int16_t was = v;
        if (v < lo) v = static_cast<std::int16_t>(lo);
        else if (v > hi) v = static_cast<std::int16_t>(hi);
        else return;
        Note(name, std::to_string(was), std::to_string(v));
    }

    // NaN goes to the low end.
    void Single(const char* name, float& v, float lo, float hi)
    {
        if (v >= lo && v <= hi) return;
        const float was = v;
        // Every comparison with a NaN is false, so it fails the test above and then takes lo here.
        // Plus infinity takes hi, minus infinity lo.
        v = v > hi ? hi : lo;
        Note(name, SingleText(was), SingleText(v));
    }

    // A gamma that is not a finite positive number becomes 1.
    void Gamma(const char* name, float& v)
    {
        // This is looser than the range in SinglesInRange: a gamma of 0.05 stays as it is here,
        // although that check would refuse it.
        if (std::isfinite(v) && v > 0.0f) return;
        const float was = v;
        v = 1.0f;
        Note(name, SingleText(was), SingleText(v));
    }

    bool Changed() const { return m_changed; }

private:
    // The flag is set before the name is looked at, so a change without a name still makes Changed
    // true while the list stays as it was. The texts are taken by value so that they can be moved
    // into the list.
    void Note(const char* name, std::string stored, std::string taken)
    {
        m_changed = true;
        if (m_listed && name) m_listed->push_back({name, std::move(stored), std::move(taken)});
    }

    // Belongs to the caller and may be null; it has to outlive the clamper.
    ClampedValues* m_listed;
    bool m_changed = false;
};

}  // namespace

// New entries go after whatever the list already holds, in the order of the calls below. The
// bounds of the Singles, apart from gamma, equal those in RecordRanges.h, so a record that passed
// SinglesInRange has only whole numbers changed here. Keep the two sets of bounds in step. Fields
// without a call, such as the On flags and SelectedPanel, keep their stored values.
bool ParameterRecord::ClampToRanges(ClampedValues* listed)
{
    CClamper c(listed);
    c.Whole("Brightness", ColorAdjust(1), -100, 100);
    c.Whole("Contrast", ColorAdjust(2), 0, 200);
    c.Whole("Red Tint", ColorAdjust(3), 0, 200);
    c.Whole("Green Tint", ColorAdjust(4), 0, 200);
    c.Whole("Blue Tint", ColorAdjust(5), 0, 200);
    // The low end is -1 and not 0, because a negative black means that the levels come from the
    // image. A stored -300 becomes -1 and keeps that meaning.
    for (int k = 1; k <= 3; ++k) c.Whole(nullptr, Levels(k), -1, 255);
    c.Gamma("Gamma", Gamma);
    c.Whole("Extent", SmoothExtent, 0, 100);
    c.Whole("Strength", SharpStrength, -100, 100);
    c.Whole("Noise Gain", NoiseGain, 0, 100);
    c.Whole("ED Density", EDdensity, -100, 100);
    // A resolution starts at 1, so a stored 0 or negative number never remains; the same holds for
    // the engraver and image dpi below.
    c.Whole("Pattern dpi", PatternDpi, 1, 300);
    c.Whole("Pattern", PatternParams(1), 1, 5);
    c.Whole("Black Width", PatternParams(2), 1, 100);
    c.Whole("Gray Width", PatternParams(3), 1, 100);
    c.Whole("Angle", PatternParams(4), -90, 90);
    c.Whole("Screen %", ScreenPercent, 0, 100);
    c.Whole("Output Threshold Level", ThreshLevel, 0, 255);
    c.Single("Power", PowerPercent, 0.0f, 100.0f);
    c.Single("Speed", SpeedPercent, 0.0f, 100.0f);
    c.Whole("Engraver dpi", EngraveDpi, 1, 2400);
    c.Whole("Image dpi", ImageDpi, 1, 2400);
    c.Single("Lens Spot Size", LensSpot, 0.001f, 0.02f);
    c.Whole("Focus X", FocusX, -100, 100);
    c.Whole("Focus Y", FocusY, -100, 100);
    c.Single("Laser Power", LaserWatts, 1.0f, 300.0f);
    c.Single("Max. Speed", MaxSpeed, 10.0f, 50.0f);
    c.Whole("Polarity", Polarity, 0, 1);
    return c.Changed();
}

// InRange is false for a NaN, and an infinity lies beyond either bound, so no separate test for
// finite numbers is needed.
bool ParameterRecord::SinglesInRange() const
{
    using namespace ranges;
    return InRange(Gamma, kGammaMin, kGammaMax) && InRange(PowerPercent, 0.0f, kPercentMax) &&
           InRange(SpeedPercent, 0.0f, kPercentMax) && InRange(LensSpot, kLensMin, kLensMax) &&
           InRange(LaserWatts, kWattsMin, kWattsMax) && InRange(MaxSpeed, kSpeedMin, kSpeedMax);
}

void ParameterRecord::ResetLevels()
{
    // The same value is the low end ClampToRanges allows for the levels, so a reset record passes
    // through it unchanged.
    Levels(1) = Levels(2) = Levels(3) = -1;
}

}  // namespace nv2
