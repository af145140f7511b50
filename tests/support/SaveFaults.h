// The save table: every saver of the programs run against the four ways a
// save is cut short, with what each must leave behind, and against the
// three things a save must honour of the file and folder it writes.
//
//   read-only folder  the folder takes no new file (a read-only disk as
//                     root, whom the permission bits do not bind)
//   read-only file    the file has no write permission (r--r-----)
//   full disk         no space is left on the disk (a small tmpfs; root only)
//   killed            the program is killed while it writes the file: a
//                     child process, ended by the kernel at a file size
//                     limit at half the file's length
//
// After each: the old file is there as it was, with its permission bits
// (rw-r-----, or r--r----- for the read-only file), and nothing else lies
// in the folder. A killed save leaves its temporary behind; the next save
// of that file must remove it, and keep the permission bits.
//
//   new file          no file of the name yet, and the user's umask 077:
//                     the save makes the file with the mode a plain create
//                     gives (rw-------), never one of its own
//   link of another   the name is a symbolic link that another user owns,
//   user              in a sticky folder every user may write (as /tmp),
//                     and in a folder every user may write without the
//                     sticky bit; the link points at a file the saver may
//                     write: the save is refused, and the file, the link
//                     and both folders stay as they were (root only: only
//                     root can give a link to another user)
//   another user's    the file belongs to another user and group, and root
//   file              saves it: the new file keeps its owner, group and
//                     permission bits (root only)
//
// A saver whose file must be the user's own (the settings: another user
// may have put a file or a link at its name) replaces either with a new
// file of the user's instead, and follows no link: the file the link
// pointed at stays as it was; in the folder all may write without the
// sticky bit it writes nothing at all (others may swap what lies there). Every file it leaves is the user's alone
// (rw-------), whatever the umask and whatever mode was there. Two rows
// more are its own:
//
//   the user's link   the name is a link of the user's (in a folder of
//                     the user's) to a file of the user's in another
//                     folder (as into a folder of dotfiles): the save goes
//                     through it, the link stays, and the file it leads to
//                     stays the user's
//   link to another's the same link, to another user's file: the link is
//   file              replaced by a new file of the user's, and the file it
//                     pointed at stays as it was (root only)
//
// Mounts are made in a mount namespace of the test's own, so nothing is
// left mounted when a test ends early.
#pragma once

#include "NvUnprivileged.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace nvtest {

enum class SaveFault {
    ReadOnlyFolder,
    ReadOnlyFile,
    FullDisk,
    Killed,
    NewFile,
    ForeignLink,
    ForeignOwner,
    OwnLink,
    OwnLinkToForeignFile
};

inline const char* SaveFaultName(SaveFault f)
{
    switch (f) {
    case SaveFault::ReadOnlyFolder: return "read-only folder";
    case SaveFault::ReadOnlyFile: return "read-only file";
    case SaveFault::FullDisk: return "full disk";
    case SaveFault::Killed: return "killed";
    case SaveFault::NewFile: return "new file, umask 077";
    case SaveFault::ForeignLink: return "another user's link";
    case SaveFault::ForeignOwner: return "another user's file";
    case SaveFault::OwnLink: return "the user's link";
    case SaveFault::OwnLinkToForeignFile: return "link to another's file";
    }
    return "?";
}

