#pragma once
// Whether the run failed in a way the program above does not see. Kept apart from the backends
// so that a program which only writes sound files (metronome-click) does not link the desktop
// window, and with it SDL and the fonts, to report one.

namespace platform {

// The run failed in a way the program above does not see (a script command, a sound capture
// that could not be written); the caller has said why on stderr. The program goes on, and ends
// with status 1. Any thread.
void report_run_failure();

// The run's status for the program's exit: 1 after report_run_failure, else 0. Any thread.
int run_status();

}  // namespace platform
