/*
 * Keeps one process-wide record of idle timer resets behind a mutex and computes the remaining
 * time from it on demand, so no timer thread runs here. A reset updates the record first and tells
 * the listener afterwards.
 */
#include "platform/idle_timer.h"

#include <mutex>
#include <utility>

#include "platform/clock.h"

namespace platform {
namespace {

struct IdleTimer {
    std::mutex mutex;
    IdleTimerRecord record;
    std::function<void()> listener;
};

IdleTimer& idle_timer() {
    // Never deleted, so threads still running during process exit can use it.
    static auto* t = new IdleTimer;
    return *t;
}

}  // namespace

void reset_idle_timer() {
    IdleTimer& t = idle_timer();
    std::function<void()> listener;
    {
        std::lock_guard lock(t.mutex);
        ++t.record.resets;
        t.record.last_reset_ms = clock_now_ms();
        listener = t.listener;
    }
    // Runs on a copy with the mutex released, so the listener may call these functions without
    // deadlock.
    if (listener)
        listener();
}

IdleTimerRecord idle_timer_record() {
    IdleTimer& t = idle_timer();
    std::lock_guard lock(t.mutex);
    return t.record;
}

uint64_t idle_time_left_ms() {
    IdleTimer& t = idle_timer();
    uint64_t last;
    {
        std::lock_guard lock(t.mutex);
        if (t.record.resets == 0)
            return 0;
        last = t.record.last_reset_ms;
    }
    const uint64_t now = clock_now_ms();
    // Clamped because the unsigned subtraction would wrap; 20000 ms passed leaves 40000.
    const uint64_t passed = now > last ? now - last : 0;
    return passed >= kIdleTimeMs ? 0 : kIdleTimeMs - passed;
}

void set_idle_timer_listener(std::function<void()> listener) {
    IdleTimer& t = idle_timer();
    std::lock_guard lock(t.mutex);
    t.listener = std::move(listener);
}

}  // namespace platform
