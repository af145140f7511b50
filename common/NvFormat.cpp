/*
 * Formats and parses numbers apart from the process locale. Formatting switches the calling thread
 * to one shared "C" locale and back, while the parsers of doubles pass that locale straight to
 * strtod_l. Each parser first copies its view into a string, as the C functions need a terminating
 * null that a string_view need not have.
 */
#include "NvFormat.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace {

locale_t CLocale()
{
    // Made once, on first use, and kept until the process ends, so no caller may free it.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Switches the calling thread to the C locale for its lifetime.
class CScopedCLocale {
public:
    CScopedCLocale() : m_old(uselocale(CLocale())) {}
    ~CScopedCLocale() { uselocale(m_old); }
    CScopedCLocale(const CScopedCLocale&) = delete;
    CScopedCLocale& operator=(const CScopedCLocale&) = delete;

private:
    locale_t m_old;
};

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trim(std::string_view t)
{
    while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
    return t;
}

}  // namespace

std::string NvFormatV(const char* fmt, va_list args)
{
    CScopedCLocale cLocale;
    char small[256];
    va_list copy;
    // The first vsnprintf uses up the list it is given; the second pass needs args untouched.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return std::string();
    // n leaves out the terminating null: 255 characters still fit in small, 256 take the second
    // pass with 257 bytes.
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

std::string NvFormat(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string s = NvFormatV(fmt, args);
    va_end(args);
    return s;
}

double NvAtof(std::string_view text)
{
    std::string s(text);
    return strtod_l(s.c_str(), nullptr, CLocale());
}

int NvAtoi(std::string_view text)
{
    std::string s(text);
    long v = std::strtol(s.c_str(), nullptr, 10);
    // strtol stops at the limits of long, so a number too large for int ends at the nearest int
    // limit: "3000000000" gives 2147483647.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

bool NvParseDouble(std::string_view text, double& out)
{
    std::string s(Trim(text));
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = strtod_l(s.c_str(), &end, CLocale());
    // "1.5x" fails as end stops at the x, "1e999" by ERANGE, and "inf" or "nan", which strtod_l
    // accepts, by isfinite.
    if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool NvParseInt(std::string_view text, int& out)
{
    std::string s(Trim(text));
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (end != s.c_str() + s.size() || errno == ERANGE || v > INT_MAX || v < INT_MIN) return false;
    out = static_cast<int>(v);
    return true;
}
