// The time GRBL 1.1 takes for a sequence of straight moves, as its planner
// and its stepper run them while a sender keeps GRBL's serial buffer full.
//
// The model, from GRBL's planner.c, planner.h, stepper.c and config.h:
//
// - Each G-code line is one block of the planner (zero-length moves make
//   none). A block has its length, its nominal speed (F, never above the
//   axes' maximum rate; a rapid at that rate) and its acceleration. The
//   limits are GRBL's per axis: X and Y share one maximum rate ($110) and
//   one acceleration ($120) here, so a move of unit direction u may go at
//   most rate / max(|ux|, |uy|) and accelerate at acceleration /
//   max(|ux|, |uy|) (a rapid at 45 degrees moves sqrt(2) times faster than
//   one along an axis).
//
// - Where two blocks meet, the head goes through at most the lower of their
//   nominal speeds, and at most the junction speed GRBL derives from the
//   junction deviation ($11, GRBL's default 0.010 mm): with cos(theta) =
//   -(u1 . u2) and s = sin(theta / 2) = sqrt((1 - cos(theta)) / 2),
//   v^2 = a_j * deviation * s / (1 - s), where a_j is the acceleration
//   limit along u2 - u1. Collinear blocks (cos(theta) < -0.999999) meet at
//   their nominal speeds; a reversal (cos(theta) > 0.999999) stops. A block
//   that enters an empty buffer starts from rest.
//
// - GRBL's buffer has 16 blocks, of which 15 hold moves, and the head must
//   be able to stop at the end of the last block the buffer holds. The
//   stepper's segment preparation takes the oldest block out of the buffer
//   once it has prepared that block's last segment (the segments, up to
//   about 50 ms, still run after it); only then does the next line's block
//   come in. So when the preparation takes up block i, the buffer holds
//   blocks i to i + 14, and the speed at the end of block i is the highest
//   from which the head can still meet every junction's limit and stop at
//   the end of block i + 14 (GRBL's backward pass), and that it can reach
//   from the speed at which block i begins (the forward pass). Later blocks
//   can no longer change it: the preparation has fixed block i's profile.
//
// - Each block runs on that profile: a trapezoid from its entry speed up
//   to its nominal speed and down to its exit speed, or a triangle where
//   it is too short to reach the nominal speed. The stepper's segments
//   (1/100 s each) follow the profile exactly, so the time is the
//   profile's.
//
// - Synchronize() is a line that makes GRBL empty its buffer first (M5, a
//   change of the laser's state): the head comes to rest at the end of the
//   last move, and the next move starts from rest. Seconds() ends the job
//   the same way.
//
// Left out, as they change a job's time by far less than the machines
// differ from their settings: the steps' rounding of each block's length
// (GRBL plans with whole steps of its $100/$101), GRBL's single-precision
// arithmetic, its minimum feed of 1 mm/min, a sender that cannot keep the
// buffer full (a serial line slower than the blocks run), and overrides.
//
// Positions are whole micrometres, as the G-code writes them. The model
// keeps only the blocks still in the buffer: memory stays the same
// whatever the job's length, and each block costs a few operations (a
// sliding minimum over the buffer).
#pragma once

#include <cstdint>

class CGrblMotionTime {
public:
    // GRBL's default junction deviation ($11), in mm.
    static constexpr double kDefaultJunctionDeviation = 0.010;
    // The blocks GRBL's planner holds (16, one always kept free).
    static constexpr int kBufferBlocks = 15;

    // acceleration in mm/sec^2 and maxRate in mm/min, both above zero;
    // junctionDeviation in mm, not below zero (0: the head stops at every
    // corner); the head starts at rest at (x, y) micrometres.
    CGrblMotionTime(double acceleration, double maxRate, double junctionDeviation = kDefaultJunctionDeviation,
                    std::int64_t x = 0, std::int64_t y = 0);

    // A rapid (G0) to (x, y).
    void Rapid(std::int64_t x, std::int64_t y);
    // A feed (G1) to (x, y) at feed mm/min (above zero).
    void Feed(std::int64_t x, std::int64_t y, double feed);
    // GRBL empties its buffer: every move so far runs to its end, the head
    // at rest.
    void Synchronize();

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
    struct CBlock {
        double length = 0;        // mm
        double speed = 0;         // nominal speed, mm/s
        double acceleration = 0;  // mm/sec^2 along the move
        double entryLimit = 0;    // the highest entry speed, squared (mm/s)^2
        double before = 0;        // the sum of 2 a L of the blocks before it (see m_dPrefix)
        double perSpeed = 0;      // 1 / speed and 1 / acceleration: the time of each block
        double perAcceleration = 0;   // takes no division
    };
    // Ring buffers: the blocks in GRBL's buffer, and the sliding minimum of
    // their entry limits (see Finish).
    static constexpr int kRing = 16;

    void Move(std::int64_t dx, std::int64_t dy, bool rapid, double feed);
    void Push(const CBlock& block);
    void FinishOldest();
    void Rebase();

    double m_dAcceleration;
    double m_dMaxRate;            // mm/s
    double m_dDeviation;          // mm
    std::int64_t m_nX;
    std::int64_t m_nY;

    // The previous block's direction (as moved, and as a unit vector), its
    // kind and nominal speed; none after a Synchronize.
    bool m_bHasPrevious = false;
    std::int64_t m_nPrevDx = 0, m_nPrevDy = 0;
    double m_dPrevUx = 0, m_dPrevUy = 0;
    bool m_bPrevRapid = false;
    double m_dPrevFeed = 0;
    double m_dPrevSpeed = 0;
    double m_dPrevAcceleration = 0;
    double m_dPrevPerSpeed = 0;
    double m_dPrevPerAcceleration = 0;

    CBlock m_blocks[kRing];
    int m_nFirst = 0;             // the oldest block in the buffer
    int m_nCount = 0;
    // The running sum of 2 a L over the blocks so far (rebased now and
    // then), so that the backward pass over blocks j..k is a difference.
    double m_dPrefix = 0;
    // Blocks k (by their place in m_blocks) whose entryLimit + before is
    // lower than that of every later block: the front is the lowest.
    int m_minimum[kRing] = {};
    int m_nMinFirst = 0;
    int m_nMinCount = 0;

    double m_dEntry2 = 0;         // the speed at which the oldest block begins, squared
    double m_dEntry = 0;          // and not squared
    double m_dSeconds = 0;
};
