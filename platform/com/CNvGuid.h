// A 128-bit class, interface or library identifier, written in the usual
// braced form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct CNvGuid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};

    // Parses "{8-4-4-4-12}" hex digits (either case); the braces are required
    // unless allowBare is set. False, and the output unchanged, otherwise.
    static constexpr bool Parse(std::string_view text, CNvGuid& out, bool allowBare = false);
    // For identifiers written in the code (usable in constant expressions); a
    // malformed literal gives the null identifier.
    static constexpr CNvGuid FromString(std::string_view text)
    {
        CNvGuid g;
        Parse(text, g, true);
        return g;
    }

    std::string ToString() const;   // braced, upper case
    bool IsNull() const;

    friend constexpr bool operator==(const CNvGuid& a, const CNvGuid& b)
    {
        if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.data4[i] != b.data4[i]) return false;
        return true;
    }
    friend bool operator!=(const CNvGuid& a, const CNvGuid& b) { return !(a == b); }
    friend bool operator<(const CNvGuid& a, const CNvGuid& b);
};

namespace nv_guid_detail {

constexpr int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr bool ReadHex(std::string_view text, std::size_t pos, int digits, std::uint64_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int v = HexValue(text[pos + static_cast<std::size_t>(i)]);
        if (v < 0) return false;
        value = (value << 4) | static_cast<std::uint64_t>(v);
    }
    return true;
}

}  // namespace nv_guid_detail

constexpr bool CNvGuid::Parse(std::string_view text, CNvGuid& out, bool allowBare)
{
    using nv_guid_detail::ReadHex;
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}') return false;
        text = text.substr(1, 36);
    } else if (!(allowBare && text.size() == 36)) {
        return false;
    }
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return false;
    std::uint64_t a = 0, b = 0, c = 0, d = 0, e = 0;
    if (!ReadHex(text, 0, 8, a) || !ReadHex(text, 9, 4, b) || !ReadHex(text, 14, 4, c) ||
        !ReadHex(text, 19, 4, d) || !ReadHex(text, 24, 12, e))
        return false;
    CNvGuid g;
    g.data1 = static_cast<std::uint32_t>(a);
    g.data2 = static_cast<std::uint16_t>(b);
    g.data3 = static_cast<std::uint16_t>(c);
    g.data4[0] = static_cast<std::uint8_t>(d >> 8);
    g.data4[1] = static_cast<std::uint8_t>(d & 0xFF);
    for (int i = 0; i < 6; ++i)
        g.data4[2 + i] = static_cast<std::uint8_t>((e >> (8 * (5 - i))) & 0xFF);
    out = g;
    return true;
}
