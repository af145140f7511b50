// Every test program runs with configuration, data and runtime folders of
// its own (tests/support/NvTestProcess.cpp): what Qt and the programs keep
// per user (the file dialog's history, the settings file's standard place,
// the data folders, the single-copy lock and socket) stays out of the
// user's folders and out of every other test's.
#include "nvw32.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

TEST(TestProcess, DesktopFoldersAreThisProcesssOwn)
{
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        SCOPED_TRACE(variable);
        const char* value = std::getenv(variable);
        ASSERT_NE(value, nullptr);
        ASSERT_EQ(value[0], '/');
        struct stat st {};
        ASSERT_EQ(::lstat(value, &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 077, 0u) << "others may reach it";
    }
    // Qt and the single-copy check use them.
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString(),
              std::getenv("XDG_CONFIG_HOME"));
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString(),
              std::getenv("XDG_DATA_HOME"));
    EXPECT_EQ(W32_InstanceFolder(), std::string(std::getenv("XDG_RUNTIME_DIR")) + "/norvalith");
}
