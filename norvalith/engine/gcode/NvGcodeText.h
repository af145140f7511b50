// The texts of the G-code the program writes: numbers as GRBL reads them,
// and comments that cannot command the machine.
//
// Numbers are kept as whole thousandths (a coordinate in micrometres, a
// feed in thousandths of mm/min, an S value in thousandths) and printed with
// a decimal point, at most three decimals and no trailing zeros: 12000 ->
// "12", 12500 -> "12.5", -1 -> "-0.001". No locale, no printf: this is the
// writer's inner loop.
//
// GRBL takes '?', '!', '~', 0x18 and every byte from 0x80 to 0xFF as a
// real-time command wherever it comes in the stream, inside a comment too
// (a status query, a feed hold, a resume, a soft reset, overrides), and a
// ')' ends a comment early. A comment made from a user's text (a session,
// machine or material name, Windows-1252 or UTF-8) therefore keeps only
// printable ASCII: accented Latin letters become their plain letters,
// parentheses become brackets, and every other character outside printable
// ASCII, and '?', '!', '~' and ';', becomes '_'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The longest text NvPutThousandths writes (a sign, 19 digits, a point).
constexpr std::size_t kNvMaxThousandthsText = 22;

// Writes value / 1000 at out (no terminator); returns the end.
char* NvPutThousandths(char* out, std::int64_t value);
std::string NvThousandthsText(std::int64_t value);

// A value in mm (or mm/min, or S) as whole thousandths, rounded half away
// from zero. The caller keeps values within +-9.2e15.
std::int64_t NvToThousandths(double value);

// The text made safe for a G-code comment (see above), at most maxLength
// characters (a longer one is cut and ends in "...").
std::string NvGcodeCommentText(const std::string& text, std::size_t maxLength);

// Whether a byte may stand anywhere in a G-code file the program writes: a
// line feed, or printable ASCII other than '?', '!' and '~'.
inline bool NvGcodeByteIsSafe(unsigned char c)
{
    return c == '\n' || (c >= 0x20 && c < 0x7F && c != '?' && c != '!' && c != '~');
}

// A time in seconds as hours, minutes and seconds: "0:00:07", "12:34:56"
// (rounded to whole seconds).
std::string NvGcodeTimeText(double seconds);
