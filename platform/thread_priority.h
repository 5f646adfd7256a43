#pragma once
// Thread priorities on the phone's scale: 1 highest .. 5 lowest, 3 normal.
#include "platform/thread_id.h"

namespace platform {

// Called by a thread for itself as it starts, so that others can set its priority.
void thread_priority_register_current();
void thread_priority_unregister_current();

// Records the priority of a registered thread and applies it to the host thread as far as
// the host allows (raising needs privileges, so that part is best effort). False when the
// thread is not registered or the priority is outside 1..5.
bool set_thread_priority(ThreadId thread, int priority);
// The priority last set, 3 for a registered thread never set, 0 when not registered.
int get_thread_priority(ThreadId thread);

}  // namespace platform
