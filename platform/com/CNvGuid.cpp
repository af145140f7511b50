/*
 * Turns identifiers into text and orders them. The text has the braced 38-character form that
 * Parse reads back.
 */
#include "CNvGuid.h"

#include <cstring>

std::string CNvGuid::ToString() const
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "{";
    // Writes n hex digits, highest first: 0x1A with n = 4 gives "001A".
    auto put = [&](std::uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) s += digits[(v >> (4 * i)) & 0xF];
    };
    put(data1, 8);
    s += '-';
    put(data2, 4);
    s += '-';
    put(data3, 4);
    s += '-';
    put(data4[0], 2);
    put(data4[1], 2);
    s += '-';
    for (int i = 2; i < 8; ++i) put(data4[i], 2);
    s += '}';
    return s;
}

bool CNvGuid::IsNull() const { return *this == CNvGuid(); }

// Gives the same order as comparing the ToString texts.
bool operator<(const CNvGuid& a, const CNvGuid& b)
{
    if (a.data1 != b.data1) return a.data1 < b.data1;
    if (a.data2 != b.data2) return a.data2 < b.data2;
    if (a.data3 != b.data3) return a.data3 < b.data3;
    return std::memcmp(a.data4, b.data4, sizeof a.data4) < 0;
}
