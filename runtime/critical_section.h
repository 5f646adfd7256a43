#pragma once
// A recursive lock: the thread that holds it may lock it again (the audio chain relies on it).
// Satisfies Lockable, so std::lock_guard / std::unique_lock work as well as CriticalSectionLock.
#include <memory>
#include <mutex>

#include "runtime/nocopy.h"

namespace liba {

class CriticalSection : public Nocopy {
public:
    CriticalSection() : mutex_(std::make_unique<std::recursive_mutex>()) {}

    void lock() { mutex_->lock(); }
    void unlock() { mutex_->unlock(); }
    bool try_lock() { return mutex_->try_lock(); }

private:
    std::unique_ptr<std::recursive_mutex> mutex_;
};

// Holds a CriticalSection for a scope, released on every exit.
class CriticalSectionLock : public Nocopy {
public:
    explicit CriticalSectionLock(CriticalSection& section) : section_(section) { section_.lock(); }
    ~CriticalSectionLock() { section_.unlock(); }

private:
    CriticalSection& section_;
};

}  // namespace liba
