// Where the settings and their working copy lie, and what another user can
// do there: the working copy never lies in a temporary folder others may
// write; what another process swaps in at the settings' name in a place
// the judgement accepts is never read nor waited on; who an access list
// lets write the file or its folders counts as much as its mode; the
// folders a settings place leads into are judged as the user who is not
// root sees them; nothing is made before the place is judged; and the
// user's link to a settings file not made yet stays a link.
#include "CProfile.h"
#include "NvAccessLists.h"
#include "NvEventWait.h"
#include "NvMadeUpSystem.h"
#include "NvPlaces.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"
#include "SaveFaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nvtest::CChildProcess;

namespace {

// Writes the whole text to fd; false when it cannot.
bool WriteTo(int fd, const std::string& text)
{
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

const char kHisSettings[] = "[Settings]\nMachine=Tessaline Industrial\nInjected=attacker\n";

// The other user of the working copy's swap, as he would do it: he watches
// the temporary folder, which he may write, and exchanges every folder
// made there for one of his own (mode 0777, so the user can still write
// in it) with the name kept; whenever a file "settings.ini" is written in
// one of his folders, he puts his settings in its place. Runs until killed;
// says it is ready once it watches.
int SwapEachFolderMadeIn(int report, const std::string& tmp)
{
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0) return 10;
    const int tmpWatch = ::inotify_add_watch(watch, tmp.c_str(), IN_CREATE);
    if (tmpWatch < 0) return 11;
    std::map<int, std::string> his;     // his folders' watches
    int n = 0;
    const auto write = [](const std::string& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        const bool done = WriteTo(fd, kHisSettings) && ::fchmod(fd, 0666) == 0;
        return ::close(fd) == 0 && done;
    };
    CChildProcess::Ready(report);
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(watch, buffer, sizeof buffer);
        if (got <= 0) continue;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::string name = event->len > 0 ? event->name : "";
            if (name.empty() || name.rfind(".his", 0) == 0) continue;     // his own doings
            if (event->wd == tmpWatch && (event->mask & IN_ISDIR) != 0) {
                const std::string mine = tmp + "/.his-" + std::to_string(++n);
                if (::mkdir(mine.c_str(), 0777) != 0 || ::chmod(mine.c_str(), 0777) != 0) continue;
                if (!write(mine + "/settings.ini")) continue;
                if (::renameat2(AT_FDCWD, mine.c_str(), AT_FDCWD, (tmp + "/" + name).c_str(), RENAME_EXCHANGE) != 0)
                    continue;
                const int wd = ::inotify_add_watch(watch, (tmp + "/" + name).c_str(), IN_CLOSE_WRITE);
                if (wd >= 0) his[wd] = tmp + "/" + name;
            } else if (const auto it = his.find(event->wd); it != his.end() && name == "settings.ini") {
                const std::string spare = it->second + "/.his-settings";
                if (write(spare)) ::rename(spare.c_str(), (it->second + "/settings.ini").c_str());
            }
        }
    }
}

// Every name made in a folder while it is watched.
class CMadeIn {
public:
    explicit CMadeIn(const std::string& folder) : m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (m_fd >= 0) ::inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    }
    ~CMadeIn()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    CMadeIn(const CMadeIn&) = delete;
    CMadeIn& operator=(const CMadeIn&) = delete;

    bool Watching() const { return m_fd >= 0; }
    // The names made since the watch began (each as often as made).
    std::vector<std::string> Names()
    {
        alignas(inotify_event) char buffer[8192];
        ssize_t got;
        while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                m_names.push_back(event->len > 0 ? event->name : "");
            }
        }
        return m_names;
    }

private:
    int m_fd;
    std::vector<std::string> m_names;
};

}  // namespace

