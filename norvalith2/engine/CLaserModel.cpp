/*
 * Turns engraver settings, laser data and a material's calibration into a modelled laser spot,
 * turns that spot into integer kernel weights, and uses the same amplitude formula to refit power
 * and speed to another machine. A kernel build goes from the calibration amplitude through the
 * lens, resolution and focus corrections, which rescale it by ratios of spot sums, to the dot
 * gain, the weights and the kernel size. The refit works on the calibration amplitude alone. Both
 * read the Engraver member: it must hold the wanted settings before a build, and a refit
 * overwrites its power, speed and resolution. CKernelRows copies a finished kernel, so it is
 * constructed after the build.
 */
#include "CLaserModel.h"

#include "Nv2Numbers.h"

#include <algorithm>
#include <cmath>

namespace nv2 {

namespace {

// Inches to kernel cells.
constexpr double kInchesPerCell = 0.004;

// exp(-d^2 / w) as a 32-bit float; a width of 0 makes a point (1 at its
// centre, 0 elsewhere) instead of 0/0.
float ExpTerm(int d, double w)
{
    const double q = static_cast<double>(d) * d;
    if (q == 0.0) return 1.0f;
    return F32(std::exp(-q / w));
}

// amplitude x sum1 / sum2, kept when the quotient is not a number.
void Rescale(float& amplitude, float sum1, float sum2)
{
    // The test rejects infinity as well as NaN, so a sum2 of 0 leaves the amplitude as it was.
    const float a = F32(static_cast<double>(amplitude) * sum1 / sum2);
    if (std::isfinite(a)) amplitude = a;
}

float Length(double a, double b, double c) { return F32(std::sqrt(a * a + b * b + c * c)); }

// The index 1..count of values(i) nearest to target by squared difference,
// the first of equal ones (the search starts from 1e9 and takes only a
// strictly smaller distance); minimum receives that squared difference. A
// first entry farther than the starting bound is still taken; 0 for none.
template <typename Value>
int Nearest(int count, Value value, double target, double& minimum)
{
    const auto distance = [&](int i) {
        const double d = static_cast<double>(value(i)) - target;
        return d * d;
    };
    int best = 0;
    // With a count of 0 this bound stays in minimum, so callers test the returned index before
    // they trust the distance.
    minimum = 1e9;
    for (int i = 1; i <= count; ++i)
        if (distance(i) < minimum) {
            minimum = distance(i);
            best = i;
        }
    if (best == 0 && count >= 1) {
        best = 1;
        minimum = distance(1);
    }
    return best;
}

const char* const kDpiWarning =
    "There is an inconsistency between the  'Always Use' machine dpi and the dpi's currently defined for the "
    "machine.  Norvalith will proceed using the defined dpi closest to the  'Always Use'  dpi but you might want to "
    "check the parameters as specified in the 'Preferences Window'";
const char* const kDpiWarningTitle = "'Always Use'  dpi NOT Consistent with Machine dpi's";
const char* const kLensWarning =
    "There is an inconsistency between the  'Always Use'  machine Lens Spot Size and the Spot Sizes currently "
    "defined for the machine.  Norvalith will proceed using the defined Spot Size closest to the  'Always Use'  Spot "
    "Size but you might want to check the parameters as specified in the  'Preferences Window'.";
const char* const kLensWarningTitle = "Default Lens Spot Size NOT Consistent with Machine Spot Sizes";
const char* const kRefitMessage =
    "Norvalith cannot refit the power and speed for this machine: the laser model gives no burn for these "
    "parameters (a power, speed, resolution or calibration value is 0).  The power and speed percentages are kept "
    "as they are.";
const char* const kRefitTitle = "Power and Speed Not Refitted";

}  // namespace

// Each calibration pair becomes a point of a curve, energy ratio X against energy Y, and x is
// looked up on the straight lines between the points. The points must rise in X, because the
// search stops at the first one not below x. Without a full pair, entry 1 is the energy for any x.
bool CLaserModel::InterpolateCalibration(const MaterialRecord& material, float x, float& baseEnergy,
                                         float& baseWidth)
{
    bool usable = true;
    baseEnergy = material.CalibTable(1);
    const int n = material.CalibCount;
    if (n > 1) {
        // A table of 1 + 2m entries holds m pairs; an even count has a
        // last value without its partner, which is not read.
        const int m = std::min((n - 1) / 2, 5);
        // A count of 5 gives m = 2, read from entries 2 to 5; a count of 6 also gives 2; a count
        // of 2 gives 0 and skips the curve. The cap of 5 matches the size of X and Y.
        if (m >= 1) {
            float X[5], Y[5];
            const double divisor = static_cast<double>(material.CalibMaxSpeed) * 500.0 * material.CalibSpeedPercent;
            for (int j = 1; j <= m; ++j) {
                const double p = material.CalibTable(2 * j);
                const double v = material.CalibTable(2 * j + 1);
                // The divisions below still run with a zero and can give infinity or NaN, so the
                // caller has to go by the returned flag and not by the energy.
                if (divisor == 0.0 || p == 0.0) usable = false;
                // The same ratio, power x watts / (maximum speed x 500 x speed), that
                // PowerFromCalibration forms for x. The two must change together, or the lookup
                // compares unlike quantities.
                X[j - 1] = F32(material.CalibWatts * p / divisor);
                Y[j - 1] = F32(v / p * material.CalibTable(1));
            }
            // Outside the curve the end value is held, not extrapolated. With a single pair both
            // ends are the same point, so any finite x is settled here.
            if (x <= X[0]) {
                baseEnergy = Y[0];
            } else if (x >= X[m - 1]) {
                baseEnergy = Y[m - 1];
            } else {
                int k = 2;
                while (k < m && !(X[k - 1] >= x)) ++k;
                const double dx = static_cast<double>(X[k - 1]) - X[k - 2];
                if (dx == 0.0) {
                    baseEnergy = Y[k - 1];
                } else {
                    const float slope = F32((static_cast<double>(Y[k - 1]) - Y[k - 2]) / dx);
                    // Slope x + intercept. With points (0.1, 1.0) and (0.2, 0.8) the slope is -2
                    // and the intercept 1.2, so x = 0.15 gives 0.9.
                    baseEnergy = F32(static_cast<double>(slope) * x +
                                     (static_cast<double>(Y[k - 2]) - static_cast<double>(X[k - 2]) * slope));
                }
            }
        }
    }
    baseWidth = material.SigmaTable(1);
    return usable && std::isfinite(baseEnergy);
}

// Power, speed and resolution come from Engraver, while watts, maximum speed and image resolution
// come from in.params. The percentages stored in in.params are not read, so a caller that wants
// those copies them into Engraver first.
void CLaserModel::PowerFromCalibration(const Records& in, float& amplitude, float& baseEnergy, float& baseWidth,
                                       bool* degenerate) const
{
    const ParameterRecord& p = in.params;
    const double divisor = static_cast<double>(p.MaxSpeed) * 500.0 * Engraver.EngraverSpeed;
    bool zero = divisor == 0.0 || p.ImageDpi == 0;
    const float x = zero ? 0.0f : F32(static_cast<double>(Engraver.EngraverPower) * p.LaserWatts / divisor);
    const bool calibrated = InterpolateCalibration(in.material, x, baseEnergy, baseWidth);
    // Fixed values stand in for the calibration here, so an unusable table does not make the
    // result degenerate in this mode.
    if (CalibrationMode == -1) {
        baseEnergy = Kenergy;
        baseWidth = Ksigma;
    } else if (!calibrated) {
        zero = true;
    }
    amplitude = 0.0f;
    // Burning at a higher resolution than the image's raises the amplitude in proportion: 1000 dpi
    // against a 500 dpi image doubles it.
    if (!zero) amplitude = F32(Engraver.EngraverDpi / static_cast<double>(p.ImageDpi) * (static_cast<double>(x) * baseEnergy));
    if (!std::isfinite(amplitude)) {
        amplitude = 0.0f;
        zero = true;
    }
    if (degenerate) *degenerate = zero;
}

// Adds up the modelled spot over the 5 x 5 cells. With ColorMode 1 the terms are the bare weights
// g; otherwise each is a blend of two colour lengths, burn colour B where g is 1 and material
// colour M where g is 0. The corrections use only ratios of two such sums.
float CLaserModel::SpotSum(const Records& in, float widthX, float widthY)
{
    const double wx = F32(2.0 * widthX * widthX);
    const double wy = F32(2.0 * widthY * widthY);
    const bool plain = in.material.ColorMode == 1;
    double M = 0.0, B = 0.0;
    if (!plain) {
        M = Length(in.materialColor[0], in.materialColor[1], in.materialColor[2]);
        B = Length(in.material.BurnColors(1, 1), in.material.BurnColors(2, 1), in.material.BurnColors(3, 1));
    }
    float sum = 0.0f;
    for (int i = 0; i <= 4; ++i) {
        const double ex = ExpTerm(i - 2, wx);
        for (int j = 0; j <= 4; ++j) {
            const double g = ex * ExpTerm(j - 2, wy);
            sum = F32(sum + (plain ? g : g * B + (1.0 - g) * M));
        }
    }
    return sum;
}

// Needs CalibLensInUse to be set already, which ComputeLaserModel does first. For plain weights a
// lens wider than the calibration lens has the larger sum, so the amplitude drops as the spot
// spreads.
void CLaserModel::LensCorrection(const Records& in, float& amplitude, float lens) const
{
    const float calib = F32(CalibLensInUse / kInchesPerCell);
    const float now = F32(lens / kInchesPerCell);
    Rescale(amplitude, SpotSum(in, calib, calib), SpotSum(in, now, now));
}

// Widens the spot across rows only and rescales the amplitude to match. A zero, negative or NaN
// resolution changes nothing.
void CLaserModel::DpiCorrection(const Records& in, float& amplitude, float& widthX, float& widthY, float dpi,
                                float baseWidth) const
{
    const float r = static_cast<float>(in.params.ImageDpi);
    if (!(r > 0.0f) || !(dpi > 0.0f)) return;
    const float inv = F32(1.0 / dpi);
    // In inches. For 1000 dpi against a reference of 500 this is 1 x 0.5 x 0.001 = 0.0005, which
    // adds 0.125 cells times baseWidth to widthY.
    const float d = F32((static_cast<double>(dpi) - r) / r * 0.5 * inv);
    if (!(d > 0.0f)) return;   // the engraver is not finer than the reference
    const float newY = F32(d / kInchesPerCell * baseWidth + widthY);
    Rescale(amplitude, SpotSum(in, widthX, widthY), SpotSum(in, widthX, newY));
    widthY = newY;
}

float CLaserModel::FocusFactor(float focus)
{
    if (focus == 0.0f) return 1.0f;
    const float t = F32(focus * 5.0);
    // Two straight lines that meet at 1, with the upper one five times as steep: focus -50 gives t
    // = -250 and 0.6, focus +50 gives t = 250 and 3.
    return t < 0.0f ? F32(4.0 / 2500.0 * t + 1.0) : F32(4.0 / 500.0 * t + 1.0);
}

void CLaserModel::FocusCorrection(const Records& in, float& amplitude, float& widthX, float& widthY) const
{
    const float fx = FocusFactor(Engraver.EngraverFocusX);
    const float fy = FocusFactor(Engraver.EngraverFocusY);
    const float nx = F32(static_cast<double>(widthX) * fx);
    const float ny = F32(static_cast<double>(widthY) * fy);
    // Both sums are taken before the widths are overwritten, since the ratio needs the old spot
    // and the new one.
    Rescale(amplitude, SpotSum(in, widthX, widthY), SpotSum(in, nx, ny));
    widthX = nx;
    widthY = ny;
}

// Enlarges both widths by one factor, interpolated over their mean, so their proportion stays.
// Small spots grow most. Unlike the other corrections it leaves the amplitude alone.
void CLaserModel::DotGainFactor(float& widthX, float& widthY)
{
    // Factors for mean widths of 0.1, 0.2 and so on up to 1.0 cells; a mean below 0.1 takes the
    // first.
    static const float kFactors[10] = {1.821f, 1.57f, 1.374f, 1.246f, 1.167f, 1.118f, 1.087f, 1.066f, 1.052f, 1.042f};
    float X[10];
    for (int i = 0; i < 10; ++i) X[i] = F32((i + 1) * 0.1);
    const float mean = F32((static_cast<double>(widthX) + widthY) * 0.5);
    float factor = kFactors[0];
    if (!(mean < X[0])) {
        int i = 1;   // 0-based: the first abscissa above the mean, or the last
        while (i < 9 && !(X[i] > mean)) ++i;
        // A mean of 0.25 stops at i = 2: the slope is (1.374 - 1.57) / 0.1 = -1.96 and the factor
        // 1.57 - 0.098 = 1.472. Above 1.0 the last segment is extended, which would fall below 1
        // from a mean of about 1.42.
        const float slope = F32((static_cast<double>(kFactors[i]) - kFactors[i - 1]) / (static_cast<double>(X[i]) - X[i - 1]));
        factor = F32(static_cast<double>(slope) * mean +
                     (static_cast<double>(kFactors[i - 1]) - static_cast<double>(X[i - 1]) * slope));
    }
    // Dot gain must not shrink the spot. The negated test also turns a NaN factor into 1.
    if (!(factor >= 1.0f)) factor = 1.0f;
    widthX = F32(static_cast<double>(widthX) * factor);
    widthY = F32(static_cast<double>(widthY) * factor);
}

// The order matters: the lens correction needs the calibration amplitude, the resolution and focus
// corrections need the starting widths, and the dot gain works on the corrected widths.
void CLaserModel::ComputeLaserModel(const Records& in, float& amplitude, float& widthX, float& widthY)
{
    CalibLensInUse = in.material.CalibLens;
    float baseEnergy = 0.0f, baseWidth = 0.0f;
    PowerFromCalibration(in, amplitude, baseEnergy, baseWidth);
    const double lens = Engraver.EngraverLens;
    if (Engraver.EngraverLens != CalibLensInUse) LensCorrection(in, amplitude, Engraver.EngraverLens);
    // Power widens the spot along the row only.
    widthX = F32(((Engraver.EngraverPower * 0.01 / 500.0 * 0.25) + lens / 2.0) / kInchesPerCell * baseWidth);
    // With power 100, a lens of 0.004 and a baseWidth of 1, widthX is (0.0005 + 0.002) / 0.004 =
    // 0.625 cells and widthY is 0.5.
    widthY = F32((lens / 2.0) / kInchesPerCell * baseWidth);
    if (Engraver.EngraverDpi != static_cast<float>(in.params.ImageDpi))
        DpiCorrection(in, amplitude, widthX, widthY, Engraver.EngraverDpi, baseWidth);
    if (Engraver.EngraverFocusX != 0.0f || Engraver.EngraverFocusY != 0.0f)
        FocusCorrection(in, amplitude, widthX, widthY);
    DotGainFactor(widthX, widthY);
}

// Looks at the 16 border cells, corners in the first loop. One weight below 128 means the spot
// darkens that far out, and a 3 x 3 kernel would lose it.
std::int16_t CLaserModel::ChooseKernelSize(const BurnKernelArray& k)
{
    for (int x = 1; x <= 5; ++x)
        if (k(x, 1) < 128 || k(x, 5) < 128) return 5;
    for (int y = 2; y <= 4; ++y)
        if (k(1, y) < 128 || k(5, y) < 128) return 5;
    return 3;
}

void CLaserModel::FillBurnKernel(float amplitude, float widthX, float widthY, BurnKernelArray& kernel)
{
    // A spot that is not a number darkens nothing.
    const bool valid = std::isfinite(amplitude) && std::isfinite(widthX) && std::isfinite(widthY);
    // Twice the squared width, as in SpotSum, so the weights follow the same spot shape that the
    // corrections summed.
    const double wx = F32((static_cast<double>(widthX) + widthX) * widthX);
    const double wy = F32((static_cast<double>(widthY) + widthY) * widthY);
    for (int i = 0; i <= 4; ++i) {
        const double ex = ExpTerm(i - 2, wx);
        for (int j = 0; j <= 4; ++j) {
            const double ey = ExpTerm(j - 2, wy);
            // With an amplitude of 0.5 the centre gets 64; with widths of 0.5 the next cell gets
            // (1 - 0.5 x 0.135) x 128, about 119.3 before rounding. An amplitude above 1 makes the
            // centre negative, hence the clamp to 0.
            float v = F32((1.0 - amplitude * ex * ey) * 128.0);
            if (v < 0.0f) v = 0.0f;
            // A negative amplitude would lighten the material: weights stay
            // within 0..128, which the burn arithmetic relies on.
            const int w = valid ? std::min(Round(v), 128) : 128;
            kernel(i + 1, j + 1) = static_cast<std::int16_t>(w);
        }
    }
}

void CLaserModel::BuildBurnKernel(const Records& in)
{
    ComputeLaserModel(in, SpotAmplitude, SpotSigmaX, SpotSigmaY);
    FillBurnKernel(SpotAmplitude, SpotSigmaX, SpotSigmaY, BurnKernel);
    KernelSize = ChooseKernelSize(BurnKernel);
}

// Each branch ends with power / speed = factor x P / V. One value is set first and the other
// follows from that ratio; if the second would pass 100 %, it is held there and the first is
// lowered instead.
void CLaserModel::SetPowerSpeedPercent(ParameterRecord& params, float factor, std::int16_t maximizePower)
{
    const double f = factor;
    const float P = F32(params.PowerPercent * 0.01);
    const float V = F32(params.SpeedPercent * 0.01);
    float power = 0.0f, speed = 0.0f;
    if (maximizePower != 0) {
        power = 1.0f;
        // Power 40 %, speed 80 % and factor 1 give a speed of 2, over the limit, so speed becomes
        // 100 % and power 50 %.
        speed = F32((1.0 / f) * (static_cast<double>(V) / P));
        if (speed > 1.0f) {
            speed = 1.0f;
            power = F32((static_cast<double>(P) / V) * f);
        }
    } else {
        // Full power at reduced speed first tries full speed. From 100 % and 50 % a factor of 0.4
        // gives power 80 % at speed 100 %; a factor of 1 would need power 2, so it falls back to
        // 100 % and 50 %.
        speed = (P == 1.0f && V < 1.0f) ? 1.0f : V;
        power = F32(static_cast<double>(speed) * f * (static_cast<double>(P) / V));
        if (power > 1.0f) {
            power = 1.0f;
            speed = F32(static_cast<double>(V) / (static_cast<double>(P) * f));
        }
    }
    const float newPower = F32(power * 100.0), newSpeed = F32(speed * 100.0);
    // Percentages are never stored as something that is not a number.
    if (!std::isfinite(newPower) || !std::isfinite(newSpeed)) return;
    params.PowerPercent = newPower;
    params.SpeedPercent = newSpeed;
}

// Works in three steps: pick resolution and lens, measure the amplitude under the old settings,
// then store the new ones and scale the percentages until the amplitude is back. DpiIndex and
// LensIndex are updated even when nothing else changed, and become -1 when the machine defines no
// entries.
void CLaserModel::MatchMachineSettings(ParameterRecord& params, MachineRecord& machine, const MaterialRecord& material,
                                       std::int32_t imageDpi, bool inputOpen, std::int16_t maximizePower,
                                       const MessageSink& messages)
{
    // Resolution: the machine's nearest to the 'Always Use' one, else to the
    // parameter set's.
    const int dpiCount = std::clamp<int>(machine.DpiCount, 0, MachineRecord::kMaxDpis);
    double newDpi = params.EngraveDpi;
    double minimum = 0.0;
    if (machine.AlwaysUseDpi > 0) {
        newDpi = machine.AlwaysUseDpi;
        const int i = Nearest(dpiCount, [&](int k) { return machine.Dpis(k); }, machine.AlwaysUseDpi, minimum);
        machine.DpiIndex = static_cast<std::int16_t>(i > 0 ? i : -1);
        // minimum is a squared difference, so the limit stands for a distance of 0.01.
        if (i > 0 && minimum > 0.0001) {
            Tell(messages, kDpiWarning, kDpiWarningTitle);
            newDpi = machine.Dpis(i);
        }
    } else {
        const int i = Nearest(dpiCount, [&](int k) { return machine.Dpis(k); }, params.EngraveDpi, minimum);
        machine.DpiIndex = static_cast<std::int16_t>(i > 0 ? i : -1);
        if (i > 0) newDpi = machine.Dpis(i);
    }

    // Lens, by the same rule.
    const int lensCount = std::clamp<int>(machine.LensCount, 0, MachineRecord::kMaxLenses);
    float newLens = params.LensSpot;
    if (machine.AlwaysUseLens > 0.0f) {
        newLens = machine.AlwaysUseLens;
        const int i = Nearest(lensCount, [&](int k) { return machine.LensSpots(k); }, machine.AlwaysUseLens, minimum);
        machine.LensIndex = static_cast<std::int16_t>(i > 0 ? i : -1);
        if (i > 0 && minimum > 0.0001) {
            Tell(messages, kLensWarning, kLensWarningTitle);
            newLens = machine.LensSpots(i);
        }
    } else {
        const int i = Nearest(lensCount, [&](int k) { return machine.LensSpots(k); }, params.LensSpot, minimum);
        machine.LensIndex = static_cast<std::int16_t>(i > 0 ? i : -1);
        if (i > 0) newLens = machine.LensSpots(i);
    }

    bool changed = params.LaserWatts != machine.LaserWatts || params.MaxSpeed != machine.MaxSpeed ||
                   newDpi != params.EngraveDpi || newLens != params.LensSpot;
    double newImageDpi = params.ImageDpi;
    if (imageDpi > 0 && inputOpen) {
        newImageDpi = imageDpi;
        if (imageDpi != params.ImageDpi) changed = true;
    }
    if (!changed) return;

    // Holds references, not copies: what is written to params below is seen by the next
    // PowerFromCalibration call through the same object.
    const Records in {params, material, {}};
    // The amplitude the old settings gave.
    Engraver.EngraverPower = params.PowerPercent;
    Engraver.EngraverSpeed = params.SpeedPercent;
    Engraver.EngraverDpi = params.EngraveDpi;
    float A0 = 0.0f, energy = 0.0f, width = 0.0f;
    bool degenerate0 = false;
    // Has to run before the machine's values go into params, or the old amplitude is lost.
    PowerFromCalibration(in, A0, energy, width, &degenerate0);

    params.LaserWatts = machine.LaserWatts;
    params.MaxSpeed = machine.MaxSpeed;
    params.EngraveDpi = static_cast<std::int16_t>(std::clamp(Round(newDpi), -32768, 32767));
    params.ImageDpi = static_cast<std::int16_t>(std::clamp(Round(newImageDpi), -32768, 32767));
    params.LensSpot = newLens;
    Engraver.EngraverDpi = params.EngraveDpi;

    float A = 0.0f;
    bool degenerate = false;
    // Engraver still holds the old percentages, so this is what they would burn on the new
    // machine. A0 = 0.6 and A = 0.4 ask for a factor of 1.5.
    PowerFromCalibration(in, A, energy, width, &degenerate);
    // Without an amplitude before and after there is nothing to keep equal.
    if (degenerate0 || degenerate || A0 == 0.0f || A == 0.0f) {
        // By now params already has the new laser, resolution and lens; only the percentages stay.
        Tell(messages, kRefitMessage, kRefitTitle);
        return;
    }
    SetPowerSpeedPercent(params, F32(static_cast<double>(A0) / A), maximizePower);
    // The base energy itself shifts with power / speed, so one scaling may miss the target. Each
    // pass measures the amplitude of the latest percentages and scales from there, until it
    // changes by less than 0.005 % or ten passes are done.
    for (int pass = 0; pass < 10; ++pass) {
        const float previous = A;
        Engraver.EngraverPower = params.PowerPercent;
        Engraver.EngraverSpeed = params.SpeedPercent;
        PowerFromCalibration(in, A, energy, width, &degenerate);
        if (degenerate || A == 0.0f) break;
        SetPowerSpeedPercent(params, F32(static_cast<double>(A0) / A), maximizePower);
        if (std::fabs(static_cast<double>(A) - previous) / A < 0.00005) break;
    }
}

// Copies weights and colour terms, so a later build does not alter this object. size must not
// exceed 5, the extent of the arrays; row pointers past size stay null.
CKernelRows::CKernelRows(const CLaserModel& laser, const MaterialRecord& material, std::int32_t size)
    : m_size(size)
{
    // Centres the cut: size 5 starts at cell 1, size 3 at cell 2, and size 1 reads only (3, 3).
    const std::int32_t offset = (5 - size) / 2;
    for (std::int32_t y = 1; y <= size; ++y) {
        for (std::int32_t x = 1; x <= size; ++x) {
            // The kernel is indexed (x, y) but stored here row first, as the row pointers need.
            // With weights of 0 to 128 and a colour channel of at most 255, a term reaches 128 x
            // 255 = 32640, which still fits 16 bits.
            const std::int16_t weight = laser.BurnKernel(x + offset, y + offset);
            m_kernel[y - 1][x - 1] = weight;
            if (material.ColorMode == 2)
                for (int c = 1; c <= 3; ++c)
                    m_terms[y - 1][3 * (x - 1) + c - 1] =
                        static_cast<std::int16_t>((128 - weight) * material.BurnColors(c, 1));
        }
        m_rows[y - 1] = m_kernel[y - 1];
        m_termRows[y - 1] = m_terms[y - 1];
    }
}

}  // namespace nv2
