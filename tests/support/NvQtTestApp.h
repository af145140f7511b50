// One QApplication for a widget test executable, made before the first test
// and deleted after the last. Include this header in exactly one test file
// of the executable.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

class CQtTestApp : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "nvtest";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

inline ::testing::Environment* const g_nvQtTestApp = ::testing::AddGlobalTestEnvironment(new CQtTestApp);
