// A timer of a form: Timer ticks every Interval milliseconds while it is
// enabled; an interval of 0 stops it whatever Enabled says. Enabling it,
// or setting a new interval while it runs, starts the count again.
//
// Tests and demos can drive every timer from a clock of their own: while
// UseManualClock(true) is in force no timer waits for real time, and
// AdvanceManualClock(ms) moves the clock on, firing each due tick in time
// order (ties in the order the timers were made), exactly as the real
// timers would have fired them in that span. A handler may start, stop or
// re-time timers, its own included; the changes take effect from the
// moment of that tick. CScopedManualClock sets the manual clock for its
// lifetime.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>

class CFormTimer : public QObject {
    Q_OBJECT
public:
    explicit CFormTimer(QObject* parent = nullptr, int intervalMs = 0, bool enabled = false);
    ~CFormTimer() override;

    int Interval() const { return m_interval; }
    void SetInterval(int ms);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool IsRunning() const;

    // The manual clock (see above). Switching it on or off restarts the
    // count of every running timer from the switch.
    static void UseManualClock(bool manual);
    static bool ManualClock();
    static void AdvanceManualClock(std::int64_t ms);
    // Milliseconds since the manual clock was switched on.
    static std::int64_t ManualClockNow();

signals:
    void Timer();

private:
    void Apply();

    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = false;
    std::int64_t m_due = 0;          // manual clock: when the next tick is due
    std::uint64_t m_order = 0;       // manual clock: order of making, for ties
};

class CScopedManualClock {
public:
    CScopedManualClock() : m_previous(CFormTimer::ManualClock()) { CFormTimer::UseManualClock(true); }
    ~CScopedManualClock() { CFormTimer::UseManualClock(m_previous); }
    CScopedManualClock(const CScopedManualClock&) = delete;
    CScopedManualClock& operator=(const CScopedManualClock&) = delete;

private:
    bool m_previous;
};
