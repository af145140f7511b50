// Streaming by counting characters: GRBL's serial receive buffer holds 128
// bytes, and every line sent stays counted until GRBL answers it ("ok" or
// "error:N", one answer a line, in the order sent). A line goes out only
// when it fits beside those still counted, so the buffer never overflows
// and, kept full, never leaves GRBL's planner waiting for lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class CGrblSendWindow {
public:
    static constexpr std::size_t kCapacity = 128;

    // What a counted line was sent for, so its answer goes to the right place.
    enum class EPurpose { Job, Frame, Settings, Unlock, LaserOff, WriteSetting };

    struct CEntry {
        std::size_t bytes = 0;        // with its line end
        EPurpose purpose = EPurpose::Job;
        std::int64_t lineNumber = 0;  // in the job's file, or of the frame
        std::string text;             // as sent, without the line end
    };

    // Whether a line of this many bytes (line end included) may go now.
    bool Fits(std::size_t bytes) const { return m_inFlight + bytes <= kCapacity; }
    // Whether such a line can ever go.
    static bool EverFits(std::size_t bytes) { return bytes > 0 && bytes <= kCapacity; }

    // Counts a line just sent (it must fit).
    void Sent(CEntry entry);
    // GRBL answered the oldest line: it is no longer counted. False when
    // nothing was waiting for an answer (an answer to nothing sent).
    bool Answered(CEntry* oldest);
    // GRBL was reset: its buffer is empty and nothing sent will be answered.
    void Clear();

    std::size_t InFlight() const { return m_inFlight; }
    std::size_t Waiting() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    // The most bytes ever counted at once, since the last ResetMost.
    std::size_t Most() const { return m_most; }
    void ResetMost() { m_most = m_inFlight; }

private:
    std::deque<CEntry> m_entries;
    std::size_t m_inFlight = 0;
    std::size_t m_most = 0;
};
