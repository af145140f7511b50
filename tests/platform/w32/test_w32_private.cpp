// The single-instance lock and socket against another local user: they lie
// only in a folder of this user's that no one else may write, a lock or a
// socket of someone else's is never believed, a request goes only to a
// process of this user's, and a connection that never finishes its
// request is dropped.
//
// A squatter (a child process, as user 65534 when the tests run as root)
// takes the names the program might use: the private folder's name in the
// shared temporary folder, the lock (naming a live process: itself) and a
// listening socket, and the names the lock and socket once had right in
// the shared folder. It records every byte it is sent.
#include "NvEventWait.h"
#include "NvUnprivileged.h"
#include "NvTestSupport.h"
#include "ShortSocketAddress.h"
#include "nvw32.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using nvtest::CChildProcess;

namespace {

// Sets an environment variable for the life of the object.
class CScopedEnv {
public:
    CScopedEnv(const char* name, const std::string* value) : m_name(name)
    {
        m_had = qEnvironmentVariableIsSet(name);
        m_old = qgetenv(name);
        if (value) qputenv(name, QByteArray::fromStdString(*value));
        else qunsetenv(name);
    }
    ~CScopedEnv()
    {
        if (m_had) qputenv(m_name, m_old);
        else qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    QByteArray m_old;
};

// A shared temporary folder of its own (mode 1777, as /tmp), with no
// runtime folder: where the program's names are predictable; and a data
// folder of the user's own (XDG_DATA_HOME), where the lock and the socket
// go when someone else holds their name in the shared folder.
struct SharedTemp {
    CTempDir dir;
    std::string tmp = dir.File("tmp");
    std::string uid = std::to_string(::geteuid());
    std::string own = tmp + "/norvalith-" + uid;
    std::string data = dir.File("data");
    std::string dataOwn = data + "/Corvanta, LLC/instances";
    SharedTemp()
    {
        fs::create_directories(tmp);
        fs::create_directories(data);
        ::chmod(dir.Path().c_str(), 0755);
        ::chmod(tmp.c_str(), 01777);
        ::chmod(data.c_str(), 0700);
    }
};

// Ends this process's single-copy registration of a title when the test
// ends, however it ends: a second run of the test in the same process
// (--gtest_repeat) starts as the first did.
class CInstanceEnd {
public:
    explicit CInstanceEnd(std::string title) : m_title(std::move(title)) {}
    ~CInstanceEnd() { W32_EndInstance(m_title.c_str()); }
    CInstanceEnd(const CInstanceEnd&) = delete;
    CInstanceEnd& operator=(const CInstanceEnd&) = delete;

private:
    std::string m_title;
};

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// What the squatter makes, in the order given.
struct Squat {
    std::vector<std::pair<std::string, mode_t>> folders;   // made with that mode
    std::vector<std::string> locks;                         // naming the squatter
    std::vector<std::string> sockets;                       // listening
    uid_t chownTo = static_cast<uid_t>(-1);                 // files given to this user (root only)
    bool dropBeforeListen = false;                          // bound as root, served as user 65534
    bool answer = false;                                    // says it took a request, as a copy does
};

// Runs in the child: makes the squat, says it is ready, then records each
// connection's bytes (a connection ends at "front\n" or when the other side
// closes) until a connection that says "end" ends it.
int RunSquat(int report, const Squat& s)
{
    for (const auto& [folder, mode] : s.folders) {
        ::mkdir(folder.c_str(), mode);
        ::chmod(folder.c_str(), mode);
        if (s.chownTo != static_cast<uid_t>(-1) && ::chown(folder.c_str(), s.chownTo, s.chownTo) != 0) return 10;
    }
    std::vector<std::unique_ptr<QLockFile>> locks;
    for (const std::string& path : s.locks) {
        locks.push_back(std::make_unique<QLockFile>(QString::fromStdString(path)));
        if (!locks.back()->tryLock(0)) return 11;
        if (s.chownTo != static_cast<uid_t>(-1) && ::chown(path.c_str(), s.chownTo, s.chownTo) != 0) return 12;
    }
    std::vector<int> listeners;
    for (const std::string& path : s.sockets) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const nvtest::CShortSocketAddress address(path);
        if (fd < 0 || address.Address().empty()) return 13;
        ::unlink(path.c_str());
        if (address.Bind(fd) != 0) return 14;
        ::chmod(path.c_str(), 0777);
        if (s.chownTo != static_cast<uid_t>(-1) && ::chown(path.c_str(), s.chownTo, s.chownTo) != 0) return 15;
        listeners.push_back(fd);
    }
    if (s.dropBeforeListen && nvtest::BecomeNobody()) return 16;
    for (int fd : listeners)
        if (::listen(fd, 8) != 0) return 17;
    CChildProcess::Ready(report);
    for (;;) {
        std::vector<pollfd> polls;
        for (int fd : listeners) polls.push_back({fd, POLLIN, 0});
        if (::poll(polls.data(), polls.size(), -1) < 0) continue;
        for (const pollfd& p : polls) {
            if (!(p.revents & POLLIN)) continue;
            const int c = ::accept(p.fd, nullptr, nullptr);
            if (c < 0) continue;
            std::string got;
            char buffer[1024];
            ssize_t n;
            while (got.find("front\n") == std::string::npos && (n = ::read(c, buffer, sizeof buffer)) > 0)
                got.append(buffer, static_cast<std::size_t>(n));
            if (s.answer && got.find("front\n") != std::string::npos) (void)!::write(c, "done\n", 5);
            ::close(c);
            if (got == "end\n") {
                // The locks stay taken until the child is gone (it ends
                // without unlocking, as a killed copy would).
                for (auto& lock : locks) (void)lock.release();
                return 0;
            }
            (void)!::write(report, got.data(), got.size());
        }
    }
}

// Ends the squatter through its first socket, after any request the
// program made (connections are served in order); what it was sent.
std::string EndSquat(CChildProcess& child, const std::string& socket)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const nvtest::CShortSocketAddress address(socket);
    const bool connected = address.Connect(fd) == 0 && ::write(fd, "end\n", 4) == 4;
    ::close(fd);
    std::string received = connected ? child.ReadAll() : std::string("(not reachable)");
    child.Wait();
    return received;
}

}  // namespace

