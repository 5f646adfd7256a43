/*
 * Tells a held stylus from an ordinary press by racing a timer against release and movement in a
 * nested message loop. Messages that do not decide the matter are dispatched as usual, so handlers
 * run before the call returns.
 */
#include "platform/gesture.h"

#include <cstdlib>

#include "platform/window.h"
#include "platform/window_state.h"

namespace platform {
namespace {

// A timer id no program uses.
constexpr uintptr_t kHoldTimer = 0x484F4C44;

// Back at the head of the thread's queue, for the window to see as if never taken.
void put_back(const Message& m) {
    // The lock is held across both the queue lookup and the insertion.
    detail::State& s = detail::state();
    std::lock_guard lock(s.mutex);
    detail::own_queue_locked(s).posted.push_front(m);
}

}  // namespace

bool recognize_hold_gesture(WindowId window, Point client_point) {
    if (!is_window(window))
        return false;
    set_timer(window, kHoldTimer, kHoldMs);
    Message m;
    for (;;) {
        if (!get_message(m)) {
            kill_timer(window, kHoldTimer);
            // Posts the quit again with its exit code, since this loop has already consumed it.
            post_quit_message(static_cast<int>(m.wparam));
            return false;
        }
        if (m.window == window && m.message == WM_TIMER && m.wparam == kHoldTimer) {
            kill_timer(window, kHoldTimer);
            return true;
        }
        // Each axis is tested alone: from x = 100, a move to 105 still counts as held, 106 does
        // not.
        bool moved_away = m.message == WM_MOUSEMOVE &&
                          (std::abs(lparam_low(m.lparam) - client_point.x) > kHoldSlop ||
                           std::abs(lparam_high(m.lparam) - client_point.y) > kHoldSlop);
        if (m.window == window && (m.message == WM_LBUTTONUP || moved_away)) {
            kill_timer(window, kHoldTimer);
            put_back(m);
            return false;
        }
        if (!is_window(window))
            return false;
        translate_message(m);
        dispatch_message(m);
    }
}

}  // namespace platform
