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
// - A block is in the buffer only once its line has come over the serial
//   line and GRBL's main loop has read and planned it, and the head cannot
//   run blocks faster than they come: on short runs that, not the planner,
//   sets the pace. The lines come one after the other at the port's baud
//   rate (10 bits a byte: 11,520 bytes a second at 115200), as far ahead of
//   the main loop as GRBL's receive buffer holds (the lines not yet
//   answered within 127 bytes, as a sender counting characters keeps it).
//   The main loop takes each line whole once it is in and the loop is done
//   with the one before, for kLoopSecondsPerLine of the processor; the
//   stepper's interrupt takes kStepInterruptSeconds of it for each step
//   the head makes meanwhile (at the speed of the last block the stepper
//   took up, kStepsPerMm as GRBL's default $100), which the loop then
//   waits. A block that finds the buffer full waits until the stepper takes
//   up the block 15 before it. The head starts a block at the end of the
//   one before, or once the block is planned if it comes later. On the
//   processor of GRBL's boards, a 16 MHz ATmega328P, the loop manages
//   about 400 lines a second: 0.1 mm runs at 6000 mm/min go at about
//   40 mm/s, where the planner alone would allow 53. The figures are GRBL
//   1.1h's own, built for that processor and run cycle by cycle (rows of
//   0.05 to 0.4 mm runs and dithered rows at 6000 mm/min and 1000
//   mm/sec^2, and dithered rows at 3000 mm/min and 200 mm/sec^2: within
//   3.5 %; 3 dithered rows of 300 mm and 16 of 30 mm within 0.2 %).
//
// Left out, as they change a job's time by far less than the machines
// differ from their settings: the steps' rounding of each block's length
// (GRBL plans with whole steps of its $100/$101), GRBL's single-precision
// arithmetic, its minimum feed of 1 mm/min, how the planner slows the
// head where the main loop only just keeps up (the blocks the stepper has
// prepared ahead leave fewer to stop within), a sender slower than the
// serial line, and overrides.
//
// Positions are whole micrometres, as the G-code writes them. The model
// keeps only the blocks still in the buffer and the lines GRBL has not yet
// answered: memory stays the same whatever the job's length, and each
// block costs a few operations (a sliding minimum over the buffer).
#pragma once

#include <cstdint>

class CGrblMotionTime {
public:
    // GRBL's default junction deviation ($11), in mm.
    static constexpr double kDefaultJunctionDeviation = 0.010;
    // The blocks GRBL's planner holds (16, one always kept free).
    static constexpr int kBufferBlocks = 15;
    // GRBL's serial receive buffer, as a sender counts it, in bytes.
    static constexpr int kReceiveBytes = 127;
    // GRBL's main loop: the processor's time for a line; the stepper's
    // interrupt: its time for each step; GRBL's default steps a millimetre
    // ($100).
    static constexpr double kLoopSecondsPerLine = 0.0022;
    static constexpr double kStepInterruptSeconds = 0.000016;
    static constexpr double kStepsPerMm = 250.0;

    // acceleration in mm/sec^2 and maxRate in mm/min, both above zero; the
    // serial port's baud rate, above zero; junctionDeviation in mm, not
    // below zero (0: the head stops at every corner); the head starts at
    // rest at (x, y) micrometres.
    CGrblMotionTime(double acceleration, double maxRate, int baud,
                    double junctionDeviation = kDefaultJunctionDeviation, std::int64_t x = 0, std::int64_t y = 0);

    // Each line comes with its bytes, the newline included.
    // A rapid (G0) to (x, y).
    void Rapid(std::int64_t x, std::int64_t y, int bytes);
    // A feed (G1) to (x, y) at feed mm/min (above zero).
    void Feed(std::int64_t x, std::int64_t y, double feed, int bytes);
    // GRBL empties its buffer: every move so far runs to its end, the head
    // at rest.
    void Synchronize(int bytes);
    // A line without a move (a comment, G21G90): the serial line and the
    // main loop take it.
    void Line(int bytes);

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
        double planned = 0;       // when the main loop has it planned, seconds
    };
    // Ring buffers: the blocks in GRBL's buffer, and the sliding minimum of
    // their entry limits (see Finish).
    static constexpr int kRing = 16;

    void Move(std::int64_t dx, std::int64_t dy, bool rapid, double feed, int bytes);
    // The main loop takes a line: when it is done; Answered then records
    // when GRBL answered it.
    double Read(int bytes);
    void Answered(int bytes, double when);
    // Every block runs to its end.
    void Drain();
    // The main loop's time for a line while the head moves at speed mm/s.
    void LoopAtSpeed(double speed);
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
    double m_dSeconds = 0;        // where the head's moves so far end

    // The serial line and the main loop, in seconds from the job's start.
    double m_dPerByte;            // a byte's time on the line
    double m_dLineFree = 0;       // the line has sent every byte so far
    double m_dLoopFree = 0;       // the main loop is done with every line so far
    double m_dLoopSeconds = kLoopSecondsPerLine;   // its time for a line (LoopAtSpeed)
    // The lines GRBL has not yet answered (answered when planned), oldest
    // first, and their bytes.
    struct CLine {
        int bytes = 0;
        double answered = 0;
    };
    static constexpr unsigned kLineRing = 128;   // a line has at least its newline
    CLine m_lines[kLineRing];
    unsigned m_nLineFirst = 0;
    unsigned m_nLineCount = 0;
    int m_nLineBytes = 0;
    // When the stepper took up each of the last 16 blocks (the block 15
    // before a new one frees its place in the buffer), by block number.
    double m_started[kRing] = {};
    std::uint64_t m_nBlocks = 0;        // blocks pushed
    std::uint64_t m_nFinished = 0;      // blocks the stepper took up
};
