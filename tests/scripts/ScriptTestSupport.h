// What the tests of the project's scripts share: reading a file whole,
// writing a stand-in command, finding a command of the system, and running
// a shell command with its output kept.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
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

// How a command ended and what it wrote.
struct CRun {
    int status = -1;
    std::string out, err;
};

// Runs command (a shell command line) with its standard output and error
// sent to the files out and err, and reads them back.
inline CRun RunCapturing(const std::string& command, const std::string& out, const std::string& err)
{
    CRun run;
    const int raw = std::system((command + " >'" + out + "' 2>'" + err + "'").c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = Read(out);
    run.err = Read(err);
    return run;
}

}  // namespace scripttest
