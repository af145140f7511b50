// The whole-program tests make the program's own main windows for every
// kind their test does not stand a loader of its own in for.
#include "ProgramWindows.h"
#include "ShellTestSupport.h"

namespace {

CProgramWindows& ProgramWindows()
{
    static CProgramWindows windows;
    return windows;
}

const bool kUsed = [] {
    shelltest::CTestWindows::ProgramWindowsForTheRest() = &ProgramWindows();
    return true;
}();

}  // namespace
