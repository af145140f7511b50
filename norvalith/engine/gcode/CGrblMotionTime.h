// The time GRBL takes for a sequence of straight moves, as its planner moves
// the head: each move at its nominal speed with the machine's acceleration,
// reached and left on a trapezoid (a triangle where the stretch is too short
// to reach the speed); consecutive moves in the same direction run through
// without stopping (a raster row's runs and overscans are one stretch), at
// the lower of their speeds where they meet; the head stops wherever the
// direction changes, and at the start and the end.
//
// The speeds and accelerations follow GRBL's per-axis limits, with the one
// maximum rate ($110) and acceleration ($120) for both X and Y: a move of
// unit direction u may go at most rate / max(|ux|, |uy|) and accelerate at
// acceleration / max(|ux|, |uy|), so a rapid (G0) at 45 degrees moves
// sqrt(2) times faster than one along an axis, and a feed (G1) is its F,
// never more than that limit. GRBL's junction deviation would let the head
// keep a little speed through a corner; the model stops there (a few
// milliseconds a row at most).
//
// Positions are whole micrometres, as the G-code writes them; zero-length
// moves change nothing (GRBL's planner drops them).
#pragma once

#include <cstdint>
#include <vector>

class CGrblMotionTime {
public:
    // acceleration in mm/sec^2, maxRate in mm/min, both above zero; the head
    // starts at rest at (x, y) micrometres.
    CGrblMotionTime(double acceleration, double maxRate, std::int64_t x = 0, std::int64_t y = 0);

    // A rapid (G0) to (x, y).
    void Rapid(std::int64_t x, std::int64_t y);
    // A feed (G1) to (x, y) at feed mm/min (above zero).
    void Feed(std::int64_t x, std::int64_t y, double feed);

    // Seconds of every move so far, the head brought to rest at the end.
    double Seconds();

    std::int64_t X() const { return m_nX; }
    std::int64_t Y() const { return m_nY; }

    // The time of one stretch of length mm from entry speed v0 to exit
    // speed v1 (mm/s), cruising at most at speed, accelerating at
    // acceleration: a trapezoid, or a triangle where it cannot reach the
    // speed. The speeds must be reachable (as the planner's passes make them).
    static double StretchSeconds(double length, double v0, double v1, double speed, double acceleration);

private:
    struct CSegment {
        std::int64_t dx = 0, dy = 0;     // direction of the first move (not reduced)
        double length = 0;               // micrometres (whole ones along an axis: their sums are exact)
        double speed = 0;                // nominal speed, mm/s
        double acceleration = 0;         // mm/sec^2 along the direction
        double feed = 0;                 // the F it was asked for (0 for a rapid)
        bool rapid = false;
    };
    void Move(std::int64_t x, std::int64_t y, double feed, bool rapid);
    void FinishChain();

    double m_dAcceleration;
    double m_dMaxRate;               // mm/s
    std::int64_t m_nX;
    std::int64_t m_nY;
    // The moves since the head last stopped, in segments of one direction
    // and speed each.
    std::vector<CSegment> m_chain;
    double m_dSeconds = 0;
};
