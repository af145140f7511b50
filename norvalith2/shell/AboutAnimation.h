// The about box's animation as data, apart from any drawing: a laser head
// sweeps the rows of the text picture back and forth, one row per sweep,
// between columns 2 and 19 of a picture 20 units wide and 30 high; where a
// column lies within the row's span it burns that cell (the cell of the
// text picture is revealed, a beam runs down to it and sparks fly). The
// window (CFrmAboutNV) calls Advance once per timer tick and draws what it
// returns.
#pragma once

#include "NvRand.h"

#include <array>
#include <vector>

struct AnimationRow {
    int Y;          // units from the top
    int First;      // first and last column of the row's text
    int Last;
};

// The 14 rows of the text picture.
extern const std::array<AnimationRow, 14> kAnimationRows;

constexpr int kSweepFirstColumn = 2;
constexpr int kSweepLastColumn = 19;
constexpr double kBeamY = 1.5;          // the head's centre, units from the top
constexpr double kSparkUnit = 0.2;

// One tick of the sweep.
struct SweepStep {
    bool Finished = false;   // the last row is done: the head goes to the centre, nothing more is drawn
    int Row = 1;             // 1..14
    int RowY = 8;
    int Column = 2;
    int Direction = 1;       // +1 or -1: the step that led here (the next one, after a turn)
    double BeamX = 1.5;      // the head's centre: column - 0.5
    bool Burns = false;      // the column lies within the row's span
};

class CAboutSweep {
public:
    // Column 2 of row 1, moving right.
    CAboutSweep() = default;

    // Moves the head one column on (turning at either end onto the next
    // row) and says what to draw there.
    SweepStep Advance();
    bool Finished() const { return m_finished; }
    int Column() const { return m_column; }
    int Row() const { return m_row; }

private:
    int m_column = kSweepFirstColumn;
    int m_step = 1;
    int m_row = 1;
    bool m_finished = false;
};

// A spark: a line from the point of impact to (Dx, Dy) units from it; red
// sparks are drawn twice, black ones once.
struct Spark {
    double Dx = 0;
    double Dy = 0;
    bool Black = false;
};

// The eight red sparks of one step and a black one on every even spark,
// from fresh numbers in [0, 1) of the generator: red ones fly up to 2 units
// up and 2.4 to either side, black ones up to 0.8 up and 1.2 to either side.
std::vector<Spark> MakeSparks(CCrtRand& random);
