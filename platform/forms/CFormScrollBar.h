// A scroll bar with the run-time's range: Min at the left or top and Max
// at the right or bottom, either way round (a vertical bar whose largest
// value is at the top has Min above Max). Change follows a new value from
// the user (after the thumb is let go, a click on an arrow or the track)
// or from code; Scroll follows the thumb while it is dragged.
#pragma once

#include <QScrollBar>

class CFormScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit CFormScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    void SetRange(int min, int max);
    int Value() const { return value(); }
    // A value outside the range is brought into it.
    void SetValue(int v) { setValue(v); }
    void SetSmallChange(int v) { setSingleStep(v); }
    void SetLargeChange(int v) { setPageStep(v); }

signals:
    void Change(int value);
    void Scroll(int value);

private:
    int m_min = 0;
    int m_max = 32767;
};
