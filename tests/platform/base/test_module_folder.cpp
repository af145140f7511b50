// Where the program and its modules lie.
#include "NvModuleFolder.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

int AFunctionOfThisProgram() { return 1; }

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
