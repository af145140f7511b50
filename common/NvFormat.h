// printf-style formatting and number parsing that never depend on the
// process locale. Qt sets the locale from the environment at start-up, and a
// German desktop would otherwise turn "%1.2f" into "0,50" in files and
// dialogs. Every text the system formats or parses goes through here.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

// Formats like snprintf in the "C" locale.
std::string NvFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string NvFormatV(const char* fmt, va_list args);

// atof/atoi semantics in the "C" locale: leading white space is skipped, the
// longest valid prefix is converted, and text without a number gives 0.
double NvAtof(std::string_view text);
int NvAtoi(std::string_view text);

// Strict parsing: the whole text (surrounding blanks allowed) must be one
// number. Returns false and leaves the output unchanged otherwise.
bool NvParseDouble(std::string_view text, double& out);
bool NvParseInt(std::string_view text, int& out);
