/*
 * Turns numbers into display text and typed text back into numbers. A patterned value goes through
 * FormatWith, which splits the pattern into sections, picks one by the value's sign, parses it,
 * and then rounds, pads and joins the value's decimal digits as strings. Rounding digit strings
 * instead of the binary value keeps a written half such as 0.005 a true half. Floating-point text
 * without a pattern comes from General, and Str and PrintNumberText add their blanks to it. Val
 * works in the other direction, and CInt and CLng narrow a double to an integer. No state is kept
 * between calls.
 */
#include "FormsNumberText.h"

#include "NvFormat.h"
#include "NvRound.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// One section of a digit pattern.
struct Section {
    std::string prefix;          // literal text before the first digit place
    std::string suffix;          // literal text after the last digit place
    int intPlaces = 0;           // digit places before the point
    // Counts each place from the first "0" on, "#" included: "##0" gives 1, "0##" gives 3.
    int minIntDigits = 0;        // from the first "0" before the point
    bool point = false;
    int decimals = 0;            // digit places after the point
    // "0.0###" gives 1 here and 4 in decimals, so up to three trailing zeros may be dropped.
    int minDecimals = 0;         // up to the last "0" after the point
    bool group = false;          // "," between digit places
    bool percent = false;
};

// Cuts the pattern at each ";" that is neither quoted nor escaped. Quotes and backslashes stay in
// the pieces because ParseSection needs them to tell literal text from digit places. The result
// has at least one element, so an empty pattern gives one empty section.
std::vector<std::string> SplitSections(std::string_view pattern)
{
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '\\' && i + 1 < pattern.size()) {
            out.back() += c;
            out.back() += pattern[++i];
            continue;
        }
        if (!quoted && c == ';') {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

// Walks the section once from the left. The run in |literal| becomes the prefix at the first digit
// place or point, and the run left over at the end becomes the suffix. Without any place or point
// the whole text is the prefix. A quote that is not closed takes the rest of the section as
// literal text.
Section ParseSection(const std::string& s)
{
    Section sec;
    bool seenPlace = false;
    bool seenZero = false;
    std::string literal;          // literal run since the last digit place
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            const std::size_t end = s.find('"', i + 1);
            const std::size_t stop = end == std::string::npos ? s.size() : end;
            literal += s.substr(i + 1, stop - i - 1);
            i = stop;
            continue;
        }
        if (c == '\\' && i + 1 < s.size()) {
            literal += s[++i];
            continue;
        }
        if (c == '0' || c == '#') {
            if (!seenPlace) sec.prefix = literal;
            literal.clear();
            seenPlace = true;
            if (!sec.point) {
                ++sec.intPlaces;
                if (c == '0') seenZero = true;
                if (seenZero) ++sec.minIntDigits;
            } else {
                ++sec.decimals;
                if (c == '0') sec.minDecimals = sec.decimals;
            }
            continue;
        }
        if (c == '.' && !sec.point) {
            if (!seenPlace) sec.prefix = literal;
            literal.clear();
            seenPlace = true;
            sec.point = true;
            continue;
        }
        // A comma before the first place or after the point does not group; it falls through to
        // the literal text.
        if (c == ',' && seenPlace && !sec.point) {
            sec.group = true;
            continue;
        }
        // The sign sets the factor and still joins the literal run, so it is shown as well. A
        // quoted or escaped "%" was consumed above and does not scale the value.
        if (c == '%') sec.percent = true;
        literal += c;
    }
    if (!seenPlace) sec.prefix = literal;
    else sec.suffix = literal;
    return sec;
}

