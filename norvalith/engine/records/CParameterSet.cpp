/*
 * Converts the parameter record between its object, its stored bytes, Base64 text and two kinds of
 * parameter file, and computes tone levels, burn intensity and new power and speed values from it.
 * The byte copies rely on the object being laid out as the stored record, which the assertions
 * check at compile time. Base64 and file readers fill the record, set black, mid and white to -1
 * and finish with ClampToPanelRanges, whereas FromBytes copies raw values unchecked. SetAutoLevels
 * replaces the -1 marks from a histogram; SetMidFromGamma reads black and white, so it belongs
 * after that.
 */
#include "CParameterSet.h"

#include "CBase64Coder.h"
#include "NvBytes.h"
#include "NvFile.h"
#include "NvRound.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

// ToBytes and FromBytes copy memory without swapping bytes, so a big-endian build would store
// every number reversed.
static_assert(std::endian::native == std::endian::little, "records are stored little-endian");
static_assert(std::is_trivially_copyable_v<CParameterSet>);
static_assert(std::is_standard_layout_v<CParameterSet>);
static_assert(sizeof(CParameterSet) == CParameterSet::kSize, "the record has no implicit padding");
// The size alone would not notice two equally large members changing places, so offsets spread
// over the record are pinned as well. Members between two pins still depend on keeping their
// declared order.
static_assert(offsetof(CParameterSet, m_fMachineDpi) == 68);
static_assert(offsetof(CParameterSet, m_fPowerPercent) == 120);
static_assert(offsetof(CParameterSet, m_bGrayAdjust) == 144);
static_assert(offsetof(CParameterSet, m_nBurnModel) == 192);
static_assert(offsetof(CParameterSet, m_rgbBurnColor) == 200);
static_assert(offsetof(CParameterSet, m_byPadding230) == 230);
static_assert(offsetof(CParameterSet, m_nCalibCount) == 232);
static_assert(offsetof(CParameterSet, m_nCalib2Count) == 280);
static_assert(offsetof(CParameterSet, m_nTextureMode) == 328);
static_assert(offsetof(CParameterSet, m_fTextureColor) == 336);
static_assert(offsetof(CParameterSet, m_fCalibSpotSize) == 416);
static_assert(offsetof(CParameterSet, m_fReserved440) == 440);