// Whether this thread may mount (root), in a mount namespace of its own
// whose mounts do not reach the rest of the system. Made once.
inline bool PrivateMounts()
{
    static const bool ok = [] {
        if (::geteuid() != 0) return false;
        if (::unshare(CLONE_NEWNS) != 0) return false;
        return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return ok;
}

// A folder for one row of the table, with the old file in it.
class CFaultFolder {
public:
    CFaultFolder(const std::string& path, bool tmpfs) : m_path(path)
    {
        std::filesystem::create_directories(path);
        if (tmpfs && PrivateMounts())
            m_mounted = ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") == 0;
    }
    ~CFaultFolder()
    {
        ::chmod(m_path.c_str(), 0755);
        if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
    }
    CFaultFolder(const CFaultFolder&) = delete;
    CFaultFolder& operator=(const CFaultFolder&) = delete;

    bool Mounted() const { return m_mounted; }

    // No new file: a read-only disk when mounted, else the folder's mode.
    bool MakeReadOnly()
    {
        if (m_mounted)
            return ::mount("tmpfs", m_path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                           "size=1m") == 0;
        return ::chmod(m_path.c_str(), 0555) == 0;
    }

    // Takes all the space that is left (mounted only); the filler is named
    // so that the check of the folder's names passes it over.
    bool Fill()
    {
        if (!m_mounted) return false;
        std::FILE* f = std::fopen((m_path + "/" + kFiller).c_str(), "wb");
        if (!f) return false;
        std::setvbuf(f, nullptr, _IONBF, 0);
        const std::vector<char> block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
        }
        // The last part block, byte by byte, up to the last byte.
        while (std::fwrite(block.data(), 1, 1, f) == 1) {
        }
        std::fclose(f);
        return true;
    }

    static constexpr const char* kFiller = "filler.bin";

    // The names in the folder other than the filler.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_path)) {
            const std::string name = e.path().filename().string();
            if (name != kFiller && name != "lost+found") names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_path;
    bool m_mounted = false;
};

inline mode_t PermissionsOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The signal a child cut off by KillWhenAFileGrowsPast ends by.
inline constexpr int kCutOffSignal = SIGXFSZ;

// In a child: from here on, a write that would take any file past `bytes`
// ends the process on the spot, as a kill in the middle of that write
// would. The kernel ends it there by kCutOffSignal's default action: no
// handler runs, so no sanitizer's run-time can put the end off until the
// write has returned its error to the saver. The child leaves no core file.
inline void KillWhenAFileGrowsPast(std::uint64_t bytes)
{
    ::prctl(PR_SET_DUMPABLE, 0);
    rlimit noCore {};
    ::setrlimit(RLIMIT_CORE, &noCore);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(kCutOffSignal, &byDefault, nullptr);
    sigset_t cutOff;
    sigemptyset(&cutOff);
    sigaddset(&cutOff, kCutOffSignal);
    ::pthread_sigmask(SIG_UNBLOCK, &cutOff, nullptr);
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// A saver of the table: writes the file at the path (the folder exists);
// true when it says it saved. fileName is the name the saver's file has
// (savers whose file name is fixed give theirs).
struct CSaver {
    using SaveFn = std::function<bool(const std::string& path)>;
    using PrepareFn = std::function<void(const std::string& folder)>;

    CSaver(std::string name_, std::string fileName_, SaveFn save_,
           std::vector<std::uint8_t> old_ = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e', '\n'}, PrepareFn prepare_ = {},
           std::string workFolder_ = {}, bool replacesOnly_ = false, bool ownFileOnly_ = false,
           bool keepsModes_ = false)
        : name(std::move(name_)), fileName(std::move(fileName_)), save(std::move(save_)), old(std::move(old_)),
          prepare(std::move(prepare_)), workFolder(std::move(workFolder_)), replacesOnly(replacesOnly_),
          ownFileOnly(ownFileOnly_), keepsModes(keepsModes_)
    {
    }

    std::string name;
    std::string fileName;
    SaveFn save;
    // The old file's bytes; a saver that reads its file before it writes
    // it (a database) gives a sound one. The new file must differ from it.
    std::vector<std::uint8_t> old;
    // What the folder holds beside the file before a save (folders of the
    // saver's own, say); none when not given.
    PrepareFn prepare;
    // A folder where the saver does work of its own before it writes the
    // file (a scratch copy, say): it must be left as clean as the file's.
    std::string workFolder;
    // The saver reads its file before it writes it and makes none (a
    // database): the new-file row does not apply.
    bool replacesOnly = false;
    // The saver's file must be the user's own (the settings): another
    // user's link or file at its name is replaced by a new file of the
    // user's, no link is followed but the user's own to a file of theirs,
    // and the file left is the user's alone (SavedMode).
    bool ownFileOnly = false;
    // With ownFileOnly: the file left has the modes a plain save leaves (a
    // file the program keeps from run to run), not the user's alone.
    bool keepsModes = false;
};

// The permission bits a saver leaves on a file that had kept (a saver of
// the user's own file leaves it the user's alone, unless it keeps modes).
inline mode_t SavedMode(const CSaver& saver, mode_t kept)
{
    return saver.ownFileOnly && !saver.keepsModes ? 0600 : kept;
}

// The names in a folder, sorted ("" for a folder that is not there).
inline std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The owner, group and permission bits of a file (or of a link itself).
struct CFileOwner {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    bool operator==(const CFileOwner&) const = default;
};

inline CFileOwner OwnerOf(const std::string& path, bool ofTheLink = false)
{
    struct stat st {};
    if ((ofTheLink ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st)) != 0) return {};
    return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
}