// The decimal digits of |value| with the given significant digits: the
// whole-number digits (no leading zeros) and the fraction digits.
void DecimalDigits(double value, int significant, std::string& whole, std::string& fraction)
{
    whole.clear();
    fraction.clear();
    const double a = std::fabs(value);
    if (a == 0 || !std::isfinite(a)) return;
    // This form has one digit before the point, so the mantissa carries exactly |significant|
    // digits: 7.6 with 15 gives "7.60000000000000e+00".
    const std::string e = NvFormat("%.*e", significant - 1, a);
    const std::size_t ePos = e.find('e');
    std::string mant;
    for (std::size_t i = 0; i < ePos; ++i)
        if (e[i] != '.') mant += e[i];
    const int exp = std::atoi(e.c_str() + ePos + 1);
    if (exp >= 0) {
        // Places beyond the mantissa are filled with zeros: 1E+20 with 15 digits gets six of them.
        for (int i = 0; i <= exp; ++i) whole += i < static_cast<int>(mant.size()) ? mant[static_cast<std::size_t>(i)] : '0';
        if (exp + 1 < static_cast<int>(mant.size())) fraction = mant.substr(static_cast<std::size_t>(exp) + 1);
    } else {
        // 0.005 has exponent -3, so two zeros go before its mantissa and the fraction starts
        // "005".
        fraction.assign(static_cast<std::size_t>(-exp - 1), '0');
        fraction += mant;
    }
}

// Rounds the digit strings to the given decimals, halves away from zero.
void RoundDigits(std::string& whole, std::string& fraction, int decimals)
{
    const std::size_t n = static_cast<std::size_t>(decimals);
    if (fraction.size() <= n) {
        fraction.append(n - fraction.size(), '0');
        return;
    }
    const bool up = fraction[n] >= '5';
    fraction.resize(n);
    if (!up) return;
    // Both parts are joined so that a carry can cross the point: 9.996 to two decimals gives
    // "999", which turns into "000", gains a leading "1" and splits into "10" and "00".
    std::string all = whole + fraction;
    int i = static_cast<int>(all.size()) - 1;
    for (; i >= 0; --i) {
        if (all[static_cast<std::size_t>(i)] == '9') {
            all[static_cast<std::size_t>(i)] = '0';
        } else {
            ++all[static_cast<std::size_t>(i)];
            break;
        }
    }
    // Also reached with no digits at all: 0.5 to no decimals leaves an empty string, which becomes
    // "1".
    if (i < 0) all.insert(all.begin(), '1');
    whole = all.substr(0, all.size() - n);
    fraction = all.substr(all.size() - n);
}

