#include "platform/screen.h"

#include <functional>
#include <mutex>
#include <utility>

#include "platform/device.h"
#include "platform/window_state.h"

// What is dirty on the screen and its size. Composing it (screen_compose.cpp) draws text, so it
// lives apart: a program that only runs message queues (metronome-click) then maps no fonts.
namespace platform {
namespace {

struct ScreenState {
    std::mutex dirty_mutex;  // leaf lock: may be taken under any other
    Rect dirty;
    std::mutex listener_mutex;
    std::function<void()> listener;
};

ScreenState& screen_state() {
    static auto* s = new ScreenState;
    return *s;
}

}  // namespace

namespace detail {

void screen_dirty(const Rect& screen_rect) {
    ScreenState& s = screen_state();
    Rect r = screen_rect.intersected(screen_bounds());
    if (r.is_empty())
        return;
    bool was_clean;
    {
        std::lock_guard lock(s.dirty_mutex);
        was_clean = s.dirty.is_empty();
        s.dirty = s.dirty.united(r);
    }
    if (was_clean) {
        std::function<void()> listener;
        {
            std::lock_guard lock(s.listener_mutex);
            listener = s.listener;
        }
        if (listener)
            listener();
    }
}

Rect screen_bounds() {
    Size size = screen_size();
    return {0, 0, size.cx, size.cy};
}

Rect take_screen_dirty() {
    ScreenState& s = screen_state();
    std::lock_guard lock(s.dirty_mutex);
    return std::exchange(s.dirty, Rect{});
}

void title_changed() {
    screen_dirty(title_bar_rect());
}

}  // namespace detail

Size screen_size() {
    return device_screen();
}

int32_t screen_bar_height() {
    return device_bar_height(device_profile().kind, screen_size().cx);
}

Rect title_bar_rect() {
    return {0, 0, screen_size().cx, screen_bar_height()};
}

Rect bottom_band_rect() {
    Size size = screen_size();
    return {0, size.cy - screen_bar_height(), size.cx, size.cy};
}

Rect input_panel_rect() {
    if (!input_panel_up())
        return {};
    const Rect band = bottom_band_rect();
    return {0, band.top - input_panel_height(), band.right, band.top};
}

void invalidate_screen(const Rect& rect) {
    detail::screen_dirty(rect);
}

void set_screen_changed_listener(std::function<void()> listener) {
    ScreenState& s = screen_state();
    std::lock_guard lock(s.listener_mutex);
    s.listener = std::move(listener);
}

}  // namespace platform
