// Small helpers shared by the test suites: a scratch folder removed when the
// test ends, and whole-file read and write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace nvtest {
// The test process's own scratch folder (NvTestProcess.cpp), which goes
// when the process ends, however it ends; empty when it could not be made.
const std::string& ProcessScratchFolder();

// The mode a plain create gives a new file under the process's umask.
inline mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}
}  // namespace nvtest

// A scratch folder of the test's own, inside the process's scratch folder
// (whatever $TMPDIR the test has set meanwhile).
class CTempDir {
public:
    CTempDir()
    {
        std::random_device rd;
        const std::string& scratch = nvtest::ProcessScratchFolder();
        const std::filesystem::path base = scratch.empty() ? std::filesystem::temp_directory_path()
                                                           : std::filesystem::path(scratch);
        for (;;) {
            m_path = base / ("nvtest-" + std::to_string(rd()));
            if (std::filesystem::create_directory(m_path)) break;
        }
    }
    ~CTempDir()
    {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

inline std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::string& path, const std::string& text)
{
    WriteAll(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

inline std::string ReadText(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

// A test of what permissions refuse does not skip as root: it starts with
// NV_RUN_UNPRIVILEGED() (NvUnprivileged.h), which runs it as another user.
inline bool RunningAsRoot()
{
#ifdef __unix__
    return geteuid() == 0;
#else
    return false;
#endif
}
