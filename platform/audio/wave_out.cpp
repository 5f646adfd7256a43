#include "platform/audio/wave_out.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/audio/paced_wave_out.h"
#include "platform/audio/sdl_wave_out.h"
#include "platform/messages.h"
#include "platform/sound_choice.h"

namespace platform {
namespace {

std::atomic<WaveOutFactory*> g_factory{nullptr};
// The stand-in opened by the running wave_out_open call; null when it opened a real device.
std::atomic<const WaveOut*> g_stand_in{nullptr};

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string selected_kind() {
    std::string kind = env("METRONOME_AUDIO");
    if (kind.empty())
        kind = default_sound_output();
    return kind;
}

// These ranges keep block_align() between 1 and 16 bytes (8 channels * 16 bits / 8 = 16), so
// dividing by it is well defined.
bool usable(const WaveFormat& f) {
    return f.channels >= 1 && f.channels <= 8 &&
           (f.bits_per_sample == 8 || f.bits_per_sample == 16) && f.samples_per_sec >= 1000 &&
           f.samples_per_sec <= 384000;
}

}  // namespace

WaveOut* wave_out_open_kind(const std::string& kind, const WaveFormat& format,
                            ThreadId callback_thread) {
    if (!usable(format))
        return nullptr;
    if (kind == "null")
        return open_paced_wave_out(format, callback_thread, "");
    // A bare "wav:" has no path and falls through to nullptr, as an unknown kind does.
    if (kind.rfind("wav:", 0) == 0 && kind.size() > 4) {
        return open_paced_wave_out(format, callback_thread, kind.substr(4));
    }
    if (kind == "sdl")
        return open_sdl_wave_out(format, callback_thread);
    return nullptr;
}

WaveOut* open_stand_in_wave_out(const WaveFormat& format, ThreadId callback_thread) {
    WaveOut* device = open_paced_wave_out(format, callback_thread, "");
    g_stand_in.store(device);
    return device;
}

bool is_stand_in_wave_out(const WaveOut* device) {
    return device != nullptr && device == g_stand_in.load();
}

WaveOut* wave_out_open(const WaveFormat& format, ThreadId callback_thread) {
    g_stand_in.store(nullptr);
    WaveOut* device = nullptr;
    if (WaveOutFactory* factory = g_factory.load()) {
        device = factory->open(format, callback_thread);
    } else {
        const std::string kind = selected_kind();
        device = wave_out_open_kind(kind, format, callback_thread);
        if (!device && usable(format) && kind != "null") {
            static std::once_flag said;
            std::call_once(said, [&] {
                std::fprintf(stderr, "metronome: no sound output \"%s\"; playing silently\n",
                             kind.c_str());
            });
            device = open_stand_in_wave_out(format, callback_thread);
        }
    }
    if (device)
        post_thread_message(callback_thread, MM_WOM_OPEN, reinterpret_cast<uintptr_t>(device));
    return device;
}

void set_wave_out_factory(WaveOutFactory* factory) {
    g_factory.store(factory);
}

}  // namespace platform
