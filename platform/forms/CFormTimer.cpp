/*
 * Emits Timer at a set interval, driven by a QTimer or by one manual clock that all timers share.
 * The constructor, the setters and the clock switch go through Apply, which restarts the count on
 * the clock in force. In manual mode ticks come from AdvanceManualClock.
 */
#include "CFormTimer.h"

#include <algorithm>
#include <vector>

namespace {

struct ManualClockState {
    bool on = false;
    std::int64_t now = 0;
    std::uint64_t made = 0;
    std::vector<CFormTimer*> timers;   // every live timer
};

ManualClockState& Clock()
{
    static ManualClockState c;
    return c;
}

}  // namespace

CFormTimer::CFormTimer(QObject* parent, int intervalMs, bool enabled) : QObject(parent)
{
    m_interval = intervalMs < 0 ? 0 : intervalMs;
    m_enabled = enabled;
    m_order = ++Clock().made;
    Clock().timers.push_back(this);
    connect(&m_timer, &QTimer::timeout, this, [this] { emit Timer(); });
    Apply();
}

CFormTimer::~CFormTimer()
{
    auto& timers = Clock().timers;
    // The clock's loops use these bare pointers, so a timer must leave the list as it dies.
    timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

void CFormTimer::SetInterval(int ms)
{
    m_interval = ms < 0 ? 0 : ms;
    Apply();
}

void CFormTimer::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    Apply();
}

bool CFormTimer::IsRunning() const
{
    if (Clock().on) return m_enabled && m_interval > 0;
    return m_timer.isActive();
}

void CFormTimer::Apply()
{
    const bool run = m_enabled && m_interval > 0;
    if (Clock().on) {
        m_timer.stop();
        if (run) m_due = Clock().now + m_interval;
        return;
    }
    if (run) m_timer.start(m_interval);
    else m_timer.stop();
}

void CFormTimer::UseManualClock(bool manual)
{
    ManualClockState& c = Clock();
    if (c.on == manual) return;
    // Mode and time are set before Apply reads them: a 100 ms timer is then due at 100.
    c.on = manual;
    c.now = 0;
    for (CFormTimer* t : c.timers) t->Apply();
}

bool CFormTimer::ManualClock() { return Clock().on; }

std::int64_t CFormTimer::ManualClockNow() { return Clock().now; }

void CFormTimer::AdvanceManualClock(std::int64_t ms)
{
    ManualClockState& c = Clock();
    if (!c.on || ms < 0) return;
    const std::int64_t end = c.now + ms;
    // Fires the earliest due tick until none is left up to and including end. Timers of 100 and
    // 250 ms started at 0 and advanced by 300 tick at 100, 200, 250 and 300.
    for (;;) {
        CFormTimer* next = nullptr;
        for (CFormTimer* t : c.timers) {
            if (!t->IsRunning() || t->m_due > end) continue;
            if (!next || t->m_due < next->m_due || (t->m_due == next->m_due && t->m_order < next->m_order)) next = t;
        }
        if (!next) break;
        c.now = next->m_due;
        next->m_due = c.now + next->m_interval;
        // The handler may re-time or delete this timer or others: the due
        // time is set before it runs, and the next search starts afresh.
        emit next->Timer();
    }
    // Time left after the last tick still counts towards the next advance.
    c.now = end;
}
