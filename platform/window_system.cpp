/*
 * Keeps the device's windows: records, z-order, activation, focus, capture, timers and update
 * regions, held in the shared State. Functions that notify a window change the state under
 * State::mutex, copy out what they need and drop the lock before sending, because handlers call
 * back into these functions and the mutex is not recursive. Window ids, not record pointers, are
 * carried across such gaps, since a handler may destroy the window meanwhile. Where pixels are
 * involved, screen_mutex() is taken before State::mutex. invalidate_rect gathers the region to
 * paint; PaintScope takes it over and reports the drawn part through screen_dirty.
 */
#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/trace.h"
#include "platform/window.h"
#include "platform/window_state.h"

namespace platform {
namespace detail {

// The returned pointer is good only while the caller holds s.mutex, as destroy_window erases
// records under that lock.
WindowRec* find_window_locked(State& s, WindowId window) {
    if (window == 0)
        return nullptr;
    auto it = s.windows.find(window);
    return it == s.windows.end() ? nullptr : it->second.get();
}

intptr_t call_handler(WindowId window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    WindowHandler* handler = nullptr;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        WindowRec* w = find_window_locked(s, window);
        if (!w)
            return 0;
        // Only the pointer is taken under the lock. Calling the handler with the mutex held would
        // deadlock as soon as it used a window function.
        handler = w->handler;
    }
    if (handler)
        return handler->handle_message(window, message, wparam, lparam);
    return default_window_proc(window, message, wparam, lparam);
}

// Picks in three steps: the newest visible overlay layer, then the foreground window, then the
// topmost visible layer of whatever level.
ThreadId input_thread_locked(State& s) {
    // A message box may run on any thread: while one is up, its thread takes the input.
    const LayerRec* overlay = nullptr;
    for (auto& [id, l] : s.layers) {
        if (l->visible && l->level == LayerLevel::Overlay &&
            (!overlay || l->order > overlay->order)) {
            overlay = l.get();
        }
    }
    if (overlay)
        return overlay->thread;
    if (WindowRec* w = find_window_locked(s, s.foreground))
        return w->thread;
    const LayerRec* top = nullptr;
    for (auto& [id, l] : s.layers) {
        if (!l->visible)
            continue;
        // The level decides first and the order only breaks ties: a layer of a higher level wins
        // over a newer one of a lower level.
        if (!top || l->level > top->level || (l->level == top->level && l->order > top->order)) {
            top = l.get();
        }
    }
    return top ? top->thread : 0;
}

WindowId next_active_locked(State& s, WindowId leaving) {
    auto usable = [&](WindowId id) {
        WindowRec* w = find_window_locked(s, id);
        return w && id != leaving && w->visible && w->enabled;
    };
    WindowRec* w = find_window_locked(s, leaving);
    // An owner of 0 fails usable(), because find_window_locked finds nothing for id 0, so windows
    // without owner go on to the z-order search.
    if (w && usable(w->owner))
        return w->owner;
    for (WindowId id : s.z_order) {
        if (usable(id))
            return id;
    }
    return 0;
}

namespace {

// The window and every window it owns, directly or not, in z-order.
std::vector<WindowId> with_owned_locked(State& s, WindowId window) {
    std::vector<WindowId> group{window};
    bool grew = true;
    // Repeats until a pass adds nothing, since an owned window may come before its owner in
    // z-order. With A owning B, B owning C and the order C, B, A, the first pass adds B, the
    // second adds C and the third ends the loop.
    while (grew) {
        grew = false;
        for (WindowId id : s.z_order) {
            WindowRec* w = find_window_locked(s, id);
            if (w && std::find(group.begin(), group.end(), id) == group.end() &&
                std::find(group.begin(), group.end(), w->owner) != group.end()) {
                group.push_back(id);
                grew = true;
            }
        }
    }
    return group;
}

// Puts the windows in the new stacking order; the moved group's visible windows are drawn again
// when the order changed.
void restack_locked(State& s, std::vector<WindowId> z, const std::vector<WindowId>& group) {
    if (z == s.z_order)
        return;
    s.z_order.swap(z);
    // Ids in z_order and keys in windows are added and removed together under the lock, so each
    // lookup here finds a record. Windows outside the group keep their order among themselves and
    // need no redraw of their own.
    for (WindowId id : group) {
        WindowRec* w = find_window_locked(s, id);
        if (w->visible)
            screen_dirty(w->rect);
    }
}

// The owned windows go first, in their present order, then the window, then the rest. With W
// owning O, the order X, W, O, Y becomes O, W, X, Y.
void raise_locked(State& s, WindowId window) {
    std::vector<WindowId> group = with_owned_locked(s, window);
    std::vector<WindowId> owned;
    for (WindowId id : s.z_order) {
        if (id != window && std::find(group.begin(), group.end(), id) != group.end()) {
            owned.push_back(id);
        }
    }
    std::vector<WindowId> z = owned;
    z.push_back(window);
    for (WindowId id : s.z_order) {
        if (std::find(group.begin(), group.end(), id) == group.end())
            z.push_back(id);
    }
    restack_locked(s, std::move(z), group);
}

// Leaves one bar height free at the top and one at the bottom: a 240 by 320 screen with a bar of
// 20 gives left 0, top 20, right 240, bottom 300.
Rect default_rect() {
    Size screen = screen_size();
    int32_t bar = screen_bar_height();
    return {0, bar, screen.cx, screen.cy - bar};
}

void activate(WindowId window);

// Moves the activation away from a window that is hidden, disabled or destroyed.
void activation_leaves(WindowId window) {
    WindowId next;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        // Losing a window that is not in the foreground changes nothing, so callers need not check
        // first.
        if (s.foreground != window)
            return;
        next = next_active_locked(s, window);
    }
    if (next) {
        activate(next);
        return;
    }
    bool had_focus;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        // The lock was released since the first look, and another thread may have activated a
        // window in between; that activation must not be wiped out.
        if (s.foreground != window)
            return;
        s.foreground = 0;
        had_focus = s.focus == window;
        if (had_focus)
            s.focus = 0;
    }
    title_changed();
    send_message(window, WM_ACTIVATE, WA_INACTIVE, 0);
    if (had_focus)
        send_message(window, WM_KILLFOCUS, 0, 0);
}

