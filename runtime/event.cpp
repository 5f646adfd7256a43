/*
 * The flag changes only under the mutex, so a waiter cannot miss a set() between testing the flag
 * and going to sleep.
 */
#include "runtime/event.h"

namespace liba {

void Event::set() {
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    changed_.notify_all();
}

void Event::reset() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

void Event::wait() {
    std::unique_lock lock(mutex_);
    // The predicate returns at once when already signalled and ignores spurious wake-ups.
    changed_.wait(lock, [this] { return signalled_; });
}

bool Event::is_set() const {
    std::lock_guard lock(mutex_);
    return signalled_;
}

}  // namespace liba
