// One QApplication for the whole test program (widgets need it).
#include <QApplication>

#include <gtest/gtest.h>

namespace {

class CQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps references to argc and argv, so they are static to outlive this call.
        static int argc = 1;
        static char arg0[] = "nvtest";
        static char* argv[] = {arg0, nullptr};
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

// Registered during static initialisation, before the tests run; googletest takes ownership of the
// environment and deletes it.
[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new CQtEnvironment);

}  // namespace
