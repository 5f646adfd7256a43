#pragma once
// SIGTERM, SIGINT and SIGHUP ask the program to quit, as closing the desktop window does. SDL's own
// handlers only set a flag that its event loop sees once something else wakes it, and the
// backend's loop sleeps until an event comes: so the signals are turned into the quit here.
// One instance at a time; a second signal while the first is handled ends the process as usual.
#include <functional>
#include <thread>

namespace platform::sdl {

class QuitSignals {
public:
    // on_quit runs on a thread of this object's own.
    explicit QuitSignals(std::function<void()> on_quit);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    std::function<void()> on_quit_;
    std::thread watcher_;
};

}  // namespace platform::sdl
