#include "NvSameFile.h"

#include "NvPlaces.h"

#include <filesystem>

#include <sys/stat.h>

namespace {

// Where a save of path writes; its absolute name where a save cannot
// take the way.
std::string WrittenPlace(const std::string& path)
{
    int error = 0;
    const std::string place = NvSavePath(path, error);
    if (!place.empty()) return place;
    const std::string absolute = NvAbsolutePath(path);
    return std::filesystem::path(absolute.empty() ? path : absolute).lexically_normal().string();
}

}  // namespace

bool NvIsSameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty()) return false;
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return WrittenPlace(a) == WrittenPlace(b);
}
