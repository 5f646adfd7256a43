#include "platform/clock.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace platform {
namespace {

struct ClockState {
    std::mutex mutex;
    std::condition_variable changed;  // virtual time moved or a sleeper was interrupted
    bool is_virtual = false;
    uint64_t virtual_ms = 0;
    std::chrono::steady_clock::time_point real_start = std::chrono::steady_clock::now();
    std::mutex listeners_mutex;
    std::map<int, std::function<void()>> listeners;
    int next_listener = 1;
};

ClockState& state() {
    static ClockState s;
    return s;
}

uint64_t real_ms(const ClockState& s) {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - s.real_start)
                                     .count());
}

}  // namespace

uint64_t clock_now_ms() {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    return s.is_virtual ? s.virtual_ms : real_ms(s);
}

uint32_t tick_count() {
    return static_cast<uint32_t>(clock_now_ms());
}

bool clock_is_virtual() {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    return s.is_virtual;
}

void clock_use_virtual(uint64_t start_ms) {
    ClockState& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.is_virtual = true;
        s.virtual_ms = start_ms;
    }
    s.changed.notify_all();
}

void clock_use_real() {
    ClockState& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.is_virtual = false;
    }
    s.changed.notify_all();
}

void clock_advance(uint64_t ms) {
    ClockState& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (!s.is_virtual)
            return;
        s.virtual_ms += ms;
    }
    s.changed.notify_all();
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard lock(s.listeners_mutex);
        for (auto& [id, f] : s.listeners)
            calls.push_back(f);
    }
    for (auto& f : calls)
        f();
}

int clock_add_listener(std::function<void()> on_advance) {
    ClockState& s = state();
    std::lock_guard lock(s.listeners_mutex);
    int id = s.next_listener++;
    s.listeners.emplace(id, std::move(on_advance));
    return id;
}

void clock_remove_listener(int id) {
    ClockState& s = state();
    std::lock_guard lock(s.listeners_mutex);
    s.listeners.erase(id);
}

ClockSleeper::ClockSleeper() = default;
ClockSleeper::~ClockSleeper() = default;

bool ClockSleeper::sleep_until(uint64_t deadline_ms) {
    ClockState& s = state();
    std::unique_lock lock(s.mutex);
    for (;;) {
        if (interrupted_) {
            interrupted_ = false;
            return false;
        }
        uint64_t now = s.is_virtual ? s.virtual_ms : real_ms(s);
        if (now >= deadline_ms)
            return true;
        if (s.is_virtual) {
            s.changed.wait(lock);
        } else {
            s.changed.wait_until(lock, s.real_start + std::chrono::milliseconds(deadline_ms));
        }
    }
}

void ClockSleeper::interrupt() {
    ClockState& s = state();
    {
        std::lock_guard lock(s.mutex);
        interrupted_ = true;
    }
    s.changed.notify_all();
}

}  // namespace platform
