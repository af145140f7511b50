// Linked into every test program: before anything else runs, the process
// gets a scratch folder of its own in the temporary folder ($TMPDIR, else
// /tmp), nvtest-<n>, which holds everything the process and what it
// starts leave in a temporary place:
//
//   user/config   XDG_CONFIG_HOME: the settings file's standard place,
//                 Qt's own (the file dialog's history in QtProject.conf)
//   user/data     XDG_DATA_HOME: the programs' data folders
//   user/run      XDG_RUNTIME_DIR: the single-copy lock and socket
//   tmp           TMPDIR (mode 1777, as /tmp): the temporary files of the
//                 process and of the programs it starts
//   nvtest-<n>    the tests' scratch folders (CTempDir)
//
// CTest runs every test case as a process of its own, so no two tests, no
// two builds' suites at once and no test and the user's own copies of the
// programs share them. The programs a test starts inherit them (a second
// copy finds the first). A test that needs other folders sets them itself.
//
// The folder goes when the process ends, however it ends. A normal end
// removes it as the statics are destroyed. For every other end (a crash, a
// sanitizer's halt, _exit, a kill by CTest's time limit) a watcher process
// removes it: forked here while the process has its only thread, it leaves
// the process's tree and process group (so a kill of the test and its
// children, or of its group, leaves it alive) and waits for the end of a
// pipe that only this process holds open. The kernel closes that pipe when
// the process ends in any way; the watcher then removes the folder and
// ends. A child the process forks closes its copy of the pipe at once, and
// exec closes it, so only this process's own end counts, and a forked child
// never removes the folder.
#include "NvTestProcess.h"
#include "NvTestSupport.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nvtest::process {

bool Look(int dirFd, const char* name, bool& folder, std::uint64_t& mount)
{
    struct statx st;
    const int flags = AT_SYMLINK_NOFOLLOW | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(dirFd, name, flags, STATX_TYPE | STATX_MNT_ID, &st) != 0) return false;
    folder = S_ISDIR(st.stx_mode);
    mount = (st.stx_mask & STATX_MNT_ID) ? st.stx_mnt_id : (std::uint64_t(st.stx_dev_major) << 32 | st.stx_dev_minor);
    return true;
}

int OpenFolderToEmpty(int dirFd, const char* name, std::uint64_t mount)
{
    // Inside the 1777 tmp/ another user may put a link in the place of a
    // folder between the look that found the folder and this open. A mode
    // change by name (chmod, fchmodat without AT_SYMLINK_NOFOLLOW) would
    // follow that link, and a watcher run as root would open up whatever it
    // names. So the entry itself is opened first, as a path handle that
    // refuses a link (O_NOFOLLOW) and anything but a folder (O_DIRECTORY);
    // a path handle needs no right to read the folder, so one whose mode
    // keeps its owner out (0000) can be had too. The mode is then changed
    // through /proc/self/fd/<handle>, which names the very folder the
    // handle holds (fchmod takes no path handle), and the folder is opened
    // for reading through the handle: the folder opened up is the one
    // emptied, with no second look-up of the name between them (fchmodat
    // with AT_SYMLINK_NOFOLLOW refuses a link too, but looks the name up
    // again, apart from the open). Without /proc the mode stays as it is.
    const int handle = ::openat(dirFd, name, O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return -1;
    bool folder = false;
    std::uint64_t on = 0;
    if (!Look(handle, "", folder, on) || !folder || on != mount) {
        ::close(handle);
        return -1;
    }
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", handle);
    ::chmod(self, S_IRWXU);
    const int fd = ::openat(handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(handle);
    return fd;
}

namespace {

// Empties the folder open as fd: no link is followed, no other mount
// entered (a file system mounted or bound in the folder keeps what it
// holds). A folder whose mode keeps its owner out is opened up first. depth
// bounds the descent.
void EmptyFolder(int fd, std::uint64_t mount, int depth)
{
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        bool folder = false;
        std::uint64_t on = 0;
        if (!Look(fd, name, folder, on)) continue;
        if (!folder) {
            ::unlinkat(fd, name, 0);
            continue;
        }
        if (on != mount || depth <= 0) continue;
        const int sub = OpenFolderToEmpty(fd, name, mount);
        if (sub < 0) continue;
        EmptyFolder(sub, mount, depth - 1);
        ::unlinkat(fd, name, AT_REMOVEDIR);
    }
    ::closedir(dir);
}

}  // namespace

void RemoveFolder(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const int parentFd = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) return;
    bool folder = false;
    std::uint64_t mount = 0;
    if (Look(parentFd, name.c_str(), folder, mount) && folder) {
        const int fd = OpenFolderToEmpty(parentFd, name.c_str(), mount);
        if (fd >= 0) {
            EmptyFolder(fd, mount, 256);
            ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
        }
    }
    ::close(parentFd);
}

}  // namespace nvtest::process

