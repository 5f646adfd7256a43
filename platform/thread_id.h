#pragma once
// Small numeric thread ids, as the phone had: never 0, unique for the life of the process.
// Message queues, PostThreadMessage-style posting and liba::Thread all use these.
#include <cstdint>

namespace platform {

using ThreadId = uint32_t;

// The calling thread's id, assigned on first use.
ThreadId current_thread_id();

}  // namespace platform
