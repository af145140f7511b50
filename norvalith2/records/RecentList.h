// The two recent-file lists (parameter sets and input images): full paths,
// newest first, at most six.
#pragma once

#include "FileBytes.h"

#include <cstddef>
#include <string>
#include <vector>

namespace nv2 {

constexpr std::size_t kMaxRecentFiles = 6;

// Two spellings of the same file: the same text, or both naming one
// existing file (through a link, "..", or a folder mounted without regard
// to case). Texts that differ only in case name different files here.
bool SameFilePath(const std::string& a, const std::string& b);

// A path already listed leaves the list as it is (the entry is not moved);
// otherwise it becomes entry 1 and the oldest falls off beyond six. True
// when the list changed.
bool AddRecentPath(std::vector<std::string>& list, const std::string& path);

// Drops the entries whose file is missing or empty while its folder can be
// reached; an entry behind a folder that cannot be reached (a removed disk)
// stays. No file is created or deleted. True when an entry was dropped.
bool DropVanishedPaths(std::vector<std::string>& list, FileProbe (*probe)(const std::string&) = ProbeFile);

}  // namespace nv2
