/*
 * Keeps the unanswered lines first in, first out beside their byte total, so each answer frees the
 * bytes of the oldest.
 */
#include "CGrblSendWindow.h"

#include <algorithm>
#include <utility>

void CGrblSendWindow::Sent(CEntry entry)
{
    m_inFlight += entry.bytes;
    m_most = std::max(m_most, m_inFlight);
    m_entries.push_back(std::move(entry));
}

bool CGrblSendWindow::Answered(CEntry* oldest)
{
    if (m_entries.empty()) return false;
    m_inFlight -= m_entries.front().bytes;
    // Moved out before pop_front destroys it.
    if (oldest) *oldest = std::move(m_entries.front());
    m_entries.pop_front();
    return true;
}

void CGrblSendWindow::Clear()
{
    m_entries.clear();
    m_inFlight = 0;
}
