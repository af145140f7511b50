/*
 * Supplies the local time and its text forms. FormsNow uses the replacement clock when one is set
 * and the system clock otherwise. Overloads without a time take a fresh reading at each call; for
 * texts that must agree, read once and pass the value.
 */
#include "FormsClock.h"

#include "NvFormat.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace {

std::mutex g_mutex;
FormsClockFunction g_clock;

CFormsDateTime SystemNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    CFormsDateTime d;
    // The C library counts years from 1900 and months from 0.
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    // Before 1970 the remainder is negative: -250 becomes 750.
    d.millisecond = static_cast<int>(ms < 0 ? ms + 1000 : ms);
    return d;
}

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

FormsClockFunction SetFormsClock(FormsClockFunction clock)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    FormsClockFunction previous = std::move(g_clock);
    g_clock = std::move(clock);
    return previous;
}

CFormsDateTime FormsNow()
{
    FormsClockFunction clock;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Copied under the lock and called outside it, so the clock function may call
        // SetFormsClock.
        clock = g_clock;
    }
    return clock ? clock() : SystemNow();
}

double SecondsSinceMidnight(const CFormsDateTime& t)
{
    return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.millisecond / 1000.0;
}

double SecondsSinceMidnight() { return SecondsSinceMidnight(FormsNow()); }

std::string MediumDate(const CFormsDateTime& t)
{
    // A month out of range is shown as Jan, keeping the table index valid.
    const int m = t.month >= 1 && t.month <= 12 ? t.month : 1;
    // The second remainder keeps the year at 00..99 even when negative: -5 gives 95.
    return NvFormat("%02d-%s-%02d", t.day, kMonths[m - 1], ((t.year % 100) + 100) % 100);
}

std::string MediumTime(const CFormsDateTime& t)
{
    // Hours 0 and 12 both show as 12: 00:05 is 12:05 AM and 13:05 is 01:05 PM.
    const int h12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    return NvFormat("%02d:%02d %s", h12, t.minute, t.hour < 12 ? "AM" : "PM");
}

std::string MediumDate() { return MediumDate(FormsNow()); }
std::string MediumTime() { return MediumTime(FormsNow()); }
