// The replace-on-success writer and the files and folders of other users:
// which links a save follows in a shared folder, the owner, group and mode
// a save gives a new or a replaced file, and the words of each failure.
#include "NvFile.h"
#include "NvMadeUpSystem.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"
#include "SaveFaults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

using nvtest::kNobody;
using nvtest::kNoGroup;

namespace {

namespace fs = std::filesystem;

bool Save(const std::string& path, const std::string& text) { return NvWriteFileAtomic(path, text.data(), text.size()); }

// The error of a save of "new" to the path, as CAtomicFile tells it; 0 when
// it saved.
int SaveError(const std::string& path)
{
    CAtomicFile f(path);
    if (f.Open() && f.Write("new", 3) && f.Commit()) return 0;
    return f.Error();
}

}  // namespace

// A save follows the user's own links and root's, wherever they lie, and
// never another user's: not in a shared sticky folder, not in a folder all
// may write, not in that user's own folder, not as a folder on the way.
// In place of another user's link it writes nothing (the link and the file
// it leads to stay as they were). The user's own links stay links: a link
// into a folder of dotfiles, relative or absolute, one to a file not made
// yet (made where it leads), and root's links (as /etc/alternatives has
// them). Run as a made-up user, so that root's links are not the user's.
TEST(AtomicFile, ASaveFollowsTheUsersOwnLinksAndRootsAndNeverAnotherUsers)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "a made-up user list takes root to mount";
    const nvtest::MadeUpSystem system("root:x:0:0:root:/root:/bin/sh\n"
                                      "alice:x:4000:4000::/home/alice:/bin/sh\n"
                                      "bob:x:4001:4001::/home/bob:/bin/sh\n",
                                      "root:x:0:\nalice:x:4000:\nbob:x:4001:\n");
    const std::string home = system.dir.File("home");
    const std::string dotfiles = home + "/dotfiles";
    const std::string shared = system.dir.File("shared");     // root's, 1777
    const std::string open = system.dir.File("open");         // root's, 0777
    const std::string bobs = system.dir.File("bobs");         // bob's, 1777
    const std::string etc = system.dir.File("etc");           // root's, 0755
    for (const auto& [folder, owner, mode] :
         {std::tuple {home, 4000u, 0755u}, std::tuple {dotfiles, 4000u, 0755u}, std::tuple {shared, 0u, 01777u},
          std::tuple {open, 0u, 0777u}, std::tuple {bobs, 4001u, 01777u}, std::tuple {etc, 0u, 0755u}}) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(folder.c_str(), owner, owner), 0);
        ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    }
    const std::string real = dotfiles + "/real.nvs";
    const auto link = [](const std::string& to, const std::string& at, uid_t owner) {
        ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0) << at;
        ASSERT_EQ(::lchown(at.c_str(), owner, owner), 0) << at;
    };
    link(real, shared + "/bob.nvs", 4001);
    link(real, open + "/bob.nvs", 4001);
    link(real, bobs + "/bob.nvs", 4001);
    link(dotfiles, open + "/bobs-folder", 4001);
    link(real, shared + "/alice.nvs", 4000);
    link("dotfiles/real.nvs", home + "/relative.nvs", 4000);
    link(real, etc + "/alternative.nvs", 0);
    link(etc + "/alternative.nvs", home + "/via-root.nvs", 4000);
    link("dotfiles/new.nvs", home + "/not-yet.nvs", 4000);
    // 41 links of the user's in a row, each to the next, the last to the file.
    for (int i = 0; i <= 40; ++i)
        link(i == 40 ? real : home + "/chain" + std::to_string(i + 1), home + "/chain" + std::to_string(i), 4000);
    const std::string roots = etc + "/roots.nvs";
    WriteText(roots, "root's");
    ASSERT_EQ(::chmod(roots.c_str(), 0644), 0);
    link(roots, home + "/to-roots.nvs", 4000);

    struct Case {
        const char* what;
        std::string path;
        std::string told;       // "" when saved
        std::string saved;      // the file the save wrote, where its links lead
    };
    const std::string foreign = "the name leads through a link that belongs to another user";
    const Case cases[] = {
        {"another user's link in a shared sticky folder", shared + "/bob.nvs", foreign, ""},
        {"another user's link in a folder all may write, not sticky", open + "/bob.nvs", foreign, ""},
        {"another user's link in that user's sticky folder", bobs + "/bob.nvs", foreign, ""},
        {"another user's link to a folder, on the way", open + "/bobs-folder/real.nvs", foreign, ""},
        {"the user's own link in a shared sticky folder", shared + "/alice.nvs", "", real},
        {"the user's relative link into a folder of dotfiles", home + "/relative.nvs", "", real},
        {"the user's link to root's link, as /etc/alternatives has them", home + "/via-root.nvs", "", real},
        {"the user's link to a file not made yet", home + "/not-yet.nvs", "", dotfiles + "/new.nvs"},
        {"a chain of 41 links", home + "/chain0", "the name leads through more links than the system follows", ""},
        {"the user's link to root's file", home + "/to-roots.nvs", "the file is read-only", ""},
    };
    const std::string said = system.RunAs(4000, 4000, {}, [&] {
        std::string text;
        int n = 0;
        for (const Case& c : cases) {
            WriteText(real, "old");
            ::chmod(real.c_str(), 0644);
            const int error = SaveError(c.path);
            text += std::to_string(++n) + ": " + (error == 0 ? std::string() : NvWriteFailureText(error)) + "|" +
                    ReadText(real) + "\n";
        }
        // The start-up sweep follows another user's link no more.
        WriteText(real + ".~a1b2c3", "left");
        text += "swept " + std::to_string(NvRemoveStaleTemporaries(open + "/bob.nvs")) + " " +
                std::to_string(NvRemoveStaleTemporaries(home + "/relative.nvs"));
        return text;
    });
    std::string expected;
    int n = 0;
    for (const Case& c : cases)
        expected += std::to_string(++n) + ": " + c.told + "|" + (c.saved == real ? "new" : "old") + "\n";
    expected += "swept 0 1";
    EXPECT_EQ(said, expected);
    // Every link is still a link, and the file not made yet was made where
    // its link leads.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        EXPECT_TRUE(fs::is_symlink(c.path, ec) || c.path.find("bobs-folder") != std::string::npos);
    }
    EXPECT_TRUE(fs::is_symlink(open + "/bobs-folder"));
    EXPECT_EQ(ReadText(dotfiles + "/new.nvs"), "new");
    EXPECT_EQ(ReadText(roots), "root's");
    EXPECT_EQ(nvtest::NamesIn(open), (std::vector<std::string> {"bob.nvs", "bobs-folder"}));
    EXPECT_EQ(nvtest::NamesIn(shared), (std::vector<std::string> {"alice.nvs", "bob.nvs"}));
}

