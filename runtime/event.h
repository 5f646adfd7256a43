#pragma once
// A manual-reset event, created unsignalled: once set() it stays signalled, releasing every
// waiter, until reset(). Any thread may call any operation.
#include <condition_variable>
#include <mutex>

#include "runtime/nocopy.h"

namespace liba {

class Event : public Nocopy {
public:
    void set();
    void reset();
    // Blocks without limit until the event is signalled.
    void wait();
    bool is_set() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_ = false;
};

}  // namespace liba
