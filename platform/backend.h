#pragma once
// Starting the emulated device and the backend that shows it. METRONOME_BACKEND selects one of
// the backends the program links, by name; without it the program's first. The backends
// themselves are libraries of their own (platform/sdl/, platform/headless/) that only the
// programs link: each fills this interface and offers itself as a BackendEntry, and each
// program's table (metronome_backends() in cmake/Metronome.cmake) lists the ones it links.
//
// Threads: start_device and stop_device on the program's main thread.
#include <memory>
#include <span>
#include <string>

#include "platform/run_status.h"
#include "platform/sound_choice.h"

namespace platform {

class Bitmap;
class Clock;

class Backend {
public:
    virtual ~Backend() = default;
    virtual std::string name() const = 0;
    // The sound output (a METRONOME_AUDIO value) a program plays on when METRONOME_AUDIO names
    // none.
    virtual std::string default_sound_output() const = 0;
    // Called once the device profile is set and the calling (main) thread has its queue.
    virtual void start() = 0;
    // Ends the backend's own threads; called once, before the program ends.
    virtual void stop() = 0;
    // The picture the desktop shows for the program; a backend without a desktop ignores it.
    // Any thread.
    virtual void set_desktop_icon(const Bitmap& /*icon*/) {}
    // The clock the device runs on, put in use before start(); it lives as long as the process.
    virtual Clock& clock() = 0;
};

// A backend as a program links it. The factory may print an error and end the process with
// status 2 when the backend's environment is unusable (an unreadable or malformed script).
struct BackendEntry {
    const char* name;
    std::unique_ptr<Backend> (*make)();
};

// The backends this program links, its default first. Each program that starts the device has
// one table, made by the build from the backends it links.
std::span<const BackendEntry* const> program_backends();

// Reads METRONOME_DEVICE and METRONOME_BACKEND, sets the device profile, makes the backend
// chosen among `backends`, gives the calling thread its message queue (it becomes the device's
// main thread) and starts the backend. An unknown profile or backend is reported on stderr and
// ends the process with status 2 before anything else runs. SIGXFSZ is ignored from then on: a
// write past a file-size limit fails with its error. A second call does nothing.
void start_device(std::span<const BackendEntry* const> backends);
// Stops the backend (also done at exit). Safe to call twice or without start. Returns the run's
// status for the program's exit: 1 after report_run_failure, else 0.
int stop_device();

// The picture the desktop shows for the program (the sdl window's icon), handed to the running
// backend, or to the backend once it is made. Any thread; the last one set wins.
void set_desktop_icon(const Bitmap& icon);

}  // namespace platform