inline void PrintRow(const CSaver& saver, SaveFault fault, const std::string& outcome)
{
    std::printf("[save table] %-38s %-19s %s\n", saver.name.c_str(), SaveFaultName(fault), outcome.c_str());
}

// What the row's folder and the saver's work folder hold.
inline std::vector<std::string> FolderSnapshot(const CFaultFolder& place, const CSaver& saver)
{
    std::vector<std::string> names = place.Names();
    if (!saver.workFolder.empty())
        for (const std::string& n : NamesIn(saver.workFolder)) names.push_back("work/" + n);
    return names;
}

// The new-file row: the saver makes its file under umask 077 and the file
// gets what a plain create of the same folder gives (0666 less the umask,
// and whatever the folder adds).
inline void RunNewFileRow(const CSaver& saver, const std::string& scratch)
{
    const SaveFault fault = SaveFault::NewFile;
    SCOPED_TRACE(saver.name + ", " + SaveFaultName(fault));
    if (saver.replacesOnly) {
        PrintRow(saver, fault, "not run: the saver only replaces its file");
        return;
    }
    // A fresh folder: the savers of a test share the scratch folder.
    const std::string folder = scratch + "/" + SaveFaultName(fault);
    std::error_code gone;
    std::filesystem::remove_all(folder, gone);
    CFaultFolder place(folder, false);
    if (saver.prepare) saver.prepare(folder);
    if (!saver.workFolder.empty()) std::filesystem::create_directories(saver.workFolder);
    std::vector<std::string> expected = FolderSnapshot(place, saver);
    expected.push_back(saver.fileName);
    std::sort(expected.begin(), expected.end());

    const std::string target = folder + "/" + saver.fileName;
    const std::string probe = scratch + "/umask probe";
    const mode_t previous = ::umask(077);
    const bool saved = saver.save(target);
    // The plain create, beside the table's folder (so that its names stay
    // the saver's alone) and under the same mask.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ::umask(previous);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const mode_t plain = PermissionsOf(probe);
    ::unlink(probe.c_str());

    EXPECT_TRUE(saved);
    const mode_t made = PermissionsOf(target);
    EXPECT_EQ(made, plain) << std::oct << "made 0" << made << ", a plain create 0" << plain;
    EXPECT_EQ(plain, 0600u);
    const std::vector<std::uint8_t> bytes = ReadAll(target);
    EXPECT_FALSE(bytes.empty());
    const bool clean = FolderSnapshot(place, saver) == expected;
    EXPECT_TRUE(clean) << ::testing::PrintToString(FolderSnapshot(place, saver));
    char line[96];
    std::snprintf(line, sizeof line, "saved %-4s mode %04o (a plain create %04o) leftover %s", saved ? "yes" : "NO",
                  static_cast<unsigned>(made), static_cast<unsigned>(plain), clean ? "none" : "LEFT");
    PrintRow(saver, fault, line);
}