// A new file gets 0666 less the umask, as a plain create gives it; a
// replaced file keeps its mode, and its owner and group where the saver
// may set them (root may: another user's file stays that user's).
TEST(AtomicFile, NewFilesTakeTheUmaskAndReplacedFilesKeepTheirOwnerAndMode)
{
    CTempDir dir;
    struct Mask {
        mode_t umask;
        mode_t made;
    };
    for (const Mask m : {Mask {077, 0600}, Mask {027, 0640}, Mask {002, 0664}}) {
        SCOPED_TRACE(m.umask);
        const std::string path = dir.File("new" + std::to_string(m.umask) + ".nvs");
        const mode_t previous = ::umask(m.umask);
        const bool saved = Save(path, "new");
        ::umask(previous);
        EXPECT_TRUE(saved);
        EXPECT_EQ(nvtest::PermissionsOf(path), m.made);
    }

    const std::string kept = dir.File("kept.nvs");
    ASSERT_TRUE(Save(kept, "old"));
    ASSERT_EQ(::chmod(kept.c_str(), 0604), 0);
    const mode_t previous = ::umask(077);
    EXPECT_TRUE(Save(kept, "new"));
    ::umask(previous);
    EXPECT_EQ(nvtest::PermissionsOf(kept), 0604u);

    if (!nvtest::CanRunAsAnotherUser()) return;
    const std::string theirs = dir.File("theirs.nvs");
    ASSERT_TRUE(Save(theirs, "old"));
    ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNoGroup), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0620), 0);
    EXPECT_TRUE(Save(theirs, "new"));
    EXPECT_EQ(ReadText(theirs), "new");
    EXPECT_TRUE(nvtest::OwnerOf(theirs) == (nvtest::CFileOwner {kNobody, kNoGroup, 0620}));
}

