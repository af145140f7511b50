/*
 * Builds a small folder tree on disk and checks that paths spelled in another case, with slashes
 * or backslashes, resolve to the names really there, then checks the name comparison on its own.
 */
#include "NvPathNoCase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

// An empty result is a refusal: "Material\..\..\etc" goes down one folder and up two, so it would
// end outside the base.
TEST(PathNoCase, ResolvesEachComponentIgnoringCase)
{
    // The process id keeps test processes running at the same time out of each other's tree.
    const fs::path root = fs::temp_directory_path() / ("nvpath-" + std::to_string(::getpid()));
    fs::create_directories(root / "Material" / "Sub");
    std::ofstream(root / "Material" / "CHERRY.DAT") << "x";
    const std::string base = root.string();
    struct Case { const char* relative; std::string expected; };
    const Case cases[] = {
        {"MATERIAL\\cherry.dat", base + "/Material/CHERRY.DAT"},
        {"material/Cherry.Dat", base + "/Material/CHERRY.DAT"},
        {"MATERIAL\\SUB\\new.bmp", base + "/Material/Sub/new.bmp"},     // missing file: spelling kept
        {"TEMP\\TMP___01.TMP", base + "/TEMP/TMP___01.TMP"},            // missing folder: spelling kept
        {".\\Material\\\\CHERRY.DAT", base + "/Material/CHERRY.DAT"},    // "." and empty parts skipped
        {"Material\\..\\..\\etc", ""},                                  // never leaves the folder
        {"", base},
    };
    // The base goes in with a trailing slash, yet results hold a single slash after it, and the
    // empty path gives the base without one.
    for (const Case& c : cases) EXPECT_EQ(NvResolveNoCase(base + "/", c.relative), c.expected) << c.relative;
    fs::remove_all(root);

    EXPECT_TRUE(NvEqualNoCase("Temp/tmp___06.tmp", "TEMP/TMP___06.TMP"));
    // The second name is the first less its last letter: a matching start is not enough.
    EXPECT_FALSE(NvEqualNoCase("TMP___06.TMP", "TMP___06.TM"));
    EXPECT_FALSE(NvEqualNoCase("a", "b"));
}
