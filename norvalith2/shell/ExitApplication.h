// The one way norvalith2 ends.
//
// ExitApplication is called by every EXIT command and menu item and, through
// the forms' exit routine, whenever the user or the system closes a window
// (a close the program did not ask for is refused and runs it instead). In
// this order it closes the help viewer, stops the free-space timer, unloads
// every window, deletes the temporary stage images and the temporary
// material picture, releases the screen patterns, writes the session state
// and ends the event loop.
//
// It does not return to a running handler in any useful sense: once it has
// run, Program().Ending is set and ProgramEnding() is true, every window is
// gone and the event loop is ending. A caller does nothing after it but
// return, and code that gets control back from a modal window checks
// ProgramEnding() first. A second call while it runs (or after) does
// nothing.
#pragma once

#include <functional>

void ExitApplication();

// The EXIT command of the main windows (and what their close box runs):
// unless MinimizeMessages is set, asks "Do you really want to EXIT the
// Norvalith Program?" first; Yes (or no question) runs ExitApplication.
// Returns whether the program is ending.
bool ExitWithQuestion();
// The question alone: true when messages are minimised or the user said
// Yes. A window that has work to keep before the end asks it, keeps the
// work, then runs ExitApplication.
bool ConfirmExit();

// What ends the process after the exit routine (by default the event loop
// is told to end with code 0). Tests replace it; returns the previous one.
using EndProgramHook = std::function<void()>;
EndProgramHook SetEndProgramHook(EndProgramHook hook);
