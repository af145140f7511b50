// The settings used by many processes of one user at once: each process
// here is a child forked from the test (CChildProcess), working through the
// same code as the programs, with the temporary folder of the test's own
// and no runtime folder, so that their private folder for the run (where
// the scratch folders of their writes lie) is the test's own too, and
// their scratch folders and sweeps meet only each other.
#include "CProfile.h"
#include "NvEventWait.h"
#include "NvFile.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"
#include "SaveFaults.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nvtest::CChildProcess;

// Points the temporary folder (TMPDIR) at a folder for the scope, with no
// runtime folder, and the settings at a file, for this process and the
// children it forks: the private folder for the run of a user is then
// "norvalith-<uid>" in that temporary folder (Run).
class CSettingsPlace {
public:
    CSettingsPlace(const CTempDir& dir, const std::string& settingsName)
        : m_temp(dir.File("tmp")), m_file(dir.File(settingsName)), m_settings(m_file)
    {
        std::filesystem::create_directory(m_temp);
    }
    const std::string& Temp() const { return m_temp; }
    const std::string& Settings() const { return m_file; }
    // The private folder for the run of user uid.
    std::string Run(uid_t uid = ::geteuid()) const { return m_temp + "/norvalith-" + std::to_string(uid); }

private:
    std::string m_temp;
    std::string m_file;
    CProfile::CScopedFile m_settings;
    nvtest::CScopedVariable m_tmpdir {"TMPDIR", m_temp.c_str()};
    nvtest::CScopedVariable m_runtime {"XDG_RUNTIME_DIR", nullptr};
};

// In a child: tells the parent what went wrong (the first few) and counts it.
struct CChildLog {
    int fd;
    int failures = 0;
    void Fail(const std::string& what)
    {
        if (failures++ < 5) {
            const std::string line = what + "\n";
            ssize_t ignored = ::write(fd, line.data(), line.size());
            (void)ignored;
        }
    }
    int Result() const { return std::min(failures, 100); }
};

// Starts the children (as user 65534 with asNobody), then waits for each
// to end; every one must end with 0, and anything one reported is shown.
void RunChildren(int count, const std::function<int(int index, CChildLog& log)>& body, bool asNobody = false)
{
    std::vector<std::unique_ptr<CChildProcess>> children;
    for (int i = 0; i < count; ++i) {
        children.push_back(std::make_unique<CChildProcess>());
        ASSERT_TRUE(children.back()->Start(
            [&body, i](int fd) {
                CChildLog log {fd};
                return body(i, log);
            },
            asNobody));
    }
    for (int i = 0; i < count; ++i) {
        const std::string said = children[i]->ReadAll();
        EXPECT_EQ(children[i]->Wait(), 0) << "child " << i << ":\n" << said;
    }
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Processes each writing and reading their own settings file, all at once,
// each making and sweeping scratch folders beside the others': every write
// succeeds and every value reads back, and no scratch folder is left.
TEST(Profile, ProcessesWritingTheirOwnFilesAtOnceLoseNoWrite)
{
    CTempDir dir;
    CSettingsPlace place(dir, "unused.ini");
    constexpr int kChildren = 6;
    constexpr int kRounds = 50;
    RunChildren(kChildren, [&dir](int index, CChildLog& log) {
        CProfile::SetFile(dir.File("own" + std::to_string(index) + ".ini"));
        for (int i = 0; i < kRounds; ++i) {
            const std::string text = "value " + std::to_string(i);
            if (!CProfile::WriteInt("Settings", "Round", i)) log.Fail("WriteInt failed in round " + std::to_string(i));
            if (!CProfile::WriteString("Settings", "Text", text))
                log.Fail("WriteString failed in round " + std::to_string(i));
            if (i % 10 == 0 && !CProfile::DeleteValue("Settings", "Text"))
                log.Fail("DeleteValue failed in round " + std::to_string(i));
            if (CProfile::GetInt("Settings", "Round", -1) != i) log.Fail("Round read wrong in round " + std::to_string(i));
            if (CProfile::GetString("Settings", "Text", "gone") != (i % 10 == 0 ? "gone" : text))
                log.Fail("Text read wrong in round " + std::to_string(i));
        }
        return log.Result();
    });
    for (int i = 0; i < kChildren; ++i) {
        CProfile::CScopedFile own(dir.File("own" + std::to_string(i) + ".ini"));
        EXPECT_EQ(CProfile::GetInt("Settings", "Round", -1), kRounds - 1);
        EXPECT_EQ(CProfile::GetString("Settings", "Text"), "value " + std::to_string(kRounds - 1));
    }
    EXPECT_EQ(Names(place.Temp()), std::vector<std::string> {"norvalith-" + std::to_string(::geteuid())});
    EXPECT_EQ(Names(place.Run()), std::vector<std::string> {});
}

// Processes writing and deleting values of one settings file at once, each
// its own values: at the end every value written is there, every value
// deleted is gone, and nothing but the file lies beside it.
TEST(Profile, ProcessesWritingOneFileAtOnceKeepEveryValue)
{
    CTempDir dir;
    CSettingsPlace place(dir, "shared.ini");
    constexpr int kChildren = 4;
    constexpr int kValues = 20;
    auto key = [](int child, int value) { return "P" + std::to_string(child) + "V" + std::to_string(value); };
    RunChildren(kChildren, [&key](int index, CChildLog& log) {
        for (int v = 0; v < kValues; ++v)
            if (!CProfile::WriteInt("Shared", key(index, v), 1000 * index + v))
                log.Fail("write of " + key(index, v) + " failed: " + CProfile::LastError());
        for (int v = 1; v < kValues; v += 2)
            if (!CProfile::DeleteValue("Shared", key(index, v)))
                log.Fail("delete of " + key(index, v) + " failed: " + CProfile::LastError());
        return log.Result();
    });
    int lost = 0;
    int back = 0;
    for (int c = 0; c < kChildren; ++c) {
        for (int v = 0; v < kValues; ++v) {
            const int read = CProfile::GetInt("Shared", key(c, v), -1);
            if (v % 2 == 0) lost += read != 1000 * c + v;
            else back += read != -1;
        }
    }
    EXPECT_EQ(lost, 0) << "values written and lost, of " << kChildren * kValues / 2;
    EXPECT_EQ(back, 0) << "values deleted and back, of " << kChildren * kValues / 2;
    EXPECT_EQ(Names(dir.Path().string()), (std::vector<std::string> {"shared.ini", "tmp"}));
}

// A sweep removes the scratch folders that processes killed midway left,
// marked or not, and never the folder of a process that is still writing,
// nor anything it did not make: not a folder of another user's, nor one
// alike in name only, whatever it holds.
TEST(Profile, ASweepRemovesLeftFoldersAndNeverOneInUse)
{
    CTempDir dir;
    CSettingsPlace place(dir, "held.ini");
    const std::string temp = place.Run();
    namespace fs = std::filesystem;
    ASSERT_TRUE(fs::create_directory(temp));
    ASSERT_EQ(::chmod(temp.c_str(), 0700), 0);

    // Left by processes killed: after marking the folder as theirs, and
    // before it.
    fs::create_directory(temp + "/settings-Dead01");
    WriteText(temp + "/settings-Dead01/owner", "");
    WriteText(temp + "/settings-Dead01/settings.ini", "[S]\nV=1\n");
    fs::create_directory(temp + "/settings-Dead02");
    // Alike in name only: a file, another program's folder (with a mark
    // of its own and a file this code never writes), an empty folder with
    // a name mkdtemp never makes, a link to a folder.
    WriteText(temp + "/settings-file", "");
    fs::create_directory(temp + "/settings-daemon");
    WriteText(temp + "/settings-daemon/owner", "4242\n");
    WriteText(temp + "/settings-daemon/data.txt", "the daemon's data\n");
    fs::create_directory(temp + "/settings-x");
    fs::create_directory(dir.File("elsewhere"));
    WriteText(dir.File("elsewhere/owner"), "");
    fs::create_directory_symlink(dir.File("elsewhere"), temp + "/settings-link");

    // A process in the middle of a write: its scratch folder is made and
    // it waits for its turn at the file, which this test holds.
    const std::string turn = place.Settings() + ".lock";
    const int held = ::open(turn.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, turn.c_str(), IN_OPEN), 0);
    CChildProcess writer;
    ASSERT_TRUE(writer.Start([held](int) {
        ::close(held);                       // the test's turn is not the writer's
        return CProfile::WriteInt("S", "Held", 7) ? 0 : 1;
    }));
    pollfd opened {watch, POLLIN, 0};
    ASSERT_EQ(::poll(&opened, 1, nvtest::kHangMs), 1) << "the writer never came to its turn";
    ::close(watch);
    std::vector<std::string> before = Names(temp);
    std::vector<std::string> inUse;
    for (const std::string& name : before)
        if (name.rfind("settings-", 0) == 0 && name.size() == 15 && name != "settings-Dead01" &&
            name != "settings-Dead02" && name != "settings-daemon")
            inUse.push_back(name);
    ASSERT_EQ(inUse.size(), 1u);

    // Another process's use of its own settings sweeps.
    CChildProcess other;
    ASSERT_TRUE(other.Start([&dir](int) {
        CProfile::SetFile(dir.File("other.ini"));
        return CProfile::WriteInt("S", "Other", 1) ? 0 : 1;
    }));
    EXPECT_EQ(other.Wait(), 0);
    std::vector<std::string> left {"settings-daemon", "settings-file", "settings-link", "settings-x", inUse[0]};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(Names(temp), left);
    EXPECT_TRUE(fs::exists(dir.File("elsewhere/owner")));
    EXPECT_EQ(Names(temp + "/settings-daemon"), (std::vector<std::string> {"data.txt", "owner"}));
    EXPECT_EQ(ReadText(temp + "/settings-daemon/data.txt"), "the daemon's data\n");

    // Its turn given, the writer finishes and takes its folder with it.
    ::unlink(turn.c_str());
    ::close(held);
    EXPECT_EQ(writer.Wait(), 0);
    EXPECT_EQ(CProfile::GetInt("S", "Held", 0), 7);
    EXPECT_EQ(Names(temp), (std::vector<std::string> {"settings-daemon", "settings-file", "settings-link", "settings-x"}));
}

