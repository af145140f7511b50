// Linked into every test program: before anything else runs, the process
// gets folders of its own for what a desktop keeps per user, and points
// the desktop's variables at them:
//
//   XDG_CONFIG_HOME   configuration: the settings file's standard place,
//                     Qt's own (the file dialog's history in
//                     QtProject.conf)
//   XDG_DATA_HOME     the programs' data folders
//   XDG_RUNTIME_DIR   the single-copy lock and socket
//
// CTest runs every test case as a process of its own, so no two tests, no
// two builds' suites at once and no test and the user's own copies of the
// programs share them. The programs a test starts inherit them (a second
// copy finds the first). A test that needs other folders sets them itself.
// The folders go when the process ends.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class CProcessFolders {
public:
    CProcessFolders()
    {
        const char* temp = std::getenv("TMPDIR");
        std::string root = std::string(temp && *temp == '/' ? temp : "/tmp") + "/nvtest-user-XXXXXX";
        // Without a folder the test runs with the variables it was given.
        if (!::mkdtemp(root.data())) return;
        m_root = root;
        m_owner = ::getpid();
        Point("XDG_CONFIG_HOME", "config");
        Point("XDG_DATA_HOME", "data");
        Point("XDG_RUNTIME_DIR", "run");
    }
    ~CProcessFolders()
    {
        // Only the process that made them: not a forked child that exits.
        if (m_root.empty() || ::getpid() != m_owner) return;
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    CProcessFolders(const CProcessFolders&) = delete;
    CProcessFolders& operator=(const CProcessFolders&) = delete;

private:
    void Point(const char* variable, const char* name)
    {
        const std::string folder = m_root + "/" + name;
        if (::mkdir(folder.c_str(), 0700) == 0) ::setenv(variable, folder.c_str(), 1);
    }

    std::string m_root;
    pid_t m_owner = -1;
};

const CProcessFolders g_processFolders;

}  // namespace
