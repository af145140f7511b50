/*
 * Keeps one scratch folder per process and turns fuzz inputs into real files inside it. The file
 * and subfolder helpers both go through NvFuzzFolder, so whichever runs first creates the folder.
 * A name used again replaces what it held before, so a long run does not pile up files.
 */
#include "FuzzSupport.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <unistd.h>

namespace {

struct CScratch {
    std::string folder;
    CScratch()
    {
        const char* base = std::getenv("TMPDIR");
        // mkdtemp needs the six X characters at the end and overwrites them in place, so the
        // pattern has to be a writable string.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/nvfuzz.XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder for the fuzz target");
        folder = pattern;
    }
    ~CScratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

const std::string& NvFuzzFolder()
{
    static CScratch scratch;
    return scratch.folder;
}

std::string NvFuzzFile(const char* name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = NvFuzzFolder() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    // An empty input skips fwrite and leaves an empty file.
    if (size > 0 && std::fwrite(data, 1, size, f) != size) {
        std::fclose(f);
        throw std::runtime_error("cannot write " + path);
    }
    std::fclose(f);
    return path;
}

std::string NvFuzzSubfolder(const char* name)
{
    const std::filesystem::path folder = std::filesystem::path(NvFuzzFolder()) / name;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    return folder.string() + "/";
}

void NvFuzzQuietQt()
{
    static std::once_flag once;
    std::call_once(once, [] { qInstallMessageHandler(DropMessage); });
}
