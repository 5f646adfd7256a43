/*
 * Queues raw input from any thread and later turns it into window messages on the thread that
 * handles it. The inject functions only fill a RawInput; process_raw_input then picks the route by
 * kind. Keys and stylus presses are offered to the thread's own layers first, text and wheel turns
 * are not, and what goes on to a window ends in deliver. The State mutex is released before each
 * call into a layer or set_foreground_window, because these may change the state that was just
 * read.
 */
#include "platform/input.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "platform/window_state.h"

namespace platform {
namespace detail {
namespace {

void queue_raw(const RawInput& input) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The receiving thread is settled here, at injection, not when the event is handled.
    Queue* q = find_queue_locked(s, input_thread_locked(s));
    if (!q)
        return;
    q->input.push_back(input);
    give_work_locked(*q);
}

// The calling thread's visible layers, topmost first.
std::vector<std::pair<LayerId, ScreenLayer*>> own_layers_top_first() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    ThreadId me = current_thread_id();
    std::vector<LayerRec*> mine;
    for (auto& [id, l] : s.layers) {
        if (l->thread == me && l->visible)
            mine.push_back(l.get());
    }
    // The higher level comes first; within one level the larger order value does.
    std::sort(mine.begin(), mine.end(), [](auto* a, auto* b) {
        return a->level != b->level ? a->level > b->level : a->order > b->order;
    });
    // The list is a snapshot. The id travels with each pointer so that the caller can ask
    // layer_alive before using the pointer.
    std::vector<std::pair<LayerId, ScreenLayer*>> out;
    for (auto* l : mine)
        out.emplace_back(l->id, l->layer);
    return out;
}

// Still there and visible: an earlier layer's call may have removed or hidden it.
bool layer_alive(LayerId id) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.layers.find(id);
    return it != s.layers.end() && it->second->visible;
}

// A message for target: returned when it is the calling thread's, posted otherwise.
bool deliver(WindowId target, uint32_t message, uintptr_t wparam, intptr_t lparam, Message& out) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Looked up afresh: the target was chosen under an earlier lock and may have gone since.
    WindowRec* w = find_window_locked(s, target);
    if (!w)
        return false;
    Message m{target, message, wparam, lparam, tick_count()};
    if (w->thread == current_thread_id()) {
        out = m;
        return true;
    }
    if (Queue* q = find_queue_locked(s, w->thread)) {
        add_posted_locked(*q, m);
        give_work_locked(*q);
    }
    // False covers a posted message as well as a dropped one; either way the caller has nothing to
    // handle.
    return false;
}

bool key_input(const RawInput& input, Message& out) {
    // Text skips the layers. For a key, the first layer that returns true ends the search and no
    // window sees it.
    if (input.kind == RawInput::Kind::Key) {
        for (auto [id, layer] : own_layers_top_first()) {
            if (layer_alive(id) && layer->on_layer_key(input.key, input.down))
                return false;
        }
    }
    WindowId target;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        target = s.focus ? s.focus : s.foreground;
    }
    if (!target)
        return false;
    if (input.kind == RawInput::Kind::Char)
        return deliver(target, WM_CHAR, input.key, 1, out);
    // lparam: repeat count 1; bits 30 and 31 mark a release, as on the phone.
    intptr_t lparam = input.down ? 1 : static_cast<intptr_t>(0xC0000001u);
    return deliver(target, input.down ? WM_KEYDOWN : WM_KEYUP, input.key, lparam, out);
}

// The topmost visible window under the point; 0 over the bars, the input panel (its keys type
// nothing) or the bare desktop.
WindowId window_at_locked(State& s, Point p) {
    if (title_bar_rect().contains(p) || bottom_band_rect().contains(p) ||
        input_panel_rect().contains(p)) {
        return 0;
    }
    // The first hit wins, so z_order has to run from the topmost window down.
    for (WindowId id : s.z_order) {
        WindowRec* w = find_window_locked(s, id);
        if (w->visible && w->rect.contains(p))
            return id;
    }
    return 0;
}