// A save of a file that must be the user's own replaces what lies at the
// name as it stands, whoever put it there, and leaves a file of the
// user's alone (0600) whatever the umask and whatever the mode was: no
// link at the name is followed (the file it leads to stays as it was, and
// nothing is made where it leads; the caller has followed the user's own
// links already), another user's file keeps neither its owner nor its
// mode. A read-only file of the user's is refused, as for every save.
TEST(AtomicFile, ASaveOfTheUsersOwnFileReplacesWhatIsNotTheirs)
{
    CTempDir dir;
    struct Case {
        const char* what;
        // Puts it at path; elsewhere is a file of the user's (0604) in a
        // folder of its own, spare an empty folder for the case's own use.
        std::function<void(const std::string& path, const std::string& elsewhere, const std::string& spare)> make;
        bool needsRoot;         // plays another user
    };
    const auto link = [](const std::string& to, const std::string& at) {
        ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0);
    };
    const Case cases[] = {
        {"the user's own file",
         [](const std::string& p, const std::string&, const std::string&) {
             ASSERT_TRUE(Save(p, "old"));
             ::chmod(p.c_str(), 0604);
         },
         false},
        {"another user's file, 0666",
         [](const std::string& p, const std::string&, const std::string&) {
             ASSERT_TRUE(Save(p, "old"));
             ASSERT_EQ(::chown(p.c_str(), kNobody, kNoGroup), 0);
             ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
         },
         true},
        {"a link of the user's to a file of the user's",
         [&](const std::string& p, const std::string& elsewhere, const std::string&) { link(elsewhere, p); },
         false},
        {"a link of the user's to a link of the user's to a file of the user's",
         [&](const std::string& p, const std::string& elsewhere, const std::string& spare) {
             link(elsewhere, spare + "/hop");
             link(spare + "/hop", p);
         },
         false},
        {"a link of the user's to another user's file",
         [&](const std::string& p, const std::string& elsewhere, const std::string&) {
             ASSERT_EQ(::chown(elsewhere.c_str(), kNobody, kNoGroup), 0);
             link(elsewhere, p);
         },
         true},
        {"a link of the user's through another user's link in a shared sticky folder",
         [&](const std::string& p, const std::string& elsewhere, const std::string& spare) {
             ASSERT_EQ(::chmod(spare.c_str(), 01777), 0);
             link(elsewhere, spare + "/hop");
             ASSERT_EQ(::lchown((spare + "/hop").c_str(), kNobody, kNoGroup), 0);
             link(spare + "/hop", p);
         },
         true},
        {"a link of the user's to nothing",
         [&](const std::string& p, const std::string& elsewhere, const std::string&) { link(elsewhere + ".gone", p); },
         false},
        {"another user's link to a file of the user's",
         [&](const std::string& p, const std::string& elsewhere, const std::string&) {
             link(elsewhere, p);
             ASSERT_EQ(::lchown(p.c_str(), kNobody, kNoGroup), 0);
         },
         true},
        {"a named pipe",
         [](const std::string& p, const std::string&, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); },
         false},
    };
    const nvtest::CScopedUmask mask(002);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !nvtest::CanRunAsAnotherUser()) continue;
        const std::string folder = dir.File("own" + std::to_string(++n));
        const std::string dotfiles = dir.File("dotfiles" + std::to_string(n));
        const std::string spare = dir.File("spare" + std::to_string(n));
        for (const std::string& f : {folder, dotfiles, spare}) fs::create_directory(f);
        const std::string elsewhere = dotfiles + "/settings.ini";
        ASSERT_TRUE(Save(elsewhere, "elsewhere"));
        ASSERT_EQ(::chmod(elsewhere.c_str(), 0604), 0);
        const std::string path = folder + "/settings.ini";
        c.make(path, elsewhere, spare);
        const nvtest::CFileOwner elsewhereOwner = nvtest::OwnerOf(elsewhere);
        const std::vector<std::string> spareNames = nvtest::NamesIn(spare);

        int error = 0;
        EXPECT_TRUE(NvWriteFileAtomic(path, "new", 3, error, NvSaveTarget::OwnFile)) << NvWriteFailureText(error);
        EXPECT_EQ(ReadText(path), "new");
        EXPECT_FALSE(fs::is_symlink(path));
        EXPECT_TRUE(nvtest::OwnerOf(path, true) == (nvtest::CFileOwner {::geteuid(), ::getegid(), 0600}));
        EXPECT_EQ(ReadText(elsewhere), "elsewhere");
        EXPECT_TRUE(nvtest::OwnerOf(elsewhere) == elsewhereOwner);
        EXPECT_EQ(nvtest::NamesIn(folder), std::vector<std::string> {"settings.ini"});
        EXPECT_EQ(nvtest::NamesIn(dotfiles), std::vector<std::string> {"settings.ini"});
        EXPECT_EQ(nvtest::NamesIn(spare), spareNames);
    }

    // The user's own file, read-only: refused, and kept as it is.
    const std::string pinned = dir.File("pinned.ini");
    ASSERT_TRUE(Save(pinned, "old"));
    ASSERT_EQ(::chmod(pinned.c_str(), 0400), 0);
    int error = 0;
    EXPECT_FALSE(NvWriteFileAtomic(pinned, "new", 3, error, NvSaveTarget::OwnFile));
    EXPECT_EQ(error, kNvWriteReadOnlyFile);
    EXPECT_EQ(ReadText(pinned), "old");
}


