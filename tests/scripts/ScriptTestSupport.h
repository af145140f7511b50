// What the tests of the project's scripts share: reading a file whole,
// writing a stand-in command, and finding a command of the system.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace scripttest {

inline std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A bash script at path with the body given, executable by its owner.
inline void WriteScript(const std::filesystem::path& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/bash\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
}

// The full path of a command of the system's PATH ("" when none).
inline std::string Which(const std::string& name)
{
    for (const char* dir : {"/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
        const std::filesystem::path p = std::filesystem::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

}  // namespace scripttest
