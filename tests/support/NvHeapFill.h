// Running part of a test in child programs whose fresh heap memory holds a
// byte of the test's choosing, so that whatever a result takes from memory
// nobody set differs from one child to the next: a picture or a file made
// that way fails the comparison on every run, not only when the memory
// happens to hold something else than the last time.
//
// Every block malloc hands out starts filled with the byte: glibc's
// allocator is told so by MALLOC_PERTURB_ (which holds the byte's
// complement), AddressSanitizer's by malloc_fill_byte, over blocks of any
// size. Memory from calloc stays zero, as it must.
//
// The child is this test program, started with a filter naming the running
// test; the test tells its two parts apart by HeapFill():
//
//     if (nvtest::HeapFill() >= 0) {
//         ... the work, its results written into nvtest::HeapFillFolder() ...
//         return;
//     }
//     CTempDir dir;
//     ASSERT_TRUE(nvtest::RunWithHeapFill(0x5A, dir.Path().string()));
//     ASSERT_TRUE(nvtest::RunWithHeapFill(0xC3, dir.Path().string()));
//     ... compare what the two children wrote ...
//
// The child's output goes where the parent's goes; a failure in the child
// fails RunWithHeapFill.
#pragma once

#include "NvUnprivileged.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

extern char** environ;

namespace nvtest {

inline constexpr char kHeapFillVariable[] = "NV_TEST_HEAP_FILL";
inline constexpr char kHeapFillFolderVariable[] = "NV_TEST_HEAP_FOLDER";

// In a child of RunWithHeapFill: the byte its fresh heap memory holds; -1
// in any other run.
inline int HeapFill()
{
    const char* value = std::getenv(kHeapFillVariable);
    if (!value || !*value) return -1;
    char* end = nullptr;
    const long fill = std::strtol(value, &end, 10);
    return *end == 0 && fill >= 0 && fill <= 254 ? static_cast<int>(fill) : -1;
}

// In a child of RunWithHeapFill: the folder the parent handed it.
inline std::string HeapFillFolder()
{
    const char* value = std::getenv(kHeapFillFolderVariable);
    return value ? value : "";
}

// Runs the running test once more in a child program whose fresh heap
// memory holds fill (0 to 254: the byte 255 would turn glibc's filling
// off), handing it folder; true when the child ran and its test passed.
inline bool RunWithHeapFill(int fill, const std::string& folder)
{
    if (fill < 0 || fill > 254) {
        ADD_FAILURE() << "a heap fill of " << fill << " cannot be asked of the allocator";
        return false;
    }
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    char exe[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        ADD_FAILURE() << "the test program cannot find itself (/proc/self/exe)";
        return false;
    }
    std::vector<std::string> env;
    std::string sanitizer;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
            sanitizer = entry.substr(13);
            continue;
        }
        bool drop = false;
        for (const char* name : {"GTEST_OUTPUT=", "MALLOC_PERTURB_=", "NV_TEST_HEAP_FILL=", "NV_TEST_HEAP_FOLDER="})
            drop = drop || entry.rfind(name, 0) == 0;
        if (!drop) env.push_back(entry);
    }
    env.push_back("MALLOC_PERTURB_=" + std::to_string(fill ^ 0xFF));
    env.push_back("ASAN_OPTIONS=" + sanitizer + (sanitizer.empty() ? "" : ":") + "malloc_fill_byte=" +
                  std::to_string(fill) + ":max_malloc_fill_size=" + std::to_string(INT_MAX));
    env.push_back(std::string(kHeapFillVariable) + "=" + std::to_string(fill));
    env.push_back(std::string(kHeapFillFolderVariable) + "=" + folder);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = exe;
    std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    char* argv[] = {program.data(), filter.data(), nullptr};

    CChildProcess child;
    const bool started = child.Start([&](int fd) -> int {
        ::execve(program.c_str(), argv, envp.data());
        detail::ChildFails(fd, "the test program cannot be started again");
    });
    if (!started) {
        ADD_FAILURE() << "cannot start a child program";
        return false;
    }
    // Only a child whose exec failed writes: the pipe closes at the exec.
    const std::string reason = child.ReadAll();
    const int status = child.Wait();
    if (!reason.empty()) {
        ADD_FAILURE() << reason;
        return false;
    }
    if (status != 0) {
        ADD_FAILURE() << "the test failed in a child whose fresh memory holds " << fill << " ("
                      << (status > 0 ? "exit code " + std::to_string(status) : "signal " + std::to_string(-status))
                      << "); its output is above";
        return false;
    }
    return true;
}

}  // namespace nvtest