// Another user's link, pointing at a file (in a folder of its own) that the
// saver may write, in a sticky folder every user may write (as /tmp) and
// in a folder every user may write without the sticky bit: a save never
// follows another user's link, and leaves it and its file as they were (a
// saver of the user's own file replaces the link, as a new file, where its
// folder is shut to others' renames: the sticky one).
inline void RunForeignLinkRow(const CSaver& saver, const std::string& scratch)
{
    const SaveFault fault = SaveFault::ForeignLink;
    SCOPED_TRACE(saver.name + ", " + SaveFaultName(fault));
    if (!CanRunAsAnotherUser()) {
        PrintRow(saver, fault, "not run: only root can give a link to another user");
        GTEST_SKIP() << "only root can give a link to another user";
    }
    for (const mode_t folderMode : {01777u, 0777u}) {
        const bool sticky = (folderMode & S_ISVTX) != 0;
        SCOPED_TRACE(sticky ? "a sticky folder" : "a folder all may write");
        // A fresh folder: the savers of a test share the scratch folder.
        const std::string folder = scratch + "/" + SaveFaultName(fault);
        std::error_code gone;
        std::filesystem::remove_all(folder, gone);
        CFaultFolder place(folder, false);
        ASSERT_EQ(::chmod(folder.c_str(), folderMode), 0);
        const std::string elsewhere = scratch + "/the link's file";
        std::filesystem::remove_all(elsewhere, gone);
        CFaultFolder home(elsewhere, false);
        const std::string real = elsewhere + "/" + saver.fileName;
        WriteAll(real, saver.old);
        ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
        if (saver.prepare) saver.prepare(folder);
        if (!saver.workFolder.empty()) std::filesystem::create_directories(saver.workFolder);
        const std::string link = folder + "/" + saver.fileName;
        ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), kNobody, kNoGroup), 0);
        const CFileOwner linkOwner = OwnerOf(link, true);
        const std::vector<std::string> before = FolderSnapshot(place, saver);
        const std::vector<std::string> beforeElsewhere = home.Names();

        const bool saved = saver.save(link);
        const bool replaces = saver.ownFileOnly && sticky;
        EXPECT_EQ(saved, replaces);
        const bool oldKept = ReadAll(real) == saver.old && PermissionsOf(real) == 0640;
        EXPECT_TRUE(oldKept);
        EXPECT_EQ(PermissionsOf(real), 0640u);
        std::error_code ec;
        if (replaces) {
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(link, ec)));
            EXPECT_TRUE(OwnerOf(link, true) == (CFileOwner {::geteuid(), ::getegid(), SavedMode(saver, NewFileMode())}));
        } else {
            EXPECT_TRUE(std::filesystem::is_symlink(link, ec));
            EXPECT_EQ(std::filesystem::read_symlink(link, ec).string(), real);
            EXPECT_TRUE(OwnerOf(link, true) == linkOwner);
        }
        const bool clean = FolderSnapshot(place, saver) == before && home.Names() == beforeElsewhere;
        EXPECT_TRUE(clean) << ::testing::PrintToString(FolderSnapshot(place, saver)) << " "
                           << ::testing::PrintToString(home.Names());
        const bool replaced = saved && !std::filesystem::is_symlink(link, ec);
        PrintRow(saver, fault,
                 std::string(sticky ? "sticky  " : "open    ") + (replaced ? "replaced" : saved ? "FOLLOWED" : "refused ") +
                     " the file " + (oldKept ? "kept" : "LOST") + "  leftover " + (clean ? "none" : "LEFT"));
    }
}