namespace {

const char kNvpSignature[9] = {'N', 'V', 'S', '3', '.', '0', '1', 'X', 'X'};
const char kPrmSignature[9] = {'N', 'O', 'R', 'V', 'A', 'L', 'I', 'T', 'H'};

// A double result stored as a float, saturating to infinity outside the
// float range instead of an undefined conversion.
float StoreFloat(double v)
{
    // The limit is the largest finite float. Not a number fails both tests and stays not a number
    // through the cast, so callers must still expect it.
    if (v > 3.4028234663852886e38) return HUGE_VALF;
    if (v < -3.4028234663852886e38) return -HUGE_VALF;
    return static_cast<float>(v);
}

template <typename T, std::size_t N>
bool ArrayEqual(const T (&a)[N], const T (&b)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

}  // namespace

CParameterSet::CParameterSet()
{
    // Every owner fills the record before reading it; zeroing it as well
    // keeps copies and comparisons of a fresh record well defined.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    m_fReserved76 = 0.0f;
    m_fReserved80 = 0.0f;
}

bool CParameterSet::operator==(const CParameterSet& o) const
{
    // Goes member by member, as memcmp would also compare the two bytes at offset 230. Floats
    // compare as numbers: 0 equals -0, and a set with a compared float that is not a number
    // differs even from itself. A new member has to be added here by hand.
    return m_fGamma == o.m_fGamma && m_nBlack == o.m_nBlack && m_nMid == o.m_nMid &&
           m_nWhite == o.m_nWhite && m_nExtent == o.m_nExtent && m_nStrength == o.m_nStrength &&
           m_nNoiseGain == o.m_nNoiseGain && m_nEdDensity == o.m_nEdDensity &&
           m_nPatternDpi == o.m_nPatternDpi && ArrayEqual(m_nPatternParams, o.m_nPatternParams) &&
           m_nScreenMix == o.m_nScreenMix && m_nThreshold == o.m_nThreshold &&
           m_fMachineDpi == o.m_fMachineDpi && m_fImageDpi == o.m_fImageDpi &&
           m_fReserved76 == o.m_fReserved76 && m_fReserved80 == o.m_fReserved80 &&
           m_nFocusX == o.m_nFocusX && m_nFocusY == o.m_nFocusY &&
           m_nReversePolarity == o.m_nReversePolarity && m_bColorAdjusted == o.m_bColorAdjusted &&
           m_nBrightness == o.m_nBrightness && m_nContrast == o.m_nContrast &&
           m_nRedTint == o.m_nRedTint && m_nGreenTint == o.m_nGreenTint &&
           m_nBlueTint == o.m_nBlueTint && m_fPowerPercent == o.m_fPowerPercent &&
           m_fSpeedPercent == o.m_fSpeedPercent && m_fSpotSize == o.m_fSpotSize &&
           m_fMaxSpeed == o.m_fMaxSpeed && m_fLaserPower == o.m_fLaserPower &&
           m_fReserved140 == o.m_fReserved140 && m_bGrayAdjust == o.m_bGrayAdjust &&
           m_bEnhanceEdges == o.m_bEnhanceEdges && m_bImageScreenMix == o.m_bImageScreenMix &&
           m_bApplyScreen == o.m_bApplyScreen && m_bApplyThreshold == o.m_bApplyThreshold &&
           m_bMirror == o.m_bMirror && m_bSimulation == o.m_bSimulation &&
           m_bShowSpot == o.m_bShowSpot && m_bPatternScreen == o.m_bPatternScreen &&
           m_bEngraveStage == o.m_bEngraveStage && m_bHistogramEqualize == o.m_bHistogramEqualize &&
           m_bSynchronizeViews == o.m_bSynchronizeViews && m_nBurnModel == o.m_nBurnModel &&
           m_nReserved196 == o.m_nReserved196 && ArrayEqual(m_rgbBurnColor, o.m_rgbBurnColor) &&
           ArrayEqual(m_byReserved203, o.m_byReserved203) && m_nCalibCount == o.m_nCalibCount &&
           m_fCalibBase == o.m_fCalibBase && ArrayEqual(m_fCalibPairs, o.m_fCalibPairs) &&
           m_nCalib2Count == o.m_nCalib2Count && ArrayEqual(m_fCalib2, o.m_fCalib2) &&
           m_nTextureMode == o.m_nTextureMode && m_nReserved332 == o.m_nReserved332 &&
           ArrayEqual(m_fTextureColor, o.m_fTextureColor) &&
           ArrayEqual(m_fReserved376, o.m_fReserved376) && m_fCalibSpotSize == o.m_fCalibSpotSize &&
           m_fCalibScale == o.m_fCalibScale && m_fCalibDivisorA == o.m_fCalibDivisorA &&
           m_fReserved428 == o.m_fReserved428 && m_fCalibDivisorB == o.m_fCalibDivisorB &&
           m_fReserved436 == o.m_fReserved436 && m_fReserved440 == o.m_fReserved440;
}

void CParameterSet::ToBytes(std::uint8_t* out) const { std::memcpy(out, static_cast<const void*>(this), kSize); }

void CParameterSet::FromBytes(const std::uint8_t* in) { std::memcpy(static_cast<void*>(this), in, kSize); }

bool CParameterSet::FromBase64(const std::string& text)
{
    // Decode is given a 32-bit length, which the cast below would cut short for a longer text.
    if (text.size() > 0xFFFFFFFFu) return false;
    CBase64Coder coder;
    coder.Decode(text.data(), static_cast<std::uint32_t>(text.size()));
    // FromBytes reads kSize bytes whatever was decoded, so the length is tested first; decoded
    // bytes beyond the record are ignored.
    if (coder.GetDecodedLength() < kSize || !coder.GetDecoded()) return false;
    FromBytes(coder.GetDecoded());
    m_nBlack = m_nMid = m_nWhite = -1;
    // The returned list is dropped, so callers do not learn which values were brought into range.
    ClampToPanelRanges();
    return true;
}

std::string CParameterSet::ToBase64() const
{
    std::uint8_t bytes[kSize];
    ToBytes(bytes);
    CBase64Coder coder;
    coder.Encode(bytes, kSize);
    return std::string(coder.GetEncoded(), coder.GetEncodedLength());
}

// Black is the first bin at which the running count reaches the low share, white the highest bin
// with no more than the high share below it. Bins 10, 20, 30, 40 with lo 0.25 and hi 0.5 give the
// counts 25 and 50: black is 1 (10 + 20 reaches 25), white is 2 (60 lie below bin 3, 30 below bin
// 2) and mid is (2 + 1 + 1) / 2 = 2.
void CParameterSet::SetAutoLevels(float lo, float hi, const std::uint32_t* bins, std::uint32_t count)
{
    // A count of 0 must not reach the downward walk, where --i would wrap around.
    if (!bins || count == 0) {
        m_nBlack = m_nMid = m_nWhite = 0;
        return;
    }
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) sum += bins[i];
    const double total = static_cast<double>(sum);
    const double low = std::max(0.0, std::trunc(total * static_cast<double>(lo) + 0.5));
    const double high = std::max(0.0, std::trunc(total * static_cast<double>(hi) + 0.5));

