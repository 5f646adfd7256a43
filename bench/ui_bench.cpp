// The test skin's form on a 480 x 640 phone (the skin at scale 2): a full repaint through the
// back buffer, and what one button's invalidate-and-paint costs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/device.h"
#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "tests/ui/ui_test_form.h"
#include "ui/form_impl.h"
#include "ui/menu_layer.h"

namespace {

struct Bench {
    Bench() {
        const std::string dir =
            std::filesystem::temp_directory_path().string() + "/ui-bench-registry";
        std::filesystem::create_directories(dir);
        // Set before the skin and the form are made, so they run with this directory; the final 1
        // replaces a value already in the environment.
        setenv("METRONOME_REGISTRY_DIR", dir.c_str(), 1);
        // The profile has to be in place before reset_screen, and the skin is loaded with the
        // screen size read after both.
        platform::set_device_profile(*platform::parse_device_profile("smartphone-480x640"));
        platform::reset_screen();
        skin.load_skin_and_language(ui_test::test_skin_path(), L"", platform::screen_size());
        form = std::make_unique<ui_test::UiTestForm>(&menus, &skin);
        form->set_activated(true);
        // Handles the messages left by building and activating the form, so that the first timed
        // pass does not pay for them.
        paint();
    }
    void paint() {
        // Empties the message queue first, then updates the window, so each timed pass ends with
        // no message left for the next one.
        platform::Message m;
        while (platform::peek_message(m))
            platform::dispatch_message(m);
        platform::update_window(form->get_impl()->get_window());
    }
    // Members are destroyed in reverse order, so the form goes before the skin and the menu layer
    // whose addresses it was given. Keep the form last.
    skinner::MenuLayer menus;
    skinner::Properties skin;
    std::unique_ptr<ui_test::UiTestForm> form;
};

Bench& bench() {
    // One form serves all three benchmarks. It is built on first use, ahead of the timed loop, and
    // keeps its state from one benchmark to the next.
    static Bench b;
    return b;
}

void BM_FullRepaint(benchmark::State& state) {
    Bench& b = bench();
    skinner::FormImpl* impl = b.form->get_impl();
    for (auto _ : state) {
        impl->invalidate({0, 0}, b.form->get_size());
        b.paint();
    }
    state.counters["width"] = b.form->get_size().x;
    state.counters["height"] = b.form->get_size().y;
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

void BM_FullRepaintWithNewBuffer(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        // Takes the place of the invalidate call in BM_FullRepaint, so the two results can be set
        // side by side.
        b.form->get_impl()->reset_buffer();
        b.paint();
    }
}
BENCHMARK(BM_FullRepaintWithNewBuffer)->Unit(benchmark::kMicrosecond);

void BM_ButtonInvalidateAndPaint(benchmark::State& state) {
    Bench& b = bench();
    // Looked up once, outside the loop, so the search by name is not part of the measured cost.
    skinner::Control* button = b.form->find_control(L"btnOne");
    for (auto _ : state) {
        button->invalidate();
        b.paint();
    }
    state.counters["pixels"] = button->get_size().x * button->get_size().y;
}
BENCHMARK(BM_ButtonInvalidateAndPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