TEST(InstanceFolder, TheLockAndTheSocketLieInAFolderOfThisUsersAlone)
{
    SharedTemp shared;
    CScopedEnv tmp("TMPDIR", &shared.tmp);
    CScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    CScopedEnv dataHome("XDG_DATA_HOME", &shared.data);
    ASSERT_EQ(W32_InstanceFolder(), shared.own);
    EXPECT_EQ(ModeOf(shared.own) & 07777, 0700u);

    const std::string title = "NvPrivate" + std::to_string(::getpid());
    const CInstanceEnd ended(title);
    ASSERT_NE(W32_IsFirstInstance(title.c_str()), 0);
    std::string key = title;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(S_ISREG(ModeOf(shared.own + "/" + key + ".lock")));
    EXPECT_TRUE(S_ISSOCK(ModeOf(shared.own + "/" + key + ".sock")));
    // Nothing of the program's lies in the shared folder itself.
    for (const auto& e : fs::directory_iterator(shared.tmp)) EXPECT_EQ(e.path().string(), shared.own);

    // A runtime folder that is this user's alone holds the programs' own
    // folder; one that others may write is passed over for the private
    // folder.
    const std::string run = shared.dir.File("run");
    fs::create_directories(run);
    ::chmod(run.c_str(), 0700);
    {
        CScopedEnv xdg("XDG_RUNTIME_DIR", &run);
        EXPECT_EQ(W32_InstanceFolder(), run + "/norvalith");
        ::chmod(run.c_str(), 0777);
        EXPECT_EQ(W32_InstanceFolder(), shared.own);
        // A link of the user's to a private folder leads to it; one into
        // a folder others may write does not.
        const std::string link = shared.dir.File("run-link");
        ::chmod(run.c_str(), 0700);
        fs::create_directory_symlink(run, link);
        CScopedEnv linked("XDG_RUNTIME_DIR", &link);
        EXPECT_EQ(W32_InstanceFolder(), link + "/norvalith");
        const std::string open = shared.dir.File("open");
        fs::create_directories(open + "/run");
        ::chmod((open + "/run").c_str(), 0700);
        ::chmod(open.c_str(), 0777);
        const std::string openLink = shared.dir.File("open-link");
        fs::create_directory_symlink(open + "/run", openLink);
        CScopedEnv openLinked("XDG_RUNTIME_DIR", &openLink);
        EXPECT_EQ(W32_InstanceFolder(), shared.own);
        ::chmod(open.c_str(), 0755);
    }
}

