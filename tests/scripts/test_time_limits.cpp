// Every test CTest runs has a time limit, so a hang fails that test alone
// and the run goes on: the build's own list of its tests, as CTest gives it
// (ctest --show-only=json-v1), names no test without one, whoever
// registered it (the GoogleTest programs, the fuzz corpus replays, the
// checks run by cmake -P).
#include "NvTestSupport.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

struct CTimeLimits {
    bool read = false;              // the list is a CTest list of tests
    int tests = 0;                  // tests in it
    std::vector<std::string> none;  // the names of those without a limit
};

// The tests of a CTest list (--show-only=json-v1) that have no time limit:
// no TIMEOUT, or one that is not above 0 (CTest then waits for as long as
// the test runs).
CTimeLimits WithoutATimeLimit(const QByteArray& json)
{
    CTimeLimits limits;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonValue tests = document.object().value(QStringLiteral("tests"));
    if (!tests.isArray()) return limits;
    limits.read = true;
    for (const QJsonValue& test : tests.toArray()) {
        ++limits.tests;
        double timeout = 0;
        for (const QJsonValue& property : test.toObject().value(QStringLiteral("properties")).toArray())
            if (property.toObject().value(QStringLiteral("name")).toString() == QStringLiteral("TIMEOUT"))
                timeout = property.toObject().value(QStringLiteral("value")).toDouble();
        if (!(timeout > 0)) limits.none.push_back(test.toObject().value(QStringLiteral("name")).toString().toStdString());
    }
    return limits;
}

std::string Names(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) text += "\n  " + name;
    return text;
}

// A file as it stands: there or not, and which file with what size and
// time of change.
std::string FileAsItStands(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "none";
    return "inode " + std::to_string(st.st_ino) + ", " + std::to_string(st.st_size) + " bytes, changed " +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

}  // namespace

// CTest writes the log of a run (Testing/Temporary/LastTest.log, through a
// file of its own beside it until the run ends) in the folder it runs in.
// Run in the build folder, the list would write over the log of the run
// this test is part of; it runs in a folder of this test's own, whose list
// of tests is the build's, and leaves the build's log as it was.
TEST(TimeLimits, EveryTestOfTheBuildHasOne)
{
    const CTempDir dir;
    WriteText(dir.File("CTestTestfile.cmake"), "subdirs([==[" NV_TEST_BINARY_DIR "]==])\n");
    const std::string buildLog = std::string(NV_TEST_BINARY_DIR) + "/Testing/Temporary/LastTest.log";
    const std::string buildLogBefore = FileAsItStands(buildLog);
    QProcess ctest;
    ctest.setWorkingDirectory(QString::fromStdString(dir.Path().string()));
    ctest.start(QStringLiteral(NV_CTEST_COMMAND), {QStringLiteral("--show-only=json-v1")});
    ASSERT_TRUE(ctest.waitForFinished(-1)) << ctest.errorString().toStdString();
    ASSERT_EQ(ctest.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(ctest.exitCode(), 0) << ctest.readAllStandardError().toStdString();
    const CTimeLimits limits = WithoutATimeLimit(ctest.readAllStandardOutput());
    ASSERT_TRUE(limits.read) << "ctest gave no list of tests";
    EXPECT_GT(limits.tests, 1) << "the list holds no test but this one";
    EXPECT_TRUE(limits.none.empty()) << limits.none.size() << " of " << limits.tests
                                     << " tests have no time limit:" << Names(limits.none);
    EXPECT_TRUE(std::filesystem::exists(dir.File("Testing/Temporary/LastTest.log")));
    EXPECT_EQ(FileAsItStands(buildLog), buildLogBefore) << "the list wrote the build's log";
}

// The check names a test without a limit, whatever else it has, and passes
// one with any limit above 0.
TEST(TimeLimits, ATestWithoutOneIsNamed)
{
    const struct {
        const char* json;
        std::vector<std::string> none;
    } cases[] = {
        {R"({"tests": [{"name": "A.Limited", "properties": [{"name": "TIMEOUT", "value": 180.0}]},
                       {"name": "B.Short", "properties": [{"name": "WORKING_DIRECTORY", "value": "/x"},
                                                          {"name": "TIMEOUT", "value": 0.5}]}]})",
         {}},
        {R"({"tests": [{"name": "A.Limited", "properties": [{"name": "TIMEOUT", "value": 180.0}]},
                       {"name": "fuzz_replay_x", "properties": [{"name": "ENVIRONMENT", "value": ["A=1"]}]},
                       {"name": "C.NoProperties"},
                       {"name": "D.Zero", "properties": [{"name": "TIMEOUT", "value": 0.0}]}]})",
         {"fuzz_replay_x", "C.NoProperties", "D.Zero"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const CTimeLimits limits = WithoutATimeLimit(QByteArray(c.json));
        EXPECT_TRUE(limits.read);
        EXPECT_EQ(limits.none, c.none);
    }
    EXPECT_FALSE(WithoutATimeLimit(QByteArray("no list")).read);
}
