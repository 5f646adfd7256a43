#include "platform/backend.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/device.h"
#include "platform/message_box_view.h"
#include "platform/messages.h"
#include "platform/screen.h"

namespace platform {
namespace {

struct Device {
    std::mutex mutex;
    std::unique_ptr<Backend> backend;
    std::string name;
    ThreadId main_thread = 0;
    bool stopped = false;
};

Device& device() {
    static auto* d = new Device;
    return *d;
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "metronome: %s\n", what.c_str());
    std::fflush(stderr);
    std::exit(2);
}

void stop_at_exit() {
    stop_device();
}

}  // namespace

void start_device() {
    Device& d = device();
    if (d.main_thread != 0)
        return;
    // Under a file-size limit a write that goes past it fails with its error (a save said
    // once, its temporary file removed) instead of ending the process without a word.
    ::signal(SIGXFSZ, SIG_IGN);
    const char* profile_name = std::getenv("METRONOME_DEVICE");
    if (profile_name && *profile_name) {
        auto profile = parse_device_profile(profile_name);
        if (!profile) {
            fail(std::string("unknown device profile \"") + profile_name +
                 "\" (METRONOME_DEVICE): use smartphone-176x220, smartphone-240x320, "
                 "smartphone-320x240, smartphone-480x640, pocketpc-240x320, pocketpc-480x640, "
                 "pocketpc-old-240x320, or smartphone:WxH, pocketpc:WxH, pocketpc-old:WxH with "
                 "an optional @DPI");
        }
        set_device_profile(*profile);
    }
    const char* backend_env = std::getenv("METRONOME_BACKEND");
    std::string name = backend_env && *backend_env ? backend_env : "sdl";
    std::unique_ptr<Backend> backend;
    if (name == "sdl") {
        backend = make_sdl_backend();
    } else if (name == "headless") {
        backend = make_headless_backend();
    } else {
        fail("unknown backend \"" + name + "\" (METRONOME_BACKEND): use sdl or headless");
    }
    reset_screen();
    ensure_message_queue();
    {
        std::lock_guard lock(d.mutex);
        d.main_thread = current_thread_id();
        d.name = name;
        d.backend = std::move(backend);
    }
    install_message_box_view();
    std::atexit(stop_at_exit);
    d.backend->start();
}

int stop_device() {
    Device& d = device();
    Backend* backend = nullptr;
    {
        std::lock_guard lock(d.mutex);
        if (d.backend && !d.stopped) {
            d.stopped = true;
            backend = d.backend.get();
        }
    }
    if (backend)
        backend->stop();
    return run_status();
}

}  // namespace platform
