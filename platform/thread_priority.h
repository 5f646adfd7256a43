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

// Keeps the calling thread, and every thread it starts afterwards, on the one core it runs on
// now, scheduled as a batch job. For a run whose threads only take turns (a headless render on
// the virtual clock): a turn on one core is a switch of threads, across cores it is a wake-up
// of a sleeping core, which costs more than the work of the turn; and a batch thread that is
// woken waits for the one that woke it to sleep, instead of taking the core from it while it
// still holds the lock the woken one needs. False when the host does not allow it.
bool keep_to_one_core();

}  // namespace platform
