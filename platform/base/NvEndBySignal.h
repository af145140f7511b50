// How both programs end on a signal that asks a program to end: SIGTERM
// (the session ends, or `kill`), SIGINT (Ctrl+C in the terminal that
// started it) and SIGHUP (that terminal closed).
//
// Without a handler the system ends the program at once, and what only the
// program's own end removes stays behind: the working copies of the
// photographs and of the help, with the lock of the copy's folder, and the
// run's folder of a random name. So the signal is taken, and the program's
// event loop (never the handler itself, which may cut into anything) first
// removes them (NvReleaseWorkingFolders), then lets the same signal end the
// program, as it would have ended without a handler: nothing else is run,
// nothing is asked and nothing is saved. A second signal of the kind, while
// the program is still busy with something else, ends it at once. A signal
// the program was started to ignore (nohup, a job in the background) stays
// ignored.
#pragma once

// Takes the three signals for the rest of the process; once is enough (a
// later call does nothing). Called from the thread that runs Qt's event
// loop, once the application object is made.
void NvEndBySignals();
