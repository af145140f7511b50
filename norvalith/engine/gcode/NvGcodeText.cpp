/*
 * Turns numbers, times and user text into plain ASCII for G-code, without locale or printf.
 * Numbers and times share one digit writer and one table of digit pairs, and the caller's pointer
 * moves forward as each part is written. Comment text is first judged as a whole to be UTF-8 or
 * Windows-1252, then each code point is replaced by harmless characters, and the result is cut to
 * length last.
 */
#include "NvGcodeText.h"

#include <cmath>
#include <cstring>

namespace {

// "00" .. "99"
struct CDigitPairs {
    // The pair for n starts at 2 * n, with no terminator: 47 lies at offset 94.
    char text[200];
    CDigitPairs()
    {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};
const CDigitPairs kPairs;

// The decimal digits of v at out; returns the end.
char* PutUnsigned(char* out, std::uint64_t v)
{
    // Twenty characters hold the largest 64-bit value. Digits are filled in from the end, two per
    // division: 12345 gives "45", then "23", then "1".
    char buffer[20];
    char* p = buffer + sizeof buffer;
    while (v >= 100) {
        const std::uint64_t q = v / 100;
        p -= 2;
        std::memcpy(p, kPairs.text + 2 * (v - q * 100), 2);
        v = q;
    }
    // Zero skips the loop and takes the single-digit branch, so it prints "0" rather than nothing.
    if (v >= 10) {
        p -= 2;
        std::memcpy(p, kPairs.text + 2 * v, 2);
    } else {
        *--p = static_cast<char>('0' + v);
    }
    const std::size_t n = static_cast<std::size_t>(buffer + sizeof buffer - p);
    std::memcpy(out, p, n);
    return out + n;
}

// The plain letter (or letters) of a Latin-1 letter 0xC0..0xFF, or null.
const char* FoldLatin1(unsigned c)
{
    // The two nulls are 0xD7 and 0xF7, the multiplication and division signs, which are no
    // letters.
    static const char* const kFold[64] = {
        "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
        "D", "N", "O", "O", "O", "O", "O", nullptr, "O", "U", "U", "U", "U", "Y", "TH", "ss",
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
        "d", "n", "o", "o", "o", "o", "o", nullptr, "o", "u", "u", "u", "u", "y", "th", "y"};
    return c >= 0xC0 && c <= 0xFF ? kFold[c - 0xC0] : nullptr;
}

// The plain letters of a code point, or null when it has none.
const char* FoldCodePoint(unsigned cp)
{
    switch (cp) {
    case 0x152: return "OE";
    case 0x153: return "oe";
    case 0x160: return "S";
    case 0x161: return "s";
    case 0x178: return "Y";
    case 0x17D: return "Z";
    case 0x17E: return "z";
    default: return FoldLatin1(cp);
    }
}

// Code points of the Windows-1252 bytes 0x80..0x9F (0 where none).
const unsigned kCp1252High[32] = {0x20AC, 0, 0x201A, 0x192, 0x201E, 0x2026, 0x2020, 0x2021, 0x2C6, 0x2030, 0x160,
                                  0x2039, 0x152, 0, 0x17D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
                                  0x2014, 0x2DC, 0x2122, 0x161, 0x203A, 0x153, 0, 0x17E, 0x178};

// The length of a UTF-8 sequence at p (before end) and its code point;
// 0 when the bytes there are no valid sequence.
std::size_t DecodeUtf8(const unsigned char* p, const unsigned char* end, unsigned& cp)
{
    const unsigned c = p[0];
    std::size_t n = 0;
    unsigned min = 0;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; min = 0x10000; }
    else return 0;
    // Checked before any continuation byte is read, so a sequence cut off by the end of the text
    // is invalid, not read past.
    if (static_cast<std::size_t>(end - p) < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // min refuses overlong forms: E0 80 80 decodes to 0, below the 0x800 that three bytes must
    // reach. Surrogates are refused too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool IsUtf8(const std::string& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        unsigned cp = 0;
        const std::size_t n = DecodeUtf8(p, end, cp);
        if (n == 0) return false;
        p += n;
    }
    return true;
}

void AppendSafe(std::string& out, unsigned cp)
{
    if (cp == '(') { out += '['; return; }
    if (cp == ')') { out += ']'; return; }
    if (cp == '\t' || cp == '\n' || cp == '\r' || cp == '\v' || cp == '\f') { out += ' '; return; }
    if (cp >= 0x20 && cp < 0x7F && cp != '?' && cp != '!' && cp != '~' && cp != ';') {
        out += static_cast<char>(cp);
        return;
    }
    // Excluded ASCII characters and control codes arrive here as well; they have no fold and end
    // as '_'.
    if (const char* plain = FoldCodePoint(cp)) {
        out += plain;
        return;
    }
    out += '_';
}

}  // namespace