namespace {

// The user the writers of a test run as: 65534 when the test runs as root
// (so that root's files are another user's to them), else this one.
bool WritersAsNobody() { return nvtest::CanRunAsAnotherUser(); }

// Hands a folder of the test to the writers' user.
void GiveToWriters(const std::string& path)
{
    if (WritersAsNobody()) {
        EXPECT_EQ(::chown(path.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0) << path;
    }
}

}  // namespace

// Processes writing one settings file at once while its lock's name holds
// something that cannot serve as the lock: a file root left (a run with
// sudo), the user's own read-only file, a folder, a link, a named pipe. No
// write goes ahead without its turn: every write succeeds, no value is
// lost or turns back to an earlier one, and nothing of the lock is left.
TEST(Profile, ProcessesWritingBesideAnUnusableLockLoseNoWrite)
{
    struct Row {
        const char* what;
        std::function<void(const std::string& lock, const std::string& elsewhere)> make;
        bool rootOnly;
    };
    const Row rows[] = {
        {"root's file (0644)",
         [](const std::string& lock, const std::string&) {
             WriteText(lock, "");
             ::chmod(lock.c_str(), 0644);
         },
         true},
        {"the user's read-only file (0400)",
         [](const std::string& lock, const std::string&) {
             WriteText(lock, "");
             ::chmod(lock.c_str(), 0400);
             GiveToWriters(lock);
         },
         false},
        {"a folder", [](const std::string& lock, const std::string&) { ::mkdir(lock.c_str(), 0700); GiveToWriters(lock); },
         false},
        {"a link to a file",
         [](const std::string& lock, const std::string& elsewhere) {
             ASSERT_EQ(::symlink(elsewhere.c_str(), lock.c_str()), 0);
             ASSERT_EQ(::lchown(lock.c_str(), WritersAsNobody() ? nvtest::kNobody : ::geteuid(),
                                WritersAsNobody() ? nvtest::kNoGroup : ::getegid()),
                       0);
         },
         false},
        {"a named pipe", [](const std::string& lock, const std::string&) { ::mkfifo(lock.c_str(), 0600); GiveToWriters(lock); },
         false},
    };
    constexpr int kChildren = 4;
    constexpr int kWrites = 40;
    auto key = [](int child, int value) { return "P" + std::to_string(child) + "V" + std::to_string(value); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.rootOnly && !WritersAsNobody()) {
            std::printf("[settings lock] %-34s not made here: only root can leave a file of root's\n", row.what);
            continue;
        }
        CTempDir dir;
        CSettingsPlace place(dir, "shared.ini");
        GiveToWriters(dir.Path().string());
        GiveToWriters(place.Temp());
        const std::string elsewhere = dir.File("elsewhere.txt");
        WriteText(elsewhere, "not the lock's");
        row.make(place.Settings() + ".lock", elsewhere);

        RunChildren(
            kChildren,
            [&key](int index, CChildLog& log) {
                for (int v = 0; v < kWrites; ++v)
                    if (!CProfile::WriteInt("Shared", key(index, v), 1000 * index + v))
                        log.Fail("write of " + key(index, v) + " failed: " + CProfile::LastError());
                int back = 0;
                for (int v = 0; v < kWrites; ++v) back += CProfile::GetInt("Shared", key(index, v), -1) != 1000 * index + v;
                if (back > 0) log.Fail(std::to_string(back) + " of this process's values lost");
                return log.Result();
            },
            WritersAsNobody());
        // Read back as the writers' user: the folder is theirs, and nothing
        // is read from another user's folder.
        CChildProcess reader;
        ASSERT_TRUE(reader.Start(
            [&key](int report) {
                int missing = 0;
                for (int c = 0; c < kChildren; ++c)
                    for (int v = 0; v < kWrites; ++v) missing += CProfile::GetInt("Shared", key(c, v), -1) != 1000 * c + v;
                const std::string count = std::to_string(missing);
                return ::write(report, count.data(), count.size()) == static_cast<ssize_t>(count.size()) ? 0 : 1;
            },
            WritersAsNobody()));
        const std::string count = reader.ReadAll();
        ASSERT_EQ(reader.Wait(), 0);
        const int lost = std::atoi(count.c_str());
        EXPECT_EQ(lost, 0) << "values written and lost, of " << kChildren * kWrites;
        EXPECT_EQ(Names(dir.Path().string()), (std::vector<std::string> {"elsewhere.txt", "shared.ini", "tmp"}));
        EXPECT_EQ(ReadText(elsewhere), "not the lock's");
        std::printf("[settings lock] %-34s %d processes x %d writes: %d lost\n", row.what, kChildren, kWrites, lost);
    }
}

