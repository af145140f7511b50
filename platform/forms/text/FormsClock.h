// The date and time the windows show, from a clock tests can set.
//
// FormsNow() reads the installed clock (the system's local time unless a
// test or a demo installs another). The named formats:
//   MediumDate: "dd-MMM-yy" with English month names   ("05-Mar-24")
//   MediumTime: "hh:mm AM" / "hh:mm PM", 12-hour clock  ("02:07 PM")
// SecondsSinceMidnight() is the run-time's timer: seconds since midnight
// with their fraction, as stored in single precision by callers.
#pragma once

#include <functional>
#include <string>

struct CFormsDateTime {
    int year = 2000;
    int month = 1;      // 1..12
    int day = 1;        // 1..31
    int hour = 0;       // 0..23
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

using FormsClockFunction = std::function<CFormsDateTime()>;

// Installs a clock (an empty function restores the system's) and returns
// the previous one.
FormsClockFunction SetFormsClock(FormsClockFunction clock);

CFormsDateTime FormsNow();
double SecondsSinceMidnight();
double SecondsSinceMidnight(const CFormsDateTime& t);

std::string MediumDate(const CFormsDateTime& t);
std::string MediumTime(const CFormsDateTime& t);
std::string MediumDate();
std::string MediumTime();

// Installs a clock for the lifetime of the object.
class CScopedFormsClock {
public:
    explicit CScopedFormsClock(FormsClockFunction clock) : m_previous(SetFormsClock(std::move(clock))) {}
    ~CScopedFormsClock() { SetFormsClock(std::move(m_previous)); }
    CScopedFormsClock(const CScopedFormsClock&) = delete;
    CScopedFormsClock& operator=(const CScopedFormsClock&) = delete;

private:
    FormsClockFunction m_previous;
};
