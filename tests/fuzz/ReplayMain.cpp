// Replays corpus files through the fuzz targets: the same entry points the
// fuzzers run, under the sanitizers of the build. CTest runs it once per
// target over tests/fuzz/corpus/<target>/, so every finding kept there stays
// guarded without fuzzing.
//
//   nvfuzz_replay <target> <file or folder>...
//   nvfuzz_replay --list
//
// A finding makes the sanitizer end the program with its report on the
// standard error stream, where the readers' own messages go too.
#include "FuzzTarget.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, NvFuzzFunction>& Targets()
{
    static std::map<std::string, NvFuzzFunction> targets;
    return targets;
}

bool Replay(NvFuzzFunction function, const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    function(bytes.data(), bytes.size());
    return true;
}

}  // namespace

bool NvRegisterFuzzTarget(const char* name, NvFuzzFunction function)
{
    Targets()[name] = function;
    return true;
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const auto& [name, function] : Targets()) std::printf("%s\n", name.c_str());
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <target> <file or folder>... | --list\n", argv[0]);
        return 2;
    }
    const auto target = Targets().find(argv[1]);
    if (target == Targets().end()) {
        std::fprintf(stderr, "no fuzz target \"%s\"\n", argv[1]);
        return 2;
    }
    std::vector<std::filesystem::path> files;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.push_back(path);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no corpus files for \"%s\"\n", argv[1]);
        return 1;
    }
    int replayed = 0;
    for (const auto& file : files) {
        std::printf("%s\n", file.filename().c_str());
        std::fflush(stdout);
        if (!Replay(target->second, file)) {
            std::printf("cannot read %s\n", file.c_str());
            return 1;
        }
        ++replayed;
    }
    std::printf("%s: %d inputs replayed\n", argv[1], replayed);
    return 0;
}