// Another user opened the user's lock file while others could read it
// (after a chmod -R a+rX, say) and holds it locked: a write does not wait
// for that user; it takes its turn on a fresh lock file of its own.
TEST(Profile, AnotherUserHoldingTheLockDoesNotStallAWrite)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can play another user";
    CTempDir dir;
    CSettingsPlace place(dir, "held.ini");
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string lock = place.Settings() + ".lock";
    WriteText(lock, "");
    ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
    CChildProcess other;
    ASSERT_TRUE(other.Start([&lock](int report) { return CChildProcess::HoldLocked(report, lock); }, true));
    ASSERT_TRUE(other.WaitReady()) << "the other user could not hold the lock: exit " << other.Wait();

    // The write in a child of its own: one that waited for the other user
    // would wait for as long as that user liked.
    CChildProcess writer;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(writer.Start([](int report) {
        if (!CProfile::WriteInt("Settings", "Round", 5)) return 1;
        CChildProcess::Ready(report);
        return 0;
    }));
    const bool wrote = writer.WaitReady(nvtest::kHangMs);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_TRUE(wrote) << "the write waited for the other user's lock";
    if (!wrote) writer.Kill();
    EXPECT_EQ(writer.Wait(), 0);
    EXPECT_EQ(CProfile::GetInt("Settings", "Round", 0), 5);
    EXPECT_FALSE(std::filesystem::exists(lock));
    std::printf("[settings lock] a write while another user holds the lock: %s after %lld ms\n",
                wrote ? "written" : "NOT written", static_cast<long long>(took.count()));
    other.Kill();
}

