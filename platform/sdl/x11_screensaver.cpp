#include "platform/sdl/x11_screensaver.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstring>

namespace platform::sdl {

void release_x11_screensaver(SDL_Window* window) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (window == nullptr || driver == nullptr || std::strcmp(driver, "x11") != 0)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    // The library SDL itself loads for the extension; the program does not link it.
    using Suspend = void (*)(Display*, Bool);
    static const Suspend suspend = [] {
        void* lib = dlopen("libXss.so.1", RTLD_NOW | RTLD_LOCAL);
        return lib != nullptr ? reinterpret_cast<Suspend>(dlsym(lib, "XScreenSaverSuspend"))
                              : nullptr;
    }();
    if (suspend != nullptr)
        suspend(info.info.x11.display, False);
}

}  // namespace platform::sdl
