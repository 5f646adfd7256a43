#pragma once
// A lost X server (it ended, or the session is closing) makes Xlib call exit() by default, on
// the SDL thread, while the interface thread may still be saving the settings: the process's
// destructors ran under its feet. Here the loss asks the program to quit instead, the way
// closing the window does, and the SDL thread stays where the loss found it: SDL would only go
// on waiting for events from the lost display, and waking it goes through the X server.
//
// Threads: installed on the SDL thread; x11_display_lost() from any.
#include <functional>

struct SDL_Window;

namespace platform::sdl {

// After the window opened, on the SDL thread: on_lost runs once when the display is lost.
// Nothing on other video drivers or with an Xlib older than 1.7, which still exits.
void quit_when_x11_display_lost(SDL_Window* window, std::function<void()> on_lost);

// From then on nothing may wait for the SDL thread or wake it.
bool x11_display_lost();

}  // namespace platform::sdl
