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

// The X display SDL opened for the window (an Xlib Display); null on other video drivers.
void* x11_display_of(SDL_Window* window);

// The window's connection, found once after the window opened, on the SDL thread: its socket,
// what Xlib already read from it (events that came in with a reply wait in Xlib's queue, where
// no poll of the socket shows them), and its loss, for which on_lost runs once. Without an X
// display, or with an Xlib older than 1.7 (which still exits), the parts it cannot do are
// left out: fd() is -1, or the loss is Xlib's.
class X11Connection {
public:
    X11Connection(SDL_Window* window, std::function<void()> on_lost);
    int fd() const { return fd_; }
    bool holds_events() const;

private:
    int fd_ = -1;
    void* display_ = nullptr;
    int (*events_queued_)(void*, int) = nullptr;
};

// From the loss on, nothing may wait for the SDL thread.
bool x11_display_lost();

}  // namespace platform::sdl
