#include "CGrblMotionTime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr double kInfinite = std::numeric_limits<double>::infinity();
// GRBL's bounds of a straight junction and of a reversal (planner.c).
constexpr double kStraight = -0.999999;
constexpr double kReversal = 0.999999;
// The running sum of 2 a L is brought back near zero past this, so that
// the differences the backward pass takes keep their precision.
constexpr double kRebaseAbove = 1e9;

}  // namespace

CGrblMotionTime::CGrblMotionTime(double acceleration, double maxRate, int baud, double junctionDeviation,
                                 std::int64_t x, std::int64_t y)
    : m_dAcceleration(acceleration), m_dMaxRate(maxRate / 60.0), m_dDeviation(junctionDeviation), m_nX(x), m_nY(y),
      m_dPerByte(10.0 / baud)
{
}

void CGrblMotionTime::Rapid(std::int64_t x, std::int64_t y, int bytes)
{
    const std::int64_t dx = x - m_nX, dy = y - m_nY;
    m_nX = x;
    m_nY = y;
    if (dx != 0 || dy != 0) Move(dx, dy, true, 0.0, bytes);
    else Line(bytes);
}

void CGrblMotionTime::Feed(std::int64_t x, std::int64_t y, double feed, int bytes)
{
    const std::int64_t dx = x - m_nX, dy = y - m_nY;
    m_nX = x;
    m_nY = y;
    if (dx != 0 || dy != 0) Move(dx, dy, false, feed, bytes);
    else Line(bytes);
}

double CGrblMotionTime::Read(int bytes)
{
    // The line goes out after the bytes before it, once the lines GRBL has
    // not answered leave room for it in the receive buffer.
    double sent = m_dLineFree;
    while (m_nLineCount > 0 && (m_nLineBytes + bytes > kReceiveBytes || m_nLineCount == kLineRing)) {
        const CLine& oldest = m_lines[m_nLineFirst];
        sent = std::max(sent, oldest.answered);
        m_nLineBytes -= oldest.bytes;
        m_nLineFirst = (m_nLineFirst + 1) & (kLineRing - 1);
        --m_nLineCount;
    }
    m_dLineFree = sent + bytes * m_dPerByte;
    // The main loop takes it once it is in and the loop is free.
    return std::max(m_dLoopFree, m_dLineFree) + m_dLoopSeconds;
}

void CGrblMotionTime::Answered(int bytes, double when)
{
    m_dLoopFree = when;
    m_lines[(m_nLineFirst + m_nLineCount) & (kLineRing - 1)] = CLine {bytes, when};
    ++m_nLineCount;
    m_nLineBytes += bytes;
}

void CGrblMotionTime::Line(int bytes) { Answered(bytes, Read(bytes)); }

