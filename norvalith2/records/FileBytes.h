// Reading the small binary files of version 2 whole, telling a missing file
// from an unreachable folder and a damaged one. The parsers work on the
// bytes, so each can be fed any buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nv2 {

enum class ReadStatus {
    Ok,
    Missing,       // the folder is there, the file is not
    Unreachable,   // the folder is not there or cannot be examined
    TooLarge,      // more than the reader's limit
    Error,         // not a plain file, or reading failed
};

// How a file stands: present with at least one byte, missing, empty, or
// behind a folder that cannot be reached.
enum class FileProbe { Present, Missing, Empty, Unreachable };

FileProbe ProbeFile(const std::string& path);

// Whether the path names a folder (following a link).
bool IsFolder(const std::string& path);

// Reads the whole file (at most maxBytes) into out; out is unchanged unless Ok.
ReadStatus ReadFileBytes(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out);

// Reads at most n bytes from the start of the file; fileSize is its length.
ReadStatus ReadFilePrefix(const std::string& path, std::size_t n, std::vector<std::uint8_t>& out,
                          std::uint64_t& fileSize);

// The folder part of a path up to and including its last '/', or "".
std::string FolderOfPath(const std::string& path);
// The part after the last '/'.
std::string FileOfPath(const std::string& path);

}  // namespace nv2