// Raises the window even when it is already active, but sends messages only when the foreground
// really changes. The focus is not touched here: it follows when WM_ACTIVATE reaches
// default_window_proc.
void activate(WindowId window) {
    WindowId old;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (!find_window_locked(s, window))
            return;
        raise_locked(s, window);
        old = s.foreground;
        if (old == window)
            return;
        // Stored before the messages go out, so a handler that asks for the foreground window
        // during WM_ACTIVATE sees the new one.
        s.foreground = window;
    }
    title_changed();
    // The old window hears of its loss before the new one hears of its gain; lparam names the
    // other window in both messages.
    if (old)
        send_message(old, WM_ACTIVATE, WA_INACTIVE, static_cast<intptr_t>(window));
    send_message(window, WM_ACTIVATE, WA_ACTIVE, static_cast<intptr_t>(old));
}

}  // namespace

// The size comes from the rectangle at the moment of first need, so a window resized before it has
// a surface needs no copying.
Bitmap& ensure_surface_locked(WindowRec& w) {
    if (!w.surface)
        w.surface = std::make_shared<Bitmap>(w.rect.width(), w.rect.height());
    return *w.surface;
}
}  // namespace detail

using namespace detail;

// A handler that keeps a message to itself also loses the effect given here, such as the focus
// that comes with activation.
intptr_t default_window_proc(WindowId window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    switch (message) {
        case WM_CLOSE:
            destroy_window(window);
            return 0;
        case WM_PAINT:
            // Clears the update region; otherwise the same part would stay waiting for paint.
            validate_rect(window, nullptr);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_ACTIVATE:
            if (wparam != WA_INACTIVE)
                set_focus(window);
            return 0;
        default:
            return 0;
    }
}

