// The GRBL tools of the tests themselves: a simulator ends with the test
// that started it, however that test ends (NvGrblSim.h), and the check of
// the writer's G-code says so and skips where GRBL's parser is missing
// (GcodeFixtures.h).
#include "GcodeFixtures.h"
#include "NvGrblSim.h"
#include "NvTestSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using nvtest::CGrblSim;

// Set in the child's environment: the descriptor it reports on.
constexpr char kChildVariable[] = "NV_TEST_GRBL_SIM_REPORT";

// Reads from fd until the text holds a line's end or the limit passes.
std::string ReadLine(int fd, int limitMs)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p {fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready != 1) break;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// In the child: a simulator started as a test starts one, its greeting
// heard (so that socat has started grbl_sim), the two processes' numbers
// reported; then it waits to be killed.
[[noreturn]] void HoldASimulator(int report)
{
    CTempDir dir;
    CGrblSim sim(dir.Path().string());
    std::string why;
    std::string line = "failed\n";
    if (sim.Start(&why)) {
        const int port = ::open(sim.Port().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        std::string heard;
        while (port >= 0 && heard.find("['$' for help]") == std::string::npos) {
            const std::string more = ReadLine(port, nvtest::kGrblStartMs);
            if (more.empty()) break;
            heard += more;
        }
        if (heard.find("['$' for help]") != std::string::npos) {
            // socat leads the simulators' process group.
            const pid_t grbl = sim.SimPid();
            line = std::to_string(::getpgid(grbl)) + " " + std::to_string(grbl) + "\n";
        }
    }
    const ssize_t written = ::write(report, line.data(), line.size());
    (void)written;
    for (;;) ::pause();
}

// Waits until the process has ended (true) or the deadline passes; the
// process need not be a child of this one.
bool Ends(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return errno == ESRCH;
    int ready = 0;
    do {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p {fd, POLLIN, 0};
        ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    } while (ready < 0 && errno == EINTR);
    ::close(fd);
    return ready == 1;
}

// A test killed at its time limit (SIGKILL, no destructor runs) takes its
// socat and its simulator with it: neither keeps a processor busy for the
// tests after it.
TEST(GrblTools, ASimulatorEndsWithATestKilledAtItsTimeLimit)
{
    if (const char* report = std::getenv(kChildVariable)) HoldASimulator(std::atoi(report));
    if (const std::string missing = CGrblSim::Missing(); !missing.empty()) GTEST_SKIP() << missing;

    char exe[PATH_MAX] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::string program = exe;
    std::string filter = "--gtest_filter=GrblTools.ASimulatorEndsWithATestKilledAtItsTimeLimit";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GTEST_OUTPUT=", 13) != 0) env.emplace_back(*e);
    env.push_back(std::string(kChildVariable) + "=3");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {program.data(), filter.data(), nullptr};
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child ends with this test too, should this test end first.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent || ::dup2(fds[1], 3) != 3) ::_exit(126);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    const std::string said = ReadLine(fds[0], 2 * nvtest::kGrblStartMs);
    ::close(fds[0]);
    pid_t group = -1, grbl = -1;
    if (std::sscanf(said.c_str(), "%d %d", &group, &grbl) != 2) group = grbl = -1;
    // The test killed as CTest kills one at its time limit.
    ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_GT(grbl, 0) << "the child started no simulator: " << said;
    ASSERT_GT(group, 0) << said;

    // socat leads the group; the simulator is its child.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nvtest::kGrblStartMs);
    const bool socatEnded = Ends(group, deadline);
    const bool grblEnded = Ends(grbl, deadline);
    EXPECT_TRUE(socatEnded) << "socat (" << group << ") still runs";
    EXPECT_TRUE(grblEnded) << "grbl_sim (" << grbl << ") still runs";
    // Whatever is left goes with this test.
    if (!socatEnded || !grblEnded) ::kill(-group, SIGKILL);
    if (!grblEnded) ::kill(grbl, SIGKILL);
}

// Where GRBL's parser was not built, the check every G-code of the writer
// passes still makes its own checks, and says that GRBL's parser did not
// judge the file: the test is marked skipped, with what builds the parser.
// It never accepts the file without a word.
TEST(GrblTools, TheGcodeCheckSaysSoAndSkipsWhereGrblsParserIsMissing)
{
    CTempDir dir;
    const std::string missing = dir.File("gvalidate");
    struct Case {
        const char* text;
        std::string says;      // what the check says of the file
    };
    const Case cases[] = {
        {"G21G90\nM4S0\nG0X1\nG1X2S100F600\nM5\nG0X0Y0\n", ""},
        {"G21G90\nM4S0\nG0X1 Y2\nM5\nG0X0Y0\n", "line 3 \"G0X1 Y2\": a space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string file = dir.File("job.gcode");
        std::ofstream(file, std::ios::trunc) << c.text;
        testing::TestPartResultArray results;
        std::string said;
        {
            testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            said = gcodetest::CompactAndAccepted(file, dir.Path().string(), missing);
        }
        EXPECT_EQ(said, c.says);
        if (!c.says.empty()) {
            EXPECT_EQ(results.size(), 0);
            continue;
        }
        ASSERT_EQ(results.size(), 1);
        const testing::TestPartResult& result = results.GetTestPartResult(0);
        EXPECT_TRUE(result.skipped());
        const std::string message = result.message();
        EXPECT_NE(message.find(missing + " was not built"), std::string::npos) << message;
        EXPECT_NE(message.find("make nv_grbl_tools"), std::string::npos) << message;
        EXPECT_NE(message.find("not checked by GRBL's parser"), std::string::npos) << message;
    }
}

}  // namespace
