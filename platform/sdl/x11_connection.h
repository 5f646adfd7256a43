#pragma once
// The connection to the X server that SDL holds for the window, where SDL does not say enough.
//
// Its socket: SDL's own wait for events is woken from other threads through the X server (a
// message sent on a second connection, a round trip per wake-up); the SDL thread can instead
// wait on the socket and a wake-up of its own.
//
// Its loss (the server ended, or the session is closing): Xlib calls exit() by default, on the
// SDL thread, while the interface thread may still be saving the settings, so the process's
// destructors ran under its feet. Here the loss asks the program to quit instead, the way
// closing the window does, and the SDL thread stays where the loss found it: SDL would only go
// on waiting for events from the lost display.
//
// Threads: the SDL thread; x11_display_lost() any.
#include <functional>

struct SDL_Window;

namespace platform::sdl {

// The socket and what Xlib already read from it: events that came in with a reply wait in
// Xlib's queue, where no poll of the socket shows them.
class X11Connection {
public:
    explicit X11Connection(SDL_Window* window);
    int fd() const { return fd_; }  // -1 on other video drivers
    bool holds_events() const;

private:
    int fd_ = -1;
    void* display_ = nullptr;
    int (*events_queued_)(void*, int) = nullptr;
};

// After the window opened: on_lost runs once when the display is lost. Nothing on other video
// drivers or with an Xlib older than 1.7, which still exits.
void quit_when_x11_display_lost(SDL_Window* window, std::function<void()> on_lost);

// From then on nothing may wait for the SDL thread.
bool x11_display_lost();

}  // namespace platform::sdl
