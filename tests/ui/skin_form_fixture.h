#pragma once
// A fixture for tests on forms of the test skin, in this process: the skin loaded for the
// device's screen, the registry in a scratch folder, helpers to pump messages, paint and read
// the device screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/geometry.h"
#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "skin/properties.h"
#include "tests/ui/ui_test_form.h"
#include "tests/ui/ui_test_support.h"
#include "ui/form_impl.h"

namespace ui_test {

using skinner::Point;

class SkinFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {}

    // A registry of its own for every test, so that tests running side by side never see
    // each other's settings.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::filesystem::path dir =
            std::filesystem::path(METRONOME_TEST_TMP) / "ui_registry" /
            (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        setenv("METRONOME_REGISTRY_DIR", dir.c_str(), 1);
        const platform::Size screen = platform::screen_size();
        skin.load_skin_and_language(test_skin_path(), L"", screen);
    }

    // Handles every waiting message, paints included.
    static void pump() {
        platform::Message m;
        for (int guard = 0; guard < 10000 && platform::peek_message(m); ++guard) {
            platform::translate_message(m);
            platform::dispatch_message(m);
        }
    }

    static platform::WindowId window_of(skinner::Form& form) {
        return form.get_impl()->get_window();
    }

    // The device screen's pixel at a point of the form's client area, after painting.
    static platform::Pixel pixel(skinner::Form& form, Point client) {
        pump();
        const platform::WindowId w = window_of(form);
        platform::update_window(w);
        const platform::Point s = platform::client_to_screen(w, client);
        const platform::Bitmap screen = platform::screen_snapshot();
        return screen.at(s.x, s.y);
    }

    static intptr_t send(skinner::Form& form, uint32_t message, uintptr_t wparam = 0,
                         intptr_t lparam = 0) {
        return platform::send_message(window_of(form), message, wparam, lparam);
    }
    static void tap(skinner::Form& form, Point p, bool double_tap = false) {
        const intptr_t at = platform::make_lparam(p.x, p.y);
        send(form, double_tap ? platform::WM_LBUTTONDBLCLK : platform::WM_LBUTTONDOWN, 0, at);
        send(form, platform::WM_LBUTTONUP, 0, at);
    }
    static void key(skinner::Form& form, uint32_t vk) {
        send(form, platform::WM_KEYDOWN, vk);
        send(form, platform::WM_KEYUP, vk);
    }

    // Handed to every form the test makes; it outlives them.
    TestMenuLayer menus;
    skinner::Properties skin;
};

constexpr platform::Pixel rgb(uint8_t r, uint8_t g, uint8_t b) {
    return platform::rgb(r, g, b);
}

// The looks of the test skin (tests/ui/data/make_pictures.py).
inline constexpr platform::Pixel kNormal = rgb(0, 0, 200);
inline constexpr platform::Pixel kNormalFocus = rgb(0, 100, 200);
inline constexpr platform::Pixel kPressed = rgb(200, 0, 0);
inline constexpr platform::Pixel kHighlighted = rgb(0, 200, 0);
inline constexpr platform::Pixel kHighlightedFocus = rgb(0, 200, 200);
inline constexpr platform::Pixel kDisabled = rgb(128, 128, 128);
inline constexpr platform::Pixel kCheckedNormal = rgb(128, 0, 128);
inline constexpr platform::Pixel kCheckedHighlightedFocus = rgb(0, 100, 100);
inline constexpr platform::Pixel kFocusFrame = rgb(255, 255, 0);
inline constexpr platform::Pixel kBackground = rgb(30, 30, 30);
inline constexpr platform::Pixel kRound = rgb(40, 40, 220);
inline constexpr platform::Pixel kPanel = rgb(90, 60, 30);
inline constexpr platform::Pixel kLogo = rgb(255, 128, 0);
inline constexpr platform::Pixel kBar = rgb(64, 64, 64);
inline constexpr platform::Pixel kFill = rgb(0, 180, 180);
inline constexpr platform::Pixel kMarker = rgb(255, 255, 255);
inline constexpr platform::Pixel kMarkerDisabled = rgb(150, 150, 150);

}  // namespace ui_test
