// scripts/run.sh and scripts/run2.sh say in one line what they build, where
// and with how many jobs, keep the lines of cmake and make in
// build/build.log, and start the program; a failed build shows the end of
// that log and where the whole log is, and the script ends with a failure
// without starting anything.
//
// Each script runs in a scratch copy of the repository's scripts, with a
// stand-in install-deps.sh, on a PATH of the ordinary tools it needs and a
// stand-in cmake that talks as much as the real one, makes stand-in
// programs (which say that they started) and fails when told.
#include "NvTestSupport.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Named: the test files of a program compile in groups.
namespace run_scripts {

using scripttest::CRun;
using scripttest::Read;
using scripttest::RunCapturing;
using scripttest::Which;
using scripttest::WriteScript;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int Lines(const std::string& text)
{
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

class RunScripts : public ::testing::Test {
protected:
    using CRun = run_scripts::CRun;
    static std::string Read(const fs::path& path) { return run_scripts::Read(path); }
    static bool Has(const std::string& text, const std::string& part) { return run_scripts::Has(text, part); }
    static int Lines(const std::string& text) { return run_scripts::Lines(text); }

    RunScripts()
    {
        const fs::path source = NV_TEST_SOURCE_DIR;
        fs::create_directories(Tree() / "scripts");
        for (const char* script : {"run.sh", "run2.sh", "build-quietly.sh"})
            fs::copy_file(source / "scripts" / script, Tree() / "scripts" / script);
        WriteScript(Tree() / "scripts/install-deps.sh", "exit 0\n");
        fs::create_directories(Bin());
        for (const char* tool : {"bash", "env", "dirname", "mkdir", "tail", "nproc", "cat"}) {
            const std::string path = Which(tool);
            EXPECT_FALSE(path.empty()) << tool;
            if (!path.empty()) fs::create_symlink(path, Bin() / tool);
        }
        // cmake: 300 lines for each step, the build's last being its
        // error when told to fail; the build makes the programs, which say
        // that they started and with what.
        const std::string fails = m_dir.File("cmake-fails");
        WriteScript(Bin() / "cmake",
                    "echo \"$@\" >> \"" + m_dir.File("cmake.calls") + "\"\n"
                    "for ((i = 0; i < 300; ++i)); do echo \"-- cmake line $i\"; done\n"
                    "[[ $1 == --build ]] || exit 0\n"
                    "echo 'warning: a line on the error stream' >&2\n"
                    "if [[ -e '" + fails + "' ]]; then echo 'CViewer.cpp:12: error: the last words' >&2; exit 2; fi\n"
                    "/bin/mkdir -p build/bin build/bin2\n"
                    "for p in bin/norvalith bin2/norvalith2; do\n"
                    "  printf '#!/bin/bash\\necho \"started %s $*\"\\n' \"$p\" > build/$p; /bin/chmod +x build/$p\n"
                    "done\n"
                    "printf '#!/bin/bash\\necho \"nvregsvr: registering succeeded\"\\n' > build/bin/nvregsvr\n"
                    "/bin/chmod +x build/bin/nvregsvr\n");
    }

    fs::path Tree() const { return m_dir.Path() / "repo"; }
    fs::path Bin() const { return m_dir.Path() / "bin"; }

    CRun Run(const std::string& script, const std::string& jobs)
    {
        const std::string command = "env -i PATH='" + Bin().string() + "' " +
                                    (jobs.empty() ? std::string() : "NV_JOBS=" + jobs + " ") + "'" + Which("bash") +
                                    "' '" + (Tree() / "scripts" / script).string() + "' photo.jpg";
        return RunCapturing(command, m_dir.File("out"), m_dir.File("err"));
    }

    CTempDir m_dir;
};

}  // namespace run_scripts

using run_scripts::RunScripts;

TEST_F(RunScripts, SayInOneLineWhatTheyBuildAndKeepTheBuildsLinesInItsLog)
{
    struct Case {
        const char* script;
        const char* built;      // what the line names
        const char* target;     // what cmake is asked to build ("" for everything)
        const char* started;
    };
    const Case cases[] = {
        {"run.sh", "Norvalith and its tools", "", "started bin/norvalith photo.jpg"},
        {"run2.sh", "Norvalith version 2 (norvalith2)", "--target norvalith2", "started bin2/norvalith2 photo.jpg"},
    };
    const fs::path log = Tree() / "build/build.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        fs::remove(m_dir.File("cmake.calls"));
        const CRun run = Run(c.script, "3");
        ASSERT_EQ(run.status, 0) << run.err;
        // One line of its own, then what the program says.
        const std::string line =
            std::string("Building ") + c.built + " in " + (Tree() / "build").string() + ": Release, 3 jobs\n";
        EXPECT_EQ(run.out, line + c.started + "\n");
        EXPECT_EQ(run.err, "");
        // What cmake said is in the log, on either stream.
        const std::string kept = Read(log);
        EXPECT_TRUE(Has(kept, "-- cmake line 299")) << kept.substr(0, 200);
        EXPECT_TRUE(Has(kept, "warning: a line on the error stream"));
        EXPECT_GE(Lines(kept), 600);
        const std::string calls = Read(m_dir.File("cmake.calls"));
        EXPECT_TRUE(Has(calls, "--build build -j3" + std::string(*c.target ? " " : "") + c.target + "\n")) << calls;
    }
    // Without NV_JOBS, every core the process may use (as nproc counts).
    cpu_set_t cores;
    ASSERT_EQ(::sched_getaffinity(0, sizeof cores, &cores), 0);
    const CRun all = Run("run2.sh", "");
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_TRUE(Has(all.out, ": Release, " + std::to_string(CPU_COUNT(&cores)) + " jobs\n")) << all.out;
}

TEST_F(RunScripts, AFailedBuildShowsTheEndOfItsLogAndWhereTheWholeLogIs)
{
    std::ofstream(m_dir.File("cmake-fails")) << "";
    const std::string log = (Tree() / "build/build.log").string();
    for (const char* script : {"run.sh", "run2.sh"}) {
        SCOPED_TRACE(script);
        const CRun run = Run(script, "2");
        EXPECT_NE(run.status, 0);
        // The line, and no program started.
        EXPECT_TRUE(run.out.rfind("Building ", 0) == 0) << run.out;
        EXPECT_FALSE(Has(run.out, "started")) << run.out;
        EXPECT_FALSE(Has(run.err, "started")) << run.err;
        // The end of the log, not the whole of it, and where it is.
        EXPECT_TRUE(Has(run.err, "CViewer.cpp:12: error: the last words")) << run.err;
        EXPECT_FALSE(Has(run.err, "-- cmake line 0\n")) << run.err;
        EXPECT_LT(Lines(run.err), 60) << run.err;
        EXPECT_TRUE(Has(run.err, log)) << run.err;
        EXPECT_TRUE(Has(Read(log), "-- cmake line 0\n"));
    }
}
