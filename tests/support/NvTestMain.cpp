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
#include <gtest/gtest.h>

#if NV_TEST_APP == 2
#include <QApplication>
using CTestApplication = QApplication;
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
    return RUN_ALL_TESTS();
#else
    return RUN_ALL_TESTS();
#endif
}