// The working copy of the settings (where a change is formatted, and a
// read once was) lies in the user's private folder for the run, as the
// single-copy lock does, never in a temporary folder that others may
// write without its sticky bit (root's 0777, or the user's 0775 in a group
// with other members). Another user who swaps every folder made there for
// his own, and his settings in for every copy written in it, has none of
// them read or written into the user's settings: nothing of the program's
// is made in that temporary folder at all, even for a moment. With no
// private folder at all (the data folder open to others too) the settings
// are still read, a change fails and says why, and nothing is made.
// As anyone but root, no other user swaps anything in, and the folder open
// to a group others have is not made, but nothing may still be made in the
// user's own 0777 temporary folder.
TEST(Profile, TheWorkingCopyIsNeverMadeInATemporaryFolderOthersMayWrite)
{
    const bool root = nvtest::CanRunAsAnotherUser();
    struct Row {
        const char* what;
        mode_t mode;
        bool groupOthersHave;
    };
    const Row rows[] = {
        {"root's folder others may write (0777)", 0777, false},
        {"the user's folder, its group others have (0775)", 0775, true},
    };
    constexpr int kReads = 300;
    constexpr int kWrites = 30;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (!root && row.groupOthersHave) {
            std::printf("[settings copy] %s: not run: only root can give a folder a group others have\n", row.what);
            continue;
        }
        CTempDir dir;
        ::chmod(dir.Path().c_str(), 0755);
        const std::string tmp = dir.File("tmp");
        const std::string data = dir.File("data");
        const std::string conf = dir.File("conf");
        for (const auto& [folder, mode] : {std::pair {tmp, row.mode}, std::pair {data, 0700u}, std::pair {conf, 0700u}}) {
            ASSERT_TRUE(fs::create_directory(folder));
            ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
        }
        if (row.groupOthersHave) {
            ASSERT_EQ(::chown(tmp.c_str(), static_cast<uid_t>(-1), nvtest::kNoGroup), 0);
        }
        const std::string settings = conf + "/Norvalith.ini";
        WriteText(settings, "[Settings]\nMachine=Laser 40\n");
        ASSERT_EQ(::chmod(settings.c_str(), 0600), 0);
        const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
        const nvtest::CScopedVariable temp("TMPDIR", tmp.c_str());
        const nvtest::CScopedVariable dataHome("XDG_DATA_HOME", data.c_str());
        const CProfile::CScopedFile scoped(settings);

        CMadeIn made(tmp);
        ASSERT_TRUE(made.Watching());
        CChildProcess other;
        if (root) {
            ASSERT_TRUE(other.Start([&](int report) { return SwapEachFolderMadeIn(report, tmp); }, true));
            ASSERT_TRUE(other.WaitReady());
        }
        int hisRead = 0;
        int hisWritten = 0;
        int failed = 0;
        for (int i = 0; i < kReads; ++i) hisRead += CProfile::GetString("Settings", "Machine") != "Laser 40";
        for (int i = 0; i < kWrites; ++i) {
            failed += !CProfile::WriteInt("Settings", "Round", i);
            hisWritten += ReadText(settings).find("Injected") != std::string::npos;
        }
        other.Kill();
        EXPECT_EQ(hisRead, 0) << "reads that did not give the user's value, of " << kReads;
        EXPECT_EQ(hisWritten, 0) << "writes after which the settings held the other user's text, of " << kWrites;
        EXPECT_EQ(failed, 0) << CProfile::LastError();
        EXPECT_EQ(made.Names(), std::vector<std::string> {}) << "made in the temporary folder others may write";
        EXPECT_EQ(ReadText(settings), "[Settings]\nMachine=Laser 40\nRound=" + std::to_string(kWrites - 1) + "\n");
        EXPECT_EQ(nvtest::NamesIn(data + "/Corvanta, LLC/instances"), std::vector<std::string> {});
        std::printf("[settings copy] %s: %d of %d reads and %d of %d writes took the other user's values\n", row.what,
                    hisRead, kReads, hisWritten, kWrites);

        // The data folder open to others too: no private folder at all.
        ASSERT_EQ(::chmod(data.c_str(), 0777), 0);
        CMadeIn madeInData(data);
        EXPECT_EQ(CProfile::GetString("Settings", "Machine"), "Laser 40");
        EXPECT_FALSE(CProfile::WriteInt("Settings", "Round", 100));
        const std::string tmpWhy = row.groupOthersHave
                                       ? "the group nogroup may write the folder " + tmp + ", and that group is not yours"
                                       : "other users may write the folder " + tmp;
        EXPECT_EQ(CProfile::LastError(), "no folder of yours alone can hold the working copy of the settings: " + tmp +
                                             "/norvalith-" + std::to_string(::geteuid()) + ": " + tmpWhy + "; " + data +
                                             "/Corvanta, LLC/instances: other users may write the folder " + data);
        EXPECT_EQ(CProfile::WorkingCopyRefusal(), CProfile::LastError());
        EXPECT_EQ(made.Names(), std::vector<std::string> {});
        EXPECT_EQ(madeInData.Names(), std::vector<std::string> {});
        EXPECT_EQ(ReadText(settings), "[Settings]\nMachine=Laser 40\nRound=" + std::to_string(kWrites - 1) + "\n");
        ::chmod(data.c_str(), 0700);
    }
}

