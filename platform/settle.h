#pragma once
// Waiting until the program has nothing left to do at the current (virtual) time: every thread
// that has a message queue is blocked in get_message with nothing to take (no posted, sent or
// input message, no paint, no layer paint, no timer due), and no sound output holds finished
// buffers it has not handed back. Each of them reports its busy/idle transitions to one count
// (platform/quiescence.h); settling is waiting for that count to reach zero. The headless script
// runner settles after each command and each clock step; tests and metronome-click call it after
// moving the virtual clock.
//
// Threads: call from a thread without a queue of its own (a driver); a caller's own queue is
// left out of the count, for it cannot wait for itself.
#include <cstdint>

#include "platform/thread_id.h"

namespace platform {

// Blocks until settled. With a non-zero thread, first waits until that thread has a queue (the
// program has reached its message loop).
void settle(ThreadId wait_for_thread = 0);

// The earliest due time of any window timer (platform clock ms); UINT64_MAX when none.
uint64_t next_timer_due_ms();

// Moves the virtual clock in use forward by ms, stopping at every timer due time and at least
// every max_step_ms, settling after each step. Timers thus fire at their exact virtual times. Each
// step settles twice: first with window timers still seeing the old time (sound devices consume
// and the threads feeding them refill), then with the timers due. On the real clock it only
// settles.
void advance_and_settle(uint64_t ms, uint64_t max_step_ms = 10);

// Until thread first calls get_message, every other thread's get_message takes no posted
// message (sent ones still run). The program sets itself up on that thread before its loop
// (tempo, volume, ...); without this, a helper woken meanwhile (the player pulling sound) reads
// that state before or after the setup depending on scheduling: a run that is not repeatable,
// and on a real device a first beat made with the defaults. Call from the thread itself.
void hold_other_threads_until_loop(ThreadId thread);

// Makes every settle() return at once from now on (the program is ending), and lets a thread
// held until the loop go on.
void settle_abandon();

}  // namespace platform