TEST(InstanceFolder, APrivateFolderThatOthersMayWriteIsRefused)
{
    // This user's own folder, but with a mode that lets others write into
    // it: someone may have put a lock and a socket there. The squatter here
    // runs as this user; the folder alone makes its files untrustworthy.
    SharedTemp shared;
    CScopedEnv tmp("TMPDIR", &shared.tmp);
    CScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    CScopedEnv dataHome("XDG_DATA_HOME", &shared.data);
    const std::string title = "NvLoose" + std::to_string(::getpid());
    const CInstanceEnd ended(title);
    std::string key = title;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Squat squat;
    squat.folders = {{shared.own, 0777}};
    squat.locks = {shared.own + "/" + key + ".lock"};
    squat.sockets = {shared.own + "/" + key + ".sock"};
    CChildProcess squatter;
    ASSERT_TRUE(squatter.Start([&](int report) { return RunSquat(report, squat); }));
    ASSERT_TRUE(squatter.WaitReady());

    // The lock and the socket go to the user's data folder instead, where
    // a second copy still finds the first.
    EXPECT_EQ(W32_InstanceFolder(), shared.dataOwn);
    EXPECT_EQ(ModeOf(shared.dataOwn) & 07777, 0700u);
    ASSERT_NE(W32_IsFirstInstance(title.c_str()), 0);     // no other copy is believed
    EXPECT_TRUE(S_ISREG(ModeOf(shared.dataOwn + "/" + key + ".lock")));
    EXPECT_TRUE(S_ISSOCK(ModeOf(shared.dataOwn + "/" + key + ".sock")));
    int broughtForward = 0;
    W32FrontHandler previous = W32_SetBringToFrontHandler([&] { ++broughtForward; });
    EXPECT_EQ(W32_LaunchNewProcessModal((std::string("\"") + NV_W32_PEER + "\" " + title).c_str()), 0);
    EXPECT_EQ(broughtForward, 1);
    W32_SetBringToFrontHandler(previous);
    W32_EndInstance(title.c_str());

    // Nothing ever went to the squatter.
    EXPECT_EQ(W32_HandFilesToFirstInstance(title.c_str(), {"/root/private/a.nvs"}), 0);
    EXPECT_EQ(W32_BringAppToFront(title.c_str()), 0);
    EXPECT_EQ(EndSquat(squatter, squat.sockets[0]), "");
    EXPECT_EQ(ModeOf(shared.own) & 07777, 0777u);          // left as it was

    // A data folder that others may write is refused too: each copy then
    // runs on its own.
    fs::remove_all(shared.data + "/Corvanta, LLC");
    fs::create_directories(shared.data + "/Corvanta, LLC");
    ::chmod((shared.data + "/Corvanta, LLC").c_str(), 0777);
    EXPECT_EQ(W32_InstanceFolder(), std::string());
    EXPECT_NE(W32_IsFirstInstance(title.c_str()), 0);
    EXPECT_FALSE(fs::exists(shared.dataOwn));
}

