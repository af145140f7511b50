#include "CGrblMotionTime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Whether (bx, by) points the same way as (ax, ay): parallel and not
// opposite.
bool SameDirection(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by)
{
    const __int128 cross = static_cast<__int128>(ax) * by - static_cast<__int128>(ay) * bx;
    const __int128 dot = static_cast<__int128>(ax) * bx + static_cast<__int128>(ay) * by;
    return cross == 0 && dot > 0;
}

}  // namespace

CGrblMotionTime::CGrblMotionTime(double acceleration, double maxRate, std::int64_t x, std::int64_t y)
    : m_dAcceleration(acceleration), m_dMaxRate(maxRate / 60.0), m_nX(x), m_nY(y)
{
}

void CGrblMotionTime::Rapid(std::int64_t x, std::int64_t y) { Move(x, y, 0.0, true); }

void CGrblMotionTime::Feed(std::int64_t x, std::int64_t y, double feed) { Move(x, y, feed, false); }

void CGrblMotionTime::Move(std::int64_t x, std::int64_t y, double feed, bool rapid)
{
    const std::int64_t dx = x - m_nX;
    const std::int64_t dy = y - m_nY;
    if (dx == 0 && dy == 0) return;
    m_nX = x;
    m_nY = y;
    // The run of a raster row: on along the same axis, the same way, at the
    // same F, in one addition.
    if (!m_chain.empty()) {
        CSegment& last = m_chain.back();
        if (last.rapid == rapid && last.feed == feed &&
            ((dy == 0 && last.dy == 0 && (dx > 0) == (last.dx > 0)) ||
             (dx == 0 && last.dx == 0 && (dy > 0) == (last.dy > 0)))) {
            last.length += static_cast<double>(dx == 0 ? std::llabs(dy) : std::llabs(dx));
            return;
        }
    }
    // Along an axis the length is exact; otherwise the hypotenuse.
    const double length = dx == 0 ? std::fabs(static_cast<double>(dy))
                          : dy == 0 ? std::fabs(static_cast<double>(dx))
                                    : std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    // The larger share of one axis in the unit direction.
    const double axis = static_cast<double>(std::max(std::llabs(dx), std::llabs(dy))) / length;
    const double limit = m_dMaxRate / axis;
    const double speed = rapid ? limit : std::min(feed / 60.0, limit);
    const double acceleration = m_dAcceleration / axis;

    if (!m_chain.empty()) {
        CSegment& last = m_chain.back();
        if (!SameDirection(last.dx, last.dy, dx, dy)) {
            FinishChain();
        } else if (last.speed == speed && last.acceleration == acceleration) {
            // One stretch at one speed.
            last.length += length;
            return;
        }
    }
    CSegment s;
    s.dx = dx;
    s.dy = dy;
    s.length = length;
    s.speed = speed;
    s.acceleration = acceleration;
    s.feed = rapid ? 0.0 : feed;
    s.rapid = rapid;
    m_chain.push_back(s);
}

double CGrblMotionTime::StretchSeconds(double length, double v0, double v1, double speed, double acceleration)
{
    const double up = (speed * speed - v0 * v0) / (2.0 * acceleration);
    const double down = (speed * speed - v1 * v1) / (2.0 * acceleration);
    if (up + down <= length)
        return (speed - v0) / acceleration + (speed - v1) / acceleration + (length - up - down) / speed;
    // A triangle: the peak where the speed up from v0 meets the speed down
    // to v1.
    const double peak = std::sqrt((2.0 * acceleration * length + v0 * v0 + v1 * v1) / 2.0);
    return (peak - v0) / acceleration + (peak - v1) / acceleration;
}

void CGrblMotionTime::FinishChain()
{
    const std::size_t n = m_chain.size();
    if (n == 0) return;
    if (n == 1) {
        const CSegment& s = m_chain[0];
        m_dSeconds += StretchSeconds(s.length / 1000.0, 0.0, 0.0, s.speed, s.acceleration);
        m_chain.clear();
        return;
    }
    // The planner's passes: backwards, the highest entry speed from which
    // each segment can still slow to the next one's (the last to rest);
    // forwards, what the head reaches from rest. Where two segments of one
    // direction meet, at most the lower of their speeds.
    std::vector<double> entry(n + 1, 0.0);
    entry[n] = 0.0;
    for (std::size_t i = n; i-- > 0;) {
        const CSegment& s = m_chain[i];
        const double junction = i == 0 ? 0.0 : std::min(m_chain[i - 1].speed, s.speed);
        const double reach = std::sqrt(entry[i + 1] * entry[i + 1] + 2.0 * s.acceleration * (s.length / 1000.0));
        entry[i] = std::min(junction, reach);
    }
    double v = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const CSegment& s = m_chain[i];
        const double length = s.length / 1000.0;
        const double v0 = std::min(v, entry[i]);
        const double v1 = std::min(entry[i + 1], std::sqrt(v0 * v0 + 2.0 * s.acceleration * length));
        m_dSeconds += StretchSeconds(length, v0, v1, s.speed, s.acceleration);
        v = v1;
    }
    m_chain.clear();
}

double CGrblMotionTime::Seconds()
{
    FinishChain();
    return m_dSeconds;
}
