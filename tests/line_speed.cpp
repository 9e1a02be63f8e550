// Kept apart from <termios.h>: the kernel's termios2 interface declares a
// struct termios of its own.
#include "line_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace selvane::testing {

bool setAnySpeed(int fd, uint32_t rate) {
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD);
    t.c_cflag |= BOTHER;
    t.c_ispeed = rate;
    t.c_ospeed = rate;
    return ::ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace selvane::testing