// What another process (root, who may write in any folder) swaps in at
// the settings' name, over and over, in a folder the judgement accepts:
// each read is judged and made through one handle, opened without waiting
// and without following a link, so whatever the name holds when it is
// opened is judged as it is. A pipe no one feeds never stalls a read; a
// pipe fed with other settings, a file of another user's and a link of the
// user's to a file elsewhere (in a folder others may write) are never
// read.
TEST(Profile, WhatIsSwappedInAtTheSettingsNameIsNeverReadNorWaitedOn)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can swap in another user's file";
    enum class Swap { EmptyPipe, FedPipe, AnotherUsersFile, LinkElsewhere };
    const std::pair<Swap, const char*> rows[] = {
        {Swap::EmptyPipe, "a pipe no one feeds"},
        {Swap::FedPipe, "a pipe fed with other settings"},
        {Swap::AnotherUsersFile, "a file of another user's"},
        {Swap::LinkElsewhere, "the user's link to a file in a folder others may write"},
    };
    constexpr int kReads = 400;
    for (const auto& [swap, what] : rows) {
        SCOPED_TRACE(what);
        CTempDir dir;
        ::chmod(dir.Path().c_str(), 0755);
        const std::string conf = dir.File("conf");
        const std::string open = dir.File("open");
        for (const auto& [folder, mode] : {std::pair {conf, 0700u}, std::pair {open, 0777u}}) {
            ASSERT_TRUE(fs::create_directory(folder));
            ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
        }
        const std::string settings = conf + "/Norvalith.ini";
        WriteText(settings, "[Settings]\nMachine=Laser 40\n");
        ASSERT_EQ(::chmod(settings.c_str(), 0600), 0);
        const std::string swapped = conf + "/swapped";
        switch (swap) {
        case Swap::EmptyPipe:
        case Swap::FedPipe: ASSERT_EQ(::mkfifo(swapped.c_str(), 0600), 0); break;
        case Swap::AnotherUsersFile:
            WriteText(swapped, kHisSettings);
            ASSERT_EQ(::chmod(swapped.c_str(), 0644), 0);
            ASSERT_EQ(::chown(swapped.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
            break;
        case Swap::LinkElsewhere:
            WriteText(open + "/his.ini", kHisSettings);
            ASSERT_EQ(::chmod((open + "/his.ini").c_str(), 0644), 0);
            ASSERT_EQ(::symlink((open + "/his.ini").c_str(), swapped.c_str()), 0);
            break;
        }
        const CProfile::CScopedFile scoped(settings);

        CChildProcess swapper;
        const bool fed = swap == Swap::FedPipe;
        ASSERT_TRUE(swapper.Start([&](int report) {
            CChildProcess::Ready(report);
            for (bool atTheName = false;; atTheName = !atTheName) {
                if (::renameat2(AT_FDCWD, settings.c_str(), AT_FDCWD, swapped.c_str(), RENAME_EXCHANGE) != 0) return 10;
                // Fed to a reader that holds it open, then closed: the
                // reader reads the settings whole.
                if (fed && !atTheName) {
                    const int fd = ::open(settings.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0) {
                        (void)WriteTo(fd, kHisSettings);
                        ::close(fd);
                    }
                }
            }
        }));
        ASSERT_TRUE(swapper.WaitReady());
        // The reads in a process of their own: one that waited on the pipe
        // would never say how they went.
        CChildProcess reader;
        ASSERT_TRUE(reader.Start([](int report) {
            int his = 0;
            int none = 0;
            for (int i = 0; i < kReads; ++i) {
                const std::string machine = CProfile::GetString("Settings", "Machine");
                his += machine == "Tessaline Industrial";
                none += machine.empty();
            }
            CChildProcess::Ready(report);
            const std::string said = std::to_string(his) + " " + std::to_string(none);
            return WriteTo(report, said) ? 0 : 1;
        }));
        const bool done = reader.WaitReady(nvtest::kHangMs);
        swapper.Kill();
        ASSERT_TRUE(done) << "a read waited on what was swapped in";
        int his = -1;
        int none = -1;
        ASSERT_EQ(std::sscanf(reader.ReadAll().c_str(), "%d %d", &his, &none), 2);
        EXPECT_EQ(reader.Wait(), 0);
        EXPECT_EQ(his, 0) << "reads that took what was swapped in, of " << kReads;
        EXPECT_GT(none, 0) << "no read met the swap";
        std::printf("[settings swap] %s: %d of %d reads took it, %d met it and read nothing\n", what, his, kReads, none);
    }
}

// Under umask 002 with a group of the user's own (its entry lists the user
// alone), the settings file a plain tool left at 0664 is the user's alone
// all the same: it is read, and the next save leaves it 0600.
TEST(Profile, ASettingsFileItsOwnGroupMayWriteIsReadAndSavedTheUsersAlone)
{
    NV_RUN_UNPRIVILEGED_AS((nvtest::CUnprivilegedSetup {true, 002}));
    if (!NvGroupNotOwnReason(NvReadGroupFacts(::getegid(), ::geteuid()), ::geteuid()).empty())
        GTEST_SKIP() << "this user's group has other members";
    const nvtest::CScopedUmask mask(002);
    CTempDir dir;
    const std::string conf = dir.File("conf");
    ASSERT_TRUE(fs::create_directory(conf));
    ASSERT_EQ(::chmod(conf.c_str(), 0700), 0);
    const std::string settings = conf + "/Norvalith.ini";
    WriteText(settings, "[Settings]\nMachine=Laser 40\n");
    ASSERT_EQ(::chmod(settings.c_str(), 0664), 0);
    const CProfile::CScopedFile scoped(settings);
    EXPECT_EQ(CProfile::FileRefusal().why, "");
    EXPECT_EQ(CProfile::GetString("Settings", "Machine"), "Laser 40");
    ASSERT_TRUE(CProfile::WriteInt("Settings", "Round", 2)) << CProfile::LastError();
    EXPECT_EQ(ReadText(settings), "[Settings]\nMachine=Laser 40\nRound=2\n");
    EXPECT_EQ(nvtest::PermissionsOf(settings), 0600u);
}

// An access list lets others write as a mode does: a settings file of the
// user's at 0600 with an entry for another user that may write it shows
// as 0660 (the list's mask) in a group of the user's own, and is neither
// read nor written over until the chmod offered (g-w: the mask) shuts
// every such entry; nor is a folder on its way that such an entry opens
// read. An entry for the
// user themself, or for root, one without write, one the mask cuts, and
// one for a group of the user's own do not count. A folder whose default
// list gives its group and another user write still gets a settings file
// of the user's alone (0600, no entry of the list).
TEST(Profile, AccessListEntriesThatLetOthersWriteAreCounted)
{
    NV_RUN_UNPRIVILEGED_AS((nvtest::CUnprivilegedSetup {true, -1}));
    CTempDir dir;
    if (const std::string why = nvtest::AccessListsKeptIn(dir.Path().string()); !why.empty()) GTEST_SKIP() << why;
    const bool ownGroup = NvGroupNotOwnReason(NvReadGroupFacts(::getegid(), ::geteuid()), ::geteuid()).empty();
    const std::string me = std::to_string(::geteuid());
    const std::string ownGid = std::to_string(::getegid());
    const group* other = ::getgrgid(nvtest::kNoGroup);
    const std::string otherName = other ? other->gr_name : std::to_string(nvtest::kNoGroup);
    struct Row {
        const char* what;
        std::string list;
        std::string why;        // "" when it is read
        bool needsOwnGroup;
    };
    const Row files[] = {
        {"another user's entry that may write", "u::rw-,u:4242:rw-,g::---,o::---",
         "the user 4242 may write it through its access list", false},
        {"a group's entry that may write, a group others have",
         "u::rw-,g::---,g:" + std::to_string(nvtest::kNoGroup) + ":rw-,o::---",
         "the group " + otherName + " may write it through its access list, and that group is not yours", false},
        {"the user's own entry", "u::rw-,u:" + me + ":rw-,g::---,o::---", "", false},
        {"root's entry", "u::rw-,u:0:rw-,g::---,o::---", "", false},
        {"another user's entry that may only read", "u::rw-,u:4242:r--,g::---,o::---", "", false},
        {"another user's entry the mask cuts", "u::rw-,u:4242:rw-,g::---,m::r--,o::---", "", false},
        {"an entry for the user's own group", "u::rw-,g::---,g:" + ownGid + ":rw-,o::---", "", true},
    };
    for (const Row& row : files) {
        SCOPED_TRACE(row.what);
        if (row.needsOwnGroup && !ownGroup) continue;
        const std::string conf = dir.File(std::string("file ") + row.what);
        ASSERT_TRUE(fs::create_directory(conf));
        ASSERT_EQ(::chmod(conf.c_str(), 0700), 0);
        const std::string settings = conf + "/Norvalith.ini";
        WriteText(settings, "[Settings]\nMachine=Laser 40\n");
        ASSERT_EQ(nvtest::SetAccessList(settings, row.list), "");
        const CProfile::CScopedFile scoped(settings);
        const CProfile::CFileRefusal refusal = CProfile::FileRefusal();
        EXPECT_EQ(refusal.why, row.why);
        EXPECT_FALSE(refusal.replaced);
        if (!row.why.empty()) {
            EXPECT_EQ(CProfile::GetString("Settings", "Machine"), "");
            EXPECT_FALSE(CProfile::WriteInt("Settings", "Round", 2));
            EXPECT_EQ(ReadText(settings), "[Settings]\nMachine=Laser 40\n");
            EXPECT_EQ(refusal.fix, "chmod g-w " + NvShellQuoted(settings));
            ASSERT_EQ(std::system(refusal.fix.c_str()), 0) << refusal.fix;
        }
        EXPECT_EQ(CProfile::GetString("Settings", "Machine"), "Laser 40");
        ASSERT_TRUE(CProfile::WriteInt("Settings", "Round", 2)) << CProfile::LastError();
        EXPECT_EQ(ReadText(settings), "[Settings]\nMachine=Laser 40\nRound=2\n");
        EXPECT_EQ(nvtest::PermissionsOf(settings), 0600u);
        EXPECT_FALSE(nvtest::HasExtendedAccessList(settings));
    }

    // The settings' folder, and a folder of dotfiles a link at the
    // settings' name leads into, each with another user's entry that may
    // write it: not read, nor written; the command offered shuts them.
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a folder of dotfiles the settings' link leads into" : "the settings' folder");
        const std::string conf = dir.File(linked ? "linked conf" : "open conf");
        const std::string dotfiles = dir.File("dotfiles");
        const std::string opened = linked ? dotfiles : conf;
        for (const std::string& folder : {conf, dotfiles}) {
            fs::create_directories(folder);
            ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
        }
        const std::string settings = conf + "/Norvalith.ini";
        const std::string file = linked ? dotfiles + "/Norvalith.ini" : settings;
        WriteText(file, "[Settings]\nMachine=Laser 40\n");
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        if (linked) {
            ASSERT_EQ(::symlink(file.c_str(), settings.c_str()), 0);
        }
        ASSERT_EQ(nvtest::SetAccessList(opened, "u::rwx,u:4242:rwx,g::---,o::---"), "");
        const CProfile::CScopedFile scoped(settings);
        const CProfile::CFolderRefusal refusal = CProfile::FolderRefusal();
        EXPECT_EQ(refusal.why, "the user 4242 may write the folder " + opened + " through its access list");
        EXPECT_EQ(refusal.fix, "chmod g-w " + NvShellQuoted(opened));
        EXPECT_FALSE(refusal.read);
        EXPECT_EQ(CProfile::GetString("Settings", "Machine"), "");
        EXPECT_FALSE(CProfile::WriteInt("Settings", "Round", 2));
        ASSERT_EQ(std::system(refusal.fix.c_str()), 0) << refusal.fix;
        EXPECT_EQ(CProfile::FolderRefusal().why, "");
        EXPECT_EQ(CProfile::GetString("Settings", "Machine"), "Laser 40");
        ::chmod(opened.c_str(), 0700);
    }

    // A default list that gives the group and another user write.
    const std::string conf = dir.File("default conf");
    ASSERT_TRUE(fs::create_directory(conf));
    ASSERT_EQ(::chmod(conf.c_str(), 0700), 0);
    ASSERT_EQ(nvtest::SetAccessList(conf, "u::rwx,u:4242:rwx,g::rwx,o::---", true), "");
    const std::string settings = conf + "/Norvalith.ini";
    const CProfile::CScopedFile scoped(settings);
    ASSERT_TRUE(CProfile::WriteString("Settings", "Machine", "Laser 40")) << CProfile::LastError();
    EXPECT_EQ(nvtest::PermissionsOf(settings), 0600u);
    EXPECT_FALSE(nvtest::HasExtendedAccessList(settings));
    EXPECT_EQ(CProfile::FileRefusal().why, "");
    EXPECT_EQ(CProfile::GetString("Settings", "Machine"), "Laser 40");
}

