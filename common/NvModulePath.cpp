#include "NvModulePath.h"

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// The running program's file as the system links it; "" when unknown.
std::string RunningProgramFile()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

}  // namespace

std::string NvRunningProgramFolder()
{
    const std::string exe = RunningProgramFile();
    return exe.empty() ? exe : std::filesystem::path(exe).parent_path().string();
}

std::string NvModuleFileAt(const void* address)
{
    Dl_info info{};
    link_map* map = nullptr;
    if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP)) return std::string();
    // The program itself has no name of its own in the loader's list (only
    // shared libraries do), and the loader then gives the word the program
    // was started with, which may be relative to the folder it was started
    // in or a bare name found on the PATH: the system's link names its file.
    if (map && map->l_name && map->l_name[0] == '\0') {
        const std::string exe = RunningProgramFile();
        if (!exe.empty()) return exe;
    }
    return info.dli_fname ? std::string(info.dli_fname) : std::string();
}

std::string NvModulePathAt(const void* address)
{
    const std::string file = NvModuleFileAt(address);
    if (file.empty()) return file;
    char resolved[PATH_MAX];
    return realpath(file.c_str(), resolved) ? std::string(resolved) : file;
}

std::string NvFolderOfPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}
