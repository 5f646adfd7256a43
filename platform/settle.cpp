#include "platform/settle.h"

#include <algorithm>
#include <limits>

#include "platform/clock.h"
#include "platform/quiescence.h"
#include "platform/window_state.h"

namespace platform {
namespace {

uint64_t next_due_locked(detail::State& s) {
    uint64_t best = std::numeric_limits<uint64_t>::max();
    for (auto& [id, w] : s.windows) {
        for (const detail::WindowTimer& t : w->timers)
            best = std::min(best, t.due);
    }
    return best;
}

// A caller that has a queue is running, so it counts busy; it is left out of the count.
int own_busy_queues() {
    detail::State& s = detail::state();
    std::lock_guard lock(s.mutex);
    const detail::Queue* q = detail::find_queue_locked(s, current_thread_id());
    return q && q->busy ? 1 : 0;
}

// Real time brings timers due without anyone giving their threads work: each such thread (but
// the caller) is given it now. True when there was one.
bool wake_others_due_timers() {
    detail::State& s = detail::state();
    std::lock_guard lock(s.mutex);
    const uint64_t now = clock_now_ms();
    const ThreadId me = current_thread_id();
    bool woke = false;
    for (auto& [id, w] : s.windows) {
        if (w->thread == me)
            continue;
        for (const detail::WindowTimer& t : w->timers) {
            if (t.due <= now) {
                detail::wake_thread_locked(s, w->thread);
                woke = true;
                break;
            }
        }
    }
    return woke;
}

}  // namespace

void settle(ThreadId wait_for_thread) {
    detail::Quiescence& quiet = detail::quiescence();
    while (wait_for_thread && !quiet.abandoned()) {
        const uint64_t seen = quiet.generation();
        if (has_message_queue(wait_for_thread))
            break;
        quiet.wait_change(seen);
    }
    const int own = own_busy_queues();
    for (;;) {
        quiet.wait_idle(own);
        // A virtual clock hands every due timer over as it advances.
        if (quiet.abandoned() || clock_is_virtual() || !wake_others_due_timers())
            return;
    }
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
    Clock& c = clock();
    if (!c.is_virtual())
        return;
    auto& virtual_clock = static_cast<VirtualClock&>(c);
    detail::Quiescence& quiet = detail::quiescence();
    uint64_t end = virtual_clock.now_ms() + ms;
    for (uint64_t now = virtual_clock.now_ms(); now < end; now = virtual_clock.now_ms()) {
        uint64_t next = std::min(end, now + max_step_ms);
        uint64_t due = next_timer_due_ms();
        if (due > now)
            next = std::min(next, due);
        // Two phases per step. First the devices consume up to the new time and the threads
        // feeding them refill, while timers still see the old time; then the timers fire.
        // Otherwise a timer's change (volume, tempo) and a refill woken by the same step race.
        virtual_clock.hold_timers_at(now);
        virtual_clock.advance(next - now);
        settle();
        virtual_clock.release_timers();
        if (quiet.abandoned())
            return;
        // Only a timer now due gives a waiting thread something new to take.
        {
            detail::State& s = detail::state();
            std::lock_guard lock(s.mutex);
            detail::wake_due_timers_locked(s);
        }
        settle();
        if (quiet.abandoned())
            return;
    }
}

void hold_other_threads_until_loop(ThreadId thread) {
    detail::State& s = detail::state();
    std::lock_guard lock(s.mutex);
    s.hold_until_loop = thread;
}

void settle_abandon() {
    detail::quiescence().abandon();
    detail::State& s = detail::state();
    std::lock_guard lock(s.mutex);
    for (auto& [id, q] : s.queues)
        q->wake.notify_all();  // a thread held until the main loop goes on too
}

}  // namespace platform
