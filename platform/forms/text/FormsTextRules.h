// Text rules shared by the version-2 windows: typed-number checks,
// ampersands in captions, path splitting.
#pragma once

#include <string>
#include <string_view>

// Results of the typed-number checks.
enum : int { kTextBad = 0, kTextEmpty = 1, kTextGood = 2 };

// Removes the blanks (spaces only, as typed text is trimmed) at both ends.
std::string TrimBlanks(std::string_view text);

// Trims the text in place, then checks it as a whole number: empty or a lone
// "-" gives kTextEmpty; more than 4 characters, a character other than a
// digit, or a "-" anywhere but first gives kTextBad; else kTextGood. The
// widest accepted values are 9999 and -999.
int CheckIntegerText(std::string& text);

// Trims the text in place, then checks it as a decimal number: empty or a
// lone "+" gives kTextEmpty; anything but digits, at most one "." and a "+"
// in first place gives kTextBad; else kTextGood. A minus sign is bad.
int CheckDecimalText(std::string& text);

// Every "&" doubled, so a caption that takes "&" as a mnemonic marker shows
// the text as typed; and back: every "&&" (scanning from the left, going on
// after the kept "&") becomes "&".
std::string EscapeAmpersands(std::string_view text);
std::string UnescapeAmpersands(std::string_view text);

// The text a caption with mnemonic markers shows: "&x" shows x, "&&" one
// "&", a trailing "&" nothing.
std::string MnemonicDisplayText(std::string_view text);

// The folder part of a path up to and including its last "\" or "/" (empty
// when there is none), and the part after it (the whole path when there is
// none). An empty path gives empty texts.
std::string FolderOfPath(std::string_view path);
std::string FileOfPath(std::string_view path);