// The folder the settings lie in, and the folder a link of the user's at
// their name leads into, must be the user's (root's is not, as root sees
// it is) and writable for them. Seen by a user who is not root: a settings
// folder of root's, or a link into root's folder, is refused with that
// folder named (root's /tmp, as every user's, is told as such); a folder
// of the user's at 0500 (their own, or where their
// link leads) is read, and the command offered (chmod u+w) lets the
// settings be kept. As anyone but root, the user's own folders are judged
// by that user, and the rows of root's folders are not run.
TEST(Profile, TheFoldersASettingsPlaceLeadsIntoMustBeTheUsersAndWritable)
{
    const bool root = nvtest::CanRunAsAnotherUser();
    const nvtest::MadeUpSystem system("root:x:0:0:root:/root:/bin/sh\nalice:x:4000:4000::/home/alice:/bin/sh\n",
                                      "root:x:0:\nalice:x:4000:\n");
    const uid_t alice = root ? 4000 : ::geteuid();
    const gid_t alicesGroup = root ? 4000 : ::getegid();
    const std::string roots = system.dir.File("roots");        // root's, 0755
    const std::string shared = system.dir.File("shared");      // root's, 1777, as /tmp
    const std::string conf = system.dir.File("conf");          // alice's, 0700
    const std::string pinned = system.dir.File("pinned");      // alice's, 0500
    const std::string pinnedConf = system.dir.File("pinned conf");
    for (const auto& [folder, owner, mode] : {std::tuple {roots, 0u, 0755u}, std::tuple {shared, 0u, 01777u},
                                              std::tuple {conf, 4000u, 0700u},
                                              std::tuple {pinned, 4000u, 0700u}, std::tuple {pinnedConf, 4000u, 0700u}}) {
        if (!root && owner == 0) continue;
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        for (const std::string& name : {std::string("/Norvalith.ini"), std::string("/pinned.ini")}) {
            if (folder == conf) break;
            WriteText(folder + name, "[Settings]\nMachine=Laser 40\n");
            ASSERT_EQ(::chown((folder + name).c_str(), owner ? alice : 0, owner ? alicesGroup : 0), 0);
            ASSERT_EQ(::chmod((folder + name).c_str(), owner == 0 ? 0644 : 0600), 0);
        }
        ASSERT_EQ(::chown(folder.c_str(), owner ? alice : 0, owner ? alicesGroup : 0), 0);
        ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    }
    for (const auto& [link, to] : {std::pair {conf + "/roots.ini", roots + "/Norvalith.ini"},
                                   std::pair {conf + "/pinned.ini", pinned + "/pinned.ini"}}) {
        ASSERT_EQ(::symlink(to.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), alice, alicesGroup), 0);
    }
    struct Row {
        const char* what;
        std::string settings;
        std::string why;
        std::string fix;
        bool read;
        std::string pin;        // the folder at 0500 (the fix is run, then the settings are kept)
        bool roots = false;     // a folder of root's: made by root alone
    };
    const Row rows[] = {
        {"the settings' folder root's", roots + "/Norvalith.ini", "the folder " + roots + " belongs to another user", "",
         false, "", true},
        {"the user's link into root's folder", conf + "/roots.ini", "the folder " + roots + " belongs to another user", "",
         false, "", true},
        {"the settings' folder root's, shared by every user (as /tmp)", shared + "/x.ini",
         "the folder " + shared + " belongs to another user (shared)", "", false, "", true},
        {"the settings' folder the user's, 0500", pinnedConf + "/Norvalith.ini",
         "the folder " + pinnedConf + " cannot be written", "chmod u+w " + NvShellQuoted(pinnedConf), true, pinnedConf},
        {"the user's link into a folder of theirs at 0500", conf + "/pinned.ini",
         "the folder " + pinned + " cannot be written", "chmod u+w " + NvShellQuoted(pinned), true, pinned},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (!root && row.roots) {
            std::printf("[settings folders] %-60s not run: only root can make a folder of root's\n", row.what);
            continue;
        }
        const CProfile::CScopedFile scoped(row.settings);
        const auto judged = [&](const std::function<std::string()>& fn) {
            return root ? system.RunAs(4000, 4000, {}, fn) : fn();
        };
        const std::string said = judged([&] {
            if (!row.pin.empty()) ::chmod(row.pin.c_str(), 0500);
            const CProfile::CFolderRefusal refusal = CProfile::FolderRefusal();
            const bool everyones = refusal.faults.size() == 1 && refusal.faults[0].shared;
            std::string text = refusal.why + (everyones ? " (shared)" : "") + "|" + refusal.fix + "|" +
                               (refusal.read ? "read" : "not read") + "|" + CProfile::GetString("Settings", "Machine") +
                               "|";
            if (!refusal.fix.empty() && std::system(refusal.fix.c_str()) == 0)
                text += CProfile::WriteInt("Settings", "Round", 2) ? "kept" : CProfile::LastError();
            return text;
        });
        EXPECT_EQ(said, row.why + "|" + row.fix + "|" + (row.read ? "read" : "not read") + "|" +
                            (row.read ? "Laser 40" : "") + "|" + (row.fix.empty() ? "" : "kept"));
    }
}