// Root saves a file of another user and group: they and the permission
// bits stay the file's (a saver of the user's own file replaces it with a
// new file of the user's).
inline void RunForeignOwnerRow(const CSaver& saver, const std::string& scratch)
{
    const SaveFault fault = SaveFault::ForeignOwner;
    SCOPED_TRACE(saver.name + ", " + SaveFaultName(fault));
    if (!CanRunAsAnotherUser()) {
        PrintRow(saver, fault, "not run: only root may save another user's file as its");
        GTEST_SKIP() << "only root may save another user's file as that user's";
    }
    // A fresh folder: the savers of a test share the scratch folder.
    const std::string folder = scratch + "/" + SaveFaultName(fault);
    std::error_code gone;
    std::filesystem::remove_all(folder, gone);
    CFaultFolder place(folder, false);
    const std::string target = folder + "/" + saver.fileName;
    WriteAll(target, saver.old);
    ASSERT_EQ(::chown(target.c_str(), kNobody, kNoGroup), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const CFileOwner owner = OwnerOf(target);
    if (saver.prepare) saver.prepare(folder);
    if (!saver.workFolder.empty()) std::filesystem::create_directories(saver.workFolder);
    const std::vector<std::string> before = FolderSnapshot(place, saver);

    const bool saved = saver.save(target);
    EXPECT_TRUE(saved);
    EXPECT_NE(ReadAll(target), saver.old);
    const CFileOwner now = OwnerOf(target);
    const CFileOwner expected =
        saver.ownFileOnly ? CFileOwner {::geteuid(), ::getegid(), SavedMode(saver, NewFileMode())} : owner;
    EXPECT_EQ(now.uid, expected.uid);
    EXPECT_EQ(now.gid, expected.gid);
    EXPECT_EQ(now.mode, expected.mode);
    const bool clean = FolderSnapshot(place, saver) == before;
    EXPECT_TRUE(clean) << ::testing::PrintToString(FolderSnapshot(place, saver));
    char line[96];
    std::snprintf(line, sizeof line, "saved %-4s owner %u:%u mode %04o (was %u:%u %04o) leftover %s",
                  saved ? "yes" : "NO", static_cast<unsigned>(now.uid), static_cast<unsigned>(now.gid),
                  static_cast<unsigned>(now.mode), static_cast<unsigned>(owner.uid), static_cast<unsigned>(owner.gid),
                  static_cast<unsigned>(owner.mode), clean ? "none" : "LEFT");
    PrintRow(saver, fault, line);
}

// The user's own link (in a folder of the user's) to a file in a folder of
// its own: the user's file (OwnLink) is saved through the link, another
// user's (OwnLinkToForeignFile) is left as it was, and the link gives way
// to a new file of the user's. Rows of savers whose file must be the
// user's own.
inline void RunOwnLinkRow(const CSaver& saver, SaveFault fault, const std::string& scratch)
{
    SCOPED_TRACE(saver.name + ", " + SaveFaultName(fault));
    if (!saver.ownFileOnly) {
        PrintRow(saver, fault, "not run: the saver's file need not be the user's own");
        return;
    }
    const bool theirs = fault == SaveFault::OwnLinkToForeignFile;
    if (theirs && !CanRunAsAnotherUser()) {
        PrintRow(saver, fault, "not run: only root can give a file to another user");
        GTEST_SKIP() << "only root can give a file to another user";
    }
    // Fresh folders: the savers of a test share the scratch folder.
    const std::string folder = scratch + "/" + SaveFaultName(fault);
    const std::string elsewhere = folder + ", the link's file";
    std::error_code gone;
    std::filesystem::remove_all(folder, gone);
    std::filesystem::remove_all(elsewhere, gone);
    CFaultFolder place(folder, false);
    CFaultFolder home(elsewhere, false);
    const std::string real = elsewhere + "/" + saver.fileName;
    WriteAll(real, saver.old);
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    if (theirs) {
        ASSERT_EQ(::chown(real.c_str(), kNobody, kNoGroup), 0);
    }
    const CFileOwner realOwner = OwnerOf(real);
    if (saver.prepare) saver.prepare(folder);
    if (!saver.workFolder.empty()) std::filesystem::create_directories(saver.workFolder);
    const std::string link = folder + "/" + saver.fileName;
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    const std::vector<std::string> before = FolderSnapshot(place, saver);
    const std::vector<std::string> beforeElsewhere = home.Names();

    const bool saved = saver.save(link);
    EXPECT_TRUE(saved);
    std::error_code ec;
    const bool through = std::filesystem::is_symlink(link, ec);
    EXPECT_EQ(through, !theirs);
    if (theirs) {
        EXPECT_EQ(ReadAll(real), saver.old);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(link, ec)));
        EXPECT_TRUE(OwnerOf(link, true) == (CFileOwner {::geteuid(), ::getegid(), SavedMode(saver, NewFileMode())}));
    } else {
        EXPECT_EQ(std::filesystem::read_symlink(link, ec).string(), real);
        EXPECT_NE(ReadAll(real), saver.old);
    }
    // The file the link leads to stays its owner's; the user's own is
    // left theirs alone.
    const CFileOwner keptOwner {realOwner.uid, realOwner.gid, theirs ? realOwner.mode : SavedMode(saver, realOwner.mode)};
    EXPECT_TRUE(OwnerOf(real) == keptOwner);
    const bool ownerKept = OwnerOf(real) == keptOwner;
    const bool changed = ReadAll(real) != saver.old;
    const bool clean = FolderSnapshot(place, saver) == before && home.Names() == beforeElsewhere;
    EXPECT_TRUE(clean) << ::testing::PrintToString(FolderSnapshot(place, saver)) << " "
                       << ::testing::PrintToString(home.Names());
    PrintRow(saver, fault,
             std::string(!saved ? "refused " : through ? "through " : "replaced") + " the file " +
                 (changed ? "saved" : "kept") + (ownerKept ? "" : ", owner or mode LOST") + "  leftover " +
                 (clean ? "none" : "LEFT"));
}

