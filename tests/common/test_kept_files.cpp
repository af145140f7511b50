// The files a program keeps from run to run (a state file, a database):
// read only when they are the user's own, reached through no link of
// another user's, and saved as the user's own, in place of whatever else
// lies at their names; and their folders, made only where the walk allows
// and refused where others may put a file of theirs at a name the program
// has not made yet.
#include "NvFile.h"
#include "NvKeptFiles.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"
#include "NvWorkingFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace keptfiles {

mode_t KeptModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Another user's (65534) file or link: only root can give one away.
void GiveAway(const std::string& path)
{
    ASSERT_EQ(::lchown(path.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0) << path;
}

}  // namespace keptfiles

using namespace keptfiles;

// What lies at a kept file's name, each to its kind: the user's own file is
// read and saved where it lies (behind the user's link, which stays);
// nothing of another user's is read, and a save puts a new file of the
// user's in its place without touching what it led to; a pipe is never
// waited on; a folder is neither read nor replaced. The user's own file
// that others may write is judged as a folder others may write is:
// neither read nor written over, with the chmod that shuts it. A new file
// is made as a plain create makes it, less the write of its group and
// others, so that the next read takes it.
TEST(KeptFiles, OnlyTheUsersOwnFileIsReadAndASaveReplacesWhatIsNotTheirs)
{
    struct Place {
        CTempDir dir;
        std::string folder = dir.File("state");
        std::string name = folder + "/NORVALTH.INI";
        std::string dotfiles = dir.File("dotfiles");
        std::string thesis = dir.File("thesis.txt");     // a file of the user's elsewhere
    };
    struct Case {
        const char* what;
        bool needsRoot;
        std::function<void(Place&)> make;
        NvKeptRead read;
        bool saved;
        std::function<void(const Place&)> after;    // what the save left
    };
    const auto plainFile = [](const Place& p) {
        EXPECT_FALSE(fs::is_symlink(p.name));
        EXPECT_EQ(ReadText(p.name), "new");
        EXPECT_EQ(KeptModeOf(p.name) & 07777, nvtest::NewFileMode() & ~0022u);
        EXPECT_EQ(ReadText(p.thesis), "my thesis");
    };
    const auto leftAsItWas = [](const Place& p) {
        EXPECT_EQ(ReadText(p.dotfiles + "/NORVALTH.INI"), "mine");
        EXPECT_EQ(KeptModeOf(p.dotfiles + "/NORVALTH.INI") & 07777, 0666u);
    };
    const Case cases[] = {
        {"nothing", false, [](Place&) {}, NvKeptRead::Missing, true, plainFile},
        {"the user's file", false,
         [](Place& p) {
             WriteText(p.name, "mine");
             ::chmod(p.name.c_str(), 0640);
         },
         NvKeptRead::Ok, true,
         [](const Place& p) {
             EXPECT_EQ(ReadText(p.name), "new");
             EXPECT_EQ(KeptModeOf(p.name) & 07777, 0640u);    // as the user left it
         }},
        {"the user's link to their file in a folder of dotfiles", false,
         [](Place& p) {
             fs::create_directories(p.dotfiles);
             WriteText(p.dotfiles + "/NORVALTH.INI", "mine");
             fs::create_symlink(p.dotfiles + "/NORVALTH.INI", p.name);
         },
         NvKeptRead::Ok, true,
         [](const Place& p) {
             EXPECT_TRUE(fs::is_symlink(p.name));
             EXPECT_EQ(ReadText(p.dotfiles + "/NORVALTH.INI"), "new");
         }},
        {"the user's file that others may write, behind the user's link", false,
         [](Place& p) {
             fs::create_directories(p.dotfiles);
             WriteText(p.dotfiles + "/NORVALTH.INI", "mine");
             ::chmod((p.dotfiles + "/NORVALTH.INI").c_str(), 0666);
             fs::create_symlink(p.dotfiles + "/NORVALTH.INI", p.name);
         },
         NvKeptRead::OpenToOthers, false, leftAsItWas},
        {"the user's link to a file not made yet, in a folder that will do", false,
         [](Place& p) { fs::create_symlink(p.dir.File("later"), p.name); }, NvKeptRead::Missing, true,
         [](const Place& p) {
             EXPECT_TRUE(fs::is_symlink(p.name));
             EXPECT_EQ(ReadText(p.dir.File("later")), "new");
             EXPECT_EQ(KeptModeOf(p.dir.File("later")) & 07777, nvtest::NewFileMode() & ~0022u);
         }},
        {"the user's link into a folder not made yet", false,
         [](Place& p) { fs::create_symlink(p.dir.File("later/NORVALTH.INI"), p.name); }, NvKeptRead::Missing, true,
         [](const Place& p) {
             EXPECT_TRUE(fs::is_symlink(p.name));
             EXPECT_EQ(ReadText(p.dir.File("later/NORVALTH.INI")), "new");
             EXPECT_EQ(KeptModeOf(p.dir.File("later")) & 07777, 0700u);
         }},
        {"the user's link round a loop", false, [](Place& p) { fs::create_symlink(p.name, p.name); },
         NvKeptRead::Missing, true, plainFile},
        {"a pipe", false, [](Place& p) { ASSERT_EQ(::mkfifo(p.name.c_str(), 0600), 0); }, NvKeptRead::NotAFile, true,
         plainFile},
        {"a folder", false, [](Place& p) { fs::create_directories(p.name); }, NvKeptRead::NotAFile, false,
         [](const Place& p) { EXPECT_TRUE(fs::is_directory(p.name)); }},
        {"another user's link to the user's thesis", true,
         [](Place& p) {
             fs::create_symlink(p.thesis, p.name);
             GiveAway(p.name);
         },
         NvKeptRead::NotOwn, true, plainFile},
        {"another user's file", true,
         [](Place& p) {
             WriteText(p.name, "theirs");
             GiveAway(p.name);
         },
         NvKeptRead::NotOwn, true, plainFile},
        {"the user's link to another user's file", true,
         [](Place& p) {
             WriteText(p.dir.File("theirs"), "theirs");
             GiveAway(p.dir.File("theirs"));
             fs::create_symlink(p.dir.File("theirs"), p.name);
         },
         NvKeptRead::NotOwn, true,
         [&plainFile](const Place& p) {
             plainFile(p);
             EXPECT_EQ(ReadText(p.dir.File("theirs")), "theirs");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !nvtest::CanRunAsAnotherUser()) continue;
        Place p;
        fs::create_directories(p.folder);
        WriteText(p.thesis, "my thesis");
        c.make(p);
        std::vector<std::uint8_t> bytes = {'x'};
        const NvKeptFileRead read = NvReadKeptFile(p.name, 1024, bytes);
        EXPECT_EQ(read.status, c.read) << read.why;
        EXPECT_EQ(Text(bytes), c.read == NvKeptRead::Ok ? "mine" : "x");
        EXPECT_EQ(read.why.empty(), c.read == NvKeptRead::Ok || c.read == NvKeptRead::Missing) << read.why;
        if (c.read == NvKeptRead::OpenToOthers) {
            EXPECT_EQ(read.why, "other users may write it");
            EXPECT_EQ(read.fix, "chmod o-w " + NvShellQuoted(p.dotfiles + "/NORVALTH.INI"));
        }
        int error = -1;
        EXPECT_EQ(NvSaveKeptFile(p.name, "new", 3, error), c.saved) << NvWriteFailureText(error);
        EXPECT_EQ(error == 0, c.saved);
        if (c.read == NvKeptRead::OpenToOthers) {
            EXPECT_EQ(error, kNvWriteOpenToOthers);
        }
        c.after(p);
        // The chmod offered lets the file be read, and saved, again.
        if (c.read == NvKeptRead::OpenToOthers) {
            ASSERT_EQ(std::system(read.fix.c_str()), 0) << read.fix;
            EXPECT_EQ(NvReadKeptFile(p.name, 1024, bytes).status, NvKeptRead::Ok);
            EXPECT_TRUE(NvSaveKeptFile(p.name, "new", 3, error)) << NvWriteFailureText(error);
        }
    }
}

// A new kept file never lets others write it, whatever the umask lets a
// plain create give (000: 0666; a desktop's 002: 0664): one that others
// may write would not be read again. So it is where the save makes it
// new: at a name where nothing lies, behind the user's link to a file not
// made yet, and in place of another user's file. Each is read back at the
// next read. A file of the user's already there keeps its mode.
TEST(KeptFiles, ANewFileLetsNoOneElseWriteItWhateverTheUmask)
{
    for (const mode_t mask : {mode_t(000), mode_t(002), mode_t(022), mode_t(077)}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        CTempDir dir;
        ::chmod(dir.Path().c_str(), 0755);
        const nvtest::CScopedUmask umask(mask);
        const mode_t made = (0666 & ~mask) & ~mode_t(0022);
        struct Case {
            const char* what;
            std::string name;       // saved
            std::string file;       // what the save makes
        };
        std::vector<Case> cases = {
            {"nothing at the name", dir.File("NORVALTH.INI"), dir.File("NORVALTH.INI")},
            {"the user's link to a file not made yet", dir.File("linked.mch"), dir.File("later.mch")},
        };
        fs::create_symlink(dir.File("later.mch"), dir.File("linked.mch"));
        if (nvtest::CanRunAsAnotherUser()) {
            WriteText(dir.File("theirs.mtl"), "theirs");
            GiveAway(dir.File("theirs.mtl"));
            cases.push_back({"another user's file", dir.File("theirs.mtl"), dir.File("theirs.mtl")});
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            int error = -1;
            ASSERT_TRUE(NvSaveKeptFile(c.name, "new", 3, error)) << NvWriteFailureText(error);
            EXPECT_EQ(KeptModeOf(c.file) & 07777, made) << std::oct << (KeptModeOf(c.file) & 07777);
            std::vector<std::uint8_t> bytes;
            const NvKeptFileRead read = NvReadKeptFile(c.name, 1024, bytes);
            EXPECT_EQ(read.status, NvKeptRead::Ok) << read.why;
            EXPECT_EQ(Text(bytes), "new");
        }
        // The user's own file keeps the mode they gave it.
        WriteText(dir.File("own.ini"), "mine");
        ASSERT_EQ(::chmod(dir.File("own.ini").c_str(), 0600), 0);
        int error = -1;
        ASSERT_TRUE(NvSaveKeptFile(dir.File("own.ini"), "new", 3, error)) << NvWriteFailureText(error);
        EXPECT_EQ(KeptModeOf(dir.File("own.ini")) & 07777, 0600u);
    }
}

// A file larger than the reader takes is not read; another user's regular
// file at the name itself is read where the caller takes anyone's (the
// files of a program folder another user made), but never through a link.
TEST(KeptFiles, AReadKeepsToItsLimitAndTakesAnyonesFileOnlyAtTheNameItself)
{
    CTempDir dir;
    const std::string file = dir.File("nv.mch");
    WriteText(file, "0123456789");
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(NvReadKeptFile(file, 9, bytes).status, NvKeptRead::TooLarge);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(NvReadKeptFile(file, 10, bytes).status, NvKeptRead::Ok);
    EXPECT_EQ(Text(bytes), "0123456789");

    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "another user's file takes root to make";
    GiveAway(file);
    const std::string link = dir.File("link.mch");
    fs::create_symlink(file, link);
    bytes.clear();
    EXPECT_EQ(NvReadKeptFile(file, 10, bytes).status, NvKeptRead::NotOwn);
    EXPECT_EQ(NvReadKeptFile(file, 10, bytes, NvKeptOwner::Anyone).status, NvKeptRead::Ok);
    EXPECT_EQ(Text(bytes), "0123456789");
    bytes.clear();
    EXPECT_EQ(NvReadKeptFile(link, 10, bytes, NvKeptOwner::Anyone).status, NvKeptRead::NotOwn);
    GiveAway(link);
    EXPECT_EQ(NvReadKeptFile(link, 10, bytes, NvKeptOwner::Anyone).status, NvKeptRead::NotOwn);
    EXPECT_TRUE(bytes.empty());
}

// A folder for kept files is made only inside a folder the walk accepts,
// and judged whole once made: a folder others may write refuses it (and
// nothing is made there), a sticky one too (others may put their files at
// names not made yet), the user's link into a folder of dotfiles leads to
// where it is made.
TEST(KeptFiles, TheirFoldersAreMadeOnlyWhereTheWalkAllows)
{
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const auto made = [&](const std::string& under, mode_t mode) {
        fs::create_directories(under);
        ::chmod(under.c_str(), mode);
        return under + "/Corvanta, LLC/Norvalith2";
    };
    struct Case {
        const char* what;
        std::string under;
        mode_t mode;
        std::string why;     // "" when the folder is made and will do
        std::string fix;
    };
    const std::string open = dir.File("open"), sticky = dir.File("sticky"), shut = dir.File("shut");
    const Case cases[] = {
        {"a folder of the user's, 0755", shut, 0755, "", ""},
        {"a folder others may write", open, 0777, "other users may write the folder " + open,
         "chmod o-w " + NvShellQuoted(open)},
        {"a sticky folder others may write", sticky, 01777, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = made(c.under, c.mode);
        const NvFolderVerdict verdict = NvMakeKeepingFolders(path, 0755);
        EXPECT_EQ(verdict.why, c.why);
        EXPECT_EQ(verdict.fix, c.fix);
        EXPECT_EQ(fs::is_directory(path), c.why.empty());
        if (c.why.empty()) {
            EXPECT_EQ(KeptModeOf(path) & 07777, 0755u);
            EXPECT_EQ(KeptModeOf(c.under + "/Corvanta, LLC") & 07777, 0755u);
        }
    }

    // The sticky folder itself holds no kept file: others may add theirs.
    const NvFolderVerdict own = NvJudgeKeepingFolder(sticky);
    EXPECT_EQ(own.why, "other users may write the folder " + sticky +
                           " (its sticky bit only keeps them from removing yours)");
    EXPECT_EQ(own.fix, "chmod o-w " + NvShellQuoted(sticky));
    ::chmod(sticky.c_str(), 01755);
    EXPECT_EQ(NvJudgeKeepingFolder(sticky).why, "");

    // The user's ~/.local/share linked into a folder of dotfiles.
    const std::string dotfiles = dir.File("dotfiles/share");
    fs::create_directories(dotfiles);
    const std::string share = dir.File("home/.local/share");
    fs::create_directories(fs::path(share).parent_path());
    fs::create_directory_symlink(dotfiles, share);
    const NvFolderVerdict linked = NvMakeKeepingFolders(share + "/Corvanta, LLC/Norvalith2/", 0755);
    EXPECT_EQ(linked.why, "");
    EXPECT_TRUE(fs::is_directory(dotfiles + "/Corvanta, LLC/Norvalith2"));
    EXPECT_TRUE(fs::is_symlink(share));

    // Nothing is made in a folder that cannot be told to be the user's.
    const std::string missing = dir.File("no/such/home/.local/share/x");
    ::chmod(dir.Path().c_str(), 0777);
    EXPECT_EQ(NvMakeKeepingFolders(missing, 0755).why, "other users may write the folder " + dir.Path().string());
    ::chmod(dir.Path().c_str(), 0755);
    EXPECT_FALSE(fs::exists(dir.File("no")));
}
