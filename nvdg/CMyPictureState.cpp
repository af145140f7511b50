/*
 * Advances the laser animation tick by tick and derives a frame's rectangles and burn decision
 * from the same fields. Reset must come first, because it sets the size and the right bound. Tick
 * moves the beam and, at a turn, the band; the const methods then read that position without
 * changing it.
 */
#include "CMyPictureState.h"

#include <algorithm>

namespace {

CPictureRect Clip(int x0, int y0, int x1, int y1, int width, int height)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    if (x1 <= x0 || y1 <= y0) return CPictureRect{};
    return CPictureRect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

void CMyPictureState::Reset(int width, int height)
{
    *this = CMyPictureState{};
    m_nWidth = std::max(width, 0);
    m_nHeight = std::max(height, 0);
    m_nRightBound = m_nWidth - kMargin;
    m_bRunning = true;
}

int CMyPictureState::BandMove(int sweep)
{
    switch (sweep) {
    case 6: return 2 * kBandHeight - 1;
    case 10: return kBandHeight + 1;
    case 15: return 6 * kBandHeight;
    default: return kBandHeight;
    }
}

bool CMyPictureState::Tick()
{
    if (m_bPainting) return true;
    m_nBeamX += m_nStep;
    // Beyond a bound the beam is set back onto it and turned: at width 260, 230 + 5 gives 235, so
    // it stays at 230 and next goes to 225.
    if (m_nBeamX > m_nRightBound || m_nBeamX < m_nLeftBound) {
        m_nBeamX = m_nStep > 0 ? m_nRightBound : m_nLeftBound;
        m_nStep = -m_nStep;
        ++m_nSweep;
        m_bNewSweep = true;
    }
    // Already true after Reset, so the first tick moves the band from 81 to 89 and the fill side
    // to 1, matching the first run to the right.
    if (m_bNewSweep) {
        m_nBandY += BandMove(m_nSweep);
        m_bNewSweep = false;
        m_nFillSide = 1 - m_nFillSide;
    }
    // Without m_bEnded a resumed animation would stop again on its next tick.
    if (!m_bEnded && m_nSweep == kLastSweep && m_nBeamX >= m_nWidth / 2) {
        m_nBeamX = m_nWidth / 2;
        m_bRunning = false;
        m_bEnded = true;
        return false;
    }
    return true;
}

CPictureRect CMyPictureState::AboveBand() const
{
    return Clip(0, 0, m_nWidth, m_nBandY, m_nWidth, m_nHeight);
}

CPictureRect CMyPictureState::EngravedBandPart() const
{
    const int y1 = m_nBandY + m_nBandHeight;
    if (m_nFillSide == 1) return Clip(0, m_nBandY, m_nBeamX, y1, m_nWidth, m_nHeight);
    return Clip(m_nBeamX, m_nBandY, m_nWidth, y1, m_nWidth, m_nHeight);
}

CPictureRect CMyPictureState::BurnTestArea() const
{
    return Clip(m_nBeamX - 2, m_nBandY, m_nBeamX + 3, m_nBandY + m_nBandHeight, m_nWidth, m_nHeight);
}

bool CMyPictureState::FixedBurn(int x, int y)
{
    // The rows are band positions: BandMove puts the band at 89 in sweep 1, 121 in sweep 5 and 297
    // in sweep 21.
    if (60 < x && x < 84 && (y == 89 || y == 121)) return true;
    if (50 < x && x < 84 && (y == 97 || y == 105)) return true;
    if (50 < x && x < 65 && y == 169) return true;
    if (40 < x && x < 50 && y == 177) return true;
    if (175 < x && x < 185 && y == 297) return true;
    return false;
}

bool CMyPictureState::DecideBurn(const std::function<bool(int, int)>& isBlack) const
{
    if (FixedBurn(m_nBeamX, m_nBandY)) return true;
    const CPictureRect area = BurnTestArea();
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            if (isBlack(x, y)) return true;
    return false;
}

void CMyPictureState::MakeSparks(int x, int y, const std::function<int()>& rand, CSpark out[kSparkCount])
{
    for (int i = 0; i < kSparkCount; ++i) {
        CSpark& s = out[i];
        s.pen = rand() % 5;
        const double rx = rand() / 32767.0;
        // With rand() from 0 to 32767, odd sparks end 20 to 5 pixels left of x, even ones 5 to 20
        // right, and y1 lies 20 to 1 above y.
        s.x1 = (i % 2) ? x - 20 + static_cast<int>(rx * 15) : x + 20 + static_cast<int>(rx * -15);
        const double ry = rand() / 32767.0;
        s.y1 = y - 20 + static_cast<int>(ry * 19);
        s.x0 = x;
        s.y0 = y;
    }
}
