/*
 * Holds the text span of each picture row, moves a laser head over those rows call by call, and
 * makes the random sparks of a burning step. Advance keeps column, direction and row between calls
 * and looks the span up by the 1-based row number.
 */
#include "AboutAnimation.h"

const std::array<AnimationRow, 14> kAnimationRows = {{
    {8, 5, 11},
    {9, 5, 16},
    {10, 5, 16},
    {11, 9, 11},
    {12, 9, 12},
    {13, 4, 15},
    {14, 3, 18},
    {15, 3, 18},
    {20, 3, 18},
    {21, 2, 18},
    {22, 3, 18},
    {23, 9, 12},
    {24, 4, 17},
    {25, 4, 17},
}};

SweepStep CAboutSweep::Advance()
{
    SweepStep s;
    if (m_finished) {
        s.Finished = true;
        return s;
    }
    m_column += m_step;
    bool nextRow = false;
    // A turn reports the end column again on the new row: from 19 the head steps to 20, is set
    // back to 19, and row 2 starts there.
    if (m_column < kSweepFirstColumn) {
        m_step = 1;
        m_column = kSweepFirstColumn;
        nextRow = true;
    } else if (m_column > kSweepLastColumn) {
        m_step = -1;
        m_column = kSweepLastColumn;
        nextRow = true;
    }
    // After row 14 the number becomes 15, which ends the sweep before the table is read with it.
    if (nextRow && ++m_row > static_cast<int>(kAnimationRows.size())) {
        m_finished = true;
        s.Finished = true;
        return s;
    }
    const AnimationRow& row = kAnimationRows[static_cast<std::size_t>(m_row - 1)];
    s.Row = m_row;
    s.RowY = row.Y;
    s.Column = m_column;
    s.Direction = m_step;
    s.BeamX = m_column - 0.5;
    s.Burns = m_column >= row.First && m_column <= row.Last;
    return s;
}

std::vector<Spark> MakeSparks(CCrtRand& random)
{
    auto rnd = [&random] { return random.Next() / 32768.0; };
    std::vector<Spark> sparks;
    for (int i = 1; i <= 8; ++i) {
        Spark red;
        // A draw of 0.75 gives (18 - 12) * 0.2 = 1.2 units to the right.
        red.Dx = (rnd() * 24 - 12) * kSparkUnit;
        red.Dy = (rnd() * -9 - 1) * kSparkUnit;
        sparks.push_back(red);
        if (i % 2 == 0) {
            Spark black;
            black.Black = true;
            black.Dx = (rnd() * 12 - 6) * kSparkUnit;
            black.Dy = (rnd() * -3 - 1) * kSparkUnit;
            sparks.push_back(black);
        }
    }
    return sparks;
}
