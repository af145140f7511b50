// Whether two names lead to one file, as an export asks before it writes:
// by the file where both are there (links, a linked folder, a hard link),
// by the place a save writes where either is not there yet.
#include "NvSameFile.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(SameFile, NamesAreComparedAsTheFilesTheyLeadTo)
{
    CTempDir dir;
    WriteAll(dir.File("photo.bmp"), {'B', 'M'});
    WriteAll(dir.File("other.bmp"), {'B', 'M'});
    fs::create_directories(dir.File("sub"));
    fs::create_symlink("photo.bmp", dir.File("alias.bmp"));
    fs::create_symlink(".", dir.File("here"));
    fs::create_symlink(dir.File("sub"), dir.File("far"));
    fs::create_hard_link(dir.File("photo.bmp"), dir.File("hard.bmp"));
    fs::create_symlink("new.gcode", dir.File("later.gcode"));
    fs::create_symlink("gone/x.gcode", dir.File("nowhere.gcode"));
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        // Both there.
        {"photo.bmp", "photo.bmp", true},
        {"alias.bmp", "photo.bmp", true},
        {"here/photo.bmp", "photo.bmp", true},
        {"here/here/alias.bmp", "photo.bmp", true},
        {"hard.bmp", "photo.bmp", true},
        {"sub/../photo.bmp", "photo.bmp", true},
        {"other.bmp", "photo.bmp", false},
        {"here", "photo.bmp", false},
        // One or both not there yet: the places a save writes.
        {"here/out.gcode", "out.gcode", true},
        {"far/out.gcode", "sub/out.gcode", true},
        {"sub/../out.gcode", "out.gcode", true},
        {"later.gcode", "new.gcode", true},
        {"later.gcode", "here/new.gcode", true},
        {"nowhere.gcode", "gone/x.gcode", true},
        {"out.gcode", "out.bmp", false},
        {"sub/out.gcode", "out.gcode", false},
        {"out.gcode", "photo.bmp", false},
        {"later.gcode", "photo.bmp", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " and " + c.b);
        EXPECT_EQ(NvIsSameFile(dir.File(c.a), dir.File(c.b)), c.same);
        EXPECT_EQ(NvIsSameFile(dir.File(c.b), dir.File(c.a)), c.same);
    }
    EXPECT_FALSE(NvIsSameFile("", dir.File("photo.bmp")));
    // Nothing was made on the way.
    EXPECT_FALSE(fs::exists(dir.File("out.gcode")));
    EXPECT_FALSE(fs::exists(dir.File("new.gcode")));
    EXPECT_FALSE(fs::exists(dir.File("gone")));
}