// A layer that takes a press becomes stylus_layer and gets the moves and the release that follow,
// wherever the point is. Without such a holder they go to a window. stylus_down spans press to
// release in both cases.
bool stylus_input(const RawInput& input, Message& out) {
    bool press = input.action == StylusAction::Down || input.action == StylusAction::DoubleDown;
    LayerId holder;
    ScreenLayer* holder_layer = nullptr;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        holder = s.stylus_layer;
        auto it = s.layers.find(holder);
        if (it != s.layers.end())
            holder_layer = it->second->layer;
        if (press)
            s.stylus_down = true;
        // The hold ends before the layer's handler runs; holder_layer, read above, still receives
        // this release.
        if (input.action == StylusAction::Up)
            s.stylus_layer = 0;
    }
    // A new press is not bound to the old holder: it is offered to the layers from the top again.
    if (holder_layer && !press) {
        holder_layer->on_layer_stylus(input.action, input.point);
        // Cleared only once the handler has returned, so the stylus still counts as down while it
        // runs.
        if (input.action == StylusAction::Up) {
            State& s = state();
            std::lock_guard lock(s.mutex);
            s.stylus_down = false;
        }
        return false;
    }
    if (press) {
        for (auto [id, layer] : own_layers_top_first()) {
            if (layer_alive(id) && layer->on_layer_stylus(input.action, input.point)) {
                State& s = state();
                std::lock_guard lock(s.mutex);
                // The layer may have removed itself while handling the press; a dead id must not
                // become the holder.
                if (s.layers.count(id))
                    s.stylus_layer = id;
                return false;
            }
        }
    }
    WindowId target;
    Point client;
    bool activate_it = false;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        bool was_down = s.stylus_down;
        // Done before the checks below, so a release that is dropped for a missing or disabled
        // window still ends the press.
        if (input.action == StylusAction::Up)
            s.stylus_down = false;
        if (input.action == StylusAction::Move && !was_down)
            return false;
        // Capture overrides the hit test, so client coordinates can be negative: with the window's
        // left edge at 10, a drag to x = 4 gives -6.
        target = s.capture ? s.capture : window_at_locked(s, input.point);
        WindowRec* w = find_window_locked(s, target);
        if (!w || !w->enabled)
            return false;
        client = {input.point.x - w->rect.left, input.point.y - w->rect.top};
        // Only a press activates a window, and not while one has capture.
        activate_it = press && s.foreground != target && s.capture == 0;
    }
    // Activation comes before the press message is delivered; deliver then drops the press if the
    // window has gone meanwhile.
    if (activate_it)
        set_foreground_window(target);
    uint32_t message = WM_LBUTTONUP;
    uintptr_t keys = MK_LBUTTON;
    switch (input.action) {
        case StylusAction::Down:
            message = WM_LBUTTONDOWN;
            break;
        case StylusAction::DoubleDown:
            message = WM_LBUTTONDBLCLK;
            break;
        case StylusAction::Move:
            message = WM_MOUSEMOVE;
            break;
        case StylusAction::Up:
            // The button is no longer held at the release, so MK_LBUTTON is left out; the message
            // keeps its initial WM_LBUTTONUP.
            keys = 0;
            break;
    }
    return deliver(target, message, keys, make_lparam(client.x, client.y), out);
}

bool wheel_input(const RawInput& input, Message& out) {
    WindowId target;
    Point client;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        // A wheel turn during a stroke or a capture is dropped, not sent to the capturing window.
        if (s.stylus_down || s.capture)
            return false;
        // A popup menu or a message box is modal: what lies under it stays as it is.
        for (const auto& [id, l] : s.layers) {
            if (l->visible && l->level == LayerLevel::Overlay)
                return false;
        }
        target = window_at_locked(s, input.point);
        WindowRec* w = find_window_locked(s, target);
        if (!w || !w->enabled)
            return false;
        client = {input.point.x - w->rect.left, input.point.y - w->rect.top};
    }
    // The wparam is the plain step count, not a delta in the high word as on desktop Windows. A
    // negative count wraps to a large unsigned value, so a handler has to cast it back to a signed
    // type.
    return deliver(target, WM_MOUSEWHEEL, static_cast<uintptr_t>(input.wheel_steps),
                   make_lparam(client.x, client.y), out);
}

}  // namespace

// True means out holds a message for the calling thread to handle. False means the event was taken
// by a layer, posted to another thread or dropped.
bool process_raw_input(const RawInput& input, Message& out) {
    if (input.kind == RawInput::Kind::Stylus)
        return stylus_input(input, out);
    if (input.kind == RawInput::Kind::Wheel)
        return wheel_input(input, out);
    return key_input(input, out);
}

}  // namespace detail

void inject_key(uint32_t virtual_key, bool down) {
    detail::RawInput input;
    input.kind = detail::RawInput::Kind::Key;
    input.key = virtual_key;
    input.down = down;
    detail::queue_raw(input);
}

void inject_text(const std::wstring& text) {
    // Each character is queued under its own lock, so the order holds but input from other threads
    // can fall in between.
    for (wchar_t c : text) {
        detail::RawInput input;
        input.kind = detail::RawInput::Kind::Char;
        input.key = static_cast<uint32_t>(c);
        input.down = true;
        detail::queue_raw(input);
    }
}

void inject_stylus(StylusAction action, Point screen_point) {
    detail::RawInput input;
    input.kind = detail::RawInput::Kind::Stylus;
    input.action = action;
    input.point = screen_point;
    detail::queue_raw(input);
}

void inject_wheel(Point screen_point, int32_t steps) {
    detail::RawInput input;
    input.kind = detail::RawInput::Kind::Wheel;
    input.point = screen_point;
    input.wheel_steps = steps;
    detail::queue_raw(input);
}

}  // namespace platform
