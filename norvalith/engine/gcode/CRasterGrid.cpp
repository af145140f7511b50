#include "CRasterGrid.h"

#include <cmath>

bool CRasterGrid::Init(int width, int height, double dpi, CGrblSettings::EOrigin origin)
{
    if (width < 1 || height < 1 || !(dpi > 0.0) || !(dpi <= kMaxDpi) ||
        origin == CGrblSettings::EOrigin::Unknown)
        return false;
    m_nWidth = width;
    m_nHeight = height;
    m_dDpi = dpi;
    m_nOffsetX = 0;
    m_nOffsetY = 0;
    switch (origin) {
    case CGrblSettings::EOrigin::LowerLeft: break;
    case CGrblSettings::EOrigin::UpperLeft: m_nOffsetY = -HeightUm(); break;
    case CGrblSettings::EOrigin::Center:
        m_nOffsetX = -(WidthUm() / 2);
        m_nOffsetY = -(HeightUm() / 2);
        break;
    case CGrblSettings::EOrigin::Unknown: return false;
    }
    return true;
}

std::int64_t CRasterGrid::Scaled(std::int64_t halves) const
{
    // 12700 / dpi micrometres a half pixel; the product of whole numbers and
    // one division is the same on every computer.
    return std::llround(static_cast<double>(halves) * 12700.0 / m_dDpi);
}
