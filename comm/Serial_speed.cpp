/*
 * Sets an arbitrary baud rate through termios2 and reports whether the driver kept exactly that
 * rate.
 */
#include "Serial_speed.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept;

bool SetCustomBaud(int fd, int baud) {
    if (baud <= 0) return false;
    struct termios2 t;
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    // Clears the output speed field and the input speed field, which sits IBSHIFT bits higher.
    // Both are then marked BOTHER, so the numeric c_ispeed and c_ospeed apply.
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = static_cast<speed_t>(baud);
    t.c_ospeed = static_cast<speed_t>(baud);
    if (ioctl(fd, TCSETS2, &t) != 0) return false;
    struct termios2 back;
    if (ioctl(fd, TCGETS2, &back) != 0) return false;
    return back.c_ospeed == static_cast<speed_t>(baud) && back.c_ispeed == static_cast<speed_t>(baud);
}
