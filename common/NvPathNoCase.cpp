/*
 * Splits a relative name into parts, then rebuilds it under a folder, taking each part's spelling
 * from the disk. The splitting ends before the disk is first asked, so a refused name costs no
 * look-up. Each part is sought in the path built so far, so a folder's corrected spelling decides
 * where the next part is looked for.
 */
#include "NvPathNoCase.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool Exists(const std::string& path)
{
    struct stat st {};
    // lstat does not follow a link at the last step, so a link that leads nowhere still counts as
    // there.
    return ::lstat(path.c_str(), &st) == 0;
}

// The first entry of folder whose name equals name ignoring case, or empty.
std::string FindNoCase(const std::string& folder, std::string_view name)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::string();
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        if (NvEqualNoCase(entry->d_name, name)) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    // Where several entries differ only in case, the directory's own order decides which is found.
    return found;
}

}  // namespace

bool NvEqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

std::string NvResolveNoCase(const std::string& folder, std::string_view relative)
{
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= relative.size(); ++i) {
        // The turn past the last character closes the final part: "a\b" gives "a" at i = 1 and "b"
        // at i = 3.
        if (i == relative.size() || relative[i] == '\\' || relative[i] == '/') {
            std::string_view part = relative.substr(begin, i - begin);
            if (part == "..") return std::string();
            if (!part.empty() && part != ".") parts.push_back(part);
            begin = i + 1;
        }
    }
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    bool matching = true;   // once a component is missing, nothing below it exists
    for (std::string_view part : parts) {
        std::string next = path.empty() ? std::string(part) : (path == "/" ? path : path + "/") + std::string(part);
        if (matching && !Exists(next)) {
            const std::string other = FindNoCase(path, part);
            if (!other.empty())
                next = (path == "/" ? path : path + "/") + other;
            else
                matching = false;
        }
        path = std::move(next);
    }
    return path;
}
