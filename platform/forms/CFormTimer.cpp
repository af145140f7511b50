#include "CFormTimer.h"

CFormTimer::CFormTimer(QObject* parent, int intervalMs, bool enabled) : QObject(parent)
{
    m_interval = intervalMs < 0 ? 0 : intervalMs;
    m_enabled = enabled;
    connect(&m_timer, &QTimer::timeout, this, [this] { emit Timer(); });
    Apply();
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

void CFormTimer::Apply()
{
    if (m_enabled && m_interval > 0) m_timer.start(m_interval);
    else m_timer.stop();
}
