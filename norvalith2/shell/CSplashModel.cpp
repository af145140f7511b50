/*
 * Steps the splash reveal as a small state machine driven by two timers. The owner calls the tick
 * methods and reads the flags back.
 */
#include "CSplashModel.h"

void CSplashModel::Start()
{
    m_step = 1;
    m_timer1Interval = kFirstInterval;
    m_timer1On = true;
}

void CSplashModel::Timer1Tick()
{
    if (m_step < 5) {
        if (m_step == 1) {
            m_firstVisible = false;
            m_timer1Interval = kCoverInterval;
        }
        // Step 1 clears index 0 and step 4 index 3; the fifth tick switches timers.
        m_covers[static_cast<std::size_t>(m_step - 1)] = false;
        ++m_step;
        return;
    }
    m_timer1On = false;
    m_timer2On = true;
}

std::string CSplashModel::Timer2Tick(const std::string& scrollText)
{
    if (m_position == 0 || m_text != scrollText) {
        m_text = scrollText;
        m_position = 1;
    }
    if (m_text.empty()) return {};
    // With text ABC at position 2 this gives BCABCABC; position 3 then wraps to 1.
    const std::string line = m_text.substr(static_cast<std::size_t>(m_position - 1)) + m_text + m_text;
    ++m_position;
    if (m_position > static_cast<int>(m_text.size())) m_position = 1;
    return line;
}

void CSplashModel::Stop()
{
    m_timer1On = false;
    m_timer2On = false;
}