    // Stays at count, one past the last bin, when lo asks for more than the total.
    std::uint32_t black = count;
    std::uint64_t run = 0;
    for (std::uint32_t j = 0; j < count; ++j) {
        run += bins[j];
        if (static_cast<double>(run) >= low) {
            black = j;
            break;
        }
    }

    // Walk down from the top until what is left no longer exceeds "high".
    // The remainder reaches 0 at the bottom bin, so the walk ends inside.
    std::uint64_t t = sum;
    // Starts one past the top bin, as the loop decrements before it reads. After the subtraction t
    // counts what lies below bin i. A histogram of zeros stops at once, giving black 0 and white
    // count - 1.
    std::uint32_t i = count;
    do {
        --i;
        t -= bins[i];
    } while (static_cast<double>(t) > high && i > 0);

    m_nBlack = static_cast<std::int32_t>(black);
    m_nWhite = static_cast<std::int32_t>(i);
    m_nMid = TruncToInt((static_cast<double>(m_nWhite) + m_nBlack + 1) * 0.5);
}

// Shifts the midpoint by log10(gamma) times its distance from black. For 0..255 the midpoint is
// 128: gamma 1 leaves it there, gamma 2 gives 128 + 128 * 0.301, about 166.5 before the conversion
// to an integer.
int MidpointFromGamma(float gamma, int black, int white)
{
    const int m = TruncToInt((static_cast<double>(white) + black + 1) * 0.5);
    if (!(gamma > 0.0f) || !std::isfinite(gamma)) return m;
    return TruncToInt(m + (static_cast<double>(m) - black) * std::log(static_cast<double>(gamma)) / std::log(10.0));
}

// Raises 10 to the distance of mid from the centre, measured in half widths: 0, 255, 255 gives
// 127.5 / 127.5 and so gamma 10. The centre is 127.5 here but 128 in MidpointFromGamma, so a gamma
// converted there and back is only approximately kept.
double GammaFromMidpoint(int black, int mid, int white)
{
    const float m = static_cast<float>((static_cast<double>(black) + white) * 0.5);
    const double width = static_cast<double>(m) - black;
    if (width == 0.0) return 1.0;
    return std::pow(10.0, (mid - static_cast<double>(m)) / width);
}

// Black and white must already hold levels; after a reader has run they are -1, and mid would then
// say nothing about the image.
void CParameterSet::SetMidFromGamma() { m_nMid = MidpointFromGamma(m_fGamma, m_nBlack, m_nWhite); }

// Turns the stored pairs into points (X, Y) and interpolates linearly between them, holding the
// end values outside. With the points (1, 2) and (3, 4), intensity 2 gives factor 3, intensity 5
// gives 4.
void CParameterSet::InterpolateCalibration(float x, float& factor) const
{
    factor = m_fCalibBase;
    if (m_nCalibCount <= 2) return;
    // The count includes the base value, so 3 means one pair and 11 means five. The cap of 5 keeps
    // a larger stored count inside m_fCalibPairs.
    const int k = std::min((m_nCalibCount - 1) / 2, 5);
    float X[5] = {}, Y[5] = {};
    for (int i = 0; i < k; ++i) {
        const double a = m_fCalibPairs[2 * i];
        const double b = m_fCalibPairs[2 * i + 1];
        // X has the same form as the quotient in GetBurnIntensity, including the 500, so the two
        // can be compared directly.
        X[i] = StoreFloat(a * m_fCalibScale / (static_cast<double>(m_fCalibDivisorB) * m_fCalibDivisorA * 500.0));
        Y[i] = StoreFloat(b / a * m_fCalibBase);
    }
    // One pair, or an intensity that is not a number (a zero power over a
    // zero speed): no pair after the first to interpolate towards, so the
    // first pair's factor.
    if (k < 2 || !(x > X[0])) {
        factor = Y[0];
    } else if (x >= X[k - 1]) {
        factor = Y[k - 1];
    } else {
        // Here x lies strictly between the first and last X, so the search needs the points in
        // ascending order. It stops at the first X not below x, which keeps the divisor X[i] - X[i
        // - 1] above zero.
        int i = 1;
        while (i < k - 1 && !(X[i] >= x)) ++i;
        const double s = (static_cast<double>(Y[i]) - Y[i - 1]) / (static_cast<double>(X[i]) - X[i - 1]);
        factor = StoreFloat(Y[i - 1] - X[i - 1] * s + x * s);
    }
}

