// The metronome's main form on a 480 x 640 phone, headless: a full repaint through the form's
// back buffer, and one key press from the device's input queue to the composed device screen.
// The virtual clock never moves, so only the work of the user-interface thread is timed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/form_main_metronome.h"
#include "menu/menu_layer.h"
#include "platform/backend.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "runtime/application.h"
#include "runtime/strings.h"
#include "skin/properties.h"
#include "ui/form_impl.h"

namespace {

struct Bench {
    Bench() {
        const std::string dir =
            std::filesystem::temp_directory_path().string() + "/main-form-bench-registry";
        std::filesystem::create_directories(dir);
        setenv("METRONOME_REGISTRY_DIR", dir.c_str(), 1);
        setenv("METRONOME_BACKEND", "headless", 1);
        setenv("METRONOME_DEVICE", "smartphone-480x640", 1);
        platform::start_device(platform::program_backends());
        application = std::make_unique<os::Application>();
        menus = std::make_unique<skinner::NativeMenuLayer>();
        properties = std::make_unique<skinner::Properties>();
        const std::wstring bin = liba::narrow_to_wide(METRONOME_BIN_DIR);
        properties->load_skin_and_language(bin + L"/skins/Classic/Classic.skin",
                                           bin + L"/English.lng", platform::screen_size());
        form = std::make_unique<FormMainMetronome>(nullptr, properties.get(), menus.get());
        form->set_tempo(120);
        form->set_pattern(3);
        form->get_impl()->show();
        form->set_activated(true);
        pump();
    }
    ~Bench() {
        form.reset();
        properties.reset();
        application.reset();
        platform::stop_device();
    }
    void pump() {
        platform::Message m;
        while (platform::peek_message(m))
            platform::dispatch_message(m);
        platform::update_window(form->get_impl()->get_window());
    }
    std::unique_ptr<os::Application> application;
    std::unique_ptr<skinner::NativeMenuLayer> menus;
    std::unique_ptr<skinner::Properties> properties;
    std::unique_ptr<FormMainMetronome> form;
};

Bench& bench() {
    static Bench b;
    return b;
}

void BM_MainFormFullRepaint(benchmark::State& state) {
    Bench& b = bench();
    skinner::FormImpl* impl = b.form->get_impl();
    for (auto _ : state) {
        impl->invalidate({0, 0}, b.form->get_size());
        b.pump();
    }
    state.counters["width"] = b.form->get_size().x;
    state.counters["height"] = b.form->get_size().y;
}
BENCHMARK(BM_MainFormFullRepaint)->Unit(benchmark::kMicrosecond);

// Right then Left on the focused tempo list, so the tempo stays in range; each press is timed
// from the queued key to the device screen composed with the new pixels.
void BM_KeyPressToComposedScreen(benchmark::State& state) {
    Bench& b = bench();
    platform::compose_screen(nullptr);
    bool right = true;
    int64_t changed_pixels = 0;
    for (auto _ : state) {
        const uint32_t key = right ? platform::VK_RIGHT : platform::VK_LEFT;
        right = !right;
        platform::inject_key(key, true);
        platform::inject_key(key, false);
        b.pump();
        const platform::Rect changed = platform::compose_screen(nullptr);
        if (changed.is_empty()) {
            state.SkipWithError("a key press changed nothing on the screen");
            break;
        }
        changed_pixels += static_cast<int64_t>(changed.width()) * changed.height();
    }
    state.counters["changed_pixels"] =
        benchmark::Counter(static_cast<double>(changed_pixels), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_KeyPressToComposedScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
