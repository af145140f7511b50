// Where a running copy keeps its working folder: in the folder the copies
// share only when no other user can rename, replace or reach into what it
// makes there; else in a private folder of the user's.
#include "CCopyFolder.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"
#include "NvWorkingFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

mode_t WorkingModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// A program's area (its shared folder "area/Temp") and the user's data
// folder ("user", its private folder "user/Temp").
struct WorkingFolders {
    CTempDir dir;
    std::string area = dir.File("area");
    std::string shared = area + "/Temp";
    std::string user = dir.File("user");
    std::string own = user + "/Temp";

    WorkingFolders()
    {
        ::chmod(dir.Path().c_str(), 0755);      // whatever the umask
        Make(area, 0755);
    }
    void Make(const std::string& folder, mode_t mode)
    {
        fs::create_directories(folder);
        ::chmod(folder.c_str(), mode);
    }
    // Another user's folder (only root can make one).
    void GiveAway(const std::string& folder) { ASSERT_EQ(::chown(folder.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0); }
};

}  // namespace

TEST(WorkingFolder, TheSharedFolderHoldsCopiesOnlyWhereNoOtherUserReachesThem)
{
    enum Where { Shared, Private, None };
    struct Case {
        const char* what;
        bool needsRoot;                   // makes another user's folder
        std::function<void(WorkingFolders&)> set;
        Where where;
    };
    const Case cases[] = {
        {"missing: made", false, [](WorkingFolders&) {}, Shared},
        {"the user's, 0755", false, [](WorkingFolders& f) { f.Make(f.shared, 0755); }, Shared},
        {"the user's, 1777 (sticky)", false, [](WorkingFolders& f) { f.Make(f.shared, 01777); }, Shared},
        {"the user's, 0777", false, [](WorkingFolders& f) { f.Make(f.shared, 0777); }, Private},
        {"the user's, 0770", false, [](WorkingFolders& f) { f.Make(f.shared, 0770); }, Private},
        {"another user's, 0755", true,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0755);
             f.GiveAway(f.shared);
         },
         Private},
        {"another user's, 1777", true,
         [](WorkingFolders& f) {
             f.Make(f.shared, 01777);
             f.GiveAway(f.shared);
         },
         Private},
        {"a link to a folder of the user's", false,
         [](WorkingFolders& f) {
             f.Make(f.dir.File("elsewhere"), 0755);
             fs::create_directory_symlink(f.dir.File("elsewhere"), f.shared);
         },
         Private},
        {"in a folder others may write, 0777", false,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0755);
             ::chmod(f.area.c_str(), 0777);
         },
         Private},
        {"in a folder of another user's", true,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0755);
             f.GiveAway(f.area);
         },
         Private},
        {"in a sticky folder, 1777", false,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0755);
             ::chmod(f.area.c_str(), 01777);
         },
         Shared},
        {"named through a link of the user's", false,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0755);
             fs::create_directory_symlink(f.area, f.dir.File("via"));
             f.shared = f.dir.File("via/Temp");
         },
         Shared},
        {"named through a link of another user's", true,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0755);
             fs::create_directory_symlink(f.area, f.dir.File("via"));
             ASSERT_EQ(::lchown(f.dir.File("via").c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
             f.shared = f.dir.File("via/Temp");
         },
         Private},
        {"0777, the private folder already there at 0755", false,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0777);
             f.Make(f.own, 0755);
         },
         Private},
        {"0777, the private folder a link", false,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0777);
             f.Make(f.dir.File("elsewhere"), 0700);
             fs::create_directories(f.user);
             fs::create_directory_symlink(f.dir.File("elsewhere"), f.own);
         },
         None},
        {"0777, the private folder another user's", true,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0777);
             f.Make(f.own, 0700);
             f.GiveAway(f.own);
         },
         None},
        {"0777, the user's data folder open to others", false,
         [](WorkingFolders& f) {
             f.Make(f.shared, 0777);
             f.Make(f.user, 0777);
         },
         None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !nvtest::CanRunAsAnotherUser()) continue;   // no other user's folder can be made
        WorkingFolders f;
        c.set(f);
        CCopyFolder copy;
        const std::string parent = NvClaimWorkingFolder(copy, f.shared, f.own);
        const std::string expected = c.where == Shared ? f.shared : c.where == Private ? f.own : std::string();
        EXPECT_EQ(parent, expected);
        EXPECT_EQ(copy.IsClaimed(), c.where != None);
        if (copy.IsClaimed()) {
            EXPECT_EQ(fs::path(copy.Path()).parent_path(), fs::path(expected));
            EXPECT_EQ(WorkingModeOf(copy.Path()) & 07777, 0700u);
        }
        if (c.where == Private) {
            EXPECT_EQ(WorkingModeOf(f.own) & 07777, 0700u);
        }
        // Nothing was made in a folder that was refused, nor where a link
        // pointed.
        if (c.where != Shared && fs::is_directory(f.shared)) {
            for (const auto& e : fs::directory_iterator(f.shared))
                EXPECT_NE(e.path().filename().string().rfind(CCopyFolder::kPrefix, 0), 0u) << e.path();
        }
        if (fs::exists(f.dir.File("elsewhere"))) {
            EXPECT_TRUE(fs::is_empty(f.dir.File("elsewhere")));
        }
    }
}

TEST(WorkingFolder, TrailingSlashesAndTheSameFolderTwice)
{
    // A private folder of the user's that is also the shared one (an
    // installed program keeps its data in the user's folder): one folder,
    // put back to 0700 when it was open to others.
    WorkingFolders f;
    f.Make(f.own, 0777);
    CCopyFolder copy;
    EXPECT_EQ(NvClaimWorkingFolder(copy, f.own + "/", f.own + "//"), f.own);
    EXPECT_EQ(WorkingModeOf(f.own) & 07777, 0700u);
    EXPECT_TRUE(NvIsSafeWorkingParent(f.own + "/"));
    EXPECT_FALSE(NvIsSafeWorkingParent(""));
    EXPECT_FALSE(NvIsSafeWorkingParent(f.dir.File("missing")));
}