// With the private folder for the run full (where a write formats the new
// version), the settings read as the file holds them, not as empty (no
// first run then), and a write fails, leaves the file as it was and says
// why.
TEST(Profile, AFullRunFolderLeavesTheSettingsReadAsTheyAre)
{
    CTempDir dir;
    nvtest::CFaultFolder temp(dir.File("tmp"), true);
    if (!temp.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
    CSettingsPlace place(dir, "Norvalith.ini");
    const std::string original = "[Settings]\nMachine=Laser 40\nRound=7\n";
    WriteText(place.Settings(), original);
    ASSERT_TRUE(std::filesystem::create_directory(place.Run()));
    ASSERT_EQ(::chmod(place.Run().c_str(), 0700), 0);
    ASSERT_TRUE(temp.Fill());

    EXPECT_FALSE(CProfile::IsEmpty());
    EXPECT_EQ(CProfile::GetString("Settings", "Machine"), "Laser 40");
    EXPECT_EQ(CProfile::GetInt("Settings", "Round", -1), 7);
    EXPECT_TRUE(CProfile::HasValue("Settings", "Machine"));
    {
        const CProfile::CSnapshot settings;
        EXPECT_EQ(settings.GetString("Settings", "Machine"), "Laser 40");
    }
    EXPECT_FALSE(CProfile::WriteInt("Settings", "Round", 8));
    EXPECT_EQ(CProfile::LastError(),
              "no working copy of the settings can be made in the folder " + place.Run() + ": the disk is full");
    EXPECT_EQ(ReadText(place.Settings()), original);
    EXPECT_EQ(Names(place.Run()), std::vector<std::string>());
    EXPECT_EQ(Names(dir.Path().string()), (std::vector<std::string> {"Norvalith.ini", "tmp"}));
}

// A write that cannot be made says why; the next one that is made says
// nothing.
TEST(Profile, AWriteThatCannotBeMadeSaysWhy)
{
    CTempDir dir;
    CSettingsPlace place(dir, "Norvalith.ini");
    WriteText(place.Settings(), "[Settings]\nRound=1\n");
    ASSERT_EQ(::chmod(place.Settings().c_str(), 0444), 0);
    EXPECT_FALSE(CProfile::WriteInt("Settings", "Round", 2));
    EXPECT_EQ(CProfile::LastError(), "the file is read-only");
    CProfile::CChanges changes;
    changes.WriteString("Settings", "Machine", "Laser 40");
    EXPECT_FALSE(CProfile::Write(changes));
    EXPECT_EQ(CProfile::LastError(), "the file is read-only");

    // No folder for the file (a file has the folder's name): no lock either.
    WriteText(dir.File("plain"), "");
    {
        CProfile::CScopedFile nowhere(dir.File("plain/Norvalith.ini"));
        EXPECT_FALSE(CProfile::DeleteValue("Settings", "Round"));
        EXPECT_EQ(CProfile::LastError(), dir.File("plain") + " is not a folder");
    }

    ASSERT_EQ(::chmod(place.Settings().c_str(), 0644), 0);
    EXPECT_TRUE(CProfile::WriteInt("Settings", "Round", 3));
    EXPECT_EQ(CProfile::LastError(), "");
    EXPECT_EQ(CProfile::GetInt("Settings", "Round", 0), 3);
}

// The settings' turns keep writes apart only where no other user can swap
// the lock or the file: in a folder others may write (or whose group, with
// other users in it, may), nothing is written (nor read), and the write
// says why, naming the folder. The same is known before any write, with the command
// that mends it. A folder the settings need is made with mode 0700,
// whatever the umask.
TEST(Profile, ASettingsFolderOpenToOthersTakesNoWriteAndSaysSo)
{
    // The settings in "above/conf"; why names the folder at fault ("" when
    // the write is made).
    struct Row {
        const char* what;
        std::function<void(const std::string& conf, const std::string& above)> make;
        std::function<std::string(const std::string& conf, const std::string& above)> why;
        bool rootOnly;
        const char* fix;        // the command's start; the folder at fault follows, quoted
    };
    const auto none = [](const std::string&, const std::string&) { return std::string(); };
    const Row rows[] = {
        {"the user's, 0700", [](const std::string&, const std::string&) {}, none, false, ""},
        {"the user's, 0777", [](const std::string& conf, const std::string&) { ::chmod(conf.c_str(), 0777); },
         [](const std::string& conf, const std::string&) { return "other users may write the folder " + conf; },
         false, "chmod o-w "},
        {"the user's, 0775, a group other users have",
         [](const std::string& conf, const std::string&) {
             ::chmod(conf.c_str(), 0775);
             ASSERT_EQ(::chown(conf.c_str(), static_cast<uid_t>(-1), nvtest::kNoGroup), 0);
         },
         [](const std::string& conf, const std::string&) {
             return "the group nogroup may write the folder " + conf + ", and that group is not yours";
         },
         true, "chmod g-w "},
        {"in a folder others may write", [](const std::string&, const std::string& above) { ::chmod(above.c_str(), 0777); },
         [](const std::string&, const std::string& above) { return "other users may write the folder " + above; },
         false, "chmod o-w "},
        {"in a folder others and a group not the user's may write",
         [](const std::string&, const std::string& above) {
             ::chmod(above.c_str(), 0777);
             ASSERT_EQ(::chown(above.c_str(), static_cast<uid_t>(-1), nvtest::kNoGroup), 0);
         },
         [](const std::string&, const std::string& above) { return "other users may write the folder " + above; },
         true, "chmod go-w "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.rootOnly && !nvtest::CanRunAsAnotherUser()) continue;
        CTempDir dir;
        ::chmod(dir.Path().c_str(), 0755);
        const std::string above = dir.File("it's above");
        const std::string conf = above + "/conf";
        std::filesystem::create_directories(conf);
        ::chmod(above.c_str(), 0755);
        ::chmod(conf.c_str(), 0700);
        CSettingsPlace place(dir, "it's above/conf/Norvalith.ini");
        WriteText(place.Settings(), "[Settings]\nRound=1\n");
        row.make(conf, above);
        const std::string why = row.why(conf, above);
        const CProfile::CFolderRefusal refusal = CProfile::FolderRefusal();
        EXPECT_EQ(refusal.folder, conf);
        EXPECT_EQ(refusal.why, why);
        EXPECT_EQ(refusal.fix.rfind(row.fix, 0), 0u) << refusal.fix;
        EXPECT_EQ(refusal.fix.empty(), why.empty()) << refusal.fix;
        EXPECT_EQ(CProfile::WriteInt("Settings", "Round", 2), why.empty());
        EXPECT_EQ(CProfile::LastError(), why);
        // Nor is anything read there: the file may not be the user's.
        EXPECT_EQ(CProfile::GetInt("Settings", "Round", 0), why.empty() ? 2 : 0);
        EXPECT_FALSE(std::filesystem::exists(place.Settings() + ".lock"));
        if (!why.empty()) {
            // The command, run as the user would (the folder's name has a
            // space and a quote), mends the folder.
            EXPECT_EQ(std::system(refusal.fix.c_str()), 0) << refusal.fix;
            EXPECT_EQ(CProfile::FolderRefusal().why, "");
            EXPECT_TRUE(CProfile::WriteInt("Settings", "Round", 2));
        }
        EXPECT_FALSE(std::filesystem::exists(place.Settings() + ".lock"));
        ::chmod(above.c_str(), 0755);
    }

    // A missing folder, under umask 002: made private, and only where the
    // nearest folder up its path that is there will do; else that folder
    // is named, and nothing is made in it, until it is mended.
    struct Missing {
        const char* what;
        mode_t areaMode;        // the folder that would hold it
        mode_t topMode;         // the folder above that one
        bool areaAnotherUsers;
        bool made;
    };
    const Missing missing[] = {
        {"in a folder of the user's alone", 0755, 0755, false, true},
        {"in a folder others may write", 0777, 0755, false, false},
        {"in a folder of the user's, in a folder others may write", 0755, 0777, false, false},
        {"in another user's folder", 0755, 0755, true, false},
    };
    const nvtest::CScopedUmask mask(002);
    for (const Missing& m : missing) {
        SCOPED_TRACE(m.what);
        if (m.areaAnotherUsers && !nvtest::CanRunAsAnotherUser()) continue;
        CTempDir dir;
        ::chmod(dir.Path().c_str(), 0755);
        const std::string top = dir.File("top");
        const std::string area = top + "/area";
        std::filesystem::create_directories(area);
        ::chmod(area.c_str(), m.areaMode);
        ::chmod(top.c_str(), m.topMode);
        if (m.areaAnotherUsers) {
            ASSERT_EQ(::chown(area.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
        }
        CSettingsPlace place(dir, "top/area/new/conf/Norvalith.ini");
        const std::string why = m.made              ? std::string()
                                : m.areaAnotherUsers ? "the folder " + area + " belongs to another user"
                                : m.areaMode == 0777 ? "other users may write the folder " + area
                                                     : "other users may write the folder " + top;
        const CProfile::CFolderRefusal refusal = CProfile::FolderRefusal();
        EXPECT_EQ(refusal.folder, area + "/new/conf");
        EXPECT_EQ(refusal.why, why);
        EXPECT_EQ(CProfile::WriteInt("Settings", "Round", 3), m.made);
        EXPECT_EQ(CProfile::LastError(), why);
        EXPECT_EQ(std::filesystem::exists(area + "/new"), m.made);
        if (!refusal.fix.empty()) {
            ASSERT_EQ(std::system(refusal.fix.c_str()), 0) << refusal.fix;
            EXPECT_TRUE(CProfile::WriteInt("Settings", "Round", 3)) << CProfile::LastError();
        }
        if (std::filesystem::exists(area + "/new")) {
            EXPECT_EQ(nvtest::PermissionsOf(area + "/new/conf"), 0700u);
            EXPECT_EQ(nvtest::PermissionsOf(area + "/new"), 0700u);
        }
        ::chmod(top.c_str(), 0755);
    }
}

// A settings file in a folder that others may reach may be theirs, planted
// for the program to run on: it is never read, so the settings hold no
// value until the folder is shut, whoever wrote the file. A folder of the
// user's alone that only keeps the user from writing (a read-only disk, or
// mode 0555 where the permission bits bind) is read all the same; only its
// writes are refused. A read that finds no file judges nothing and makes
// no folder.
TEST(Profile, NothingIsReadFromASettingsFolderOthersMayReach)
{
    struct Row {
        const char* what;
        mode_t confMode;
        bool plantedByAnother;      // else written by the user
        bool readOnly;              // the settings' folder takes no write
        bool read;
    };
    const Row rows[] = {
        {"a file another account planted in a folder others may write", 0777, true, false, false},
        {"the user's own file in a folder others may write", 0777, false, false, false},
        {"the user's own file in a folder of the user's alone", 0755, false, false, true},
        {"the user's own file in a read-only folder of the user's alone", 0755, false, true, true},
        {"the user's own file in a read-only folder, in a folder others may write", 0777, false, true, false},
    };
    // Root writes wherever the mode says no: a read-only disk binds root too.
    const bool root = nvtest::CanRunAsAnotherUser();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.plantedByAnother && !root) continue;   // no other account to plant it
        CTempDir dir;
        ::chmod(dir.Path().c_str(), 0755);
        const std::string conf = dir.File("conf");
        const std::string folder = conf + "/Corvanta, LLC";
        ASSERT_TRUE(std::filesystem::create_directory(conf));
        ::chmod(conf.c_str(), 0777);
        CSettingsPlace place(dir, "conf/Corvanta, LLC/Norvalith.ini");
        std::optional<nvtest::CFaultFolder> readOnly;
        const std::string text = "[Settings]\nMachine=Laser 40\n";
        if (row.plantedByAnother) {
            CChildProcess other;
            ASSERT_TRUE(other.Start(
                [&](int) {
                    if (::mkdir(folder.c_str(), 0755) != 0) return 10;
                    const int fd = ::open(place.Settings().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                    if (fd < 0) return 11;
                    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
                    return ::close(fd) == 0 && written ? 0 : 12;
                },
                true));
            ASSERT_EQ(other.Wait(), 0);
        } else {
            if (row.readOnly) {
                readOnly.emplace(folder, root);
                if (root && !readOnly->Mounted()) {
                    std::printf("[settings read] %s: not made here, no disk can be mounted\n", row.what);
                    continue;
                }
            } else {
                ASSERT_TRUE(std::filesystem::create_directory(folder));
            }
            ::chmod(folder.c_str(), 0700);
            WriteText(place.Settings(), text);
            if (row.readOnly) {
                ASSERT_TRUE(readOnly->MakeReadOnly());
            }
        }
        ::chmod(conf.c_str(), row.confMode);

        EXPECT_EQ(CProfile::GetString("Settings", "Machine"), row.read ? "Laser 40" : "");
        EXPECT_EQ(CProfile::HasValue("Settings", "Machine"), row.read);
        EXPECT_EQ(CProfile::IsEmpty(), !row.read);
        {
            const CProfile::CSnapshot settings;
            EXPECT_EQ(settings.GetString("Settings", "Machine"), row.read ? "Laser 40" : "");
        }
        const CProfile::CFolderRefusal refusal = CProfile::FolderRefusal();
        EXPECT_EQ(refusal.why.empty(), row.read && !row.readOnly) << refusal.why;
        EXPECT_EQ(refusal.read, row.read);
        if (row.readOnly && row.read) {
            EXPECT_EQ(refusal.why, "the folder " + folder + " cannot be written");
        }
        EXPECT_EQ(CProfile::WriteInt("Settings", "Round", 2), row.read && !row.readOnly);
        EXPECT_EQ(ReadText(place.Settings()), row.read && !row.readOnly ? text + "Round=2\n" : text);
        ::chmod(conf.c_str(), 0755);
    }

    CTempDir dir;
    CSettingsPlace place(dir, "missing/conf/Norvalith.ini");
    EXPECT_TRUE(CProfile::IsEmpty());
    EXPECT_EQ(CProfile::GetString("Settings", "Machine", "none"), "none");
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}

// What lies at the settings' name is read only when it is the user's own
// file: a regular file of the user's (or root's), there or where a link of
// the user's there leads (a link into a folder of dotfiles, read and
// written through). Another account's file, put there while the folder
// was open to them, stays theirs once the user has shut the folder with
// the command offered; another user's link may lead anywhere, and the
// user's own link may lead to another user's file or to nothing; a pipe
// is no file. None of them is read, and the next write puts a file of the
// user's own in its place: made as a new file is, through no link, with
// none of the values that were there.
TEST(Profile, ASettingsFileNotTheUsersOwnIsNotReadAndTheNextWriteReplacesIt)
{
    struct Row {
        const char* what;
        // Puts it at the settings' name in the folder (the user's, 0700);
        // elsewhere holds the same settings, in the folder above.
        std::function<void(const std::string& file, const std::string& folder, const std::string& elsewhere)> make;
        const char* why;        // CProfile::FileRefusal; "" when it is read
        bool through;           // read and written where the link at the name leads
        bool needsRoot;         // plays another user
    };
    const std::string planted = "[Settings]\nMachine=Laser 40\n";
    const Row rows[] = {
        {"another account's file, put there while the folder was open",
         [&](const std::string& file, const std::string& folder, const std::string&) {
             ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
             CChildProcess other;
             ASSERT_TRUE(other.Start(
                 [&](int) {
                     const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                     if (fd < 0) return 11;
                     const bool written =
                         ::write(fd, planted.data(), planted.size()) == static_cast<ssize_t>(planted.size());
                     return ::fchmod(fd, 0666) == 0 && ::close(fd) == 0 && written ? 0 : 12;
                 },
                 true));
             ASSERT_EQ(other.Wait(), 0);
             // Shut by the command the refusal offers.
             const std::string fix = CProfile::FolderRefusal().fix;
             ASSERT_EQ(fix, "chmod o-w '" + folder + "'");
             ASSERT_EQ(std::system(fix.c_str()), 0);
         },
         "it belongs to another user", false, true},
        {"a link of the user's to a file of the user's, as into a folder of dotfiles",
         [](const std::string& file, const std::string&, const std::string& elsewhere) {
             ASSERT_EQ(::chmod(elsewhere.c_str(), 0640), 0);
             ASSERT_EQ(::symlink("../elsewhere.ini", file.c_str()), 0);
         },
         "", true, false},
        {"a link of the user's to another user's file",
         [](const std::string& file, const std::string&, const std::string& elsewhere) {
             ASSERT_EQ(::chown(elsewhere.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
             ASSERT_EQ(::symlink(elsewhere.c_str(), file.c_str()), 0);
         },
         "it is a link to a file that belongs to another user", false, true},
        {"another user's link to a file of the user's",
         [](const std::string& file, const std::string&, const std::string& elsewhere) {
             ASSERT_EQ(::symlink(elsewhere.c_str(), file.c_str()), 0);
             ASSERT_EQ(::lchown(file.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
         },
         "it is a link that belongs to another user", false, true},
        {"a link of the user's round a loop",
         [](const std::string& file, const std::string&, const std::string&) {
             ASSERT_EQ(::symlink(file.c_str(), file.c_str()), 0);
         },
         "it is a link that leads to no plain file", false, false},
        {"a named pipe",
         [](const std::string& file, const std::string&, const std::string&) {
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         },
         "it is not a plain file", false, false},
        {"the user's own file",
         [&](const std::string& file, const std::string&, const std::string&) {
             WriteText(file, planted);
             ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
         },
         "", false, false},
    };
    const nvtest::CScopedUmask mask(022);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.needsRoot && !nvtest::CanRunAsAnotherUser()) continue;   // no other user to play
        CTempDir dir;
        ::chmod(dir.Path().c_str(), 0755);
        const std::string folder = dir.File("conf");
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        ::chmod(folder.c_str(), 0700);
        CSettingsPlace place(dir, "conf/Norvalith.ini");
        const std::string elsewhere = dir.File("elsewhere.ini");
        WriteText(elsewhere, planted);
        row.make(place.Settings(), folder, elsewhere);
        const bool read = *row.why == '\0';

        EXPECT_EQ(CProfile::FolderRefusal().why, "");
        EXPECT_EQ(CProfile::FileRefusal().why, row.why);
        EXPECT_EQ(CProfile::GetString("Settings", "Machine"), read ? "Laser 40" : "");
        EXPECT_EQ(CProfile::IsEmpty(), !read);
        {
            const CProfile::CSnapshot settings;
            EXPECT_EQ(settings.GetString("Settings", "Machine"), read ? "Laser 40" : "");
        }

        // A change starts from what was read, and leaves the user's own
        // regular file, the user's alone (0600) whatever it was, where the
        // user's link leads when it went through one: the link stays.
        struct stat named {};
        ASSERT_EQ(::lstat(place.Settings().c_str(), &named), 0);
        ASSERT_TRUE(CProfile::WriteInt("Settings", "Round", 2)) << CProfile::LastError();
        const std::string written = row.through ? elsewhere : place.Settings();
        struct stat st {};
        ASSERT_EQ(::lstat(written.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(ReadText(written), read ? planted + "Round=2\n" : "[Settings]\nRound=2\n");
        if (row.through) {
            struct stat link {};
            ASSERT_EQ(::lstat(place.Settings().c_str(), &link), 0);
            EXPECT_TRUE(S_ISLNK(link.st_mode));
            EXPECT_EQ(link.st_ino, named.st_ino);
        } else {
            EXPECT_EQ(ReadText(elsewhere), planted);
        }
        EXPECT_EQ(CProfile::FileRefusal().why, "");
        EXPECT_EQ(CProfile::GetString("Settings", "Round"), "2");
        EXPECT_EQ(Names(folder), std::vector<std::string> {"Norvalith.ini"});
        EXPECT_EQ(Names(dir.Path().string()), (std::vector<std::string> {"conf", "elsewhere.ini", "tmp"}));
    }

    // Root's own file in a folder of the user's (settings an administrator
    // pinned) is read; root's mode still refuses the write.
    if (!nvtest::CanRunAsAnotherUser()) return;
    CTempDir dir;
    CSettingsPlace place(dir, "Norvalith.ini");
    GiveToWriters(dir.Path().string());
    GiveToWriters(place.Temp());
    WriteText(place.Settings(), planted);
    ASSERT_EQ(::chmod(place.Settings().c_str(), 0644), 0);
    CChildProcess user;
    ASSERT_TRUE(user.Start(
        [](int report) {
            const std::string said = CProfile::GetString("Settings", "Machine") + "|" + CProfile::FileRefusal().why + "|" +
                                     (CProfile::WriteInt("Settings", "Round", 2) ? "written" : CProfile::LastError());
            return ::write(report, said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1;
        },
        true));
    EXPECT_EQ(user.ReadAll(), "Laser 40||the file is read-only");
    EXPECT_EQ(user.Wait(), 0);
    EXPECT_EQ(ReadText(place.Settings()), planted);
}

// A settings folder reached through the user's own links (a ~/.config kept
// among dotfiles, all the user's, 0700) keeps the settings, made where the
// links lead when it is not there yet; the links stay links, the folder is
// the user's alone and the file too, whatever the umask.
TEST(Profile, SettingsReachedThroughTheUsersOwnLinksAreKept)
{
    struct Row {
        const char* what;
        bool configThere;       // dotfiles/config is there already
        bool settingsThere;     // and the settings' folder in it
    };
    const Row rows[] = {
        {"~/.config a link into dotfiles, no settings folder yet", true, false},
        {"~/.config a link into dotfiles, the settings folder there", true, true},
        {"~/.config a link to a folder of dotfiles not made yet", false, false},
    };
    const nvtest::CScopedUmask mask(002);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CTempDir dir;
        ::chmod(dir.Path().c_str(), 0755);
        const std::string home = dir.File("home");
        const std::string config = home + "/dotfiles/config";
        std::filesystem::create_directories(row.configThere ? config : home + "/dotfiles");
        for (const std::string& folder : {home, home + "/dotfiles", config}) ::chmod(folder.c_str(), 0700);
        if (row.settingsThere) {
            ASSERT_EQ(::mkdir((config + "/Corvanta, LLC").c_str(), 0700), 0);
        }
        ASSERT_EQ(::symlink("dotfiles/config", (home + "/.config").c_str()), 0);
        CSettingsPlace place(dir, "home/.config/Corvanta, LLC/Norvalith.ini");

        const CProfile::CFolderRefusal refusal = CProfile::FolderRefusal();
        EXPECT_EQ(refusal.why, "");
        EXPECT_TRUE(refusal.read);
        EXPECT_TRUE(CProfile::WriteString("Settings", "Machine", "Laser 40")) << CProfile::LastError();
        EXPECT_EQ(CProfile::GetString("Settings", "Machine"), "Laser 40");
        EXPECT_EQ(CProfile::FileRefusal().why, "");
        EXPECT_TRUE(std::filesystem::is_symlink(home + "/.config"));
        EXPECT_EQ(nvtest::PermissionsOf(config + "/Corvanta, LLC"), 0700u);
        EXPECT_EQ(nvtest::PermissionsOf(config + "/Corvanta, LLC/Norvalith.ini"), 0600u);
        EXPECT_EQ(ReadText(config + "/Corvanta, LLC/Norvalith.ini"), "[Settings]\nMachine=Laser 40\n");
    }
}

// A read or a write of the settings judges every folder on the way from
// their name to the file it finally reaches, through each link: the user's
// link at the name into a folder of theirs that others may write (0777
// dotfiles) is neither read nor written, and the start's judgement names
// that folder with the command that shuts it. Another user who puts a link
// of theirs there, to another file of the user's, has nothing of theirs
// read and never has the settings written over that file, before the
// folder is shut or after.
TEST(Profile, TheSettingsAreJudgedWhereTheyLie)
{
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string conf = dir.File("conf");
    const std::string dotfiles = dir.File("dotfiles");
    const std::string thesis = dir.File("thesis.txt");
    const std::string thesisText = "[Desktop Entry]\nChapter one.\n";
    for (const auto& [folder, mode] : {std::pair {conf, 0700u}, std::pair {dotfiles, 0777u}}) {
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        ::chmod(folder.c_str(), mode);
    }
    WriteText(dotfiles + "/Norvalith.ini", "[Settings]\nMachine=Laser 40\n");
    ::chmod((dotfiles + "/Norvalith.ini").c_str(), 0600);
    WriteText(thesis, thesisText);
    ASSERT_EQ(::symlink((dotfiles + "/Norvalith.ini").c_str(), (conf + "/Norvalith.ini").c_str()), 0);
    CSettingsPlace place(dir, "conf/Norvalith.ini");

    const CProfile::CFolderRefusal refusal = CProfile::FolderRefusal();
    EXPECT_EQ(refusal.why, "other users may write the folder " + dotfiles);
    EXPECT_EQ(refusal.fix, "chmod o-w '" + dotfiles + "'");
    EXPECT_FALSE(refusal.read);
    EXPECT_EQ(CProfile::GetString("Settings", "Machine"), "");
    EXPECT_TRUE(CProfile::IsEmpty());
    EXPECT_FALSE(CProfile::WriteInt("Settings", "Round", 2));
    EXPECT_EQ(CProfile::LastError(), refusal.why);
    EXPECT_EQ(ReadText(dotfiles + "/Norvalith.ini"), "[Settings]\nMachine=Laser 40\n");

    if (!nvtest::CanRunAsAnotherUser()) return;   // no other user to play
    // Another user swaps the file there for a link of theirs to the
    // user's thesis.
    CChildProcess other;
    ASSERT_TRUE(other.Start(
        [&](int) {
            const std::string link = dotfiles + "/.swap";
            if (::symlink(thesis.c_str(), link.c_str()) != 0) return 10;
            return std::rename(link.c_str(), (dotfiles + "/Norvalith.ini").c_str()) == 0 ? 0 : 11;
        },
        true));
    ASSERT_EQ(other.Wait(), 0);
    EXPECT_EQ(CProfile::GetString("Settings", "Desktop Entry"), "");
    EXPECT_FALSE(CProfile::WriteInt("Settings", "Round", 2));
    EXPECT_EQ(ReadText(thesis), thesisText);

    // Shut with the command offered: the link of the other user's is not
    // followed, and the write puts a file of the user's own at the name.
    ASSERT_EQ(std::system(CProfile::FolderRefusal().fix.c_str()), 0);
    EXPECT_EQ(CProfile::FolderRefusal().why, "");
    EXPECT_EQ(CProfile::FileRefusal().why, "it is a link that leads to no plain file");
    EXPECT_TRUE(CProfile::IsEmpty());
    EXPECT_TRUE(CProfile::WriteInt("Settings", "Round", 2)) << CProfile::LastError();
    EXPECT_EQ(ReadText(thesis), thesisText);
    EXPECT_FALSE(std::filesystem::is_symlink(conf + "/Norvalith.ini"));
    EXPECT_EQ(ReadText(conf + "/Norvalith.ini"), "[Settings]\nRound=2\n");
}

// A settings file that others may write is judged as a folder others may
// write is: 0666, or 0664 where its group is not the user's alone (a
// folder's group rule), is neither read nor written over (it may still
// hold the user's settings), and the refusal gives the chmod that shuts
// it. Run, that chmod lets it be read and kept again. Every save leaves
// the file 0600, whatever the umask.
TEST(Profile, ASettingsFileOthersMayWriteIsNotReadAndEverySaveIsTheUsersAlone)
{
    struct Row {
        const char* what;
        mode_t mode;
        bool groupOthersHave;
        mode_t umask;
        const char* why;        // "" when it is read
        const char* shut;       // what the chmod offered takes away
    };
    const Row rows[] = {
        {"0666", 0666, false, 022, "other users may write it", "o-w"},
        {"0664, a group other users have", 0664, true, 002,
         "the group nogroup may write it, and that group is not yours", "g-w"},
        {"0640, under umask 002", 0640, false, 002, "", ""},
        {"0600, under umask 000", 0600, false, 000, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.groupOthersHave && !nvtest::CanRunAsAnotherUser()) continue;   // only root gives a group away
        CTempDir dir;
        ::chmod(dir.Path().c_str(), 0755);
        CSettingsPlace place(dir, "Norvalith.ini");
        const nvtest::CScopedUmask mask(row.umask);
        WriteText(place.Settings(), "[Settings]\nMachine=Laser 40\n");
        if (row.groupOthersHave) {
            ASSERT_EQ(::chown(place.Settings().c_str(), static_cast<uid_t>(-1), nvtest::kNoGroup), 0);
        }
        ASSERT_EQ(::chmod(place.Settings().c_str(), row.mode), 0);
        const bool read = *row.why == '\0';
        const CProfile::CFileRefusal refusal = CProfile::FileRefusal();
        EXPECT_EQ(refusal.why, row.why);
        EXPECT_FALSE(refusal.replaced);
        if (!read) {
            EXPECT_EQ(refusal.notKept, "other users may write the file");
            EXPECT_EQ(refusal.fix, "chmod " + std::string(row.shut) + " " + NvShellQuoted(place.Settings()));
            EXPECT_EQ(CProfile::GetString("Settings", "Machine"), "");
            EXPECT_FALSE(CProfile::WriteInt("Settings", "Round", 2));
            EXPECT_EQ(CProfile::LastError(), "other users may write the file");
            EXPECT_EQ(ReadText(place.Settings()), "[Settings]\nMachine=Laser 40\n");
            ASSERT_EQ(std::system(refusal.fix.c_str()), 0) << refusal.fix;
        }
        EXPECT_EQ(CProfile::GetString("Settings", "Machine"), "Laser 40");
        ASSERT_TRUE(CProfile::WriteInt("Settings", "Round", 2)) << CProfile::LastError();
        EXPECT_EQ(ReadText(place.Settings()), "[Settings]\nMachine=Laser 40\nRound=2\n");
        EXPECT_EQ(nvtest::PermissionsOf(place.Settings()), 0600u);
        EXPECT_EQ(CProfile::FileRefusal().why, "");
    }
}

// A settings file larger than any the programs write (more than 16 MiB)
// is not read at all, whatever it holds, and no write replaces it: it may
// be something of the user's. Its size is told; nothing waits for it to
// be read.
TEST(Profile, ASettingsFileLargerThanAnyIsNeitherReadNorWritten)
{
    for (const std::uint64_t size : {(16ull << 20) + 1, 2ull << 30}) {
        SCOPED_TRACE(size);
        CTempDir dir;
        CSettingsPlace place(dir, "Norvalith.ini");
        WriteText(place.Settings(), "[Settings]\nMachine=Laser 40\n");
        ::chmod(place.Settings().c_str(), 0600);
        std::filesystem::resize_file(place.Settings(), size);     // sparse: nothing is written to the disk
        const CProfile::CFileRefusal refusal = CProfile::FileRefusal();
        EXPECT_EQ(refusal.why, "it holds " + std::to_string(size) + " bytes, more than the 16 MiB a settings file may hold");
        EXPECT_FALSE(refusal.replaced);
        EXPECT_EQ(refusal.notKept, "the file is larger than a settings file may be");
        EXPECT_EQ(CProfile::GetString("Settings", "Machine", "none"), "none");
        EXPECT_TRUE(CProfile::IsEmpty());
        EXPECT_FALSE(CProfile::WriteInt("Settings", "Round", 2));
        EXPECT_EQ(CProfile::LastError(), "the file is larger than a settings file may be");
        EXPECT_EQ(std::filesystem::file_size(place.Settings()), size);
    }
}

// Another user who may write the folder where the user's link at the
// settings' name leads exchanges a file of theirs with the user's there,
// over and over, so a look at the name may see the user's file and an
// open of the name that follows may get theirs: his own settings, or a
// named pipe that would stall a read that opened it. No read ever takes
// his values, and none waits.
TEST(Profile, AnotherUserSwappingFilesInNeverHasThemReadNorStallsARead)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can play another user";
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a named pipe" : "his own settings");
        CTempDir dir;
        ::chmod(dir.Path().c_str(), 0755);
        const std::string conf = dir.File("conf");
        const std::string dotfiles = dir.File("dotfiles");
        for (const auto& [folder, mode] : {std::pair {conf, 0700u}, std::pair {dotfiles, 0777u}}) {
            ASSERT_TRUE(std::filesystem::create_directory(folder));
            ::chmod(folder.c_str(), mode);
        }
        const std::string target = dotfiles + "/Norvalith.ini";
        WriteText(target, "[Settings]\nMachine=Laser 40\n");
        ::chmod(target.c_str(), 0600);
        ASSERT_EQ(::symlink(target.c_str(), (conf + "/Norvalith.ini").c_str()), 0);
        CSettingsPlace place(dir, "conf/Norvalith.ini");

        CChildProcess other;
        ASSERT_TRUE(other.Start(
            [&](int report) {
                const std::string his = dotfiles + "/his";
                if (pipe) {
                    if (::mkfifo(his.c_str(), 0666) != 0) return 10;
                } else {
                    const std::string text = "[Settings]\nMachine=Tessaline Industrial\n";
                    const int fd = ::open(his.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                    if (fd < 0) return 11;
                    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
                    if (::close(fd) != 0 || !written) return 12;
                }
                CChildProcess::Ready(report);
                for (;;) ::renameat2(AT_FDCWD, his.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
            },
            true));
        ASSERT_TRUE(other.WaitReady());
        // The user's reads, in a process of their own: one that waited on
        // the pipe would never say how they went.
        CChildProcess user;
        ASSERT_TRUE(user.Start([](int report) {
            int his = 0;
            for (int read = 0; read < 500; ++read)
                his += CProfile::GetString("Settings", "Machine") == "Tessaline Industrial";
            CChildProcess::Ready(report);
            const std::string said = std::to_string(his);
            return ::write(report, said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1;
        }));
        const bool done = user.WaitReady();
        other.Kill();
        ASSERT_TRUE(done) << "a read waited on the other user's pipe";
        EXPECT_EQ(user.ReadAll(), "0") << "reads that took the other user's values, of 500";
        EXPECT_EQ(user.Wait(), 0);
    }
}

// The standard settings file is the one QSettings keeps for the
// organisation and the program, and it is named without being opened: a
// named pipe another user put there while the folder was open, or a huge
// file, is found as it is and never waited on or read, by the first
// question a start asks (where the settings lie) or any other.
TEST(Profile, TheStandardSettingsFileIsNamedWithoutOpeningIt)
{
    const nvtest::CScopedVariable named("NORVALITH_SETTINGS", nullptr);
    const CProfile::CScopedFile standard("");
    // QSettings names its file by the configuration folder of the process
    // as it was at its first question, and keeps that: compared under the
    // process's own configuration folder, which no test changes for good.
    EXPECT_EQ(CProfile::GetFilePath(),
              QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Corvanta, LLC"),
                        QStringLiteral("Norvalith"))
                  .fileName()
                  .toStdString());

    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0700);
    const nvtest::CScopedVariable config("XDG_CONFIG_HOME", dir.Path().c_str());
    const std::string file = dir.File("Corvanta, LLC/Norvalith.ini");
    EXPECT_EQ(CProfile::GetFilePath(), file);

    ASSERT_TRUE(std::filesystem::create_directory(dir.File("Corvanta, LLC")));
    ::chmod(dir.File("Corvanta, LLC").c_str(), 0700);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    CChildProcess start;
    ASSERT_TRUE(start.Start([](int report) {
        const std::string said = CProfile::GetFilePath() + "|" + CProfile::FolderRefusal().why + "|" +
                                 CProfile::FileRefusal().why + "|" + CProfile::GetString("Settings", "Machine", "none");
        CChildProcess::Ready(report);
        return ::write(report, said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1;
    }));
    ASSERT_TRUE(start.WaitReady()) << "the child waits on the pipe";
    EXPECT_EQ(start.ReadAll(), file + "||it is not a plain file|none");
    EXPECT_EQ(start.Wait(), 0);
}
