// The character filter of the masked edit box: which typed characters an
// edit box with a given class mask, allowed and excluded characters and
// maximum length lets through. Kept apart from the widget so the rules can
// be checked character by character.
#pragma once

#include <cstdint>
#include <string>

// Character classes of the mask; a character passes when it belongs to any
// class whose bit is set.
namespace NvMaskClass {
constexpr std::uint32_t Lower = 0x01;       // a-z
constexpr std::uint32_t Upper = 0x02;       // A-Z
constexpr std::uint32_t Digits = 0x04;      // 0-9
constexpr std::uint32_t Hex = 0x08;         // 0-9, a-f, A-F
constexpr std::uint32_t Decimal = 0x10;     // 0-9 (the class the resample dialog uses)
constexpr std::uint32_t Float = 0x20;       // 0-9, e, E, +
constexpr std::uint32_t Punct = 0x40;       // printable ASCII that is neither letter, digit nor blank
constexpr std::uint32_t Blank = 0x80;       // blank and tab
constexpr std::uint32_t Allowed = 0x400;    // the characters of the allowed-characters text
}  // namespace NvMaskClass

class CMaskEditFilter {
public:
    CMaskEditFilter() = default;
    CMaskEditFilter(std::uint32_t mask, std::u32string allowed, std::u32string excluded, int maxLength)
        : m_nMask(mask), m_strAllowed(std::move(allowed)), m_strExcluded(std::move(excluded)),
          m_nMaxLength(maxLength) {}

    // Whether a typed character reaches the edit box whose text is
    // currentLength characters long. With mask 0 everything passes;
    // otherwise backspace, carriage return and "." always pass, an excluded
    // character never does, nothing passes once the text has the maximum
    // length (when one is set, 0 or more), and the rest pass by class.
    // Other control characters belong to no class.
    bool Accepts(char32_t ch, int currentLength) const;

    // Whether the character belongs to a class of the mask.
    static bool InClasses(std::uint32_t mask, char32_t ch, const std::u32string& allowed);

    std::uint32_t m_nMask = 0;
    std::u32string m_strAllowed;
    std::u32string m_strExcluded;
    int m_nMaxLength = -1;
};
