// Where the program and its modules lie.
#include "NvModuleFolder.h"
#include "NvModulePath.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

int AFunctionOfThisProgram() { return 1; }

// As if the program had been started by a bare name found on the PATH: the
// word that started it (argv[0], whose storage program_invocation_name
// shares with the loader) is cut to its first letter for the while.
class CScopedBareProgramName {
public:
    CScopedBareProgramName() : m_saved(program_invocation_name) { program_invocation_name[1] = '\0'; }
    ~CScopedBareProgramName() { std::memcpy(program_invocation_name, m_saved.c_str(), m_saved.size() + 1); }

private:
    std::string m_saved;
};

}  // namespace

TEST(ModuleFolder, ProgramAndSharedLibraryFolders)
{
    const std::string program = NvProgramFolder();
    ASSERT_FALSE(program.empty());
    EXPECT_NE(program.back(), '/');
    EXPECT_TRUE(std::filesystem::is_regular_file(program + "/nvtest_platform_base"));

    // Code of the program itself, and no address at all: the program's folder.
    EXPECT_EQ(NvModuleFolder(reinterpret_cast<const void*>(&AFunctionOfThisProgram)), program);
    EXPECT_EQ(NvModuleFolder(nullptr), program);

    // Code of a shared library: the library's own folder.
    const std::string qt = NvModuleFolder(reinterpret_cast<const void*>(&qVersion));
    EXPECT_NE(qt, program);
    EXPECT_NE(qt.back(), '/');
    bool hasCore = false;
    for (const auto& entry : std::filesystem::directory_iterator(qt))
        hasCore = hasCore || entry.path().filename().string().rfind("libQt6Core.so", 0) == 0;
    EXPECT_TRUE(hasCore) << qt;
}

// The system's own lookup under both, which the headless libraries use
// directly: the program's folder, a module's file as loaded and as the real
// file behind its links, the program's file whatever word started it, and
// nothing for an address no module holds.
TEST(ModuleFolder, TheSystemLookupWithoutQt)
{
    EXPECT_EQ(NvRunningProgramFolder(), NvProgramFolder());

    const void* qt = reinterpret_cast<const void*>(&qVersion);
    const std::string loaded = NvModuleFileAt(qt);
    ASSERT_FALSE(loaded.empty());
    EXPECT_EQ(NvFolderOfPath(loaded), NvModuleFolder(qt));
    const std::string real = NvModulePathAt(qt);
    EXPECT_EQ(real, std::filesystem::canonical(loaded).string());
    EXPECT_FALSE(std::filesystem::is_symlink(real)) << real;
    EXPECT_EQ(std::filesystem::path(real).filename().string().rfind("libQt6Core.so", 0), 0u) << real;

    EXPECT_EQ(NvModulePathAt(reinterpret_cast<const void*>(&AFunctionOfThisProgram)),
              std::filesystem::canonical("/proc/self/exe").string());
    // Started by a bare name, the program's code still lies in its folder.
    {
        CScopedBareProgramName bare;
        EXPECT_EQ(NvModuleFolder(reinterpret_cast<const void*>(&AFunctionOfThisProgram)), NvProgramFolder());
        EXPECT_EQ(NvModuleFileAt(reinterpret_cast<const void*>(&AFunctionOfThisProgram)),
                  std::filesystem::read_symlink("/proc/self/exe").string());
    }
    EXPECT_EQ(NvModuleFileAt(nullptr), "");
    EXPECT_EQ(NvModulePathAt(nullptr), "");

    const struct {
        const char* path;
        const char* folder;
    } folders[] = {{"/usr/lib/libx.so", "/usr/lib"}, {"/libx.so", "/"}, {"libx.so", "."}, {"./bin/prog", "./bin"}};
    for (const auto& f : folders) EXPECT_EQ(NvFolderOfPath(f.path), f.folder) << f.path;
}