// Puts a comma wherever the count of digits still to come is a multiple of three: "1234567" gives
// "1,234,567".
std::string Group(const std::string& digits)
{
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// |significant| decides how much of the binary value counts. 0.005f widened to double is slightly
// below 0.005; with 7 digits it reads as 0.005 and gives ".01" through ".00", while 15 digits
// would give ".00".
std::string FormatWith(double value, std::string_view pattern, int significant)
{
    const std::vector<std::string> sections = SplitSections(pattern);
    std::size_t pick = 0;
    bool showSign = true;
    // An empty second section counts as absent, and the first one is then used with a minus sign.
    // The choice is made on the value before it is rounded.
    if (value < 0 && sections.size() >= 2 && !sections[1].empty()) {
        pick = 1;
        showSign = false;
    } else if (value == 0 && sections.size() >= 3 && !sections[2].empty()) {
        pick = 2;
    }
    const Section sec = ParseSection(sections[pick]);
    double v = value;
    // Scaled before rounding, so the decimals apply to the percentage: 0.125 through "0%" becomes
    // 12.5 and then "13%".
    if (sec.percent) v *= 100.0;

    std::string whole, fraction;
    DecimalDigits(v, significant, whole, fraction);
    RoundDigits(whole, fraction, sec.decimals);
    while (!whole.empty() && whole.front() == '0') whole.erase(whole.begin());
    if (static_cast<int>(whole.size()) < sec.minIntDigits)
        whole.insert(whole.begin(), static_cast<std::size_t>(sec.minIntDigits) - whole.size(), '0');
    // Tested on the rounded digits, so -0.004 through "0.00" shows "0.00" without a minus sign.
    const bool zero = whole.find_first_not_of('0') == std::string::npos &&
                      fraction.find_first_not_of('0') == std::string::npos;
    while (static_cast<int>(fraction.size()) > sec.minDecimals && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();

    std::string out;
    if (showSign && v < 0 && !zero) out += '-';
    out += sec.prefix;
    out += sec.group ? Group(whole) : whole;
    // The point stays even when the trimming left no decimals: 5 through "0.##" gives "5.".
    if (sec.point) {
        out += '.';
        out += fraction;
    }
    out += sec.suffix;
    return out;
}

// "%G" changes to the exponent form when the decimal exponent is below -4 or reaches
// |significant|, so with 15 digits 1E+15 is the first power of ten written that way. The early
// return also keeps a negative zero from showing a sign.
std::string General(double value, int significant)
{
    if (value == 0) return "0";
    std::string s = NvFormat("%.*G", significant, value);
    // "1E+16" and "1.5E-05" as they stand; C writes the same forms.
    return s;
}

}  // namespace

std::string FormatNumber(double value, std::string_view pattern)
{
    return FormatWith(value, pattern, 15);
}

std::string FormatNumber(float value, std::string_view pattern)
{
    return FormatWith(static_cast<double>(value), pattern, 7);
}

std::string FormatNumber(int value, std::string_view pattern)
{
    return FormatWith(static_cast<double>(value), pattern, 15);
}

std::string FormatGeneral(double value) { return General(value, 15); }
std::string FormatGeneral(float value) { return General(static_cast<double>(value), 7); }
std::string FormatGeneral(int value) { return std::to_string(value); }

std::string Str(double value) { return (value < 0 ? "" : " ") + FormatGeneral(value); }
std::string Str(float value) { return (value < 0 ? "" : " ") + FormatGeneral(value); }
std::string Str(int value) { return (value < 0 ? "" : " ") + FormatGeneral(value); }

std::string PrintNumberText(double value) { return Str(value) + ' '; }
std::string PrintNumberText(float value) { return Str(value) + ' '; }
std::string PrintNumberText(int value) { return Str(value) + ' '; }

// Reads as far as the text forms a number and ignores the rest: "12 5abc" gives 125.
double Val(std::string_view text)
{
    // Blanks, tabs and line feeds do not count anywhere in the text.
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') s += c;

    if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
        const bool hex = s[1] == 'H' || s[1] == 'h';
        std::uint32_t v = 0;
        int digits = 0;
        // Stops after eight digits, so |v| cannot overflow its 32 bits.
        for (std::size_t i = 2; i < s.size() && digits < 8; ++i, ++digits) {
            const char c = s[i];
            int d;
            if (c >= '0' && c <= '7') d = c - '0';
            else if (hex && c >= '8' && c <= '9') d = c - '0';
            else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else break;
            v = v * (hex ? 16u : 8u) + static_cast<std::uint32_t>(d);
        }
        // Up to four hexadecimal digits make a 16-bit value (&HFFFF is -1).
        if (hex && digits <= 4) return static_cast<double>(static_cast<std::int16_t>(v & 0xFFFF));
        // Octal goes by value, not by digit count: &O177777 is 65535 and therefore reads as -1.
        if (!hex && v <= 0xFFFF) return static_cast<double>(static_cast<std::int16_t>(v & 0xFFFF));
        // Longer hexadecimal numbers take their sign from bit 31: &H0FFFF is 65535, &HFFFFFFFF is
        // -1.
        return static_cast<double>(static_cast<std::int32_t>(v));
    }

    std::string num;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) num += s[i++];
    bool any = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        num += s[i++];
        any = true;
    }
    if (i < s.size() && s[i] == '.') {
        num += s[i++];
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            num += s[i++];
            any = true;
        }
    }
    if (!any) return 0;
    // "D" is rewritten as "e", and the exponent is kept only when a digit follows: "1D3" reads as
    // 1000, "5E+" as 5.
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        std::size_t j = i + 1;
        std::string ex = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ex += s[j++];
        bool expDigits = false;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            ex += s[j++];
            expDigits = true;
        }
        if (expDigits) num += ex;
    }
    const double v = NvAtof(num);
    // A number too large for a double reads as 0 rather than as infinity.
    return std::isfinite(v) ? v : 0.0;
}

std::int16_t CInt(double value)
{
    const double r = RoundHalfEvenD(value);
    // NaN is the one value unequal to itself. It and both limits must be dealt with before the
    // cast, which is undefined for values outside the 16-bit range.
    if (!(r == r)) return 0;
    if (r >= 32767.0) return 32767;
    if (r <= -32768.0) return -32768;
    return static_cast<std::int16_t>(r);
}

std::int32_t CLng(double value)
{
    return RoundHalfEven(value);
}