// Each place for the lock and the socket is judged whole: the runtime
// folder only at mode 0700, the private folder in the temporary folder
// only where others cannot rename it, and the data folder's place, each
// with every folder above it. With none, the copy runs on its own, and
// which folders it tried, and why, is there for the program to say;
// nothing is made in a folder others may reach.
TEST(InstanceFolder, EachPlaceIsJudgedWholeAndEachOneRefusedIsNamed)
{
    SharedTemp shared;
    const std::string run = shared.dir.File("run");
    fs::create_directories(run);
    ::chmod(run.c_str(), 0755);
    CScopedEnv tmp("TMPDIR", &shared.tmp);
    CScopedEnv runtime("XDG_RUNTIME_DIR", &run);
    CScopedEnv dataHome("XDG_DATA_HOME", &shared.data);
    EXPECT_EQ(W32_InstanceFolder(), shared.own);            // others may look into the runtime folder
    ::chmod(run.c_str(), 0700);
    EXPECT_EQ(W32_InstanceFolder(), run + "/norvalith");
    ::chmod(run.c_str(), 0755);

    // The temporary folder open to others (no sticky bit), and a data
    // folder of the user's that lies in a folder others may write.
    ::chmod(shared.tmp.c_str(), 0777);
    const std::string open = shared.dir.File("open");
    const std::string data = open + "/data";
    fs::create_directories(data);
    ::chmod(open.c_str(), 0777);
    ::chmod(data.c_str(), 0700);
    CScopedEnv openData("XDG_DATA_HOME", &data);
    const std::string title = "NvRefused" + std::to_string(::getpid());
    EXPECT_EQ(W32_InstanceFolder(), std::string());
    EXPECT_NE(W32_IsFirstInstance(title.c_str()), 0);
    EXPECT_EQ(W32_InstanceFolderRefusals(title.c_str()),
              (std::vector<std::string> {run + ": the folder " + run + " has mode 0755, not 0700",
                                         shared.own + ": other users may write the folder " + shared.tmp,
                                         data + "/Corvanta, LLC/instances: other users may write the folder " + open}));
    EXPECT_FALSE(fs::exists(data + "/Corvanta, LLC"));
    W32_EndInstance(title.c_str());
    EXPECT_EQ(W32_InstanceFolderRefusals(title.c_str()), std::vector<std::string>());
    ::chmod(shared.tmp.c_str(), 01777);

    // A runtime folder at 0700 and a sticky temporary folder, each in a
    // folder others may write: neither takes the lock, and nothing is made
    // in the temporary folder.
    const std::string openRun = open + "/run";
    const std::string openTmp = open + "/tmp";
    fs::create_directories(openRun);
    fs::create_directories(openTmp);
    ::chmod(openRun.c_str(), 0700);
    ::chmod(openTmp.c_str(), 01777);
    CScopedEnv runInOpen("XDG_RUNTIME_DIR", &openRun);
    CScopedEnv tmpInOpen("TMPDIR", &openTmp);
    EXPECT_NE(W32_IsFirstInstance(title.c_str()), 0);
    EXPECT_EQ(W32_InstanceFolderRefusals(title.c_str()),
              (std::vector<std::string> {openRun + ": other users may write the folder " + open,
                                         openTmp + "/norvalith-" + shared.uid + ": other users may write the folder " + open,
                                         data + "/Corvanta, LLC/instances: other users may write the folder " + open}));
    EXPECT_TRUE(fs::is_empty(openTmp));
    W32_EndInstance(title.c_str());

    // The same places in a folder of the user's alone: the runtime folder
    // takes them.
    ::chmod(open.c_str(), 0755);
    EXPECT_NE(W32_IsFirstInstance(title.c_str()), 0);
    EXPECT_EQ(W32_InstanceFolderRefusals(title.c_str()), std::vector<std::string>());
    EXPECT_EQ(W32_InstanceFolder(), openRun + "/norvalith");
    W32_EndInstance(title.c_str());
}