double CParameterSet::GetBurnIntensity() const
{
    // Laser power 50 at 40 % and maximum speed 2 at 100 % give 2000 / 100000 = 0.02. Zero speed
    // with some power gives infinity, which takes the last pair's factor.
    const float x = StoreFloat(static_cast<double>(m_fLaserPower) * m_fPowerPercent /
                               (static_cast<double>(m_fMaxSpeed) * m_fSpeedPercent * 500.0));
    float f = 0.0f;
    InterpolateCalibration(x, f);
    return static_cast<double>(m_fMachineDpi) / m_fImageDpi * x * f;
}

// Multiplies the ratio of power to speed by factor while neither exceeds 100 %. From power 50 and
// speed 80 with factor 1.2, preferring maximum power gives 75 and 100, otherwise 60 and 80; both
// ratios are 0.75, up from 0.625.
void CParameterSet::ScalePowerSpeed(float factor, bool preferMaximumPower)
{
    const double x = factor;
    const double P = StoreFloat(m_fPowerPercent * 0.01);
    const double S = StoreFloat(m_fSpeedPercent * 0.01);
    double power, speed;
    if (preferMaximumPower) {
        const double q = S / (P * x);
        if (q <= 1.0) {
            power = 1.0;
            speed = q;
        } else {
            power = P * x / S;
            speed = 1.0;
        }
    } else {
        // Speed normally stays and power takes the change. With power already full and speed
        // reduced, speed goes to 1 first: power 100, speed 50 and factor 0.4 become power 80 and
        // speed 100.
        const double e = (S < 1.0 && P == 1.0) ? 1.0 : S;
        const double d = x * P * e / S;
        if (d <= 1.0) {
            power = d;
            speed = e;
        } else {
            // Power alone cannot reach the ratio, so it stops at full and speed drops: 50 and 80
            // with factor 4 become 100 and 40.
            power = 1.0;
            speed = S / (P * x);
        }
    }
    m_fPowerPercent = StoreFloat(power * 100.0);
    m_fSpeedPercent = StoreFloat(speed * 100.0);
}

// Only clears the flag, never sets it: raising extent or strength again does not bring edge
// enhancement back.
void CParameterSet::CheckEdgeStep()
{
    int n = TruncToInt(m_nExtent * 0.01 * 126 + 1);
    // Forces an odd size. Extent 0 gives 1, which has no neighbours to work with, extent 1 gives 3
    // and extent 100 gives 127.
    n = (n / 2) * 2 + 1;
    if (n <= 1 || m_nStrength * 0.05 == 0.0) m_bEnhanceEdges = 0;
}