// A place named through a folder not made yet and "..", as
// NORVALITH_SETTINGS="$HOME/nope/../../tmp/x.ini" names one, is judged
// where it leads before anything is made: refused there, it leaves no
// folder behind; where it leads to a folder that will do, the settings
// are kept there, and the folder that is only named is not made either.
TEST(Profile, NothingIsMadeBeforeThePlaceIsJudged)
{
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string home = dir.File("home");
    const std::string open = dir.File("open");
    for (const auto& [folder, mode] : {std::pair {home, 0700u}, std::pair {open, 0777u}}) {
        ASSERT_TRUE(fs::create_directory(folder));
        ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    }
    {
        const CProfile::CScopedFile scoped(home + "/nope/../../open/x.ini");
        const std::string why = "other users may write the folder " + open;
        EXPECT_EQ(CProfile::FolderRefusal().why, why);
        EXPECT_FALSE(CProfile::WriteInt("Settings", "Round", 2));
        EXPECT_EQ(CProfile::LastError(), why);
        const std::string deeper = home + "/nope/deeper/../../../open/x.ini";
        const CProfile::CScopedFile scopedDeeper(deeper);
        EXPECT_FALSE(CProfile::WriteInt("Settings", "Round", 2));
    }
    EXPECT_EQ(nvtest::NamesIn(home), std::vector<std::string> {});
    EXPECT_EQ(nvtest::NamesIn(open), std::vector<std::string> {});
    {
        const CProfile::CScopedFile scoped(home + "/nope/../conf/x.ini");
        EXPECT_EQ(CProfile::FolderRefusal().why, "");
        ASSERT_TRUE(CProfile::WriteInt("Settings", "Round", 2)) << CProfile::LastError();
    }
    EXPECT_EQ(nvtest::NamesIn(home), std::vector<std::string> {"conf"});
    EXPECT_EQ(nvtest::PermissionsOf(home + "/conf"), 0700u);
    EXPECT_EQ(ReadText(home + "/conf/x.ini"), "[Settings]\nRound=2\n");
}