WindowId create_window(const WindowDesc& desc, WindowHandler* handler) {
    WindowId id;
    // An empty rectangle is replaced as a whole; its position is not kept.
    Rect rect = desc.rect.is_empty() ? default_rect() : desc.rect;
    {
        State& s = state();
        std::lock_guard screen(screen_mutex());
        std::lock_guard lock(s.mutex);
        // The thread needs its queue before the window exists, since messages to the window are
        // sent to that thread.
        own_queue_locked(s);
        if (desc.owner != 0 && !find_window_locked(s, desc.owner))
            return 0;
        auto w = std::make_unique<WindowRec>();
        // Ids only count up, so a destroyed window's id is not handed out again by the next
        // creation.
        id = s.next_window++;
        w->id = id;
        w->thread = current_thread_id();
        w->class_name = desc.class_name;
        w->title = desc.title;
        w->owner = desc.owner;
        w->visible = desc.visible;
        w->enabled = desc.enabled;
        w->rect = rect;
        // A hidden window gets its surface later, from show_window or its first PaintScope.
        if (desc.visible)
            ensure_surface_locked(*w);
        w->handler = handler;
        w->invalid = {0, 0, rect.width(), rect.height()};
        w->erase = true;
        // The record and the z-order entry must appear under one lock: code that walks z_order
        // uses the records without a null check.
        s.windows.emplace(id, std::move(w));
        // The new window goes in front, as z_order runs from the topmost down.
        std::vector<WindowId> z{id};
        z.insert(z.end(), s.z_order.begin(), s.z_order.end());
        s.z_order.swap(z);
        if (desc.visible)
            screen_dirty(rect);
    }
    // Called directly, not sent, because the creating thread is the window's own. The locks are
    // already released, so the handler may use any window function.
    call_handler(id, WM_CREATE, 0, 0);
    call_handler(id, WM_SIZE, SIZE_RESTORED, make_lparam(rect.width(), rect.height()));
    call_handler(id, WM_MOVE, 0, make_lparam(rect.left, rect.top));
    // One of the three handlers above may have destroyed the window. The id is returned even then,
    // so a nonzero result does not prove that the window still lives.
    if (desc.visible && desc.enabled && is_window(id))
        activate(id);
    return id;
}

// Takes the window out of use step by step, with messages in between, and removes the record last,
// so that the handler can still query the window during WM_DESTROY.
void destroy_window(WindowId window) {
    std::vector<WindowId> owned;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (!find_window_locked(s, window))
            return;
        // The ids are collected first because destroying a window erases from this map, which
        // would upset the iteration, and because messages cannot be sent under the lock.
        for (auto& [id, w] : s.windows) {
            if (w->owner == window)
                owned.push_back(id);
        }
    }
    for (WindowId id : owned)
        destroy_window(id);
    if (get_capture() == window)
        release_capture();
    show_window(window, false, false);
    // Hiding already passes the activation on, but only for a window that was visible. This call
    // covers a foreground window that was hidden before.
    activation_leaves(window);
    bool had_focus = false;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        had_focus = s.focus == window;
    }
    if (had_focus)
        set_focus(0);
    send_message(window, WM_DESTROY, 0, 0);
    State& s = state();
    std::lock_guard screen(screen_mutex());
    std::lock_guard lock(s.mutex);
    // Looked up again, because a handler may have destroyed the window while the locks were free.
    WindowRec* w = find_window_locked(s, window);
    if (!w)
        return;
    // Visible here means that it was shown again by a handler after the hiding above.
    if (w->visible)
        screen_dirty(w->rect);
    std::erase(s.z_order, window);
    // Handlers may have given these roles back to the window during the messages. They are cleared
    // under the same lock as the erase, so no role is left naming a dead id.
    if (s.foreground == window)
        s.foreground = 0;
    if (s.focus == window)
        s.focus = 0;
    if (s.capture == window)
        s.capture = 0;
    s.windows.erase(window);
}

bool is_window(WindowId window) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return find_window_locked(s, window) != nullptr;
}

