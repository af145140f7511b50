/*
 * Turns what is typed in the engraver boxes into a box text and a bar position, puts calibration
 * values onto bars, and computes the bytes of the spot picture. Each function works on its
 * arguments alone, so the caller applies the outcome. Power and speed bars count hundredths of a
 * percent, hence the factor 0.01 towards a text and 100 towards a bar. For the picture the calls
 * chain: SpotPictureGeometry gives the quadrant's side, SpotQuadrant fills the quadrant and
 * SpotPicture mirrors it into the full square.
 */
#include "EngraverRules.h"

#include "FormsNumberText.h"
#include "FormsTextRules.h"
#include "NvRound.h"

#include <algorithm>
#include <cmath>

namespace nv2proc {

TypedOutcome TypedEngraverValue(EngraverField field, const std::string& typed, int bar)
{
    const bool percent = field == EngraverField::Power || field == EngraverField::Speed;
    const char* pattern = percent ? "##0" : "###0";
    TypedOutcome out;
    std::string text = typed;
    switch (CheckIntegerText(text)) {
    case kTextBad:
        out.What = TypedOutcome::Rewrite;
        out.Text = percent ? FormatNumber(bar * 0.01, pattern) : FormatNumber(bar, pattern);
        return out;
    case kTextEmpty:
        return out;
    default:
        break;
    }
    int v = CInt(Val(text));
    switch (field) {
    case EngraverField::Power:
        // Power out of range falls back to the bar: 150 typed with the bar at 5000 gives 50.
        if (v < 0 || v > 100) v = CInt(bar * 0.01);
        break;
    case EngraverField::Speed:
        // Speed is held at its limits instead of falling back: 0 becomes 1 and 250 becomes 100.
        if (v <= 0) v = 1;
        else if (v > 100) v = 100;
        break;
    case EngraverField::FocusX:
    case EngraverField::FocusY:
        if (v < -100 || v > 100) v = bar;
        break;
    }
    out.What = TypedOutcome::Set;
    out.Text = FormatNumber(v, pattern);
    // A typed 37 % sets the bar to 3700; focus goes over unchanged.
    out.Bar = percent ? v * 100 : v;
    return out;
}

std::string PowerText(int bar) { return FormatNumber(static_cast<float>(bar * 0.01), "###"); }

float SpeedPercentOf(int bar) { return std::max(1.0f, static_cast<float>(bar * 0.01)); }

std::string SpeedText(int bar) { return FormatNumber(SpeedPercentOf(bar), "###"); }

int CalibrationBarValue(float value, float factor, int lo, int hi, bool* clamped)
{
    // Value 0.85 with factor 100 gives 85; with hi 80 the bar gets 80 and clamped is true. lo must
    // not exceed hi, as std::clamp requires.
    const int v = RoundHalfEven(static_cast<double>(value) * factor);
    const int held = std::clamp(v, lo, hi);
    if (clamped) *clamped = held != v;
    return held;
}

SpotGeometry SpotPictureGeometry(double boxWidth)
{
    SpotGeometry g;
    const int w = std::max(0, RoundHalfEven(boxWidth));
    // Width 103 gives N 100, Q 50 and O 2 (1.5 rounded to even).
    g.N = 4 * (w / 4);
    g.Q = g.N / 2;
    g.O = RoundHalfEven((w - g.N) / 2.0);
    return g;
}

namespace {

// exp(-v^2 / c) as a 32-bit float; with c = 0 (a width of 0) the spot is a
// point: 1 on the pixel nearest the centre, 0 elsewhere.
float Gauss(float v, float c, float step)
{
    // The half-step tolerance is needed because the coordinates are running float sums and may
    // miss 0 slightly at the centre.
    if (!(c > 0.0f) || !std::isfinite(c)) return std::fabs(v) < step / 2 ? 1.0f : 0.0f;
    return static_cast<float>(std::exp(-(static_cast<double>(v) * v) / c));
}

}  // namespace

std::vector<std::uint8_t> SpotQuadrant(float amplitude, float sigmaX, float sigmaY, int colorMode, int q)
{
    // A side of 1 would make the step below divide by zero; it gives a single 0 byte, and 0 or
    // less gives an empty vector.
    if (q < 2) return std::vector<std::uint8_t>(q > 0 ? static_cast<std::size_t>(q) * q : 0, 0);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(q) * q);
    const float cx = static_cast<float>(2.0 * sigmaX * sigmaX);
    const float cy = static_cast<float>(2.0 * sigmaY * sigmaY);
    const float s = static_cast<float>(2.5 / (q - 1));
    float y = -2.5f;
    for (int row = 0; row < q; ++row) {
        // The amplitude is folded into the row factor, so it applies once per pixel.
        const float gy = static_cast<float>(static_cast<double>(amplitude) * Gauss(y, cy, s));
        float x = -2.5f;
        std::uint8_t* p = out.data() + static_cast<std::size_t>(row) * q;
        for (int col = 0; col < q; ++col) {
            const float gx = Gauss(x, cx, s);
            float v = 0.0f;
            if (colorMode == 1) {
                // With gx 1 and gy 0.5 both modes give 127.5, which rounds to 128.
                v = static_cast<float>((1.0 - static_cast<double>(gx) * gy) * 255.0);
                if (v < 0.0f) v = 0.0f;
            } else {
                v = static_cast<float>(static_cast<double>(gx) * 255.0 * gy);
                if (v > 255.0f) v = 255.0f;
            }
            // Amplitudes outside 0..1 would leave the byte range the other way.
            p[col] = static_cast<std::uint8_t>(std::clamp(RoundHalfEven(v), 0, 255));
            x = static_cast<float>(static_cast<double>(x) + s);
        }
        y = static_cast<float>(static_cast<double>(y) + s);
    }
    return out;
}

std::vector<std::uint8_t> SpotPicture(const std::vector<std::uint8_t>& quadrant, int q)
{
    const int n = 2 * q;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n) * n, 0);
    // A quadrant too short for q leaves the picture all zero instead of being read past its end.
    if (q < 1 || quadrant.size() < static_cast<std::size_t>(q) * q) return out;
    for (int r = 0; r < q; ++r) {
        for (int c = 0; c < q; ++c) {
            const std::uint8_t v = quadrant[static_cast<std::size_t>(r) * q + c];
            // With q 2 (n 4), quadrant pixel row 0, column 1 lands at (0,1), (0,2), (3,1) and
            // (3,2).
            const int mr = n - 1 - r, mc = n - 1 - c;
            out[static_cast<std::size_t>(r) * n + c] = v;
            out[static_cast<std::size_t>(r) * n + mc] = v;
            out[static_cast<std::size_t>(mr) * n + c] = v;
            out[static_cast<std::size_t>(mr) * n + mc] = v;
        }
    }
    return out;
}

}  // namespace nv2proc
