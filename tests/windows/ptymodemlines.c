// Loaded into Wine (LD_PRELOAD) by the test under Wine only: gives the pseudo-terminal that
// stands in for COM1 the modem lines of a null-modem cable (DSR, CTS and DCD on). A
// pseudo-terminal has none, and Wine's wait for serial events (WaitCommEvent) ends every wait
// as cancelled when it cannot read them, where a real serial port reports them.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <termios.h>

int ioctl(int fd, unsigned long request, ...)
{
    static int (*real_ioctl)(int, unsigned long, ...);
    if (!real_ioctl)
        real_ioctl = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    va_list args;
    va_start(args, request);
    void *argument = va_arg(args, void *);
    va_end(args);
    const int result = real_ioctl(fd, request, argument);
    if (result == -1 && errno == ENOTTY && request == TIOCMGET && argument) {
        struct termios settings;
        if (tcgetattr(fd, &settings) == 0) { // a terminal without modem lines
            *(int *)argument = TIOCM_DSR | TIOCM_CTS | TIOCM_CAR;
            errno = 0;
            return 0;
        }
    }
    return result;
}
