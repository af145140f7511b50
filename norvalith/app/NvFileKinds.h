// What the file-open dispatcher makes of a file: a photograph, a parameter
// file or a session file, by the extension of the file's name.
//
// The extension is the text after the last '.' of the file name (the part
// after the last '/'): a dotted folder gives a file without a dot no
// extension, and a name ending in '.' has an empty one. It is looked up as
// a whole word of the ';'-separated lists (the usual names of the picture
// formats, "tif;tiff;bmp;png;jpg;jpeg;jpe", and "prm;nvp"), in any case;
// anything else is a session file.
#pragma once

#include <string>

enum class NvFileKind { Session, Image, Parameters };

// The extension of the file name, without the dot; empty when the name has
// none.
std::string NvFileNameExtension(const std::string& path);

// True when the extension is one of the list's entries (ASCII case
// folded); an empty extension is in no list.
bool NvExtensionInList(const std::string& extension, const std::string& list);

NvFileKind NvClassifyFile(const std::string& extension, const std::string& imageList, const std::string& parameterList);
