// tests/run-sanitized.sh, which runs every test of the sanitizer build,
// repeats only a run whose leak check crashed at exit (at most three runs
// in all) and passes every other result, and the program's output, on as
// they are.
//
// The stand-in program counts its runs and, run by run, passes, fails,
// reports a leak or ends as LeakSanitizer does when its tracer crashes.
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// How a run of the stand-in ends.
enum class End { Pass, Fail, Leak, TracerCrash };

std::string Body(End end)
{
    switch (end) {
    case End::Pass: return "echo '[  PASSED  ] 1 test.'; echo 'a warning' >&2; exit 0";
    case End::Fail: return "echo '[  FAILED  ] Case.Name'; exit 1";
    case End::Leak: return "echo '==9==ERROR: LeakSanitizer: detected memory leaks' >&2; exit 23";
    case End::TracerCrash:
        return "echo '[  PASSED  ] 1 test.'; echo 'Tracer caught signal 11: addr=0x1e60' >&2; "
               "echo '==9==LeakSanitizer has encountered a fatal error.' >&2; exit 1";
    }
    return {};
}

struct CWrappedRun {
    int status = -1;
    int runs = 0;
    std::string out, err;
};

CWrappedRun RunWrapped(const CTempDir& dir, const std::vector<End>& ends)
{
    const std::string count = dir.File("count");
    WriteText(count, "0");
    std::string script = "#!/bin/bash\nn=$(( $(cat '" + count + "') + 1 ))\necho $n > '" + count +
                         "'\n[ \"$1\" = argument ] || exit 99\ncase $n in\n";
    for (std::size_t i = 0; i < ends.size(); ++i)
        script += "  " + std::to_string(i + 1) + ") " + Body(ends[i]) + " ;;\n";
    script += "esac\nexit 98\n";
    const fs::path program = dir.Path() / "program";
    WriteText(program.string(), script);
    fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);

    const std::string out = dir.File("out"), err = dir.File("err");
    const std::string command = "'" + (fs::path(NV_TEST_SOURCE_DIR) / "tests/run-sanitized.sh").string() + "' '" +
                                program.string() + "' argument >'" + out + "' 2>'" + err + "'";
    CWrappedRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.runs = std::stoi(ReadText(count));
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
}

}  // namespace


TEST(RunSanitized, RepeatsOnlyARunWhoseLeakCheckCrashed)
{
    struct Case {
        const char* name;
        std::vector<End> ends;
        int status;
        int runs;
    };
    const Case cases[] = {
        {"a pass", {End::Pass}, 0, 1},
        {"a failed test", {End::Fail}, 1, 1},
        {"a leak", {End::Leak}, 23, 1},
        {"a crashed check, then a pass", {End::TracerCrash, End::Pass}, 0, 2},
        {"a crashed check, then a failed test", {End::TracerCrash, End::Fail}, 1, 2},
        {"a crashed check, then a leak", {End::TracerCrash, End::Leak}, 23, 2},
        {"the check crashing every time", {End::TracerCrash, End::TracerCrash, End::TracerCrash}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const CWrappedRun run = RunWrapped(dir, c.ends);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.runs, c.runs);
        // Each run's output goes on, to the stream it was written to.
        const End last = c.ends[static_cast<std::size_t>(c.runs - 1)];
        if (last == End::Pass) {
            EXPECT_TRUE(Contains(run.out, "[  PASSED  ]"));
            EXPECT_TRUE(Contains(run.err, "a warning"));
            EXPECT_FALSE(Contains(run.out, "a warning"));
        }
        if (last == End::Leak) {
            EXPECT_TRUE(Contains(run.err, "detected memory leaks"));
        }
        EXPECT_EQ(Contains(run.err, "Tracer caught signal 11"), c.ends.front() == End::TracerCrash);
    }
}
