// The tests' own X server (NvXServer.h) when it does not start: on a busy
// machine Xvfb can take minutes over its start, and it heeds the signal to
// end only once its start is done. A server that has not given its display
// within the limit fails the test at once with the reason, is killed, and
// leaves nothing running.
#include "NvTestSupport.h"
#include "NvXServer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>

#include <sys/types.h>
#include <unistd.h>

namespace {

bool Running(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

}  // namespace

TEST(XServer, OneThatDoesNotStartInTimeIsEndedAndSaidAtOnce)
{
    // A server that is still starting: it gives no display and pays no heed
    // to the signal to end. It notes its process number in a file and says
    // a line in its log, which the reason shows.
    CTempDir dir;
    const std::string pidFile = dir.File("server.pid");
    nvtest::CXServerProgram program;
    program.command = {"/bin/sh", "-c",
                       "trap '' TERM; echo $$ > '" + pidFile + "'; echo still starting >&2; exec sleep infinity",
                       "stand-in"};
    program.startLimitMs = 2000;
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    {
        nvtest::CXServer server(nvtest::CXSetup(), program);
        EXPECT_TRUE(server.Display().empty());
        error = server.Error();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(program.startLimitMs + nvtest::kEndMs + 30000));
    EXPECT_EQ(error.rfind("Xvfb did not start: ", 0), 0u) << error;
    // The stand-in, once it ran, was killed, not left behind.
    std::ifstream in(pidFile);
    long pid = 0;
    if (in >> pid) {
        EXPECT_FALSE(Running(static_cast<pid_t>(pid))) << "the server " << pid << " is still running";
    }
}