TEST(InstanceFolder, AnotherUsersLockAndSocketAreNeverBelievedNorSentTo)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "another user takes root to play";
    struct Case {
        const char* what;
        // folder of the program's files, and how the squat is made
        std::function<Squat(const SharedTemp&, const std::string& key)> make;
        bool runsAsNobody;
        int firstInstance;            // what W32_IsFirstInstance gives
    };
    const Case cases[] = {
        {"another user took the private folder's name in the shared folder, and the names of old",
         [](const SharedTemp& s, const std::string& key) {
             Squat q;
             q.folders = {{s.own, 0777}};
             q.locks = {s.own + "/" + key + ".lock", s.tmp + "/nv-" + key + "-" + s.uid + ".lock"};
             q.sockets = {s.own + "/" + key + ".sock", s.tmp + "/nv-" + key + "-" + s.uid + ".sock"};
             return q;
         },
         true, 1},
        {"the private folder is ours, its lock and socket another user's",
         [](const SharedTemp& s, const std::string& key) {
             Squat q;
             ::mkdir(s.own.c_str(), 0700);
             q.locks = {s.own + "/" + key + ".lock"};
             q.sockets = {s.own + "/" + key + ".sock"};
             q.chownTo = nvtest::kNobody;
             return q;
         },
         false, 1},
        {"lock and socket are ours, the process behind the socket another user's",
         [](const SharedTemp& s, const std::string& key) {
             Squat q;
             ::mkdir(s.own.c_str(), 0700);
             q.locks = {s.own + "/" + key + ".lock"};
             q.sockets = {s.own + "/" + key + ".sock"};
             q.dropBeforeListen = true;
             return q;
         },
         false, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SharedTemp shared;
        CScopedEnv tmp("TMPDIR", &shared.tmp);
        CScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
        CScopedEnv dataHome("XDG_DATA_HOME", &shared.data);
        const std::string title = "NvSquat" + std::to_string(::getpid()) + "x" + std::to_string(++n);
        std::string key = title;
        for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const Squat squat = c.make(shared, key);
        CChildProcess squatter;
        ASSERT_TRUE(squatter.Start([&](int report) { return RunSquat(report, squat); }, c.runsAsNobody));
        ASSERT_TRUE(squatter.WaitReady()) << "exit " << squatter.Wait();

        EXPECT_EQ(W32_IsFirstInstance(title.c_str()), c.firstInstance);
        // Where this process became the first copy (in the user's data
        // folder), it ends that part: a request could only go to itself.
        W32_EndInstance(title.c_str());
        EXPECT_EQ(W32_HandFilesToFirstInstance(title.c_str(), {"/root/private/photo.nvs"}), 0);
        EXPECT_EQ(W32_BringAppToFront(title.c_str()), 0);
        EXPECT_EQ(EndSquat(squatter, squat.sockets[0]), "");
    }
}

TEST(InstanceFolder, TheSameSquatOfThisUsersOwnIsTheOtherCopy)
{
    // The control of the cases above: a lock and a socket of this user's in
    // the private folder, served by a process of this user's, are another
    // copy, and it gets the request. Only a copy that says it took the
    // request has it; one that closes the connection without a word (it
    // was ending) has not, and the caller runs on its own.
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the other copy takes the request" : "the other copy closes without taking it");
        SharedTemp shared;
        CScopedEnv tmp("TMPDIR", &shared.tmp);
        CScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
        CScopedEnv dataHome("XDG_DATA_HOME", &shared.data);
        const std::string title = "NvGenuine" + std::to_string(::getpid()) + (answers ? "a" : "b");
        std::string key = title;
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        Squat squat;
        squat.folders = {{shared.own, 0700}};
        squat.locks = {shared.own + "/" + key + ".lock"};
        squat.sockets = {shared.own + "/" + key + ".sock"};
        squat.answer = answers;
        CChildProcess other;
        ASSERT_TRUE(other.Start([&](int report) { return RunSquat(report, squat); }));
        ASSERT_TRUE(other.WaitReady());
        EXPECT_EQ(W32_IsFirstInstance(title.c_str()), 0);
        EXPECT_EQ(W32_HandFilesToFirstInstance(title.c_str(), {"/tmp/a b.nvs"}), answers ? 1 : 0);
        EXPECT_EQ(EndSquat(other, squat.sockets[0]), "open %2Ftmp%2Fa%20b.nvs\nfront\n");
    }
}