char* NvPutThousandths(char* out, std::int64_t value)
{
    std::uint64_t v;
    if (value < 0) {
        *out++ = '-';
        // Adding 1 before negating keeps the lowest int64 from overflowing; -1 becomes 0, then 1.
        v = static_cast<std::uint64_t>(-(value + 1)) + 1;
    } else {
        v = static_cast<std::uint64_t>(value);
    }
    const std::uint64_t whole = v / 1000;
    unsigned frac = static_cast<unsigned>(v - whole * 1000);
    out = PutUnsigned(out, whole);
    // Each return drops the zeros left over: 12500 stops after "12.5", while 12050 keeps its inner
    // zero as "12.05".
    if (frac == 0) return out;
    *out++ = '.';
    *out++ = static_cast<char>('0' + frac / 100);
    frac %= 100;
    if (frac == 0) return out;
    *out++ = static_cast<char>('0' + frac / 10);
    frac %= 10;
    if (frac == 0) return out;
    *out++ = static_cast<char>('0' + frac);
    return out;
}

std::string NvThousandthsText(std::int64_t value)
{
    char buffer[kNvMaxThousandthsText];
    return std::string(buffer, NvPutThousandths(buffer, value));
}

std::int64_t NvToThousandths(double value)
{
    return static_cast<std::int64_t>(std::llround(value * 1000.0));
}

std::string NvGcodeCommentText(const std::string& text, std::size_t maxLength)
{
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    // One invalid sequence makes every byte count as Windows-1252. Bytes C3 A9 and a lone E9 both
    // end as "e".
    if (IsUtf8(text)) {
        while (p < end) {
            unsigned cp = 0;
            p += DecodeUtf8(p, end, cp);
            AppendSafe(out, cp);
        }
    } else {
        // Bytes without a Windows-1252 character map to 0, which becomes '_'.
        for (; p < end; ++p) AppendSafe(out, *p >= 0x80 && *p < 0xA0 ? kCp1252High[*p - 0x80] : *p);
    }
    // Measured after folding, which can lengthen the text ("ss"). The result is all ASCII, so the
    // cut splits no character; a limit of 2 leaves just "..".
    if (out.size() > maxLength) {
        const std::size_t dots = maxLength < 3 ? maxLength : 3;
        out.resize(maxLength - dots);
        out.append(dots, '.');
    }
    return out;
}

std::string NvGcodeTimeText(double seconds)
{
    // Written as a negation so that NaN, like a negative time, becomes 0.
    if (!(seconds >= 0)) seconds = 0;
    if (seconds > 1e12) seconds = 1e12;     // beyond any job; keeps the rounding defined
    // Rounded before the split, so 59.6 gives "0:01:00" and never 60 in the seconds.
    const std::int64_t whole = std::llround(seconds);
    char buffer[40];
    char* p = PutUnsigned(buffer, static_cast<std::uint64_t>(whole / 3600));
    *p++ = ':';
    p = static_cast<char*>(std::memcpy(p, kPairs.text + 2 * (whole / 60 % 60), 2)) + 2;
    *p++ = ':';
    p = static_cast<char*>(std::memcpy(p, kPairs.text + 2 * (whole % 60), 2)) + 2;
    return std::string(buffer, p);
}