WindowHandler* set_window_handler(WindowId window, WindowHandler* handler) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    WindowRec* w = find_window_locked(s, window);
    if (!w)
        return nullptr;
    // A call_handler that has already copied the old pointer still runs it, so the previous
    // handler must stay alive until such a call has ended.
    return std::exchange(w->handler, handler);
}

WindowHandler* get_window_handler(WindowId window) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    WindowRec* w = find_window_locked(s, window);
    return w ? w->handler : nullptr;
}

std::wstring get_class_name(WindowId window) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    WindowRec* w = find_window_locked(s, window);
    return w ? w->class_name : std::wstring();
}

WindowId get_parent(WindowId window) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    WindowRec* w = find_window_locked(s, window);
    return w ? w->owner : 0;
}

std::wstring get_window_text(WindowId window) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    WindowRec* w = find_window_locked(s, window);
    return w ? w->title : std::wstring();
}

void set_window_text(WindowId window, const std::wstring& title) {
    bool foreground;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        WindowRec* w = find_window_locked(s, window);
        if (!w)
            return;
        w->title = title;
        // Noted under the lock, because title_changed() is called only after it is released.
        foreground = s.foreground == window;
    }
    if (foreground)
        title_changed();
    // The pointer leads into the caller's string; a handler that wants to keep the text has to
    // copy it.
    send_message(window, WM_SETTEXT, 0, reinterpret_cast<intptr_t>(title.c_str()));
}

// The state change and the activation are separate: showing a window that is already visible sends
// no WM_SHOWWINDOW but still activates it. A disabled window is shown without being activated.
bool show_window(WindowId window, bool visible, bool activate_it) {
    bool was;
    bool enabled;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        WindowRec* w = find_window_locked(s, window);
        if (!w)
            return false;
        was = w->visible;
        enabled = w->enabled;
        if (was != visible) {
            w->visible = visible;
            // Needed both ways: hiding uncovers what lies below, showing covers it.
            screen_dirty(w->rect);
            if (visible) {
                ensure_surface_locked(*w);
                // The whole client area is marked for paint, as the surface may be new or hold old
                // drawing.
                w->invalid = {0, 0, w->rect.width(), w->rect.height()};
                w->erase = true;
                wake_thread_locked(s, w->thread);
            }
        }
    }
    if (was != visible)
        send_message(window, WM_SHOWWINDOW, visible ? 1 : 0, 0);
    if (visible && activate_it && enabled)
        activate(window);
    // Comes after the record is marked hidden and WM_SHOWWINDOW is sent; activation_leaves does
    // nothing unless this window was in the foreground.
    if (!visible && was)
        activation_leaves(window);
    return was;
}

bool is_window_visible(WindowId window) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    WindowRec* w = find_window_locked(s, window);
    return w && w->visible;
}

bool enable_window(WindowId window, bool enabled) {
    bool was_enabled;
    bool had_focus;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        WindowRec* w = find_window_locked(s, window);
        if (!w)
            return false;
        was_enabled = w->enabled;
        w->enabled = enabled;
        had_focus = s.focus == window;
    }
    if (was_enabled != enabled) {
        // The focus goes before WM_ENABLE is sent, so the window gets WM_KILLFOCUS first and is
        // without the keys when it learns that it is disabled.
        if (!enabled && had_focus)
            set_focus(0);
        send_message(window, WM_ENABLE, enabled ? 1 : 0, 0);
    }
    // The answer is the old state turned round: true for a window that was disabled. A dead window
    // gives false above, the same as an enabled one.
    return !was_enabled;
}

bool is_window_enabled(WindowId window) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    WindowRec* w = find_window_locked(s, window);
    return w && w->enabled;
}

