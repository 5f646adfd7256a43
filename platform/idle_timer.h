#pragma once
// The phone's system idle timer (SystemIdleTimerReset): a reset keeps the device awake for the
// idle time that follows; without a reset for that long it may sleep. On the desktop the
// sleeping device is the screensaver: the sdl backend holds it off while the last reset is
// that recent and lets it work otherwise. The resets are recorded on the platform clock, so a
// headless run (virtual time) shows both states to a test.
//
// Threads: any.
#include <cstdint>
#include <functional>

namespace platform {

// How long one reset keeps the device awake, in platform clock milliseconds.
inline constexpr uint64_t kIdleTimeMs = 60000;

void reset_idle_timer();

struct IdleTimerRecord {
    uint64_t resets = 0;         // since the process started
    uint64_t last_reset_ms = 0;  // clock_now_ms() of the last one
};
IdleTimerRecord idle_timer_record();

// What is left of the idle time after the last reset: how long the device stays awake from now
// on; 0 when it may sleep.
uint64_t idle_time_left_ms();

// Called on the resetting thread after every reset; it must not block. One listener; nullptr
// removes it.
void set_idle_timer_listener(std::function<void()> listener);

}  // namespace platform
