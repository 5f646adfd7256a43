/*
 * Numbers threads from 1 with an atomic counter, caching each thread's id in thread-local storage.
 */
#include "platform/thread_id.h"

#include <atomic>

namespace platform {

ThreadId current_thread_id() {
    static std::atomic<ThreadId> next{1};
    thread_local ThreadId id = next.fetch_add(1, std::memory_order_relaxed);
    return id;
}

}  // namespace platform
