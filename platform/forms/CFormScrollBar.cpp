#include "CFormScrollBar.h"

CFormScrollBar::CFormScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent)
{
    setTracking(false);
    SetRange(0, 32767);
    connect(this, &QAbstractSlider::valueChanged, this, [this](int v) { emit Change(v); });
    connect(this, &QAbstractSlider::sliderMoved, this, [this](int v) { emit Scroll(v); });
}

void CFormScrollBar::SetRange(int min, int max)
{
    m_min = min;
    m_max = max;
    const bool reversed = min > max;
    setInvertedAppearance(reversed);
    setInvertedControls(reversed);
    setRange(reversed ? max : min, reversed ? min : max);
}
