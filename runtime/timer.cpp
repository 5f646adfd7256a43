#include "runtime/timer.h"

#include <cmath>

#include "platform/clock.h"

namespace liba {

void Timer::Impl::on_complete() {
    CActiveScheduler::get()->remove_timer(owner_);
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
    // Clamped so a huge or odd value cannot overflow the conversion.
    double ms = std::trunc(seconds * -1000.0);
    if (!(ms > -2147483647.0))
        ms = -2147483647.0;
    if (ms > 2147483647.0)
        ms = 2147483647.0;
    due_ = platform::tick_count() - static_cast<uint32_t>(static_cast<int32_t>(ms));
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
