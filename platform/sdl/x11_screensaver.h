#pragma once
// The X server's own hold on its screensaver, as SDL takes it: SDL 2 lets go of it only through
// D-Bus, so where no screensaver service answers there (a bare X server, Xvfb) the hold that
// SDL_DisableScreenSaver took stays after SDL_EnableScreenSaver and the screensaver never comes
// back. Lifting it once more does nothing where SDL did let go.
//
// Threads: the SDL thread.
struct SDL_Window;

namespace platform::sdl {

// After SDL_EnableScreenSaver: the screensaver works again. Nothing on other video drivers.
void release_x11_screensaver(SDL_Window* window);

}  // namespace platform::sdl
