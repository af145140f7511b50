// The event-loop helpers of the windows.
//
// BusyFlag is -1 while code drives controls or runs a processing pass, 0
// otherwise; handlers that test it return at once while it is -1. A
// CBusyScope raises it for its lifetime and puts back the value it found,
// so scopes nest. CHourglass shows the wait pointer for its lifetime.
// DoEvents lets pending events run once.
#pragma once

extern short BusyFlag;

class CBusyScope {
public:
    CBusyScope() : m_previous(BusyFlag) { BusyFlag = -1; }
    ~CBusyScope() { BusyFlag = m_previous; }
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    short m_previous;
};

class CHourglass {
public:
    CHourglass();
    ~CHourglass();
    CHourglass(const CHourglass&) = delete;
    CHourglass& operator=(const CHourglass&) = delete;
};

void DoEvents();
