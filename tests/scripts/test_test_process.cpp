// The scratch folder every test program makes for itself as it starts
// (tests/support/NvTestProcess.cpp): it goes when the program ends, however
// it ends, and a program's end touches no other program's folder.
//
// The program here is this test program, run again on a filter that names
// no test, over and over: it writes until its output pipe is full and then
// waits, so it is alive, with its folder made, until it is ended.
#include "NvTestProcess.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Far beyond what a folder's removal or a program's start takes.
constexpr int kHangMs = 60000;

std::vector<fs::path> Folders(const fs::path& dir)
{
    std::vector<fs::path> folders;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_directory()) folders.push_back(e.path());
    std::sort(folders.begin(), folders.end());
    return folders;
}

// This test program, run with $TMPDIR at temp, in a process group of its own
// (CTest's time limit kills a test with its children).
class CProgram {
public:
    CProgram(const std::string& temp, const std::vector<std::string>& arguments)
    {
        char exe[PATH_MAX] = {};
        if (::readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("TMPDIR=", 0) != 0) env.push_back(*e);
        env.push_back("TMPDIR=" + temp);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> args {exe};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setpgid(0, 0);
            ::dup2(fds[1], 1);
            const int devNull = ::open("/dev/null", O_WRONLY);
            ::dup2(devNull, 2);
            ::execve(exe, argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        m_out = fds[0];
    }
    ~CProgram()
    {
        if (m_pid > 0) {
            ::kill(-m_pid, SIGKILL);
            Wait();
        }
        if (m_out >= 0) ::close(m_out);
    }
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;

    // Waits for the program's first output: by then it has made its folder.
    bool Started()
    {
        pollfd p {m_out, POLLIN, 0};
        char c;
        return m_out >= 0 && ::poll(&p, 1, kHangMs) == 1 && ::read(m_out, &c, 1) == 1;
    }

    void Kill(int signal, bool group) { ::kill(group ? -m_pid : m_pid, signal); }

    // How the program ended: its exit code, or minus the signal.
    int Wait()
    {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

// Waits until path is gone, woken by the removals in the folder that holds
// it (true), or until the hang limit (false).
bool WaitUntilGone(const fs::path& path)
{
    const int fd = ::inotify_init1(IN_CLOEXEC);
    if (fd < 0) return false;
    ::inotify_add_watch(fd, path.parent_path().c_str(), IN_DELETE | IN_MOVED_FROM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangMs);
    for (;;) {
        if (!fs::exists(path)) break;
        using std::chrono::milliseconds;
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p {fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char events[4096];
        if (::read(fd, events, sizeof events) < 0 && errno != EINTR) break;
    }
    ::close(fd);
    return !fs::exists(path);
}

}  // namespace

// What the process and the programs it starts write to a temporary place
// lies in its folder: its desktop folders, its temporary folder and the
// tests' scratch folders.
TEST(TestProcess, EveryTemporaryPlaceLiesInTheProcesssFolder)
{
    const fs::path root = nvtest::ProcessScratchFolder();
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(root.filename().string().rfind("nvtest-", 0), 0u);
    CTempDir dir;
    EXPECT_EQ(dir.Path().parent_path(), root);
    for (const char* variable : {"TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        SCOPED_TRACE(variable);
        const char* value = std::getenv(variable);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(fs::path(value).parent_path().string().rfind(root.string(), 0), 0u) << value;
    }
}

// In the sanitizer build every case runs with the sanitizers' options of
// tests/run-sanitized.sh: the leak checker's suppressions, and no hook of
// its tracer on the threads' dynamic TLS.
TEST(TestProcess, TheSanitizersOptionsReachEveryCase)
{
#if defined(__SANITIZE_ADDRESS__)
    const char* asan = std::getenv("ASAN_OPTIONS");
    ASSERT_NE(asan, nullptr);
    EXPECT_NE(std::string(asan).find("intercept_tls_get_addr=0"), std::string::npos) << asan;
    const char* lsan = std::getenv("LSAN_OPTIONS");
    ASSERT_NE(lsan, nullptr);
    const std::string options = lsan;
    const std::size_t at = options.find("suppressions=");
    ASSERT_NE(at, std::string::npos) << options;
    const std::string file = options.substr(at + 13, options.find(':', at) - at - 13);
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
    const char* ubsan = std::getenv("UBSAN_OPTIONS");
    ASSERT_NE(ubsan, nullptr);
    EXPECT_NE(std::string(ubsan).find("halt_on_error=1"), std::string::npos) << ubsan;
#else
    GTEST_SKIP() << "a build without the sanitizers has no options of theirs";
#endif
}

TEST(TestProcess, AProgramThatEndsLeavesNoFolderBehind)
{
    CTempDir dir;
    const std::string temp = dir.File("tmp");
    fs::create_directory(temp);
    CProgram program(temp, {"--gtest_list_tests"});
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_TRUE(Folders(temp).empty());
}

// A program ended early (killed by CTest's time limit with its process
// group, crashed, or halted by a sanitizer, which ends it with _exit): its
// folder goes all the same, and another program's, made beside it in the
// same temporary folder, stays until that one ends.
TEST(TestProcess, AProgramEndedEarlyLeavesNoFolderBehindAndTouchesNoOthers)
{
    const std::vector<std::string> waits {"--gtest_filter=NoSuchSuite.NoSuchTest", "--gtest_repeat=-1"};
    struct Case {
        const char* how;
        int signal;
        bool group;
    };
    const Case cases[] = {
        {"killed with its process group", SIGKILL, true},
        {"crashed", SIGSEGV, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        CTempDir dir;
        const std::string temp = dir.File("tmp");
        fs::create_directory(temp);
        CProgram first(temp, waits);
        ASSERT_TRUE(first.Started());
        const std::vector<fs::path> firstFolders = Folders(temp);
        ASSERT_EQ(firstFolders.size(), 1u);
        CProgram second(temp, waits);
        ASSERT_TRUE(second.Started());
        std::vector<fs::path> both = Folders(temp);
        ASSERT_EQ(both.size(), 2u);
        both.erase(std::find(both.begin(), both.end(), firstFolders[0]));
        const fs::path secondFolder = both[0];

        first.Kill(c.signal, c.group);
        EXPECT_NE(first.Wait(), 0);
        ASSERT_TRUE(WaitUntilGone(firstFolders[0]));
        EXPECT_TRUE(fs::is_directory(secondFolder / "user/run"));

        second.Kill(SIGKILL, true);
        second.Wait();
        ASSERT_TRUE(WaitUntilGone(secondFolder));
    }
}

// The removal runs as root in CI, inside a tmp/ that anyone may write: a
// link another user puts in the place of a folder, between the look that
// found the folder and its opening, leads it nowhere. The folder the link
// names keeps its mode and what it holds, whatever its mode; the removal of
// the whole tree takes the link alone.
TEST(TestProcess, TheRemovalFollowsNoLinkPutInAFoldersPlace)
{
    for (const mode_t mode : {0555, 0750, 0}) {
        SCOPED_TRACE(testing::Message() << "mode " << std::oct << mode);
        CTempDir dir;
        const fs::path outside = dir.Path() / "outside";
        fs::create_directory(outside);
        WriteText((outside / "kept").string(), "kept");
        ASSERT_EQ(::chmod(outside.c_str(), mode), 0);
        const fs::path tree = dir.Path() / "tree";
        fs::create_directories(tree / "swapped");

        const int fd = ::open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        bool folder = false;
        std::uint64_t mount = 0;
        ASSERT_TRUE(nvtest::process::Look(fd, "swapped", folder, mount));
        ASSERT_TRUE(folder);
        fs::remove(tree / "swapped");
        fs::create_directory_symlink(outside, tree / "swapped");
        const int opened = nvtest::process::OpenFolderToEmpty(fd, "swapped", mount);
        if (opened >= 0) ::close(opened);
        ::close(fd);
        EXPECT_EQ(opened, -1);
        struct stat st {};
        ASSERT_EQ(::stat(outside.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << (st.st_mode & 07777);

        nvtest::process::RemoveFolder(tree.string());
        EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
        ASSERT_EQ(::stat(outside.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << (st.st_mode & 07777);
        ASSERT_EQ(::chmod(outside.c_str(), 0700), 0);
        EXPECT_EQ(ReadText((outside / "kept").string()), "kept");
    }
}

// A folder whose mode keeps its owner out, as a test of what permissions
// refuse may leave, goes all the same when its owner is not root: the
// removal opens it up first, at every depth.
TEST(TestProcess, TheRemovalTakesFoldersThatKeepTheirOwnerOut)
{
    NV_RUN_UNPRIVILEGED();
    CTempDir dir;
    const fs::path tree = dir.Path() / "tree";
    fs::create_directories(tree / "shut" / "inner");
    WriteText((tree / "shut" / "inner" / "file").string(), "x");
    WriteText((tree / "shut" / "file").string(), "x");
    ASSERT_EQ(::chmod((tree / "shut" / "inner").c_str(), 0), 0);
    ASSERT_EQ(::chmod((tree / "shut").c_str(), 0), 0);
    ASSERT_EQ(::chmod(tree.c_str(), 0), 0);

    nvtest::process::RemoveFolder(tree.string());
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
}
