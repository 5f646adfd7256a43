#pragma once
// 32-bit counters shared between threads (reference counts). Each returns the new value.
// Acquire-release ordering, so the thread that drops a count to 0 sees every earlier write of
// the other holders before it frees the object.
#include <atomic>
#include <cstdint>

namespace liba {

using InterlockedCount = std::atomic<int32_t>;

inline int32_t interlocked_increment(InterlockedCount& count) {
    return count.fetch_add(1, std::memory_order_acq_rel) + 1;
}

inline int32_t interlocked_decrement(InterlockedCount& count) {
    return count.fetch_sub(1, std::memory_order_acq_rel) - 1;
}

}  // namespace liba
