/*
 * Keeps a busy count and a generation number under one mutex; waiters sleep on one condition
 * variable until their own condition holds or abandon() releases them.
 */
#include "platform/quiescence.h"

namespace platform::detail {

void Quiescence::busy() {
    std::lock_guard lock(mutex_);
    ++busy_;
    ++generation_;
}

void Quiescence::idle() {
    bool wake;
    {
        std::lock_guard lock(mutex_);
        --busy_;
        ++generation_;
        // A waiter not counted yet must still take the lock, and then tests the new count before
        // it sleeps.
        wake = waiters_ > 0;
    }
    if (wake)
        changed_.notify_all();
}

void Quiescence::changed() {
    bool wake;
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        wake = waiters_ > 0;
    }
    if (wake)
        changed_.notify_all();
}

void Quiescence::wait_idle(int own) {
    std::unique_lock lock(mutex_);
    ++waiters_;
    changed_.wait(lock, [&] { return abandoned_ || busy_ <= own; });
    --waiters_;
}

uint64_t Quiescence::generation() {
    std::lock_guard lock(mutex_);
    return generation_;
}

void Quiescence::wait_change(uint64_t seen) {
    std::unique_lock lock(mutex_);
    ++waiters_;
    // With seen 7 and the generation already 8, this returns without sleeping.
    changed_.wait(lock, [&] { return abandoned_ || generation_ != seen; });
    --waiters_;
}

void Quiescence::abandon() {
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    changed_.notify_all();
}

bool Quiescence::abandoned() {
    std::lock_guard lock(mutex_);
    return abandoned_;
}

Quiescence& quiescence() {
    // Never deleted, so threads still running during static destruction can use it.
    static auto* q = new Quiescence;
    return *q;
}

}  // namespace platform::detail
