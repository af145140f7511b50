// The library's whole outside face is its seven entry points: nothing of the
// engine, the framework or Qt glue linked into it may leak out.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

TEST(DialogLibraryExports, ExactlyTheSevenEntryPoints)
{
    const std::string lib = std::string(NV_TEST_BINARY_DIR) + "/bin/libnvdg.so";
    const std::string cmd = "nm -D --defined-only --extern-only '" + lib + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::set<std::string> names;
    char line[1024];
    while (std::fgets(line, sizeof line, p)) {
        char addr[64], type[8], name[512];
        if (std::sscanf(line, "%63s %7s %511s", addr, type, name) == 3) names.insert(name);
    }
    ASSERT_EQ(pclose(p), 0) << "nm failed on " << lib;
    const std::set<std::string> expected = {"NVDLGAbout",         "NVDLGAdjustColor",    "NVDLGExportImage",
                                            "NVDLGResample",      "NVDLGSelectMachine",  "NVDLGSelectMaterial",
                                            "NVFUNCSplashScreen"};
    EXPECT_EQ(names, expected);
}