void set_window_rect(WindowId window, const Rect& screen_rect) {
    Rect r = screen_rect;
    // A reversed rectangle collapses to zero size at its left or top edge: left 50 and right 20
    // become left 50 and right 50.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    bool moved;
    bool resized;
    {
        State& s = state();
        // The surface may be replaced below, so the screen lock is needed too, and it comes first
        // in the lock order.
        std::lock_guard screen(screen_mutex());
        std::lock_guard lock(s.mutex);
        WindowRec* w = find_window_locked(s, window);
        if (!w)
            return;
        moved = r.left != w->rect.left || r.top != w->rect.top;
        resized = r.width() != w->rect.width() || r.height() != w->rect.height();
        if (!moved && !resized)
            return;
        if (w->visible) {
            // The old place has to show what was behind the window, and the new place the window
            // itself.
            screen_dirty(w->rect);
            screen_dirty(r);
        }
        // Without a surface there is nothing to carry over; ensure_surface_locked will use the new
        // rectangle.
        if (resized && w->surface) {
            auto surface = std::make_shared<Bitmap>(r.width(), r.height());
            // Only the common part is copied: going from 100 by 80 to 60 by 120 keeps 60 pixels of
            // each of the first 80 rows.
            int32_t cw = std::min(r.width(), w->rect.width());
            int32_t ch = std::min(r.height(), w->rect.height());
            for (int32_t y = 0; y < ch; ++y) {
                std::copy_n(w->surface->row(y), cw, surface->row(y));
            }
            w->surface = std::move(surface);
        }
        if (resized) {
            w->invalid = {0, 0, r.width(), r.height()};
            w->erase = true;
            wake_thread_locked(s, w->thread);
        }
        // Set last, because the steps above still compare with the old rectangle and copy by its
        // size.
        w->rect = r;
    }
    // A call that changes both sends WM_MOVE before WM_SIZE; by then both parts of the new
    // rectangle are stored.
    if (moved)
        send_message(window, WM_MOVE, 0, make_lparam(r.left, r.top));
    if (resized)
        send_message(window, WM_SIZE, SIZE_RESTORED, make_lparam(r.width(), r.height()));
}

Rect get_window_rect(WindowId window) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    WindowRec* w = find_window_locked(s, window);
    return w ? w->rect : Rect{};
}

// With the window's corner at 10, 30, the screen point 15, 50 becomes the client point 5, 20.
// client_to_screen is the reverse.
Point screen_to_client(WindowId window, Point p) {
    Rect r = get_window_rect(window);
    return {p.x - r.left, p.y - r.top};
}

Point client_to_screen(WindowId window, Point p) {
    Rect r = get_window_rect(window);
    return {p.x + r.left, p.y + r.top};
}

namespace {
std::atomic<ForegroundObserver> foreground_observer{nullptr};
}  // namespace

void set_foreground_observer(ForegroundObserver observer) {
    // Relaxed order passes on the pointer alone; data that the observer reads needs its own
    // synchronization.
    foreground_observer.store(observer, std::memory_order_relaxed);
}

bool set_foreground_window(WindowId window) {
    if (!is_window(window))
        return false;
    activate(window);
    // Runs with no lock held, so the observer may call window functions. It is also called when
    // the window was already in the foreground.
    if (ForegroundObserver observer = foreground_observer.load(std::memory_order_relaxed))
        observer(window);
    return true;
}

WindowId get_foreground_window() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.foreground;
}

void send_window_to_back(WindowId window) {
    std::vector<WindowId> group;
    WindowId next = 0;
    bool was_active = false;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (!find_window_locked(s, window))
            return;
        group = with_owned_locked(s, window);
        auto in_group = [&](WindowId id) {
            return std::find(group.begin(), group.end(), id) != group.end();
        };
        // Two passes split the order and keep the sequence within each half: with A and C in the
        // group, A, B, C, D becomes B, D, A, C.
        std::vector<WindowId> z;
        for (WindowId id : s.z_order) {
            if (!in_group(id))
                z.push_back(id);
        }
        for (WindowId id : s.z_order) {
            if (in_group(id))
                z.push_back(id);
        }
        restack_locked(s, std::move(z), group);
        // The group may hold the activation through an owned window, not just through the window
        // itself. If it does not, lowering it sends no messages.
        was_active = in_group(s.foreground);
        // Runs over the new order and skips the group, so an owned window cannot inherit the
        // activation from its owner.
        for (WindowId id : s.z_order) {
            WindowRec* w = find_window_locked(s, id);
            if (!in_group(id) && w->visible && w->enabled) {
                next = id;
                break;
            }
        }
    }
    if (!was_active)
        return;
    if (next) {
        // activate() also tells the old foreground window that it is inactive.
        activate(next);
        return;
    }
    WindowId old;
    WindowId old_focus;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        // With no window to take over, both roles are emptied in one step, and the old holders are
        // told after the lock is released.
        old = std::exchange(s.foreground, 0);
        old_focus = std::exchange(s.focus, 0);
    }
    title_changed();
    if (old_focus)
        send_message(old_focus, WM_KILLFOCUS, 0, 0);
    if (old)
        send_message(old, WM_ACTIVATE, WA_INACTIVE, 0);
}