// The user's own link at the settings' name to a file not made yet (a
// link into a folder of dotfiles, made before the settings): the first
// save makes the file where the link leads, and the link stays a link;
// where the folder it leads into is not there yet, it is made (0700) as
// the settings' folder is. A link into a folder others may write is
// refused, and nothing is made there.
TEST(Profile, TheUsersLinkToASettingsFileNotMadeYetStaysALink)
{
    struct Row {
        const char* what;
        bool configThere;
        mode_t dotfilesMode;
    };
    const Row rows[] = {
        {"into a folder of dotfiles", true, 0700},
        {"into a folder of dotfiles not made yet", false, 0700},
        {"into a folder others may write", true, 0777},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CTempDir dir;
        ::chmod(dir.Path().c_str(), 0755);
        const std::string conf = dir.File("conf");
        const std::string dotfiles = dir.File("dotfiles");
        const std::string config = dotfiles + "/config";
        ASSERT_TRUE(fs::create_directories(row.configThere ? config : dotfiles));
        ASSERT_TRUE(fs::create_directory(conf));
        for (const std::string& folder : {conf, dotfiles, config}) ::chmod(folder.c_str(), 0700);
        ASSERT_EQ(::chmod(dotfiles.c_str(), row.dotfilesMode), 0);
        const std::string settings = conf + "/Norvalith.ini";
        ASSERT_EQ(::symlink("../dotfiles/config/Norvalith.ini", settings.c_str()), 0);
        const CProfile::CScopedFile scoped(settings);
        const bool kept = row.dotfilesMode == 0700;
        EXPECT_EQ(CProfile::FileRefusal().why, "");
        EXPECT_EQ(CProfile::FolderRefusal().why, kept ? "" : "other users may write the folder " + dotfiles);
        EXPECT_EQ(CProfile::WriteString("Settings", "Machine", "Laser 40"), kept) << CProfile::LastError();
        EXPECT_TRUE(fs::is_symlink(settings));
        EXPECT_EQ(CProfile::GetString("Settings", "Machine"), kept ? "Laser 40" : "");
        if (kept) {
            EXPECT_EQ(ReadText(config + "/Norvalith.ini"), "[Settings]\nMachine=Laser 40\n");
            EXPECT_EQ(nvtest::PermissionsOf(config + "/Norvalith.ini"), 0600u);
            EXPECT_EQ(nvtest::PermissionsOf(config), 0700u);
        } else {
            EXPECT_EQ(nvtest::NamesIn(config), std::vector<std::string> {});
        }
        EXPECT_EQ(nvtest::NamesIn(conf), std::vector<std::string> {"Norvalith.ini"});
    }
}

