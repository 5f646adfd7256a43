#include "platform/backend.h"

#include <malloc.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "platform/bitmap.h"
#include "platform/clock.h"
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
    // Set before there was a backend to show it.
    std::optional<Bitmap> icon;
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

// "a", "a or b", "a, b or c".
std::string list_of(std::span<const BackendEntry* const> backends) {
    std::string text;
    for (size_t i = 0; i < backends.size(); ++i) {
        if (i > 0)
            text += i + 1 == backends.size() ? " or " : ", ";
        text += backends[i]->name;
    }
    return text;
}

const BackendEntry* find(std::span<const BackendEntry* const> backends, const std::string& name) {
    for (const BackendEntry* entry : backends) {
        if (name == entry->name)
            return entry;
    }
    return nullptr;
}

}  // namespace

void start_device(std::span<const BackendEntry* const> backends) {
    Device& d = device();
    if (d.main_thread != 0)
        return;
    // Under a file-size limit a write that goes past it fails with its error (a save said
    // once, its temporary file removed) instead of ending the process without a word.
    ::signal(SIGXFSZ, SIG_IGN);
    // glibc gives each thread that allocates a heap of its own, a few hundred kB of memory
    // for threads that allocate next to nothing; the phone's process had one heap.
    ::mallopt(M_ARENA_MAX, 1);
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
    const BackendEntry* entry = nullptr;
    std::string name;
    if (backend_env && *backend_env) {
        name = backend_env;
        entry = find(backends, name);
    } else if (!backends.empty()) {
        entry = backends.front();
        name = entry->name;
    }
    if (!entry) {
        fail("unknown backend \"" + name + "\" (METRONOME_BACKEND): use " + list_of(backends));
    }
    std::unique_ptr<Backend> backend = entry->make();
    set_clock(&backend->clock());
    set_default_sound_output(backend->default_sound_output());
    reset_screen();
    ensure_message_queue();
    {
        std::lock_guard lock(d.mutex);
        d.main_thread = current_thread_id();
        d.name = name;
        d.backend = std::move(backend);
        if (d.icon) {
            d.backend->set_desktop_icon(*d.icon);
            d.icon.reset();
        }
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

void set_desktop_icon(const Bitmap& icon) {
    Device& d = device();
    Backend* backend = nullptr;
    {
        std::lock_guard lock(d.mutex);
        if (!d.backend) {
            d.icon = icon;
            return;
        }
        backend = d.backend.get();
    }
    backend->set_desktop_icon(icon);
}

}  // namespace platform
