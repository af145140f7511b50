// Two files: the kernel's termios2 (asm/termbits.h) and the C library's
// termios (termios.h) name the same structures, so no file includes both.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

// Declared in GrblPortBaud.h, which this file cannot include.
bool GrblSetOtherSpeed(int fd, int baud);

bool GrblSetOtherSpeed(int fd, int baud)
{
    struct termios2 line {};
    if (baud <= 0 || ::ioctl(fd, TCGETS2, &line) != 0) return false;
    line.c_cflag &= ~CBAUD;
    line.c_cflag |= BOTHER;
    line.c_cflag &= ~(CBAUD << IBSHIFT);
    line.c_cflag |= BOTHER << IBSHIFT;
    line.c_ispeed = static_cast<speed_t>(baud);
    line.c_ospeed = static_cast<speed_t>(baud);
    return ::ioctl(fd, TCSETS2, &line) == 0;
}
