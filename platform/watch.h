#pragma once
// Watching a counter another thread moves, for the virtual clock's hand-offs: the awaited thread
// usually answers within tens of microseconds, and catching that on this core saves a sleep and
// a wake-up, most of a headless render's time.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform::detail {

// False with one core to run on, where watching would only keep the awaited thread from running.
bool several_cores();

// Watches counter for up to span (only when several_cores()), yielding between looks, since the
// awaited thread may be waiting for this very core; true once the counter differs from seen.
bool watch_for_change(const std::atomic<uint64_t>& counter, uint64_t seen,
                      std::chrono::microseconds span);

}  // namespace platform::detail
