/*
 * Clears, compares and fills a table of 256 levels. The tone curve is a parabola between the black
 * and the white level, flat at the low output below black and at the high output from white on.
 * Entries outside the given range keep what they had, so a new table needs Reset first.
 */
#include "CLevelTable.h"

#include "NvRound.h"

#include <cmath>
#include <cstring>

void CLevelTable::Reset() { std::memset(m_anEntry, 0, sizeof m_anEntry); }

bool CLevelTable::operator==(const CLevelTable& other) const
{
    return std::memcmp(m_anEntry, other.m_anEntry, sizeof m_anEntry) == 0;
}

void CLevelTable::BuildToneCurve(std::uint32_t L, std::uint32_t H, const std::int32_t* levels)
{
    if (H > 255) H = 255;
    if (L > H) return;
    const std::uint32_t b = static_cast<std::uint32_t>(ClampInt(levels[0], 0, 255));
    const std::int32_t m = levels[1];
    const std::uint32_t w = static_cast<std::uint32_t>(ClampInt(levels[2], 0, 255));

    const float d = static_cast<float>(L);
    const float hOut = static_cast<float>(H);

    // The parabola passes through (b, L), (f, yf) and (w, H), with f halfway between b and w. For
    // b = 0, w = 200, L = 0 and H = 255, a mid level of 100 gives yf = 127.5 and a straight line;
    // 150 gives 191.25 and lifts the middle.
    if (b < w) {
        const double f = (static_cast<double>(b) + w) * 0.5;
        const float g = static_cast<float>(b);
        const float e = static_cast<float>(f - g);
        const double yf = ((m - f) / e + 1.0) * (static_cast<double>(d) + hOut) * 0.5;
        const double w2b2 = static_cast<double>(w) * w - static_cast<double>(b) * b;
        const double wb = static_cast<double>(w) - b;
        const double aExact = (e * (static_cast<double>(hOut) - d) - (yf - d) * wb) /
                              (e * w2b2 - (f * f - static_cast<double>(b) * b) * wb);
        const float A = static_cast<float>(aExact);
        const float B = static_cast<float>(((static_cast<double>(hOut) - d) - aExact * w2b2) / wb);
        const float C = static_cast<float>(d - static_cast<double>(A) * b * b - static_cast<double>(g) * B);
        for (std::uint32_t x = (b > L ? b : L); x < w && x <= H; ++x) {
            double y = (static_cast<double>(A) * x + B) * x + C;
            // The mid level is not clamped, so the parabola can overshoot the output range.
            if (y < d) y = d;
            else if (y > hOut) y = hOut;
            m_anEntry[x] = static_cast<std::int32_t>(std::trunc(y + 0.5));
        }
    }
    for (std::uint32_t x = L; x < b && x <= H; ++x) m_anEntry[x] = static_cast<std::int32_t>(std::trunc(d));
    // Written last, so where black lies above white the entries from w on end up at the high
    // output.
    for (std::uint32_t x = (w > L ? w : L); x <= H; ++x) m_anEntry[x] = static_cast<std::int32_t>(std::trunc(hOut));
}
