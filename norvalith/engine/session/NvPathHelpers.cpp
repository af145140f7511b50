/*
 * Cuts path text at its last '.' or last '/', each found without regard to the other, and adds
 * small helpers for files and the machine power text.
 */
#include "NvPathHelpers.h"

#include "CMachine.h"
#include "NvFile.h"
#include "NvFormat.h"

#include <unistd.h>

std::string GetFileExtension(const std::string& path)
{
    const std::size_t dot = path.find_last_of('.');
    // A dot in a folder name counts: "a.b/c" gives "b/c".
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

std::string GetFileNamePart(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string AsciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string GetFileTitlePart(const std::string& path)
{
    // Every occurrence of the original name, left to right; what the
    // removals join together is not searched again.
    const std::string name = GetFileNamePart(path);
    // Without a dot in the path the tail is '.' plus the whole path, longer than the name, so
    // nothing is removed.
    std::string tail(1, '.');
    tail += GetFileExtension(path);
    std::string title;
    std::size_t from = 0;
    // For "a.tif.tif" the tail ".tif" is found at 1 and 5, and the title is "a".
    for (std::size_t at = name.find(tail); at != std::string::npos; at = name.find(tail, from)) {
        title.append(name, from, at - from);
        from = at + tail.size();
    }
    title.append(name, from, std::string::npos);
    return title;
}

std::string GetFolderPart(const std::string& path, bool keepSlash)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    // For "/a" this gives "/" with keepSlash and "" without.
    return path.substr(0, keepSlash ? slash + 1 : slash);
}

bool DeleteFileIfExists(const std::string& path)
{
    if (!NvFileExists(path)) return false;
    return ::unlink(path.c_str()) == 0;
}

bool FileExists(const std::string& path) { return NvFileExists(path); }

std::string FormatMachinePower(const CMachine& machine)
{
    return NvFormat("%1.0f", static_cast<double>(machine.m_fPower));
}