void CGrblMotionTime::Move(std::int64_t dx, std::int64_t dy, bool rapid, double feed, int bytes)
{
    CBlock b;
    // GRBL's main loop plans the block, once the block 15 before it has
    // left the buffer.
    b.planned = Read(bytes);
    if (m_nBlocks >= static_cast<std::uint64_t>(kBufferBlocks))
        b.planned = std::max(b.planned, m_started[(m_nBlocks - kBufferBlocks) & (kRing - 1)]);
    Answered(bytes, b.planned);
    ++m_nBlocks;
    // A raster row's runs go along one axis, the same way as the line
    // before at the same F: the same limits, and a junction straight
    // through at the nominal speed.
    const bool alongX = dy == 0, alongY = dx == 0;
    if (m_bHasPrevious && rapid == m_bPrevRapid && (rapid || feed == m_dPrevFeed) &&
        ((alongX && m_nPrevDy == 0 && (dx > 0) == (m_nPrevDx > 0)) ||
         (alongY && m_nPrevDx == 0 && (dy > 0) == (m_nPrevDy > 0)))) {
        b.length = static_cast<double>(alongX ? std::llabs(dx) : std::llabs(dy)) / 1000.0;
        b.speed = m_dPrevSpeed;
        b.acceleration = m_dPrevAcceleration;
        b.perSpeed = m_dPrevPerSpeed;
        b.perAcceleration = m_dPrevPerAcceleration;
        b.entryLimit = m_dPrevSpeed * m_dPrevSpeed;
        m_nPrevDx = dx;
        m_nPrevDy = dy;
        Push(b);
        return;
    }

    // Along an axis the length is exact; otherwise the hypotenuse.
    const double fx = static_cast<double>(dx), fy = static_cast<double>(dy);
    const double length = alongX ? std::fabs(fx) : alongY ? std::fabs(fy) : std::hypot(fx, fy);
    const double ux = fx / length, uy = fy / length;
    // The larger share of one axis in the unit direction.
    const double share = std::max(std::fabs(ux), std::fabs(uy));
    const double limit = m_dMaxRate / share;
    b.length = length / 1000.0;
    b.speed = rapid ? limit : std::min(feed / 60.0, limit);
    b.acceleration = m_dAcceleration / share;
    b.perSpeed = 1.0 / b.speed;
    b.perAcceleration = 1.0 / b.acceleration;

    if (!m_bHasPrevious) {
        // Into an empty buffer: from rest.
        b.entryLimit = 0.0;
    } else {
        const double cosTheta = -(m_dPrevUx * ux + m_dPrevUy * uy);
        double junction = 0.0;
        if (cosTheta < kStraight) {
            junction = kInfinite;
        } else if (cosTheta <= kReversal) {
            double jx = ux - m_dPrevUx, jy = uy - m_dPrevUy;
            const double jLength = std::hypot(jx, jy);
            jx /= jLength;
            jy /= jLength;
            const double jAcceleration = m_dAcceleration / std::max(std::fabs(jx), std::fabs(jy));
            const double sinHalf = std::sqrt(0.5 * (1.0 - cosTheta));
            junction = std::max(0.0, jAcceleration * m_dDeviation * sinHalf / (1.0 - sinHalf));
        }
        const double slower = std::min(b.speed, m_dPrevSpeed);
        b.entryLimit = std::min(junction, slower * slower);
    }

    m_bHasPrevious = true;
    m_nPrevDx = dx;
    m_nPrevDy = dy;
    m_dPrevUx = ux;
    m_dPrevUy = uy;
    m_bPrevRapid = rapid;
    m_dPrevFeed = rapid ? 0.0 : feed;
    m_dPrevSpeed = b.speed;
    m_dPrevAcceleration = b.acceleration;
    m_dPrevPerSpeed = b.perSpeed;
    m_dPrevPerAcceleration = b.perAcceleration;
    Push(b);
}

void CGrblMotionTime::Push(const CBlock& block)
{
    if (m_dPrefix > kRebaseAbove) Rebase();
    const int at = (m_nFirst + m_nCount) & (kRing - 1);
    CBlock& b = m_blocks[at];
    b = block;
    b.before = m_dPrefix;
    m_dPrefix += 2.0 * b.acceleration * b.length;
    ++m_nCount;
    // The sliding minimum: blocks behind that are no lower than this one
    // can never be the lowest again.
    const double value = b.entryLimit + b.before;
    while (m_nMinCount > 0) {
        const CBlock& last = m_blocks[m_minimum[(m_nMinFirst + m_nMinCount - 1) & (kRing - 1)]];
        if (last.entryLimit + last.before < value) break;
        --m_nMinCount;
    }
    m_minimum[(m_nMinFirst + m_nMinCount) & (kRing - 1)] = at;
    ++m_nMinCount;
    // Block i + 14 is in: block i's profile is fixed.
    if (m_nCount == kBufferBlocks) FinishOldest();
}

