/*
 * Keeps one process-wide pointer to the clock in use and lets threads sleep on a clock. A sleeper
 * checks the time and its interrupt flag under the clock's sleep mutex and waits on the clock's
 * condition variable; advancing or resetting the virtual clock changes the time under the same
 * mutex, then notifies. Advancing afterwards runs the registered listeners, which belong to the
 * process and not to a particular clock.
 */
#include "platform/clock.h"

#include <map>
#include <vector>

namespace platform {
namespace {

// Who hears that virtual time moved: the window system (due timers) and the paced sound
// devices. Kept apart from the clocks, so a listener stays when a test puts another one in use.
struct Listeners {
    std::mutex mutex;
    std::map<int, std::function<void()>> calls;
    int next = 1;
};

Listeners& listeners() {
    // Never destroyed, so a thread still running at process exit finds the mutex and map intact.
    static auto* l = new Listeners;
    return *l;
}

std::atomic<Clock*>& clock_in_use() {
    static std::atomic<Clock*> in_use{&real_clock()};
    return in_use;
}

}  // namespace

RealClock::RealClock() : start_(std::chrono::steady_clock::now()) {}

uint64_t RealClock::now_ms() const {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start_)
                                     .count());
}

void RealClock::wait_locked(std::unique_lock<std::mutex>& lock, uint64_t deadline_ms) {
    sleep_changed_.wait_until(lock, start_ + std::chrono::milliseconds(deadline_ms));
}

VirtualClock::VirtualClock(uint64_t start_ms) : now_(start_ms) {}

uint64_t VirtualClock::now_ms() const {
    return now_.load(std::memory_order_acquire);
}

uint64_t VirtualClock::timer_now_ms() const {
    return timers_held_.load(std::memory_order_acquire) ? timer_ms_.load(std::memory_order_relaxed)
                                                        : now_ms();
}

void VirtualClock::reset(uint64_t start_ms) {
    {
        std::lock_guard lock(sleep_mutex_);
        now_.store(start_ms, std::memory_order_release);
        timers_held_.store(false, std::memory_order_release);
    }
    sleep_changed_.notify_all();
}

void VirtualClock::advance(uint64_t ms) {
    {
        // Time changes under the mutex a sleeper holds from its check to its wait; otherwise the
        // step could fall between the two and its notification be lost.
        std::lock_guard lock(sleep_mutex_);
        now_.store(now_.load(std::memory_order_relaxed) + ms, std::memory_order_release);
    }
    sleep_changed_.notify_all();
    // Copies are called after the lock is dropped, so a listener may add or remove listeners
    // without deadlocking; one removed meanwhile can still run from its copy.
    std::vector<std::function<void()>> calls;
    {
        Listeners& l = listeners();
        std::lock_guard lock(l.mutex);
        calls.reserve(l.calls.size());
        for (auto& [id, f] : l.calls)
            calls.push_back(f);
    }
    for (auto& f : calls)
        f();
}

void VirtualClock::hold_timers_at(uint64_t ms) {
    // The value goes in before the release store of the flag, so a reader that sees the flag set
    // also sees this time.
    timer_ms_.store(ms, std::memory_order_relaxed);
    timers_held_.store(true, std::memory_order_release);
}

void VirtualClock::release_timers() {
    timers_held_.store(false, std::memory_order_release);
}

void VirtualClock::wait_locked(std::unique_lock<std::mutex>& lock, uint64_t) {
    // The deadline goes unused: no timeout can track virtual time, so sleep_until rechecks it
    // after each wake-up.
    sleep_changed_.wait(lock);
}

RealClock& real_clock() {
    static auto* c = new RealClock;
    return *c;
}

Clock& clock() {
    return *clock_in_use().load(std::memory_order_acquire);
}

void set_clock(Clock* clock) {
    clock_in_use().store(clock ? clock : &real_clock(), std::memory_order_release);
}

void clock_use_virtual(uint64_t start_ms) {
    // One for the process: tests switch back and forth, and readers may still hold it.
    static auto* shared = new VirtualClock;
    shared->reset(start_ms);
    set_clock(shared);
}

void clock_use_real() {
    set_clock(&real_clock());
}

void clock_advance(uint64_t ms) {
    Clock& c = clock();
    if (c.is_virtual())
        static_cast<VirtualClock&>(c).advance(ms);
}

int clock_add_listener(std::function<void()> on_advance) {
    Listeners& l = listeners();
    std::lock_guard lock(l.mutex);
    int id = l.next++;
    l.calls.emplace(id, std::move(on_advance));
    return id;
}

void clock_remove_listener(int id) {
    Listeners& l = listeners();
    std::lock_guard lock(l.mutex);
    l.calls.erase(id);
}

ClockSleeper::ClockSleeper(Clock& on) : clock_(on) {}

bool ClockSleeper::sleep_until(uint64_t deadline_ms) {
    std::unique_lock lock(clock_.sleep_mutex_);
    for (;;) {
        // Tested before the deadline, so an interrupt wins even when the time has come. An
        // interrupt sent before the sleep ends the next one at once, and several sent before it
        // count as one.
        if (interrupted_) {
            interrupted_ = false;
            return false;
        }
        if (clock_.now_ms() >= deadline_ms)
            return true;
        clock_.wait_locked(lock, deadline_ms);
    }
}

void ClockSleeper::interrupt() {
    {
        std::lock_guard lock(clock_.sleep_mutex_);
        interrupted_ = true;
    }
    clock_.sleep_changed_.notify_all();
}

}  // namespace platform