TEST(InstanceFolder, AConnectionThatNeverFinishesItsRequestIsDropped)
{
    SharedTemp shared;
    CScopedEnv tmp("TMPDIR", &shared.tmp);
    CScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    CScopedEnv dataHome("XDG_DATA_HOME", &shared.data);
    const std::string title = "NvStalled" + std::to_string(::getpid());
    const CInstanceEnd ended(title);
    std::string key = title;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_NE(W32_IsFirstInstance(title.c_str()), 0);
    int opened = 0;
    W32OpenFilesHandler previous = W32_SetOpenFilesHandler([&](const std::vector<std::string>&) { ++opened; });
    const int previousTimeout = W32_SetRequestTimeout(200);

    const nvtest::CShortSocketAddress address(shared.own + "/" + key + ".sock");
    ASSERT_NE(address.Address(), "");
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(address.Address()));
    ASSERT_TRUE(socket.waitForConnected(5000));
    QSignalSpy dropped(&socket, &QLocalSocket::disconnected);
    socket.write("open /tmp/x\n");       // and never "front"
    ASSERT_TRUE(socket.waitForBytesWritten(5000));
    EXPECT_TRUE(dropped.wait(20000));
    EXPECT_EQ(opened, 0);

    W32_SetRequestTimeout(previousTimeout);
    W32_SetOpenFilesHandler(previous);
}