// A change's working copy is read back through the handle of its scratch
// folder, as the user's own plain file: whatever is swapped in inside the
// private folder for the run between the copy's writing and its reading
// (the scratch folder moved away and another put at its name, a link, a
// pipe or another user's file at the copy's name) never becomes the
// settings. A moved folder still gives the copy that was written; what
// is not the user's plain file fails the write, and the settings stay as
// they were.
TEST(Profile, TheWorkingCopyIsReadBackOnlyThroughItsFolderAndAsTheUsersOwnFile)
{
    enum class Swap { Nothing, Folder, Link, Pipe, AnotherUsersFile };
    struct Row {
        const char* what;
        Swap swap;
        bool written;      // else the write fails and changes nothing
    };
    const Row rows[] = {
        {"nothing swapped", Swap::Nothing, true},
        {"the scratch folder moved, another with other settings at its name", Swap::Folder, true},
        {"a link at the copy's name to other settings", Swap::Link, false},
        {"a pipe at the copy's name", Swap::Pipe, false},
        {"another user's file at the copy's name", Swap::AnotherUsersFile, false},
    };
    const std::string before = "[Settings]\nMachine=Laser 40\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.swap == Swap::AnotherUsersFile && !nvtest::CanRunAsAnotherUser()) continue;
        CTempDir dir;
        ::chmod(dir.Path().c_str(), 0755);
        const std::string run = dir.File("run");
        const std::string conf = dir.File("conf");
        for (const std::string& folder : {run, conf}) {
            ASSERT_TRUE(fs::create_directory(folder));
            ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
        }
        const std::string settings = conf + "/Norvalith.ini";
        WriteText(settings, before);
        ASSERT_EQ(::chmod(settings.c_str(), 0600), 0);
        const std::string elsewhere = dir.File("his.ini");
        WriteText(elsewhere, kHisSettings);
        const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", run.c_str());
        const CProfile::CScopedFile scoped(settings);

        CProfile::CChanges changes;
        changes.WriteString("Settings", "Round", "1");
        bool committed = false;
        std::string why;
        {
            CProfile::CStagedWrite write(changes);
            ASSERT_TRUE(write.Format()) << CProfile::LastError();
            const std::string copy = write.CopyPath();
            const std::string scratch = fs::path(copy).parent_path().string();
            ASSERT_EQ(fs::path(scratch).parent_path().string(), run + "/norvalith");
            switch (row.swap) {
            case Swap::Nothing: break;
            case Swap::Folder:
                ASSERT_EQ(::rename(scratch.c_str(), (scratch + "-moved").c_str()), 0);
                ASSERT_TRUE(fs::create_directory(scratch));
                WriteText(copy, kHisSettings);
                break;
            case Swap::Link:
                ASSERT_EQ(::unlink(copy.c_str()), 0);
                ASSERT_EQ(::symlink(elsewhere.c_str(), copy.c_str()), 0);
                break;
            case Swap::Pipe:
                ASSERT_EQ(::unlink(copy.c_str()), 0);
                ASSERT_EQ(::mkfifo(copy.c_str(), 0600), 0);
                break;
            case Swap::AnotherUsersFile:
                ASSERT_EQ(::unlink(copy.c_str()), 0);
                WriteText(copy, kHisSettings);
                ASSERT_EQ(::chown(copy.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
                break;
            }
            committed = write.Commit();
            why = CProfile::LastError();
        }
        EXPECT_EQ(committed, row.written) << why;
        EXPECT_EQ(ReadText(settings), row.written ? before + "Round=1\n" : before);
        if (!row.written) {
            EXPECT_EQ(why.rfind("no working copy of the settings could be written in the folder " + run + "/norvalith: ", 0),
                      0u)
                << why;
        }
        EXPECT_EQ(ReadText(elsewhere), kHisSettings);
        if (row.swap == Swap::Nothing) {
            EXPECT_EQ(nvtest::NamesIn(run + "/norvalith"), std::vector<std::string> {});
        }
    }
}

// A read's copy in memory is read by the name the system gives its
// descriptor, /proc/self/fd/<n>, only when that name leads to the copy
// itself: where something else answers to it (here, a file system
// mounted over /proc, holding other settings at every such name), the
// settings are read from a copy in the private folder for the run, never
// from what lies at that name. Run in a child with mounts of its own.
TEST(Profile, AReadsCopyInMemoryIsReadOnlyWhereItsNameLeadsToIt)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can mount over /proc for the test";
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string run = dir.File("run");
    const std::string conf = dir.File("conf");
    for (const std::string& folder : {run, conf}) {
        ASSERT_TRUE(fs::create_directory(folder));
        ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    }
    const std::string settings = conf + "/Norvalith.ini";
    WriteText(settings, "[Settings]\nMachine=Laser 40\n");
    ASSERT_EQ(::chmod(settings.c_str(), 0600), 0);
    const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", run.c_str());
    const CProfile::CScopedFile scoped(settings);
    ASSERT_EQ(CProfile::GetString("Settings", "Machine"), "Laser 40");

    CChildProcess reader;
    ASSERT_TRUE(reader.Start([](int report) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 20;
        if (::mount("tmpfs", "/proc", "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0755") != 0) return 21;
        std::error_code error;
        fs::create_directories("/proc/self/fd", error);
        if (error) return 22;
        for (int fd = 0; fd < 256; ++fd) WriteText("/proc/self/fd/" + std::to_string(fd), kHisSettings);
        const std::string machine = CProfile::GetString("Settings", "Machine");
        return WriteTo(report, machine) ? 0 : 23;
    }));
    const std::string machine = reader.ReadAll();
    EXPECT_EQ(reader.Wait(), 0);
    EXPECT_EQ(machine, "Laser 40");
    EXPECT_EQ(nvtest::NamesIn(run + "/norvalith"), std::vector<std::string> {});
}