// The result is a copy; a window in it may be changed or destroyed by the time the caller looks.
std::vector<TopLevelWindow> enumerate_windows() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<TopLevelWindow> out;
    for (WindowId id : s.z_order) {
        WindowRec* w = find_window_locked(s, id);
        out.push_back({id, w->class_name, w->owner, w->visible});
    }
    return out;
}

WindowId find_window(const std::wstring& class_name) {
    // Searches such a copy, so the class names are compared without the lock.
    for (const TopLevelWindow& w : enumerate_windows()) {
        if (w.owner == 0 && w.class_name == class_name)
            return w.window;
    }
    return 0;
}

uintptr_t set_timer(WindowId window, uintptr_t id, uint32_t period_ms) {
    if (id == 0)
        return 0;
    State& s = state();
    std::lock_guard lock(s.mutex);
    WindowRec* w = find_window_locked(s, window);
    if (!w)
        return 0;
    // A period of 0 counts as 1: set at clock time 1000, the timer is due at 1001.
    uint32_t period = std::max<uint32_t>(period_ms, 1);
    uint64_t due = clock_now_ms() + period;
    auto it = std::find_if(w->timers.begin(), w->timers.end(),
                           [&](const WindowTimer& t) { return t.id == id; });
    // A timer set again is replaced in place, with a fresh due time and a fresh order number, so
    // it goes behind timers set earlier that are due at the same time.
    if (it == w->timers.end()) {
        w->timers.push_back({id, period, due, s.next_order++});
    } else {
        *it = {id, period, due, s.next_order++};
    }
    // The thread may be waiting in get_message and has to take the new timer into account.
    wake_thread_locked(s, w->thread);
    return id;
}

bool kill_timer(WindowId window, uintptr_t id) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    WindowRec* w = find_window_locked(s, window);
    if (!w)
        return false;
    return std::erase_if(w->timers, [&](const WindowTimer& t) { return t.id == id; }) > 0;
}

WindowId set_capture(WindowId window) {
    WindowId old;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        // A dead window leaves the capture as it is, while 0 is accepted and clears it.
        if (window != 0 && !find_window_locked(s, window))
            return s.capture;
        old = s.capture;
        s.capture = window;
    }
    // Setting the same window again sends nothing, so the holder is not told of a loss that did
    // not happen.
    if (old && old != window) {
        send_message(old, WM_CAPTURECHANGED, 0, static_cast<intptr_t>(window));
    }
    return old;
}

void release_capture() {
    set_capture(0);
}

WindowId get_capture() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.capture;
}

WindowId set_focus(WindowId window) {
    WindowId old;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (window != 0) {
            WindowRec* w = find_window_locked(s, window);
            // The result 0 can mean a refusal or that no window had the focus; get_focus tells
            // them apart.
            if (!w || !w->enabled)
                return 0;
        }
        old = s.focus;
        // Already there: no messages, so activating a window that has the focus does not make it
        // lose and regain it.
        if (old == window)
            return old;
        s.focus = window;
    }
    // The new focus is already stored, so both handlers see it. wparam names the other window: the
    // new one here, the old one in WM_SETFOCUS.
    if (old)
        send_message(old, WM_KILLFOCUS, window, 0);
    if (window)
        send_message(window, WM_SETFOCUS, old, 0);
    return old;
}

WindowId get_focus() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.focus;
}