CRangeChanges CParameterSet::ClampToPanelRanges()
{
    CRangeChanges changes;
    const auto intText = [](std::int32_t v) { return std::to_string(v); };
    const auto floatText = [](float v) {
        if (std::isnan(v)) return std::string("not a number");
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        return std::string(text);
    };
    // A null name clamps without an entry in the list. The calls below fix the order of that list.
    auto clampInt = [&](const char* name, std::int32_t& v, std::int32_t lo, std::int32_t hi) {
        const std::int32_t was = v;
        v = v < lo ? lo : (v > hi ? hi : v);
        if (name && v != was) changes.push_back({name, intText(was), intText(v)});
    };
    auto noteFloat = [&](const char* name, float was, float now) {
        // Written as a negated equality so that a stored value that is not a number counts as
        // changed.
        if (!(was == now)) changes.push_back({name, floatText(was), floatText(now)});
    };
    auto clampPercent = [&](const char* name, float& v) {
        const float was = v;
        // The negated test catches not a number together with negative values; v < 0 would let it
        // through.
        v = !(v >= 0.0f) ? 0.0f : (v > 100.0f ? 100.0f : v);
        noteFloat(name, was, v);
    };
    clampInt(nullptr, m_nBlack, -1, 255);
    clampInt(nullptr, m_nMid, -1, 255);
    clampInt(nullptr, m_nWhite, -1, 255);
    const float gamma = m_fGamma;
    // Zero, negative and not a number become the neutral 1, while positive values go to the
    // nearest limit: 0.05 becomes 0.1, infinity becomes 10.
    if (!(m_fGamma > 0.0f) || std::isnan(m_fGamma)) m_fGamma = 1.0f;
    else m_fGamma = std::clamp(m_fGamma, 0.1f, 10.0f);
    noteFloat("Gamma", gamma, m_fGamma);
    clampInt("Extent", m_nExtent, 0, 100);
    clampInt("Strength", m_nStrength, -100, 100);
    clampInt("ED Density", m_nEdDensity, -100, 100);
    clampInt("Noise Gain", m_nNoiseGain, 0, 100);
    clampInt("Screen", m_nScreenMix, 0, 100);
    clampInt("Threshold Level", m_nThreshold, 0, 255);
    clampPercent("Power", m_fPowerPercent);
    clampPercent("Speed", m_fSpeedPercent);
    return changes;
}

// ---------------------------------------------------------------------------
// Parameter files

bool CParameterSet::ExportFile(const std::string& path, int* error) const
{
    std::uint8_t bytes[kNvpFileSize];
    std::memcpy(bytes, kNvpSignature, 9);
    ToBytes(bytes + 9);
    int why = 0;
    const bool saved = NvWriteFileAtomic(path, bytes, sizeof bytes, why);
    // Written on success as well, so the result and not error tells whether the file was saved.
    if (error) *error = why;
    return saved;
}

namespace {

// Reads up to n bytes from the start of the file; -1 when it cannot be opened.
long ReadPrefix(const std::string& path, std::uint8_t* out, std::size_t n)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    // A shorter file is no error here: the count returned tells how much of out was filled, and
    // the callers judge it.
    std::size_t got = std::fread(out, 1, n, f);
    bool err = std::ferror(f) != 0;
    std::fclose(f);
    return err ? -1 : static_cast<long>(got);
}

}  // namespace

bool ReadVersion2ParameterFile(std::uint8_t* buffer, const std::string& path)
{
    // Read into a local copy, so buffer stays untouched on failure. It must have room for
    // kPrmFileSize bytes.
    std::uint8_t tmp[kPrmFileSize];
    if (ReadPrefix(path, tmp, sizeof tmp) != static_cast<long>(kPrmFileSize)) return false;
    if (std::memcmp(tmp, kPrmSignature, 9) != 0) return false;
    nv::PutI16(tmp + 153, -1);
    nv::PutI16(tmp + 155, -1);
    nv::PutI16(tmp + 157, -1);
    std::memcpy(buffer, tmp, sizeof tmp);
    return true;
}

// Chooses the format by signature and not by file extension. On false neither this set nor changes
// is altered; on success changes is replaced, not appended to.
bool CParameterSet::ImportFile(const std::string& path, CRangeChanges* changes)
{
    std::uint8_t file[kNvpFileSize];
    long got = ReadPrefix(path, file, sizeof file);
    // Below 9 bytes there is no whole signature to compare, and got - 9 further down would turn
    // negative.
    if (got < 9) return false;

    if (std::memcmp(file, kPrmSignature, 9) == 0) {
        std::uint8_t record[kPrmFileSize];
        if (!ReadVersion2ParameterFile(record, path)) return false;
        FromVersion2Record(record);
        CRangeChanges changed = ClampToPanelRanges();
        if (changes) *changes = std::move(changed);
        return true;
    }
    if (std::memcmp(file, kNvpSignature, 9) == 0) {
        // A short file still imports: the bytes it lacks keep this set's values.
        std::uint8_t bytes[kSize];
        // This set's bytes go in first and the file's over them. A file of 109 bytes brings 100
        // bytes of record, so power at offset 120 keeps its present value.
        ToBytes(bytes);
        std::memcpy(bytes, file + 9, static_cast<std::size_t>(got) - 9);
        CParameterSet temp;
        temp.FromBytes(bytes);
        // The file's own values are checked before they are taken.
        CRangeChanges changed = temp.ClampToPanelRanges();
        CopyImportedValues(temp);
        ClampToPanelRanges();
        if (changes) *changes = std::move(changed);
        return true;
    }
    return false;
}

