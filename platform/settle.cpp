#include "platform/settle.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/clock.h"
#include "platform/watch.h"
#include "platform/window_state.h"

namespace platform {
namespace {

bool queue_settled_locked(detail::State& s, const detail::Queue& q, uint64_t now) {
    if (!q.waiting || !q.posted.empty() || !q.sent.empty() || !q.input.empty() || q.quit) {
        return false;
    }
    if (detail::has_layer_paint_locked(s, q.thread))
        return false;
    for (auto& [id, w] : s.windows) {
        if (w->thread != q.thread)
            continue;
        if (w->visible && !w->invalid.is_empty())
            return false;
        for (const detail::WindowTimer& t : w->timers) {
            if (t.due <= now)
                return false;
        }
    }
    return true;
}

bool all_settled_locked(detail::State& s) {
    uint64_t now = detail::timer_now_locked(s);
    ThreadId me = current_thread_id();
    for (auto& [thread, q] : s.queues) {
        if (thread != me && !queue_settled_locked(s, *q, now))
            return false;
    }
    return true;
}

uint64_t next_due_locked(detail::State& s) {
    uint64_t best = std::numeric_limits<uint64_t>::max();
    for (auto& [id, w] : s.windows) {
        for (const detail::WindowTimer& t : w->timers)
            best = std::min(best, t.due);
    }
    return best;
}

// Only once the awaited threads stay busy past the watch does this sleep on the condition.
template <typename Ready>
void wait_settled(detail::State& s, std::unique_lock<std::mutex>& lock, Ready ready) {
    while (!ready()) {
        const uint64_t seen = s.settled_changes.load(std::memory_order_acquire);
        lock.unlock();
        const bool changed =
            detail::watch_for_change(s.settled_changes, seen, std::chrono::microseconds(100));
        lock.lock();
        if (!changed) {
            s.settled.wait(lock, ready);
            return;
        }
    }
}

}  // namespace

void detail::notify_settled_locked(State& s) {
    s.settled_changes.fetch_add(1, std::memory_order_release);
    s.settled.notify_all();
}

void settle(ThreadId wait_for_thread) {
    detail::State& s = detail::state();
    std::unique_lock lock(s.mutex);
    wait_settled(s, lock, [&] {
        if (s.abandon_settle)
            return true;
        if (wait_for_thread && !detail::find_queue_locked(s, wait_for_thread))
            return false;
        return all_settled_locked(s);
    });
}

uint64_t next_timer_due_ms() {
    detail::State& s = detail::state();
    std::lock_guard lock(s.mutex);
    return next_due_locked(s);
}

void advance_and_settle(uint64_t ms, uint64_t max_step_ms) {
    if (max_step_ms == 0)
        max_step_ms = 1;
    settle();
    // Real time cannot be moved; settling once is all there is to do.
    if (!clock_is_virtual())
        return;
    uint64_t end = clock_now_ms() + ms;
    for (uint64_t now = clock_now_ms(); now < end; now = clock_now_ms()) {
        uint64_t next = std::min(end, now + max_step_ms);
        uint64_t due = next_timer_due_ms();
        if (due > now)
            next = std::min(next, due);
        detail::State& s = detail::state();
        // Two phases per step. First the devices consume up to the new time and the threads
        // feeding them refill, while timers still see the old time; then the timers fire.
        // Otherwise a timer's change (volume, tempo) and a refill woken by the same step race.
        {
            std::lock_guard lock(s.mutex);
            s.timers_held = true;
            s.timer_clock = now;
        }
        clock_advance(next - now);
        settle();
        std::unique_lock lock(s.mutex);
        s.timers_held = false;
        // Only a timer now due gives a waiting thread something new to take.
        if (next_due_locked(s) <= next) {
            for (auto& [thread, q] : s.queues)
                q->wake.notify_all();
        }
        if (s.abandon_settle)
            return;
        wait_settled(s, lock, [&] { return s.abandon_settle || all_settled_locked(s); });
        if (s.abandon_settle)
            return;
    }
}

void hold_other_threads_until_loop(ThreadId thread) {
    detail::State& s = detail::state();
    std::lock_guard lock(s.mutex);
    s.hold_until_loop = thread;
}

void settle_abandon() {
    detail::State& s = detail::state();
    std::lock_guard lock(s.mutex);
    s.abandon_settle = true;
    notify_settled_locked(s);
    for (auto& [id, q] : s.queues)
        q->wake.notify_all();  // a thread held until the main loop goes on too
}

}  // namespace platform
