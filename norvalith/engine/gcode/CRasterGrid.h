// Where the pixels of the engraved image lie on the machine, in whole
// micrometres: the one mapping from pixels to G-code coordinates.
//
// The image is laid out as the exported picture shows it (mirrored first
// where the export mirrors it), its columns from the left, its rows from the
// top. With p = 25.4 / dpi mm:
//   - pixel column c spans X from c * p to (c + 1) * p: its edges are
//     EdgeX(c) and EdgeX(c + 1);
//   - pixel row r (from the top) is burned along Y = (height - 1 - r) * p +
//     p / 2, the middle of the band it covers;
// with the origin at the image's lower left corner. The other origins move
// every coordinate by one whole number of micrometres: the upper left
// corner puts the image below the origin (Y from -height * p to 0), the
// centre puts the image's middle there.
//
// Each coordinate is rounded to the micrometre (half away from zero) from
// the exact product, so no error builds up along a row, and two edges or
// rows are never less than a micrometre apart: from 1 to 12700 dpi (p at
// least 2 micrometres) no pixel is merged with another or lost.
#pragma once

#include "CGrblSettings.h"

#include <cstdint>
#include <vector>

class CRasterGrid {
public:
    static constexpr double kMaxDpi = 12700.0;

    // False (nothing set) for sizes below 1, a resolution that is no number
    // within 0 < dpi <= kMaxDpi, or an unknown origin.
    bool Init(int width, int height, double dpi, CGrblSettings::EOrigin origin);

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    double Dpi() const { return m_dDpi; }
    // The left edge of column c (0 <= c <= width; c = width is the right
    // edge of the image).
    std::int64_t EdgeX(std::int64_t c) const { return m_nOffsetX + Scaled(2 * c); }
    // The line of row r from the top (0 <= r < height).
    std::int64_t RowY(std::int64_t r) const { return m_nOffsetY + Scaled(2 * (m_nHeight - 1 - r) + 1); }
    // The image's width and height in micrometres.
    std::int64_t WidthUm() const { return Scaled(2 * static_cast<std::int64_t>(m_nWidth)); }
    std::int64_t HeightUm() const { return Scaled(2 * static_cast<std::int64_t>(m_nHeight)); }

private:
    // halves * p / 2 in micrometres, rounded.
    std::int64_t Scaled(std::int64_t halves) const;

    int m_nWidth = 0;
    int m_nHeight = 0;
    double m_dDpi = 0;
    std::int64_t m_nOffsetX = 0;
    std::int64_t m_nOffsetY = 0;
};
