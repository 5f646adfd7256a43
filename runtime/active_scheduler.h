#pragma once
// Deferred work on the main thread. A CActive has one outstanding request at a time; when the
// request completes (notify, from any thread) the scheduler calls on_complete on the main
// thread, from the ordinary message loop: completion posts message 1029 to the scheduler's
// hidden window. The scheduler has no loop of its own.
//
// There is one scheduler per process (os::Application owns it); the CActive members forward
// to it. Everything but notify runs on the thread that created the scheduler.
//
// Misuse is fatal (os::fatal_error): activating an active object, notifying an idle one,
// destroying one that is still active, and a pending entry found idle that no cancel explains
// (a request notified twice).
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/messages.h"

namespace liba {
class Timer;
}

class CActiveScheduler;

class CActive {
public:
    CActive() = default;
    CActive(const CActive&) = delete;
    CActive& operator=(const CActive&) = delete;
    virtual ~CActive();
    // Runs on the main thread with the active flag already clear, so it may start a new
    // request.
    virtual void on_complete() = 0;
    // Withdraws the outstanding request.
    virtual void do_cancel() = 0;

    void set_active();
    bool notify();
    // Nothing when idle; otherwise do_cancel, flag cleared, pending entries dropped: on_complete
    // will not run for this request.
    void cancel();
    bool is_active() const { return active_.load(std::memory_order_relaxed); }

private:
    friend class CActiveScheduler;
    std::atomic<bool> active_{false};
};

class CActiveScheduler {
public:
    // The private message of the hidden window (WM_USER + 5) and its timer's id.
    static constexpr uint32_t kMessageProcessActives = platform::WM_USER + 5;
    static constexpr uintptr_t kTimerId = 1;

    // Creates the hidden window "CActiveScheduler" of class "CActiveSchedulerClass" on the
    // calling thread, which becomes the scheduler's thread.
    CActiveScheduler();
    virtual ~CActiveScheduler();
    CActiveScheduler(const CActiveScheduler&) = delete;
    CActiveScheduler& operator=(const CActiveScheduler&) = delete;

    // The scheduler of the process; nullptr when none exists.
    static CActiveScheduler* get();

    void set_active(CActive* object);
    // Any thread. Appends the object to the pending list and posts message 1029; the answer is
    // whether the post succeeded.
    bool notify(CActive* object);
    void cancel(CActive* object);
    // Calls on_complete of every object that completed before this call, in completion order.
    bool process_actives();

    platform::WindowId get_window() const;

private:
    friend class liba::Timer;
    struct Impl;
    // The timer list (main thread only): timers waiting for their due time.
    void add_timer(liba::Timer* timer);
    void remove_timer(liba::Timer* timer);
    // Notifies every expired timer once and re-arms the window timer for the nearest one.
    void scan_timers();

    std::unique_ptr<Impl> impl_;
};