// However long the path of the lock's folder (a TMPDIR that puts it past
// the 107 bytes a socket's address may hold) and however long the
// program's name, a second copy reaches the first and hands it its files.
TEST(InstanceFolder, ASecondCopyReachesTheFirstWhateverTheLengthOfTheFoldersPath)
{
    struct Case {
        const char* what;
        bool longFolder;
        bool longTitle;
    };
    const Case cases[] = {
        {"a temporary folder 120 characters deeper", true, false},
        {"a program name of 200 characters", false, true},
        {"both", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SharedTemp shared;
        std::string tmp = shared.tmp;
        if (c.longFolder) {
            tmp += "/" + std::string(60, 'l') + "/" + std::string(60, 'm');
            fs::create_directories(tmp);
            ::chmod(tmp.c_str(), 01777);
        }
        CScopedEnv temp("TMPDIR", &tmp);
        CScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
        CScopedEnv dataHome("XDG_DATA_HOME", &shared.data);
        const std::string title = (c.longTitle ? "NvLong" + std::string(200, 'x') : std::string("NvDeep")) +
                                  std::to_string(::getpid());
        ASSERT_NE(W32_IsFirstInstance(title.c_str()), 0);
        EXPECT_EQ(W32_InstanceUnreachable(title.c_str()), "");
        EXPECT_EQ(W32_InstanceFolder(), tmp + "/norvalith-" + shared.uid);
        EXPECT_GT(W32_InstanceFolder().size() + title.size(), 107u);

        std::vector<std::string> received;
        nvtest::CWake served;
        const W32OpenFilesHandler previousOpen = W32_SetOpenFilesHandler([&](const std::vector<std::string>& files) {
            received = files;
        });
        const W32FrontHandler previousFront = W32_SetBringToFrontHandler([&] { served.Post(); });
        const int handed = W32_LaunchNewProcessModal(("\"" + std::string(NV_W32_PEER) + "\" " + title + " /photos/a.png").c_str());
        EXPECT_EQ(handed, 0) << "the second copy did not reach the first";
        if (handed == 0) {
            EXPECT_TRUE(served.Wait([&] { return !received.empty(); }));
        }
        EXPECT_EQ(received, std::vector<std::string> {"/photos/a.png"});
        W32_SetOpenFilesHandler(previousOpen);
        W32_SetBringToFrontHandler(previousFront);
        W32_EndInstance(title.c_str());
        // The socket went with the copy's part.
        for (const auto& e : fs::directory_iterator(W32_InstanceFolder()))
            EXPECT_FALSE(S_ISSOCK(ModeOf(e.path().string()))) << e.path();
    }
}

// The socket's path just short of, at and past the lengths an address
// may hold (Qt's local socket connects to at most 106 bytes, the system
// binds at most 107): at each, the first copy listens there and a second
// start, a process of its own, reaches it and hands it its file.
TEST(InstanceFolder, ASecondStartReachesTheFirstAtEachSocketPathLengthNearTheLimit)
{
    SharedTemp shared;
    const std::string title = "NvEdge" + std::to_string(::getpid());
    std::string key = title;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The temporary folder is "<scratch>/<padding>"; the socket lies in
    // "norvalith-<uid>" there.
    const std::size_t fixed = shared.dir.Path().string().size() + 1 + std::string("/norvalith-").size() +
                              shared.uid.size() + 1 + key.size() + std::string(".sock").size();
    if (fixed + 1 > 105)
        GTEST_SKIP() << "the scratch folder " << shared.dir.Path() << " leaves no room for a socket path of 105 "
                     << "bytes (" << fixed + 1 << " at the least); run with a shorter TMPDIR";
    for (std::size_t length = 105; length <= 109; ++length) {
        SCOPED_TRACE("a socket path of " + std::to_string(length) + " bytes");
        const std::string tmp = shared.dir.File(std::string(length - fixed, 'p'));
        fs::create_directories(tmp);
        ::chmod(tmp.c_str(), 01777);
        CScopedEnv temp("TMPDIR", &tmp);
        CScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
        CScopedEnv dataHome("XDG_DATA_HOME", &shared.data);
        const std::string socket = tmp + "/norvalith-" + shared.uid + "/" + key + ".sock";
        ASSERT_EQ(socket.size(), length);

        const CInstanceEnd ended(title);
        ASSERT_NE(W32_IsFirstInstance(title.c_str()), 0);
        EXPECT_EQ(W32_InstanceUnreachable(title.c_str()), "");
        EXPECT_TRUE(S_ISSOCK(ModeOf(socket)));
        std::vector<std::string> received;
        nvtest::CWake served;
        const W32OpenFilesHandler previousOpen = W32_SetOpenFilesHandler([&](const std::vector<std::string>& files) {
            received = files;
        });
        const W32FrontHandler previousFront = W32_SetBringToFrontHandler([&] { served.Post(); });
        const int handed =
            W32_LaunchNewProcessModal(("\"" + std::string(NV_W32_PEER) + "\" " + title + " /photos/a.png").c_str());
        EXPECT_EQ(handed, 0) << "the second start did not reach the first";
        if (handed == 0) {
            EXPECT_TRUE(served.Wait([&] { return !received.empty(); }));
        }
        EXPECT_EQ(received, std::vector<std::string> {"/photos/a.png"});
        W32_SetOpenFilesHandler(previousOpen);
        W32_SetBringToFrontHandler(previousFront);
    }
}

// A folder for the lock, but the socket cannot be made there (something
// else lies at its name): no lock is kept, so a later copy runs on its own
// at once rather than hand its files to a copy it cannot reach, and why is
// there for the program to say.
TEST(InstanceFolder, ACopyNoLaterCopyCanReachKeepsNoLockAndSaysWhy)
{
    SharedTemp shared;
    CScopedEnv tmp("TMPDIR", &shared.tmp);
    CScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    CScopedEnv dataHome("XDG_DATA_HOME", &shared.data);
    const std::string title = "NvUnreachable" + std::to_string(::getpid());
    std::string key = title;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    fs::create_directories(shared.own + "/" + key + ".sock");
    ::chmod(shared.own.c_str(), 0700);

    ASSERT_NE(W32_IsFirstInstance(title.c_str()), 0);
    EXPECT_EQ(W32_InstanceUnreachable(title.c_str()),
              "the socket " + shared.own + "/" + key + ".sock cannot be made: Address already in use");
    EXPECT_EQ(W32_InstanceFolderRefusals(title.c_str()), std::vector<std::string>());
    EXPECT_FALSE(fs::exists(shared.own + "/" + key + ".lock"));
    // The later copy finds no copy to reach: it is the first itself.
    EXPECT_EQ(W32_LaunchNewProcessModal(("\"" + std::string(NV_W32_PEER) + "\" " + title + " /tmp/a.png").c_str()), 1);
    W32_EndInstance(title.c_str());
    EXPECT_EQ(W32_InstanceUnreachable(title.c_str()), "");
}
