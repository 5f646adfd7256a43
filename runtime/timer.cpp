/*
 * Turns a start request into an absolute due time on the platform clock and registers the timer
 * with the active scheduler. On completion the timer leaves the scheduler before the listener is
 * told. Timer itself only forwards to its Impl, which reaches back through owner_ for the
 * listener.
 */
#include "runtime/timer.h"

#include <cmath>

#include "platform/clock.h"

namespace liba {

void Timer::Impl::on_complete() {
    CActiveScheduler::get()->remove_timer(owner_);
    // Removal and reset precede the callback, since a listener may call start() there and the new
    // run must not be undone.
    expired_ = false;
    if (owner_->listener_)
        owner_->listener_->on_timer_expired(owner_);
}

void Timer::Impl::do_cancel() {
    CActiveScheduler::get()->remove_timer(owner_);
    expired_ = false;
    notify();
}

void Timer::Impl::start(double seconds) {
    if (is_active())
        cancel();
    // About 146 million years: longer is never (and cannot overflow the sum below).
    constexpr double kBeyondAnyRun = 0x1p62;
    const uint64_t now = platform::clock_now_ms();
    const double ms = std::trunc(seconds * 1000.0);
    // Written as a negation because NaN fails every ordering comparison. 0.0005 s also lands here,
    // as 0.5 ms truncates to 0.
    if (!(ms > 0.0)) {
        due_ = now;  // NaN and negative times: at once
    } else if (ms >= kBeyondAnyRun) {
        due_ = kNever;  // infinite
    } else {
        due_ = now + static_cast<uint64_t>(ms);
    }
    expired_ = false;
    set_active();
    CActiveScheduler* scheduler = CActiveScheduler::get();
    scheduler->add_timer(owner_);
    scheduler->scan_timers();
}

Timer::Timer(Listener* listener) : impl_(std::make_unique<Impl>(this)), listener_(listener) {}

Timer::~Timer() {
    stop();
}

void Timer::start(double seconds) {
    impl_->start(seconds);
}

void Timer::stop() {
    impl_->cancel();
}

}  // namespace liba
