#pragma once
// A thread whose body is the virtual run(). The owner starts it, asks it to stop with
// request_stop() (and wakes the body in its own way), then calls wait() before destroying it.
#include <atomic>

#include "platform/thread_id.h"
#include "runtime/inplace_impl.h"
#include "runtime/nocopy.h"

namespace liba {

struct ThreadImpl;

class Thread : public Nocopy, private InplaceImpl<ThreadImpl, 8> {
public:
    Thread();
    // Does not stop or join a running thread: owners call wait() first.
    virtual ~Thread();

    // The body, on the new thread. Poll is_stop_requested().
    virtual void run() = 0;

    // False when the thread is already running. Clears the stop flag and starts the thread;
    // returns only once get_thread_id() holds the new thread's id. True when it started.
    bool start();

    // Waits without limit for the thread to end; returns at once when none runs.
    void wait();

    // -2 lowest .. +2 highest (clamped) on the phone's scale: -2 -> 5, -1 -> 4, 0 -> 3,
    // +1 -> 2, +2 -> 1 (smaller is higher). False when no thread runs. May be called from
    // the thread itself or from its owner.
    bool set_priority(int level);

    // Set by the owner (any thread); read by the body without a lock.
    void request_stop() { stop_requested_.store(true, std::memory_order_relaxed); }
    bool is_stop_requested() const { return stop_requested_.load(std::memory_order_relaxed); }

    // The id of the thread last started (the target for posted messages); 0 before start.
    platform::ThreadId get_thread_id() const { return thread_id_.load(std::memory_order_acquire); }
    // True from start() until run() has returned.
    bool is_running() const;

private:
    static void entry(Thread* self, void* started);

    std::atomic<bool> stop_requested_{false};
    std::atomic<platform::ThreadId> thread_id_{0};
};

}  // namespace liba
