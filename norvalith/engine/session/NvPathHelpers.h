// Small path helpers of the session and its files. Paths are UTF-8 text
// with '/' as the separator (Linux); a '\' is an ordinary character of a
// file name here. Apart from that the rules are the classic ones, kept
// because the session files and the file-open dispatcher depend on them:
// the extension is whatever follows the last '.' anywhere in the path.
#pragma once

#include <string>

class CMachine;

// A..Z made a..z; every other byte as it is (file names and extensions
// compared as the Windows file system does for ASCII).
std::string AsciiLower(std::string text);
// Text after the last '.'; the whole path when it has none.
std::string GetFileExtension(const std::string& path);
// Text after the last '/'; the whole path when it has none.
std::string GetFileNamePart(const std::string& path);
// The file name with every occurrence of '.' + extension removed
// ("photo.tif" -> "photo").
std::string GetFileTitlePart(const std::string& path);
// The path without its file name, with or without the trailing '/'
// ("" when the path has no folder).
std::string GetFolderPart(const std::string& path, bool keepSlash);
// True when the file existed and was removed.
bool DeleteFileIfExists(const std::string& path);
// True for an existing regular file.
bool FileExists(const std::string& path);
// The machine's power as "%1.0f".
std::string FormatMachinePower(const CMachine& machine);
