// Paths under a program folder whose names are spelt in several letter cases.
//
// The program's data folders and files come from a case-insensitive world:
// the same file is named "MATERIAL\cherry.dat" in one place and
// "Material\CHERRY.DAT" in another. On Linux the name on disk decides, so a
// relative name is resolved one component at a time: an exact match is taken
// as it is, otherwise the first directory entry that matches ignoring ASCII
// letter case; a component with no match keeps the spelling it was given (so
// a file about to be created gets that name). Nothing is created.
#pragma once

#include <string>
#include <string_view>

// folder: an existing folder, with or without a trailing '/'. relative: the
// name under it, components separated by '\' or '/' (empty components and
// "." are skipped; ".." is refused and makes the result empty, so a name
// taken from a file cannot leave the folder).
std::string NvResolveNoCase(const std::string& folder, std::string_view relative);

// ASCII letter case ignored ("Temp/tmp___06.tmp" equals "TEMP/TMP___06.TMP").
bool NvEqualNoCase(std::string_view a, std::string_view b);
