// The reveal of the splash window, apart from its widgets.
//
// The window opens with its centre picture and four cover panels over the
// background picture (1 top right, 2 bottom right, 3 bottom left, 4 top
// left). Timer1 first ticks after 3 s: the centre picture and cover 1 go,
// and from then on Timer1 ticks every second, taking one more cover each
// time, until at 6 s the whole background shows. Its next tick, at 7 s,
// stops it and starts Timer2, which every 200 ms prints the scrolling line
// shifted one more character to the left.
#pragma once

#include <array>
#include <string>

class CSplashModel {
public:
    static constexpr int kFirstInterval = 3000;    // ms to the first tick of Timer1
    static constexpr int kCoverInterval = 1000;    // ms between covers
    static constexpr int kScrollInterval = 200;    // ms between shifts of the line

    // The window is shown: Timer1 starts with step 1.
    void Start();
    void Timer1Tick();
    // The line to print on this tick of Timer2.
    std::string Timer2Tick(const std::string& scrollText);
    // A click: both timers stop.
    void Stop();

    int Step() const { return m_step; }
    bool FirstVisible() const { return m_firstVisible; }
    // Cover i, 1..4.
    bool CoverVisible(int i) const { return m_covers.at(static_cast<std::size_t>(i - 1)); }
    bool Timer1On() const { return m_timer1On; }
    int Timer1Interval() const { return m_timer1Interval; }
    bool Timer2On() const { return m_timer2On; }
    int ScrollPosition() const { return m_position; }

private:
    int m_step = 1;
    bool m_firstVisible = true;
    std::array<bool, 4> m_covers {true, true, true, true};
    bool m_timer1On = false;
    int m_timer1Interval = kFirstInterval;
    bool m_timer2On = false;
    std::string m_text;
    int m_position = 0;          // 1-based; 0 before the first tick of Timer2
};
