/*
 * Keeps a list of recent paths, newest first, free of duplicates and within its size limit, and
 * drops entries whose files are gone.
 */
#include "RecentList.h"

#include <algorithm>
#include <sys/stat.h>

namespace nv2 {

bool SameFilePath(const std::string& a, const std::string& b)
{
    if (a == b) return true;
    struct stat sa {}, sb {};
    // Device and inode together identify a file, and stat follows links. If either path cannot be
    // examined, only equal text counts as the same.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool AddRecentPath(std::vector<std::string>& list, const std::string& path)
{
    for (const std::string& entry : list)
        if (SameFilePath(entry, path)) return false;
    list.insert(list.begin(), path);
    // With six entries the insert makes seven, and the cut removes the last, which is the oldest.
    if (list.size() > kMaxRecentFiles) list.resize(kMaxRecentFiles);
    return true;
}

bool DropVanishedPaths(std::vector<std::string>& list, FileProbe (*probe)(const std::string&))
{
    const std::size_t before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [probe](const std::string& path) {
                                  const FileProbe p = probe(path);
                                  // Other results, Unreachable among them, keep the entry.
                                  return p == FileProbe::Missing || p == FileProbe::Empty;
                              }),
               list.end());
    return list.size() != before;
}

}  // namespace nv2
