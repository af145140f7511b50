/*
 * Sizes and empties the weight storage, keeping the element count equal to columns times rows.
 */
#include "CBurnKernel.h"

void CBurnKernel::Release()
{
    m_anWeights.clear();
    m_anWeights.shrink_to_fit();
    m_nCols = m_nRows = 0;
}

void CBurnKernel::Resize(int cols, int rows)
{
    if (cols < 0) cols = 0;
    if (rows < 0) rows = 0;
    // The old weights stay here, not zeros.
    if (cols == m_nCols && rows == m_nRows) return;
    m_anWeights.assign(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows), 0);
    m_nCols = cols;
    m_nRows = rows;
}
