#pragma once
// The platform clock: real monotonic milliseconds, or a virtual clock that only a test or a
// headless script moves. Every timer, the sound devices' pacing and the tick counter read it,
// so a whole run can go on virtual time.
//
// Thread-safe: any thread may read the clock or sleep on it; advancing is done by one driver
// (a test or the headless script runner).
#include <cstdint>
#include <functional>

namespace platform {

// Milliseconds since the clock started (64-bit, never wraps in practice).
uint64_t clock_now_ms();
// The phone's tick counter: the low 32 bits of clock_now_ms(); wraps after 2^32 ms.
uint32_t tick_count();

bool clock_is_virtual();
// Switches to virtual time starting at start_ms (tests may start near 2^32 to test the wrap).
void clock_use_virtual(uint64_t start_ms = 0);
// Back to the real monotonic clock (tests only).
void clock_use_real();
// Virtual mode: moves time forward by ms, wakes every sleeper whose deadline has come, then
// calls the advance listeners. Ignored in real mode.
void clock_advance(uint64_t ms);

// Called on the advancing thread after every clock_advance, outside any clock lock. Returns an
// id for clock_remove_listener.
int clock_add_listener(std::function<void()> on_advance);
void clock_remove_listener(int id);

// A blocking wait on the platform clock that another thread can cut short. One object per
// waiting thread; interrupt() may come from anywhere.
class ClockSleeper {
public:
    ClockSleeper();
    ~ClockSleeper();
    ClockSleeper(const ClockSleeper&) = delete;
    ClockSleeper& operator=(const ClockSleeper&) = delete;

    // Blocks until clock_now_ms() >= deadline_ms or interrupt() was called since the last
    // sleep. Returns true when the deadline was reached, false when interrupted.
    bool sleep_until(uint64_t deadline_ms);
    void interrupt();

private:
    bool interrupted_ = false;
};

}  // namespace platform
