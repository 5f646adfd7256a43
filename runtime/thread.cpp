/*
 * Runs the virtual run() on a std::thread and tracks its life in an atomic flag. start() creates
 * the thread and blocks on a promise until entry() has published the thread's id; entry() then
 * calls run() and clears the flag at the end. The std::thread object stays joinable after the run,
 * until wait() or the next start() joins it.
 */
#include "runtime/thread.h"

#include <algorithm>
#include <future>
#include <system_error>
#include <thread>

#include "platform/thread_priority.h"

namespace liba {

struct ThreadImpl {
    std::thread thread;
    // Cleared by the thread itself when run() returns; the std::thread is joined later by
    // wait() or the next start(), so the two never release the same thread.
    std::atomic<bool> running{false};
};

Thread::Thread() = default;

Thread::~Thread() {
    // Destroying a std::thread that is still joinable would terminate the program.
    if (impl().thread.joinable())
        impl().thread.detach();
}

bool Thread::is_running() const {
    return impl().running.load(std::memory_order_acquire);
}

void Thread::entry(Thread* self, void* started) {
    self->thread_id_.store(platform::current_thread_id(), std::memory_order_release);
    platform::thread_priority_register_current();
    // started points to a local of start(), so it must not be used after this call has released
    // start().
    static_cast<std::promise<void>*>(started)->set_value();
    self->run();
    platform::thread_priority_unregister_current();
    self->impl().running.store(false, std::memory_order_release);
}

bool Thread::start() {
    ThreadImpl& d = impl();
    if (d.running.load(std::memory_order_acquire))
        return false;
    if (d.thread.joinable())
        d.thread.join();  // an earlier run that has already ended
    stop_requested_.store(false, std::memory_order_relaxed);
    // Set before the thread exists: a short run() may clear the flag at once, and setting it later
    // would leave it true for good.
    d.running.store(true, std::memory_order_release);
    std::promise<void> started;
    std::future<void> known = started.get_future();
    try {
        d.thread = std::thread(&Thread::entry, this, &started);
    } catch (const std::system_error&) {
        d.running.store(false, std::memory_order_release);
        return false;
    }
    known.wait();
    return true;
}

void Thread::wait() {
    ThreadImpl& d = impl();
    // A thread cannot join itself, so a call from the body returns at once.
    if (d.thread.joinable() && d.thread.get_id() != std::this_thread::get_id())
        d.thread.join();
}

bool Thread::set_priority(int level) {
    if (!is_running())
        return false;
    static constexpr int kPhonePriority[] = {5, 4, 3, 2, 1};
    const int index = std::clamp(level, -2, 2) + 2;
    return platform::set_thread_priority(get_thread_id(), kPhonePriority[index]);
}

}  // namespace liba
