// A scroll bar with the run-time's range: Min at the left or top and Max
// at the right or bottom, either way round (a vertical bar whose largest
// value is at the top has Min above Max). Whichever way round, the arrows,
// the track, the keys and the wheel move the thumb the way they point and
// the value with it: on such a bar the up arrow raises the value. Change
// follows a new value from the user (after the thumb is let go, a click on
// an arrow or the track) or from code; Scroll follows the thumb while it is
// dragged.
#pragma once

#include <QScrollBar>

class CFormScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit CFormScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    // A value the new range does not hold is brought into it (Change follows).
    void SetRange(int min, int max);
    int Value() const { return m_sign * value(); }
    // A value outside the range is brought into it.
    void SetValue(int v) { setValue(m_sign * v); }
    void SetSmallChange(int v) { setSingleStep(v); }
    void SetLargeChange(int v) { setPageStep(v); }

signals:
    void Change(int value);
    void Scroll(int value);

private:
    // The slider underneath always runs from its top or left end: a range
    // whose Min is the larger number runs there negated (-Min .. -Max), so
    // the slider's own arrows, track and keys step it the right way.
    int m_sign = 1;
    int m_min = 0;
    int m_max = 32767;
};