// Each way a save fails, with the words a message gives it.
TEST(AtomicFile, EachFailureIsToldWithItsCause)
{
    CTempDir dir;
    const std::string readOnly = dir.File("read-only.nvs");
    ASSERT_TRUE(Save(readOnly, "old"));
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    fs::create_directories(dir.File("a folder.nvs"));
    ASSERT_EQ(::symlink("loop2", dir.File("loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", dir.File("loop2").c_str()), 0);
    struct Case {
        std::string path;
        const char* text;
    };
    const Case cases[] = {
        {readOnly, "the file is read-only"},
        {dir.File("a folder.nvs"), "the name is that of a folder"},
        {dir.File("no such folder/x.nvs"), "the folder does not exist"},
        {dir.File("loop1"), "the name leads round a loop of links"},
        {dir.File(std::string(300, 'n')), "the name is too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const int error = SaveError(c.path);
        EXPECT_NE(error, 0);
        EXPECT_EQ(NvWriteFailureText(error), c.text);
    }
    EXPECT_EQ(ReadText(readOnly), "old");

    // The same through the whole-file writer.
    int error = 0;
    EXPECT_FALSE(NvWriteFileAtomic(readOnly, "x", 1, error));
    EXPECT_EQ(NvWriteFailureText(error), "the file is read-only");
    EXPECT_EQ(NvWriteFailureSentence(error), "The file is read-only.");
    EXPECT_TRUE(NvWriteFileAtomic(dir.File("fine.nvs"), "x", 1, error));
    EXPECT_EQ(error, 0);

    // The disk: full, or read-only (a tmpfs of the test's own; root only).
    if (!nvtest::PrivateMounts()) return;
    for (const nvtest::SaveFault fault : {nvtest::SaveFault::FullDisk, nvtest::SaveFault::ReadOnlyFolder}) {
        SCOPED_TRACE(nvtest::SaveFaultName(fault));
        nvtest::CFaultFolder disk(dir.File(nvtest::SaveFaultName(fault)), true);
        ASSERT_TRUE(disk.Mounted());
        const std::string path = dir.File(std::string(nvtest::SaveFaultName(fault)) + "/big.nvs");
        ASSERT_TRUE(Save(path, "old"));
        ASSERT_TRUE(fault == nvtest::SaveFault::FullDisk ? disk.Fill() : disk.MakeReadOnly());
        CAtomicFile f(path);
        const std::string block(8192, 'b');
        const bool saved = f.Open() && f.Write(block.data(), block.size()) && f.Commit();
        EXPECT_FALSE(saved);
        EXPECT_EQ(NvWriteFailureText(f.Error()),
                  fault == nvtest::SaveFault::FullDisk ? "the disk is full" : "the disk is read-only");
        EXPECT_EQ(ReadText(path), "old");
    }
}

// A folder the user may not write (permissions bind: run as another user
// when root).
TEST(AtomicFile, AFolderThatTakesNoFileIsTold)
{
    NV_RUN_UNPRIVILEGED();
    CTempDir dir;
    const std::string folder = dir.File("locked");
    fs::create_directories(folder);
    ASSERT_TRUE(Save(folder + "/kept.nvs", "old"));
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    EXPECT_EQ(NvWriteFailureText(SaveError(folder + "/new.nvs")), "the folder may not be written");
    EXPECT_EQ(NvWriteFailureText(SaveError(folder + "/kept.nvs")), "the folder may not be written");
    EXPECT_EQ(ReadText(folder + "/kept.nvs"), "old");
    ::chmod(folder.c_str(), 0755);
}
