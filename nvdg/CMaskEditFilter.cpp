/*
 * Judges one typed character at a time: Accepts runs ordered tests in which the first that applies
 * settles the matter, and InClasses, asked last, needs just one matching class bit.
 */
#include "CMaskEditFilter.h"

namespace {

bool IsLower(char32_t c) { return c >= U'a' && c <= U'z'; }
bool IsUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool IsPunct(char32_t c)
{
    return c > U' ' && c < 0x7F && !IsLower(c) && !IsUpper(c) && !IsDigit(c);
}

}  // namespace

bool CMaskEditFilter::InClasses(std::uint32_t mask, char32_t c, const std::u32string& allowed)
{
    using namespace NvMaskClass;
    if ((mask & Lower) && IsLower(c)) return true;
    if ((mask & Upper) && IsUpper(c)) return true;
    if ((mask & (Digits | Decimal)) && IsDigit(c)) return true;
    if ((mask & Hex) && (IsDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F'))) return true;
    if ((mask & Float) && (IsDigit(c) || c == U'e' || c == U'E' || c == U'+')) return true;
    if ((mask & Punct) && IsPunct(c)) return true;
    if ((mask & Blank) && (c == U' ' || c == U'\t')) return true;
    if ((mask & Allowed) && !allowed.empty() && allowed.find(c) != std::u32string::npos) return true;
    return false;
}

bool CMaskEditFilter::Accepts(char32_t ch, int currentLength) const
{
    if (m_nMask == 0) return true;
    // Stands before the exclusion and length tests, so backspace still works in a full box.
    if (ch == U'\b' || ch == U'\r' || ch == U'.') return true;
    if (!m_strExcluded.empty() && m_strExcluded.find(ch) != std::u32string::npos) return false;
    // The length is the one before the character goes in: with a maximum of 3, length 2 admits a
    // third character and length 3 refuses a fourth.
    if (m_nMaxLength >= 0 && currentLength >= m_nMaxLength) return false;
    return InClasses(m_nMask, ch, m_strAllowed);
}