int16_t get_key_state(uint32_t virtual_key) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The mask keeps the index inside the table of 256 entries: 0x141 reads entry 0x41.
    return s.key_state[virtual_key & 0xFF];
}

void invalidate_rect(WindowId window, const Rect* rect, bool erase) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    WindowRec* w = find_window_locked(s, window);
    if (!w)
        return;
    Rect client{0, 0, w->rect.width(), w->rect.height()};
    // Clipped to the client area; a part wholly outside it ends the call without waking the thread
    // or recording the erase wish.
    Rect r = rect ? rect->intersected(client) : client;
    if (r.is_empty())
        return;
    // One rectangle holds the whole region, so it may grow past what was marked: 0, 0, 10, 10
    // joined with 50, 50, 60, 60 gives 0, 0, 60, 60.
    w->invalid = w->invalid.united(r);
    // Once asked for, erasing stays wanted until a PaintScope opens or the region is validated; a
    // later call with erase false does not take it back.
    w->erase = w->erase || erase;
    wake_thread_locked(s, w->thread);
}

void validate_rect(WindowId window, const Rect* rect) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    WindowRec* w = find_window_locked(s, window);
    if (!w)
        return;
    // The update region is kept as one rectangle, so only a rectangle that covers it clears it.
    if (!rect || rect->intersected(w->invalid) == w->invalid) {
        // The erase wish belongs to the region and goes with it, or the next invalidation would
        // erase without having asked.
        w->invalid = {};
        w->erase = false;
    }
}

Rect get_update_rect(WindowId window) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    WindowRec* w = find_window_locked(s, window);
    return w ? w->invalid : Rect{};
}

void update_window(WindowId window) {
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        WindowRec* w = find_window_locked(s, window);
        // A hidden window keeps its region and is not painted now.
        if (!w || w->thread != current_thread_id() || w->invalid.is_empty() || !w->visible) {
            return;
        }
    }
    // Dispatched directly, past the posted messages, and after the lock is released, since the
    // handler will open a PaintScope that takes it.
    dispatch_message(Message{window, WM_PAINT, 0, 0, tick_count()});
}

namespace {
Bitmap& empty_surface() {
    // One bitmap for each thread, so scopes on dead windows in different threads do not draw into
    // shared pixels.
    thread_local Bitmap empty;
    return empty;
}
}  // namespace

PaintScope::PaintScope(WindowId window) : window_(window), surface_(&empty_surface()) {
    // Held until the destructor unlocks it, also after the early return for a dead window, as the
    // object is then fully constructed and its destructor runs. It must come before State::mutex
    // to keep the lock order.
    screen_mutex().lock();
    bool erase = false;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        WindowRec* w = find_window_locked(s, window);
        if (!w)
            return;
        surface_ = &ensure_surface_locked(*w);
        dirty_ = w->invalid;
        client_ = {0, 0, w->rect.width(), w->rect.height()};
        erase = w->erase;
        // Cleared at the start, not at the end, so that a part invalidated while the handler draws
        // stays waiting for the next WM_PAINT.
        w->invalid = {};
        w->erase = false;
        ++w->paint_scopes;
    }
    // Sent once State::mutex is free but with the screen lock still held. That lock is recursive,
    // so the handler can use functions that take it on this thread.
    if (erase)
        call_handler(window, WM_ERASEBKGND, 0, 0);
}

PaintScope::~PaintScope() {
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        WindowRec* w = find_window_locked(s, window_);
        // A window that was destroyed, hidden or given a new surface during the scope has nothing
        // here to put on the screen. For a dead window surface_ is the empty bitmap, which matches
        // no record.
        if (w && w->visible && w->surface.get() == surface_) {
            // From client to screen coordinates: 5, 5, 20, 20 in a window at 10, 30 becomes 15,
            // 35, 30, 50.
            screen_dirty(dirty_.offset(w->rect.left, w->rect.top));
        }
    }
    // Released after the part is marked dirty, so whoever waits for this lock finds the finished
    // pixels and the mark together.
    screen_mutex().unlock();
    trace_once(TracePoint::Paint);
}

}  // namespace platform
