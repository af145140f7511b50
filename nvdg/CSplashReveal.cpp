/*
 * Keeps the reveal as plain numbers and turns them into rectangles, with no window or timer of its
 * own. Reset sets the picture size, Tick moves the position, and TopRows and BandPart give the
 * areas to paint. The sign of m_nStep is the phase: positive while the first band grows
 * rightwards, negative while the rest grows leftwards.
 */
#include "CSplashReveal.h"

#include <algorithm>

namespace {

QRect ClipToBand(int x0, int y0, int x1, int y1, int width, int height)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    if (x1 <= x0 || y1 <= y0) return QRect();
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

void CSplashReveal::Reset(int width, int height)
{
    m_nWidth = std::max(width, 0);
    m_nHeight = std::max(height, 0);
    m_nBandTop = kFirstBandTop;
    m_nBandHeight = kFirstBandHeight;
    m_nPos = 0;
    m_nStep = kStep;
    m_bAnimating = false;
    m_bFinished = false;
}

void CSplashReveal::Tick()
{
    if (!m_bAnimating) return;
    // Width 12 gives 5, 10, then 15, which turns round at 12; then 7, 2, and -3 ends it. Width 0
    // turns on the first tick and ends on the second.
    m_nPos += m_nStep;
    if (m_nStep > 0 && m_nPos > m_nWidth) {
        // The band is complete: the rest of the picture follows, leftwards.
        m_nStep = -m_nStep;
        m_nPos = m_nWidth;
        // Height 400 leaves 77 rows from row 323; height 200 leaves none, yet the leftward pass
        // still runs.
        m_nBandTop += m_nBandHeight;
        m_nBandHeight = std::max(m_nHeight - m_nBandTop, 0);
    } else if (m_nStep < 0 && m_nPos < 0) {
        m_nPos = 0;
        m_nBandTop = m_nHeight;
        m_nBandHeight = 0;
        m_bAnimating = false;
        m_bFinished = true;
    }
}

QRect CSplashReveal::TopRows() const
{
    return ClipToBand(0, 0, m_nWidth, m_nBandTop, m_nWidth, m_nHeight);
}

QRect CSplashReveal::BandPart() const
{
    if (!m_bAnimating) return QRect();
    const int y1 = m_nBandTop + m_nBandHeight;
    if (m_nStep > 0) return ClipToBand(0, m_nBandTop, m_nPos, y1, m_nWidth, m_nHeight);
    return ClipToBand(m_nPos, m_nBandTop, m_nWidth, y1, m_nWidth, m_nHeight);
}

QRgb CSplashReveal::FromColorRef(std::uint32_t colorRef)
{
    return qRgb(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

std::vector<QRect> CSplashReveal::RegionRects(const QImage& bitmap, QRgb transparent)
{
    std::vector<QRect> rects;
    if (bitmap.isNull()) return rects;
    const QImage rgb = bitmap.format() == QImage::Format_RGB32 ? bitmap : bitmap.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width();
    // Alpha is forced to full on both sides, so only the colour decides.
    const QRgb key = transparent | 0xFF000000u;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        int x = 0;
        while (x < w) {
            while (x < w && (row[x] | 0xFF000000u) == key) ++x;
            const int start = x;
            while (x < w && (row[x] | 0xFF000000u) != key) ++x;
            // In a row of five with pixels 2 and 3 opaque, this adds x 2, width 2; the transparent
            // tail gives start == x and adds nothing.
            if (x > start) rects.emplace_back(start, y, x - start, 1);
        }
    }
    return rects;
}
