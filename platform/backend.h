#pragma once
// Starting the emulated device and the backend that shows it. METRONOME_BACKEND selects
// "sdl" (default: one desktop window, real clock) or "headless" (virtual clock, input from
// METRONOME_SCRIPT, screenshots to files). Each backend lives in a folder of its own
// (platform/sdl/, platform/headless/) and fills this one interface.
//
// Threads: start_device and stop_device on the program's main thread.
#include <memory>
#include <string>

#include "platform/run_status.h"

namespace platform {

class Backend {
public:
    virtual ~Backend() = default;
    virtual std::string name() const = 0;
    // Called once the device profile is set and the calling (main) thread has its queue.
    virtual void start() = 0;
    // Ends the backend's own threads; called once, before the program ends.
    virtual void stop() = 0;
};

// The backends' factories (defined in their folders). Each may print an error and end the
// process with status 2 when its environment is unusable (an unreadable or malformed script).
std::unique_ptr<Backend> make_sdl_backend();
std::unique_ptr<Backend> make_headless_backend();

// Reads METRONOME_DEVICE and METRONOME_BACKEND, sets the device profile, gives the calling
// thread its message queue (it becomes the device's main thread) and starts the backend. An
// unknown profile or backend is reported on stderr and ends the process with status 2 before
// anything else runs. SIGXFSZ is ignored from then on: a write past a file-size limit fails
// with its error. A second call does nothing.
void start_device();
// Stops the backend (also done at exit). Safe to call twice or without start. Returns the run's
// status for the program's exit: 1 after report_run_failure, else 0.
int stop_device();

// The picture the desktop shows for the program (the sdl window's icon); the headless backend
// ignores it. Any thread; the last one set wins.
class Bitmap;
void set_desktop_icon(const Bitmap& icon);

}  // namespace platform
