#include "CFormScrollBar.h"

#include <QSignalBlocker>

CFormScrollBar::CFormScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent)
{
    setTracking(false);
    SetRange(0, 32767);
    connect(this, &QAbstractSlider::valueChanged, this, [this](int v) { emit Change(m_sign * v); });
    connect(this, &QAbstractSlider::sliderMoved, this, [this](int v) { emit Scroll(m_sign * v); });
}

void CFormScrollBar::SetRange(int min, int max)
{
    const int before = Value();
    m_min = min;
    m_max = max;
    {
        // The slider's range and value under the new sign, without the
        // slider's own signals: its numbers are not the bar's.
        const QSignalBlocker quiet(this);
        m_sign = min > max ? -1 : 1;
        setRange(m_sign * min, m_sign * max);
        setValue(m_sign * before);
    }
    if (Value() != before) emit Change(Value());
}
