/*
 * Queries standard output afresh on each call, caching nothing.
 */
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

bool stdout_is_terminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

int stdout_terminal_columns() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    // Can be 0 even though ioctl succeeded.
    return size.ws_col;
}

}  // namespace platform
