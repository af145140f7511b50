// scripts/install-desktop.sh tells the truth: it has the desktop's tools
// installed through scripts/install-deps.sh --desktop, and says it is done
// only when the menu entry, the session file type and the default program
// were all set; otherwise it lists what could not be done and ends with
// status 1.
//
// The script runs in a scratch copy of the repository (its data, a
// stand-in program and a stand-in install-deps.sh that records its options)
// on a PATH of the ordinary tools it needs and the desktop tools each case
// names, as stand-ins that succeed, fail or answer as told.
#include "NvTestSupport.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using scripttest::CRun;
using scripttest::Read;
using scripttest::RunCapturing;
using scripttest::Which;
using scripttest::WriteScript;

class InstallDesktop : public ::testing::Test {
protected:
    InstallDesktop()
    {
        const fs::path source = NV_TEST_SOURCE_DIR;
        fs::create_directories(Tree() / "scripts");
        fs::create_directories(Tree() / "data");
        fs::copy_file(source / "scripts/install-desktop.sh", Tree() / "scripts/install-desktop.sh");
        fs::copy(source / "data/desktop", Tree() / "data/desktop", fs::copy_options::recursive);
        // install-deps.sh: records its options, ends as told.
        WriteScript(Tree() / "scripts/install-deps.sh",
                    "echo \"$@\" >> \"" + m_dir.File("deps-options") + "\"\nexit $(cat \"" +
                        m_dir.File("deps-status") + "\" 2>/dev/null || echo 0)\n");
        WriteScript(m_dir.File("norvalith"), "exit 0\n");
        fs::create_directories(Bin());
        for (const char* tool : {"bash", "env", "realpath", "sed", "mkdir", "cp", "rm", "dirname", "cat", "id"}) {
            const std::string path = Which(tool);
            EXPECT_FALSE(path.empty()) << tool;
            if (!path.empty()) fs::create_symlink(path, Bin() / tool);
        }
    }

    fs::path Tree() const { return m_dir.Path() / "repo"; }
    fs::path Bin() const { return m_dir.Path() / "bin"; }
    fs::path Data() const { return m_dir.Path() / "share"; }

    // A desktop tool that records its arguments and ends with status.
    void Tool(const std::string& name, int status)
    {
        WriteScript(Bin() / name, "echo \"$@\" >> \"" + m_dir.File(name + ".calls") + "\"\nexit " +
                                      std::to_string(status) + "\n");
    }
    // xdg-mime that keeps the default it was given, or names another.
    void XdgMime(bool keepsTheDefault)
    {
        const std::string state = m_dir.File("xdg-mime.default");
        WriteScript(Bin() / "xdg-mime",
                    "case \"$1\" in\n"
                    "  default) echo \"$2\" > \"" + state + "\" ;;\n"
                    "  query) " + (keepsTheDefault ? "cat \"" + state + "\"" : std::string("echo other.desktop")) +
                        " ;;\n"
                    "esac\nexit 0\n");
    }

    CRun Run(const std::string& arguments = std::string())
    {
        const std::string command = "env -i PATH='" + Bin().string() + "' HOME='" + m_dir.File("home") +
                                    "' XDG_DATA_HOME='" + Data().string() + "' XDG_CONFIG_HOME='" +
                                    m_dir.File("config") + "' '" + Which("bash") + "' '" +
                                    (Tree() / "scripts/install-desktop.sh").string() + "' " + arguments;
        return RunCapturing(command, m_dir.File("out"), m_dir.File("err"));
    }

    CTempDir m_dir;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST_F(InstallDesktop, SaysItIsDoneOnlyWhenTheDesktopKnowsTheProgram)
{
    Tool("update-mime-database", 0);
    Tool("update-desktop-database", 0);
    XdgMime(true);
    const CRun run = Run("'" + m_dir.File("norvalith") + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, ".nvs session files open with")) << run.out;
    EXPECT_EQ(run.err, "");
    // Its tools through the project's dependency script.
    EXPECT_EQ(Read(m_dir.File("deps-options")), "--desktop\n");
    EXPECT_EQ(Read(m_dir.File("xdg-mime.default")), "norvalith.desktop\n");
    EXPECT_TRUE(fs::exists(Data() / "applications/norvalith.desktop"));
    EXPECT_TRUE(fs::exists(Data() / "mime/packages/norvalith-mime.xml"));
    EXPECT_TRUE(Has(Read(m_dir.File("update-mime-database.calls")), (Data() / "mime").string()));
}

TEST_F(InstallDesktop, ReportsWhatItCouldNotDo)
{
    struct Case {
        const char* name;
        bool mimeDatabase, desktopDatabase, xdgMime, keepsDefault;
        int desktopDatabaseStatus;
        int depsStatus;
        std::vector<std::string> reported;
    };
    const Case cases[] = {
        {"no tools, none installable", false, false, false, false, 0, 100,
         {"could not be installed (scripts/install-deps.sh --desktop)",
          "update-mime-database is missing (Debian package shared-mime-info)",
          "update-desktop-database is missing (Debian package desktop-file-utils)",
          "xdg-mime is missing (Debian package xdg-utils)"}},
        {"xdg-mime missing", true, true, false, false, 0, 0, {".nvs files are not set to open with Norvalith"}},
        {"another default program", true, true, true, false, 0, 0, {".nvs files do not open with Norvalith"}},
        {"a failing database update", true, true, true, true, 1, 0,
         {"the desktop's list of programs by file type is not up to date"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* tool : {"update-mime-database", "update-desktop-database", "xdg-mime"})
            fs::remove(Bin() / tool);
        if (c.mimeDatabase) Tool("update-mime-database", 0);
        if (c.desktopDatabase) Tool("update-desktop-database", c.desktopDatabaseStatus);
        if (c.xdgMime) XdgMime(c.keepsDefault);
        std::ofstream(m_dir.File("deps-status")) << c.depsStatus;
        const CRun run = Run("'" + m_dir.File("norvalith") + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(Has(run.out, "open with")) << run.out;
        for (const std::string& r : c.reported) EXPECT_TRUE(Has(run.err, r)) << r << "\n" << run.err;
        // The menu entry itself is there.
        EXPECT_TRUE(fs::exists(Data() / "applications/norvalith.desktop"));
    }
    // Removing says the same about what it could not do.
    for (const char* tool : {"update-mime-database", "update-desktop-database", "xdg-mime"}) fs::remove(Bin() / tool);
    const CRun removed = Run("--remove");
    EXPECT_EQ(removed.status, 1);
    EXPECT_TRUE(Has(removed.err, "update-mime-database is missing")) << removed.err;
    EXPECT_FALSE(fs::exists(Data() / "applications/norvalith.desktop"));
}
