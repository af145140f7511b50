// A timer of a form: Timer ticks every Interval milliseconds while it is
// enabled; an interval of 0 stops it whatever Enabled says. Enabling it,
// or setting a new interval while it runs, starts the count again.
#pragma once

#include <QObject>
#include <QTimer>

class CFormTimer : public QObject {
    Q_OBJECT
public:
    explicit CFormTimer(QObject* parent = nullptr, int intervalMs = 0, bool enabled = false);

    int Interval() const { return m_interval; }
    void SetInterval(int ms);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool IsRunning() const { return m_timer.isActive(); }

signals:
    void Timer();

private:
    void Apply();

    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = false;
};
