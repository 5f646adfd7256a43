#include "platform/sdl/x11_screensaver.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include "platform/sdl/x11_connection.h"

namespace platform::sdl {

void release_x11_screensaver(SDL_Window* window) {
    auto* display = static_cast<Display*>(x11_display_of(window));
    if (display == nullptr)
        return;
    // The library SDL itself loads for the extension; the program does not link it.
    using Suspend = void (*)(Display*, Bool);
    static const Suspend suspend = [] {
        void* lib = dlopen("libXss.so.1", RTLD_NOW | RTLD_LOCAL);
        return lib != nullptr ? reinterpret_cast<Suspend>(dlsym(lib, "XScreenSaverSuspend"))
                              : nullptr;
    }();
    if (suspend != nullptr)
        suspend(display, False);
}

}  // namespace platform::sdl
