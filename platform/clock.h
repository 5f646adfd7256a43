#pragma once
// The platform clock: an object the program is handed, real (monotonic milliseconds, waits on
// the operating system) or virtual (moves only when its driver advances it: a test, a headless
// script runner, a render). Every timer, the sound devices' pacing and the tick counter read the
// clock in use, so a whole run can go on virtual time. The backend hands the device its clock
// (Backend::clock); a program without a device, or a test, installs one itself.
//
// Thread-safe: any thread may read the clock or sleep on it; advancing is done by one driver.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace platform {

class ClockSleeper;

class Clock {
public:
    virtual ~Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    // Milliseconds since the clock started (64-bit, never wraps in practice).
    virtual uint64_t now_ms() const = 0;
    virtual bool is_virtual() const = 0;
    // The time window timers are due against. A virtual clock's step may hold them at the time
    // before the step while the sound devices already consume up to the new time.
    virtual uint64_t timer_now_ms() const { return now_ms(); }

protected:
    Clock() = default;

    // Blocks on sleep_changed_ (lock on sleep_mutex_ held) until it is notified, or until the
    // deadline on this clock has come.
    virtual void wait_locked(std::unique_lock<std::mutex>& lock, uint64_t deadline_ms) = 0;

    std::mutex sleep_mutex_;
    std::condition_variable sleep_changed_;

    friend class ClockSleeper;
};

// Steady time from the operating system; sleepers wait on it with timeouts.
class RealClock final : public Clock {
public:
    RealClock();
    uint64_t now_ms() const override;
    bool is_virtual() const override { return false; }

private:
    void wait_locked(std::unique_lock<std::mutex>& lock, uint64_t deadline_ms) override;

    const std::chrono::steady_clock::time_point start_;
};

// Time that moves only by advance().
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(uint64_t start_ms = 0);
    uint64_t now_ms() const override;
    bool is_virtual() const override { return true; }
    uint64_t timer_now_ms() const override;

    // Sets the time (a test may start near 2^32 to test the wrap); timers follow it.
    void reset(uint64_t start_ms);
    // Moves time forward by ms, wakes every sleeper whose deadline has come, then calls the
    // advance listeners (clock_add_listener) on this thread, outside any clock lock.
    void advance(uint64_t ms);
    // Until release_timers(), window timers see ms instead of now_ms().
    void hold_timers_at(uint64_t ms);
    void release_timers();

private:
    void wait_locked(std::unique_lock<std::mutex>& lock, uint64_t deadline_ms) override;

    std::atomic<uint64_t> now_{0};
    std::atomic<bool> timers_held_{false};
    std::atomic<uint64_t> timer_ms_{0};
};

// The clock in use: the one set last, the process's real clock before any is set.
Clock& clock();
// Puts clock in use (nullptr: the real clock). The clock must outlive every reader; the
// backends' clocks live as long as the process.
void set_clock(Clock* clock);
// The process's real clock. (Tests and tools that run without a device get a virtual one of
// the process's own through clock_use_virtual.)
RealClock& real_clock();

// Shorthands for the clock in use.
inline uint64_t clock_now_ms() {
    return clock().now_ms();
}
// The phone's tick counter: the low 32 bits of clock_now_ms(); wraps after 2^32 ms.
inline uint32_t tick_count() {
    return static_cast<uint32_t>(clock_now_ms());
}
inline bool clock_is_virtual() {
    return clock().is_virtual();
}
// Puts the shared virtual clock in use, at start_ms.
void clock_use_virtual(uint64_t start_ms = 0);
// Back to the real clock (tests only).
void clock_use_real();
// Advances the clock in use when it is virtual; ignored on the real clock.
void clock_advance(uint64_t ms);

// Called on the advancing thread after every advance of a virtual clock, outside any clock
// lock. Returns an id for clock_remove_listener.
int clock_add_listener(std::function<void()> on_advance);
void clock_remove_listener(int id);

// A blocking wait on a clock (the one in use when it was made) that another thread can cut
// short. One object per waiting thread; interrupt() may come from anywhere.
class ClockSleeper {
public:
    explicit ClockSleeper(Clock& on = clock());
    ClockSleeper(const ClockSleeper&) = delete;
    ClockSleeper& operator=(const ClockSleeper&) = delete;

    // Blocks until the clock reaches deadline_ms or interrupt() was called since the last
    // sleep. Returns true when the deadline was reached, false when interrupted.
    bool sleep_until(uint64_t deadline_ms);
    void interrupt();

private:
    Clock& clock_;
    bool interrupted_ = false;
};

}  // namespace platform
