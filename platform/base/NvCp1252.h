// Conversion between the 8-bit Windows-1252 texts that the system keeps in
// its files (databases, session files, records) and the UTF-8 texts of the
// user interface and the settings. Only display and settings convert; files
// keep their bytes.
#pragma once

#include <string>
#include <string_view>

// Every byte maps to one character; the five bytes Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of
// the same number, so the conversion back gives the same bytes.
std::string Cp1252ToUtf8(std::string_view text);

// Characters Windows-1252 cannot hold, and malformed UTF-8, become '?'.
std::string Utf8ToCp1252(std::string_view text);
