#pragma once
// The program's one-shot millisecond timer, served by the active scheduler on the main thread:
// one window timer of the scheduler's hidden window, re-armed to the shortest remaining time,
// serves every liba::Timer. It fires once per start; a listener that starts it again makes it
// periodic. Main thread only; needs a CActiveScheduler.
#include <cstdint>
#include <memory>

#include "runtime/active_scheduler.h"

namespace liba {

class Timer {
public:
    class Listener {
    public:
        // Main thread, from the message loop (never inside start).
        virtual void on_timer_expired(Timer* timer) = 0;
        virtual ~Listener() = default;
    };

    // The active object behind a timer: due time in platform clock ms (64-bit, so that a time
    // of any length is reached without the 32-bit tick count's wrap).
    class Impl : public CActive {
    public:
        // The due time of a timer that never expires (started for an infinite time).
        static constexpr uint64_t kNever = UINT64_MAX;

        explicit Impl(Timer* owner) : owner_(owner) {}
        void on_complete() override;
        void do_cancel() override;

        void start(double seconds);
        uint64_t due() const { return due_; }
        // Expired and waiting for its on_complete: the scan does not notify it again.
        bool is_expired() const { return expired_; }

    private:
        friend class ::CActiveScheduler;
        Timer* owner_;
        uint64_t due_ = 0;
        bool expired_ = false;
    };

    // listener: borrowed, may be nullptr (the expiry then only ends the request).
    explicit Timer(Listener* listener);
    // Stops the timer first.
    virtual ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Due after truncate(seconds * 1000) ms of the platform clock, however long; restarts a
    // running timer. 0 or less and NaN expire at the next message loop turn; an infinite time
    // never expires.
    void start(double seconds);
    // Nothing when not running; the listener is not called for the stopped run.
    void stop();
    bool is_running() const { return impl_->is_active(); }

private:
    friend class ::CActiveScheduler;
    std::unique_ptr<Impl> impl_;
    Listener* listener_;
};

}  // namespace liba
