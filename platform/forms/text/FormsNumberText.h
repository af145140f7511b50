// Numbers as the version-2 windows show and read them.
//
// FormatNumber writes a value through a digit pattern: "0" is a digit that
// is always shown, "#" a digit shown only when significant, "." the decimal
// point, "," (between digit places) groups thousands, "%" multiplies by 100
// and shows itself; other characters, quoted texts and "\x" are written as
// they stand before or after the number. A pattern may hold up to three
// sections separated by ";": positive, negative (written without a sign)
// and zero. The value is rounded to the pattern's decimals, halves away
// from zero, on its decimal digits: 15 significant digits for a double, 7
// for a float (a float is shown as the text it reads as, 0.005f as 0.005).
//   FormatNumber(7.6, "##0") == "8"       FormatNumber(0.005, ".000") == ".005"
//   FormatNumber(0.1, "0.0###") == "0.1"  FormatNumber(0, "##") == ""
//
// General number texts (no pattern): the shortest text of up to 15 (double)
// or 7 (float) significant digits, exponent form only for very large or
// small values ("1E+16"). Str puts one blank before a value that is not
// negative; PrintNumberText is the form a number takes when it is written
// bare on a surface: a blank or the minus sign before, one blank after.
//
// Val reads the number a text begins with (0 when none), ignoring blanks,
// tabs and line feeds anywhere in it, with an optional sign, decimal point
// and exponent ("E" or "D"), or a hexadecimal ("&H") or octal ("&O") whole
// number. The decimal point is always ".", whatever the desktop's language.
// CInt and CLng round halves to the even neighbour and saturate at the
// limits of 16-bit and 32-bit integers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string FormatNumber(double value, std::string_view pattern);
std::string FormatNumber(float value, std::string_view pattern);
std::string FormatNumber(int value, std::string_view pattern);

std::string FormatGeneral(double value);
std::string FormatGeneral(float value);
std::string FormatGeneral(int value);

std::string Str(double value);
std::string Str(float value);
std::string Str(int value);

std::string PrintNumberText(double value);
std::string PrintNumberText(float value);
std::string PrintNumberText(int value);

double Val(std::string_view text);

std::int16_t CInt(double value);
std::int32_t CLng(double value);