void CGrblMotionTime::FinishOldest()
{
    const int first = m_nFirst;
    const int second = (first + 1) & (kRing - 1);
    const CBlock& b = m_blocks[first];
    // The backward pass: from the end of the last block in the buffer (at
    // rest) back to the junction after this block. The speed there,
    // squared, is at most the lowest over the later blocks k of their entry
    // limit plus 2 a L of the blocks between, and 2 a L of all of them.
    double exit2 = 0.0;
    while (m_nMinCount > 0 && (m_minimum[m_nMinFirst] == first || m_minimum[m_nMinFirst] == second)) {
        m_nMinFirst = (m_nMinFirst + 1) & (kRing - 1);
        --m_nMinCount;
    }
    if (m_nCount > 1) {
        const CBlock& next = m_blocks[second];
        exit2 = std::min(next.entryLimit, m_dPrefix - next.before);
        if (m_nMinCount > 0) {
            const CBlock& lowest = m_blocks[m_minimum[m_nMinFirst]];
            exit2 = std::min(exit2, lowest.entryLimit + lowest.before - next.before);
        }
        exit2 = std::max(exit2, 0.0);
    }
    // The forward pass: no faster than the block can reach from its entry.
    const double speed2 = b.speed * b.speed;
    const double reach2 = m_dEntry2 + 2.0 * b.acceleration * b.length;
    double exit = 0.0;
    double seconds = 0.0;
    if (reach2 < exit2) exit2 = reach2;
    if (m_dEntry2 == speed2 && exit2 == speed2) {
        // Cruising through.
        seconds = b.length * b.perSpeed;
        exit = b.speed;
    } else {
        // StretchSeconds, by the block's inverses.
        exit = std::sqrt(exit2);
        const double half = 0.5 * b.perAcceleration;
        const double up = (speed2 - m_dEntry2) * half, down = (speed2 - exit2) * half;
        if (up + down <= b.length) {
            seconds = (2.0 * b.speed - m_dEntry - exit) * b.perAcceleration + (b.length - up - down) * b.perSpeed;
        } else {
            const double peak = std::sqrt(b.acceleration * b.length + 0.5 * (m_dEntry2 + exit2));
            seconds = (2.0 * peak - m_dEntry - exit) * b.perAcceleration;
        }
    }
    // The head takes the block up at the end of the one before, or once the
    // main loop has planned it.
    const double start = std::max(m_dSeconds, b.planned);
    m_started[m_nFinished & (kRing - 1)] = start;
    ++m_nFinished;
    m_dSeconds = start + seconds;
    if (exit != m_dEntry) LoopAtSpeed(exit);
    m_dEntry2 = exit2;
    m_dEntry = exit;
    m_nFirst = second;
    --m_nCount;
}

void CGrblMotionTime::Rebase()
{
    if (m_nCount == 0) {
        m_dPrefix = 0.0;
        return;
    }
    const double base = m_blocks[m_nFirst].before;
    for (int i = 0; i < m_nCount; ++i) m_blocks[(m_nFirst + i) & (kRing - 1)].before -= base;
    m_dPrefix -= base;
}

void CGrblMotionTime::Drain()
{
    while (m_nCount > 0) FinishOldest();
    m_nMinCount = 0;
    m_dPrefix = 0.0;
    m_dEntry2 = m_dEntry = 0.0;
    LoopAtSpeed(0.0);
    m_bHasPrevious = false;
}

void CGrblMotionTime::LoopAtSpeed(double speed)
{
    // The main loop shares the processor with the stepper's interrupt (at
    // least half of it left).
    const double interrupts = speed * (kStepsPerMm * kStepInterruptSeconds);
    m_dLoopSeconds = kLoopSecondsPerLine / std::max(0.5, 1.0 - interrupts);
}

void CGrblMotionTime::Synchronize(int bytes)
{
    // The main loop reads the line, then waits for the head to stop.
    const double read = Read(bytes);
    Drain();
    Answered(bytes, std::max(read, m_dSeconds));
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

double CGrblMotionTime::Seconds()
{
    Drain();
    return m_dSeconds;
}
