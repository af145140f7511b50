// Helpers of the fuzz targets: a scratch folder of the process for readers
// that take a path, and quiet Qt messages (the image readers report every
// damaged file on the message stream, which would drown the fuzzer's own
// output).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A folder of this process's own under $TMPDIR (or /tmp), made on first use
// and removed when the process ends normally.
const std::string& NvFuzzFolder();
// Writes the input to the named file in that folder; returns its path.
std::string NvFuzzFile(const char* name, const std::uint8_t* data, std::size_t size);
// A new empty folder (its contents removed) inside the scratch folder.
std::string NvFuzzSubfolder(const char* name);
// Drops Qt's warnings and debug messages (once).
void NvFuzzQuietQt();
// The input as text (bytes as they are).
inline std::string NvFuzzText(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}
