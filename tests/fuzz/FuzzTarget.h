// One fuzz target per reader: NV_FUZZ_TARGET(name) { ... } defines the
// function that feeds one input (data, size) to the reader.
//
// Built with libFuzzer (clang, NV_FUZZ_LIBFUZZER defined) each target file
// becomes a fuzzer of its own, nvfuzz_<name>, whose entry point is the
// target. In every other build the targets register themselves by name in
// the replay program, nvfuzz_replay, which feeds them the files of the
// corpus: the same entry points, run by CTest under the sanitizers of the
// normal build.
#pragma once

#include <cstddef>
#include <cstdint>

using NvFuzzFunction = int (*)(const std::uint8_t* data, std::size_t size);

// The replay program's table of targets.
bool NvRegisterFuzzTarget(const char* name, NvFuzzFunction function);

#if defined(NV_FUZZ_LIBFUZZER)
#define NV_FUZZ_TARGET(name)                                                                       \
    static int NvFuzz_##name(const std::uint8_t* data, std::size_t size);                          \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)              \
    {                                                                                              \
        return NvFuzz_##name(data, size);                                                          \
    }                                                                                              \
    static int NvFuzz_##name(const std::uint8_t* data, std::size_t size)
#else
#define NV_FUZZ_TARGET(name)                                                                       \
    static int NvFuzz_##name(const std::uint8_t* data, std::size_t size);                          \
    [[maybe_unused]] static const bool kNvFuzzRegistered_##name = NvRegisterFuzzTarget(#name, NvFuzz_##name); \
    static int NvFuzz_##name(const std::uint8_t* data, std::size_t size)
#endif
