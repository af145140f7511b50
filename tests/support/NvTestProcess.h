// The removal of a test process's scratch folder (NvTestProcess.cpp), by
// its watcher or the process's own end, open to the tests of the test
// process itself (tests/scripts). Test cases use CTempDir and
// nvtest::ProcessScratchFolder (NvTestSupport.h), not these.
#pragma once

#include <cstdint>
#include <string>

namespace nvtest::process {

// What the entry name in the folder dirFd is, without following a link
// (an empty name: dirFd itself): whether it is a folder, and the mount it
// lies on (the kernel's mount id, else its device). False when it cannot
// be told.
bool Look(int dirFd, const char* name, bool& folder, std::uint64_t& mount);

// Opens for reading the folder name in the folder dirFd, which a look found
// to be a folder on mount, to be emptied; its mode is set to 0700 first, so
// a folder whose mode keeps its owner out can be emptied by its owner. -1
// when name is no longer such a folder (a link put in its place, another
// mount) or cannot be opened; what a link in its place names is never
// touched.
int OpenFolderToEmpty(int dirFd, const char* name, std::uint64_t mount);

// Removes the folder at path and all it holds, following no link and
// entering no other mount.
void RemoveFolder(const std::string& path);

}  // namespace nvtest::process
