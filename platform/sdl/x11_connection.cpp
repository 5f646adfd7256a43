#include "platform/sdl/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace platform::sdl {
namespace {

std::function<void()> g_on_lost;
std::thread::id g_sdl_thread;
std::atomic<bool> g_lost{false};

// Called for every connection SDL holds, before that connection's exit handler. SDL's second
// one (used only while it closes the display) keeps Xlib's exit, so the SDL thread stays here
// whichever connection it was using. Xlib's own message would come once per connection.
int on_io_error(Display*) {
    if (!g_lost.exchange(true)) {
        std::fprintf(stderr,
                     "metronome: the connection to the display was lost; the program ends\n");
        g_on_lost();
    }
    if (std::this_thread::get_id() == g_sdl_thread) {
        for (;;)
            pause();
    }
    return 0;
}

// The window's own connection, lost on another thread: that thread goes on, and the SDL thread
// meets the loss at its next call.
void on_io_error_exit(Display*, void*) {}

// The library SDL loaded for its display; the program does not link it.
void* x11_library() {
    return dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
}

}  // namespace

void* x11_display_of(SDL_Window* window) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (window == nullptr || driver == nullptr || std::strcmp(driver, "x11") != 0)
        return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return info.info.x11.display;
}

X11Connection::X11Connection(SDL_Window* window, std::function<void()> on_lost) {
    auto* display = static_cast<Display*>(x11_display_of(window));
    void* lib = display != nullptr ? x11_library() : nullptr;
    if (lib == nullptr)
        return;
    using ConnectionNumber = int (*)(Display*);
    const auto number = reinterpret_cast<ConnectionNumber>(dlsym(lib, "XConnectionNumber"));
    events_queued_ = reinterpret_cast<int (*)(void*, int)>(dlsym(lib, "XEventsQueued"));
    if (number != nullptr && events_queued_ != nullptr) {
        fd_ = number(display);
        display_ = display;
    }
    using Handler = int (*)(Display*);
    using SetHandler = Handler (*)(Handler);
    using SetExitHandler = void (*)(Display*, void (*)(Display*, void*), void*);
    const auto set_handler = reinterpret_cast<SetHandler>(dlsym(lib, "XSetIOErrorHandler"));
    const auto set_exit = reinterpret_cast<SetExitHandler>(dlsym(lib, "XSetIOErrorExitHandler"));
    if (set_handler != nullptr && set_exit != nullptr) {
        g_on_lost = std::move(on_lost);
        g_sdl_thread = std::this_thread::get_id();
        set_handler(on_io_error);
        set_exit(display, on_io_error_exit, nullptr);
    }
    dlclose(lib);  // SDL holds it
}

bool X11Connection::holds_events() const {
    return display_ != nullptr && events_queued_(display_, 0) > 0;  // QueuedAlready
}

bool x11_display_lost() {
    return g_lost.load(std::memory_order_relaxed);
}

}  // namespace platform::sdl