// One row of the table, with the checks; prints the row.
inline void RunSaveRow(const CSaver& saver, SaveFault fault, const std::string& scratch)
{
    SCOPED_TRACE(saver.name + ", " + SaveFaultName(fault));
    switch (fault) {
    case SaveFault::NewFile: return RunNewFileRow(saver, scratch);
    case SaveFault::ForeignLink: return RunForeignLinkRow(saver, scratch);
    case SaveFault::ForeignOwner: return RunForeignOwnerRow(saver, scratch);
    case SaveFault::OwnLink:
    case SaveFault::OwnLinkToForeignFile: return RunOwnLinkRow(saver, fault, scratch);
    default: break;
    }
    const bool needsMount = fault == SaveFault::FullDisk || (fault == SaveFault::ReadOnlyFolder && RunningAsRoot());
    const std::string folder = scratch + "/" + SaveFaultName(fault);
    CFaultFolder place(folder, needsMount);
    if (needsMount && !place.Mounted()) {
        std::printf("[save table] %-38s %-19s not run: no tmpfs can be mounted here\n", saver.name.c_str(),
                    SaveFaultName(fault));
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    }
    const std::string target = folder + "/" + saver.fileName;
    const std::vector<std::uint8_t>& old = saver.old;
    WriteAll(target, old);
    const mode_t mode = fault == SaveFault::ReadOnlyFile ? 0440 : 0640;
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    if (saver.prepare) saver.prepare(folder);
    if (!saver.workFolder.empty()) std::filesystem::create_directories(saver.workFolder);
    // What the folder (and the saver's work folder) hold before the save.
    const auto snapshot = [&] {
        std::vector<std::string> names = place.Names();
        if (!saver.workFolder.empty())
            for (const std::string& n : NamesIn(saver.workFolder)) names.push_back("work/" + n);
        return names;
    };
    const std::vector<std::string> before = snapshot();

    bool saved = false;
    bool leftoverAfterKill = false;
    switch (fault) {
    case SaveFault::ReadOnlyFolder:
        ASSERT_TRUE(place.MakeReadOnly());
        saved = saver.save(target);
        break;
    case SaveFault::ReadOnlyFile:
        saved = saver.save(target);
        break;
    case SaveFault::FullDisk:
        ASSERT_TRUE(place.Fill());
        saved = saver.save(target);
        break;
    case SaveFault::Killed: {
        // The file's whole length, from a save beside it.
        const std::string sample = scratch + "/" + saver.fileName;
        std::filesystem::create_directories(scratch);
        WriteAll(sample, old);
        if (saver.prepare) saver.prepare(scratch);
        ASSERT_TRUE(saver.save(sample));
        const auto length = std::filesystem::file_size(sample);
        std::filesystem::remove(sample);
        ASSERT_GE(length, 2u);
        CChildProcess child;
        ASSERT_TRUE(child.Start([&](int) {
            KillWhenAFileGrowsPast(length / 2);
            saver.save(target);
            return 0;
        }));
        EXPECT_EQ(child.Wait(), -kCutOffSignal) << "the save was not cut off while it wrote";
        leftoverAfterKill = snapshot() != before;
        break;
    }
    default: break;
    }
    EXPECT_FALSE(saved);
    const bool oldKept = ReadAll(target) == old;
    const bool modeKept = PermissionsOf(target) == mode;
    EXPECT_TRUE(oldKept);
    EXPECT_EQ(PermissionsOf(target), mode);

    bool noLeftover = snapshot() == before;
    if (fault == SaveFault::Killed) {
        // Cut off, the save left its temporary: the next one removes it.
        EXPECT_TRUE(leftoverAfterKill) << "no temporary: the kill did not come while the file was written";
        ASSERT_TRUE(saver.save(target));
        EXPECT_NE(ReadAll(target), old);
        EXPECT_EQ(PermissionsOf(target), SavedMode(saver, mode));
        noLeftover = snapshot() == before && PermissionsOf(target) == SavedMode(saver, mode);
    }
    EXPECT_TRUE(noLeftover) << ::testing::PrintToString(snapshot());
    std::printf("[save table] %-38s %-19s old file %-4s mode %-4s leftover %s\n", saver.name.c_str(),
                SaveFaultName(fault), oldKept ? "kept" : "LOST", modeKept ? "kept" : "LOST",
                noLeftover ? (fault == SaveFault::Killed ? "removed by the next save" : "none") : "LEFT");
}

