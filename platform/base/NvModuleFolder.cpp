#include "NvModuleFolder.h"

#include <QCoreApplication>

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace {

// The folder part of a file path, without a trailing '/'.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::string NvProgramFolder()
{
    std::string dir;
    if (QCoreApplication::instance()) {
        dir = QCoreApplication::applicationDirPath().toStdString();
    } else {
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec) dir = exe.parent_path().string();
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir.empty() ? std::string(".") : dir;
}

std::string NvModuleFolder(const void* address)
{
    Dl_info info{};
    if (address && dladdr(address, &info) && info.dli_fname && info.dli_fname[0] != '\0')
        return FolderOf(info.dli_fname);
    return NvProgramFolder();
}
