// The recent-file list: order, size, duplicates, its settings and the menu
// texts.
#include "CProfile.h"
#include "CRecentFileList.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

TEST(RecentFiles, MostRecentFirstEachPathOnceAtMostTheSize)
{
    CRecentFileList list(3);
    for (const char* p : {"/a", "/b", "", "/c", "/a", "/d"}) list.Add(p);
    EXPECT_EQ(list.GetPaths(), (std::vector<std::string>{"/d", "/a", "/c"}));
    EXPECT_EQ(list.GetPath(3), "");
    EXPECT_EQ(list.GetPath(-1), "");
    list.Remove(1);
    list.Remove(7);
    EXPECT_EQ(list.GetPaths(), (std::vector<std::string>{"/d", "/c"}));
}

TEST(RecentFiles, KeptInTheSettingsWithoutGapsOrDuplicates)
{
    CTempDir dir;
    CProfile::CScopedFile settings(dir.File("s.ini"));
    // Written as the program writes it: its changes in one write, here
    // beside a value of another section.
    const auto write = [](const CRecentFileList& list) {
        CProfile::CChanges changes;
        changes.WriteString("Settings", "Material", "Walnut");
        list.AddWriteTo(changes);
        return CProfile::Write(changes);
    };
    {
        CRecentFileList list(4);
        for (const char* p : {"/1", "/2", "/3", "/4"}) list.Add(p);
        ASSERT_TRUE(write(list));
        EXPECT_EQ(CProfile::GetString("Recent File List", "File4"), "/1");
        list.Remove(0);
        list.Remove(0);
        ASSERT_TRUE(write(list));       // the entries no longer used go
    }
    EXPECT_EQ(CProfile::GetString("Settings", "Material"), "Walnut");
    EXPECT_FALSE(CProfile::HasValue("Recent File List", "File3"));
    EXPECT_EQ(CProfile::GetString("Recent File List", "File1"), "/2");
    // A hand-edited list: a gap and a repeated path are skipped.
    CProfile::WriteString("Recent File List", "File3", "/2");
    CProfile::WriteString("Recent File List", "File4", "/9");
    CRecentFileList read(4);
    read.ReadList();
    EXPECT_EQ(read.GetPaths(), (std::vector<std::string>{"/2", "/1", "/9"}));
}

TEST(RecentFiles, MenuTextsAreNumberedShortenedAndShowAmpersands)
{
    CRecentFileList list(10);
    list.Add("/home/user/photos/2024/summer/very long folder name/R&D portrait.nvs");
    list.Add("/tmp/a&b.bmp");
    EXPECT_EQ(list.GetMenuText(0), "&1 /tmp/a&&b.bmp");
    const std::string shortened = list.GetMenuText(1);
    EXPECT_EQ(shortened, "&2 /home/.../R&&D portrait.nvs");
    EXPECT_EQ(list.GetMenuText(2), "");
}
