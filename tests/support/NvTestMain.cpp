// The main of every test program. Before the first case runs it makes the
// program's one Qt application object, on the main thread, which lives
// until the last case has ended:
//
//   NV_TEST_APP 2   a QApplication, in the programs that link Qt's widgets
//   NV_TEST_APP 1   a QCoreApplication, in the other programs that link Qt
//   NV_TEST_APP 0   none, in the programs without Qt
//
// nv_add_test links the build of this file that fits what the program
// links (tests/NvTest.cmake), so no test file makes one of its own.
//
// It must come first. Qt's image readers and writers load their format
// plugins when they are first used, on whichever thread that is, and keep
// them to the program's end. With an application object the plugins belong
// to the main thread. Without one, a plugin first loaded by a worker (the
// session's job that reads a photograph) stays tied to that worker's Qt
// thread data, which the worker's end frees; the removal of the plugins as
// the program ends then works on that freed memory, and now and then
// corrupts the heap ("corrupted double-linked list", an abort after every
// case has passed).
//
// Listing the cases runs none and makes no application object: CTest lists
// them with no display named, where a QApplication could not start.
//
// In the programs with widgets each case starts with the mouse pointer
// where it was as the program started. The pointer's position is the
// process's (the offscreen platform keeps it in its cursor), and QTest
// moves a pointer without a button by putting the cursor there
// (QCursor::setPos), which does nothing when the cursor is there already:
// a case run again in the same process (--gtest_repeat), or after another
// that left the pointer where it moves it, would get no move at all.
#include <gtest/gtest.h>

#if NV_TEST_APP == 2
#include <QApplication>
#include <QCursor>
#include <QPoint>
using CTestApplication = QApplication;

namespace {

class CPointerAtStart : public testing::EmptyTestEventListener {
public:
    explicit CPointerAtStart(const QPoint& start) : m_start(start) {}
    void OnTestStart(const testing::TestInfo&) override
    {
        if (QCursor::pos() == m_start) return;
        QCursor::setPos(m_start);
        // The move it makes goes now, before the case shows a window.
        QCoreApplication::processEvents();
    }

private:
    QPoint m_start;
};

}  // namespace
#elif NV_TEST_APP == 1
#include <QCoreApplication>
using CTestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
#if NV_TEST_APP
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // The program's own arguments are GoogleTest's; Qt gets none but the
    // name, which is also the application's name in its settings paths.
    static int qtArgc = 1;
    static char name[] = "nvtest";
    static char* qtArgv[] = {name, nullptr};
    CTestApplication application(qtArgc, qtArgv);
#if NV_TEST_APP == 2
    testing::UnitTest::GetInstance()->listeners().Append(new CPointerAtStart(QCursor::pos()));
#endif
    return RUN_ALL_TESTS();
#else
    return RUN_ALL_TESTS();
#endif
}