// What a saver tells the user when one of the table's faults cuts its save
// short (full disk, read-only folder or file, another user's link), for the
// tables of messages. The fault is made as in its row: the old file in a
// folder of its own (a read-only disk for the folder as root), or for the
// link, the link in a shared folder and its file elsewhere. saveAndTell
// saves to the path and returns the message shown. made is false when the
// fault cannot be made here (no tmpfs, or no right to give a link away).
struct CFaultMessage {
    bool made = false;
    std::string path;
    std::string message;
};

inline CFaultMessage MessageUnderFault(SaveFault fault, const std::string& scratch, const std::string& fileName,
                                       const std::function<std::string(const std::string& path)>& saveAndTell,
                                       const CSaver::PrepareFn& prepare = {})
{
    CFaultMessage out;
    const bool needsMount = fault == SaveFault::FullDisk || (fault == SaveFault::ReadOnlyFolder && RunningAsRoot());
    if (fault == SaveFault::ForeignLink && !CanRunAsAnotherUser()) return out;
    const std::string folder = scratch + "/" + SaveFaultName(fault) + ", message";
    std::error_code gone;
    std::filesystem::remove_all(folder, gone);
    CFaultFolder place(folder, needsMount);
    if (needsMount && !place.Mounted()) return out;
    out.path = folder + "/" + fileName;
    const std::vector<std::uint8_t> old {'o', 'l', 'd'};
    if (fault == SaveFault::ForeignLink) {
        const std::string real = scratch + "/" + fileName + ", the link's file";
        WriteAll(real, old);
        EXPECT_EQ(::chmod(folder.c_str(), 01777), 0);
        EXPECT_EQ(::symlink(real.c_str(), out.path.c_str()), 0);
        EXPECT_EQ(::lchown(out.path.c_str(), kNobody, kNoGroup), 0);
    } else {
        WriteAll(out.path, old);
        EXPECT_EQ(::chmod(out.path.c_str(), fault == SaveFault::ReadOnlyFile ? 0440 : 0640), 0);
    }
    if (prepare) prepare(folder);
    const bool faultMade = fault == SaveFault::ReadOnlyFolder ? place.MakeReadOnly()
                           : fault == SaveFault::FullDisk     ? place.Fill()
                                                              : true;
    EXPECT_TRUE(faultMade);
    out.message = saveAndTell(out.path);
    out.made = true;
    return out;
}

// The whole table of one saver.
inline void RunSaveTable(const CSaver& saver, const std::string& scratch)
{
    for (SaveFault f : {SaveFault::ReadOnlyFolder, SaveFault::ReadOnlyFile, SaveFault::FullDisk, SaveFault::Killed,
                        SaveFault::NewFile, SaveFault::ForeignLink, SaveFault::ForeignOwner, SaveFault::OwnLink,
                        SaveFault::OwnLinkToForeignFile})
        RunSaveRow(saver, f, scratch);
}

}  // namespace nvtest
