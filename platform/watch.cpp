/*
 * Polls an atomic counter until it changes or the span runs out, and gives up at once where only
 * one core is available.
 */
#include "platform/watch.h"

#include <sched.h>

namespace platform::detail {

bool several_cores() {
    // Worked out on the first call only; a failed affinity query counts as one core.
    static const bool several = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
    }();
    return several;
}

bool watch_for_change(const std::atomic<uint64_t>& counter, uint64_t seen,
                      std::chrono::microseconds span) {
    if (!several_cores())
        return false;
    for (auto start = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - start < span;) {
        if (counter.load(std::memory_order_acquire) != seen)
            return true;
        sched_yield();
    }
    return false;
}

}  // namespace platform::detail