namespace {

using nvtest::process::RemoveFolder;

// The write end of the pipe the watcher waits on (-1 in a forked child).
int g_alive = -1;

void CloseInChild()
{
    if (g_alive >= 0) ::close(g_alive);
    g_alive = -1;
}

// Starts the process that removes root once this process has ended. False
// when it could not be started.
bool StartWatcher(const std::string& root)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    const pid_t first = ::fork();
    if (first < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (first == 0) {
        // A session of its own (no group or terminal of the test's), and a
        // second fork, so the watcher is nobody's child in the test's tree.
        ::setsid();
        if (::fork() != 0) ::_exit(0);
        ::close(fds[1]);
        // Nothing of the test's stays open in the watcher: CTest reads the
        // test's output until every writer has closed it.
        const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int std = 0; std < 3; ++std) {
            if (devNull >= 0) ::dup2(devNull, std);
            else ::close(std);
        }
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != fds[0]) ::close(fd);
        ::signal(SIGINT, SIG_IGN);
        ::signal(SIGHUP, SIG_IGN);
        for (;;) {
            char byte;
            const ssize_t n = ::read(fds[0], &byte, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) break;
        }
        RemoveFolder(root);
        ::_exit(0);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    g_alive = fds[1];
    ::pthread_atfork(nullptr, nullptr, &CloseInChild);
    return true;
}

class CProcessFolders {
public:
    CProcessFolders()
    {
        // A $TMPDIR the process may not write (set by a test for the child
        // it starts as another user) leaves /tmp. The name is short (a
        // socket's path inside must fit 108 bytes) and has no capital
        // letters (version 2 shows the paths it names in small letters).
        //
        // Root's tests play other users (NvUnprivileged.h, NvMadeUpSystem.h)
        // whose code must reach the scratch folders, so as root a $TMPDIR
        // those users cannot pass through (a private one, as libpam-tmpdir
        // gives every user, root's too) is left for /tmp as well; the
        // private folder itself is neither used nor opened up.
        const char* temp = std::getenv("TMPDIR");
        if (temp && *temp == '/' && ::geteuid() == 0 && !OthersMayPass(temp)) temp = nullptr;
        std::random_device random;
        for (const char* base : {temp && *temp == '/' ? temp : nullptr, "/tmp"}) {
            if (!base) continue;
            for (int attempt = 0; attempt < 100 && m_root.empty(); ++attempt) {
                const std::string root = std::string(base) + "/nvtest-" + std::to_string(100000 + random() % 900000);
                if (::mkdir(root.c_str(), 0700) == 0) m_root = root;
                else if (errno != EEXIST) break;
            }
            if (!m_root.empty()) break;
        }
        // Without a folder the test runs with the variables it was given.
        if (m_root.empty()) return;
        m_owner = ::getpid();
        StartWatcher(m_root);
        // Others (a test's child as another user) may reach the folders
        // handed to them inside.
        ::chmod(m_root.c_str(), 0755);
        const std::string user = m_root + "/user";
        if (::mkdir(user.c_str(), 0700) == 0) {
            Point("XDG_CONFIG_HOME", user + "/config", 0700);
            Point("XDG_DATA_HOME", user + "/data", 0700);
            Point("XDG_RUNTIME_DIR", user + "/run", 0700);
        }
        Point("TMPDIR", m_root + "/tmp", 01777);
    }
    ~CProcessFolders()
    {
        // Only the process that made them: not a forked child that exits.
        if (m_root.empty() || ::getpid() != m_owner) return;
        RemoveFolder(m_root);
    }
    CProcessFolders(const CProcessFolders&) = delete;
    CProcessFolders& operator=(const CProcessFolders&) = delete;

    const std::string& Root() const { return m_root; }

private:
    // Whether a user other than the owners may pass through every folder
    // of the path: each one's mode lets others search it.
    static bool OthersMayPass(const std::string& path)
    {
        std::string prefix;
        std::size_t at = 0;
        do {
            at = path.find('/', at + 1);
            prefix = path.substr(0, at);
            struct stat st;
            if (::stat(prefix.empty() ? "/" : prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)
                || !(st.st_mode & S_IXOTH))
                return false;
        } while (at != std::string::npos);
        return true;
    }

    static void Point(const char* variable, const std::string& folder, mode_t mode)
    {
        if (::mkdir(folder.c_str(), mode) == 0 && ::chmod(folder.c_str(), mode) == 0)
            ::setenv(variable, folder.c_str(), 1);
    }

    std::string m_root;
    pid_t m_owner = -1;
};

CProcessFolders& ProcessFolders()
{
    static CProcessFolders folders;
    return folders;
}

// Made as the program starts, before main and its threads.
const bool g_made = (ProcessFolders(), true);

}  // namespace

namespace nvtest {

const std::string& ProcessScratchFolder() { return ProcessFolders().Root(); }

}  // namespace nvtest
