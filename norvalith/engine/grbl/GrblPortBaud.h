// A serial line's baud rate: one of the rates the system names (B115200),
// or any other through the kernel's own form of the settings (termios2),
// which a file that includes <termios.h> cannot name.
#pragma once

#include <termios.h>

// The system's name for the rate, or 0 when it names none.
speed_t GrblStandardSpeed(int baud);
// Sets a rate the system names none for on the open line fd. False, with
// errno set, when the line does not take it.
bool GrblSetOtherSpeed(int fd, int baud);