// Takes tone, screen, resolution, focus and laser values only. The switches, tints, calibration,
// burn colour and texture stay as they are in this set, even though an .nvp file holds them.
bool CParameterSet::CopyImportedValues(const CParameterSet& s)
{
    m_fGamma = s.m_fGamma;
    m_nReversePolarity = s.m_nReversePolarity;
    m_nFocusX = s.m_nFocusX;
    m_nFocusY = s.m_nFocusY;
    m_nExtent = s.m_nExtent;
    m_nStrength = s.m_nStrength;
    m_nNoiseGain = s.m_nNoiseGain;
    m_nEdDensity = s.m_nEdDensity;
    m_nPatternDpi = s.m_nPatternDpi;
    std::memcpy(m_nPatternParams, s.m_nPatternParams, sizeof m_nPatternParams);
    m_nScreenMix = s.m_nScreenMix;
    m_nThreshold = s.m_nThreshold;
    m_fImageDpi = s.m_fImageDpi;
    m_fMachineDpi = s.m_fMachineDpi;
    m_fSpotSize = s.m_fSpotSize;
    m_fMaxSpeed = s.m_fMaxSpeed;
    m_fLaserPower = s.m_fLaserPower;
    m_fPowerPercent = s.m_fPowerPercent;
    m_fSpeedPercent = s.m_fSpeedPercent;
    m_fReserved140 = 0.0f;
    m_nBlack = m_nMid = m_nWhite = -1;
    return true;
}

// Reads fields at fixed, mostly odd offsets, hence the byte-wise getters. Calibration, burn colour
// and texture are not touched, and nothing is range-checked; ImportFile clamps afterwards.
void CParameterSet::FromVersion2Record(const std::uint8_t* b)
{
    auto i16 = [b](int off) { return static_cast<std::int32_t>(nv::GetI16(b + off)); };
    auto f32 = [b](int off) { return nv::GetF32(b + off); };
    // A switch is on only when its 16-bit value is -1; any other value, 1 included, reads as off.
    auto flag = [b](int off) { return nv::GetI16(b + off) == -1 ? 1 : 0; };

    // Taken as the plain number, not through flag, so a stored -1 stays -1.
    m_bColorAdjusted = i16(117);
    m_nBrightness = i16(119);
    m_nContrast = i16(121);
    m_nRedTint = i16(123);
    m_nGreenTint = i16(125);
    m_nBlueTint = i16(127);
    m_fGamma = f32(159);
    m_nExtent = i16(165);
    m_nStrength = i16(167);
    m_nNoiseGain = i16(169);
    m_nEdDensity = i16(171);
    m_nPatternDpi = i16(173);
    for (int k = 0; k < 6; ++k) m_nPatternParams[k] = i16(175 + 2 * k);
    m_nScreenMix = i16(187);
    m_nThreshold = i16(189);
    m_fPowerPercent = f32(191);
    m_fSpeedPercent = f32(195);
    m_fMachineDpi = static_cast<float>(i16(199));
    m_fImageDpi = static_cast<float>(i16(201));
    m_fSpotSize = f32(205);
    m_nFocusX = i16(209);
    m_nFocusY = i16(211);
    m_fLaserPower = f32(213);
    m_fMaxSpeed = f32(217);
    m_nReversePolarity = i16(223);
    m_bGrayAdjust = flag(129);
    m_bEnhanceEdges = flag(131);
    m_bImageScreenMix = flag(133);
    m_bApplyScreen = flag(135);
    m_bApplyThreshold = flag(139);
    m_bMirror = flag(221);
    m_bPatternScreen = flag(137);
    m_bEngraveStage = flag(141);
    m_bHistogramEqualize = flag(163);
    m_bSynchronizeViews = flag(143);
    m_bShowSpot = flag(151);

    m_nBlack = m_nMid = m_nWhite = -1;
    m_fReserved140 = 0.0f;
    // Not read from the record: simulation is switched on after every version-2 import.
    m_bSimulation = 1;
}
