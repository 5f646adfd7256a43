#include "runtime/active_scheduler.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/window.h"
#include "runtime/critical_section.h"
#include "runtime/fatal_error.h"
#include "runtime/timer.h"

namespace {

std::atomic<CActiveScheduler*> g_scheduler{nullptr};

CActiveScheduler& scheduler_for(const wchar_t* place) {
    CActiveScheduler* s = CActiveScheduler::get();
    if (!s)
        os::fatal_error(place, L"No active scheduler");
    return *s;
}

}  // namespace

struct CActiveScheduler::Impl : platform::WindowHandler {
    explicit Impl(CActiveScheduler* scheduler) : owner(scheduler) {}

    intptr_t handle_message(platform::WindowId id, uint32_t message, uintptr_t wparam,
                            intptr_t lparam) override {
        if (message == kMessageProcessActives) {
            owner->process_actives();
        } else if (message == platform::WM_TIMER) {
            owner->scan_timers();
        }
        return platform::default_window_proc(id, message, wparam, lparam);
    }

    CActiveScheduler* owner;
    liba::CriticalSection lock;
    std::vector<CActive*> pending;
    // The batches process_actives is working through (nested when an on_complete runs a
    // modal loop); a cancel blanks its object's entries there so they are skipped.
    std::vector<std::vector<CActive*>*> batches;
    std::vector<liba::Timer*> timers;
    platform::WindowId window = 0;
};

CActive::~CActive() {
    if (is_active())
        os::fatal_error(L"CActive::~CActive()", L"Active object is already active");
}

void CActive::set_active() {
    scheduler_for(L"CActive::set_active").set_active(this);
}

bool CActive::notify() {
    return scheduler_for(L"CActive::notify").notify(this);
}

void CActive::cancel() {
    if (!is_active())
        return;
    scheduler_for(L"CActive::cancel").cancel(this);
}

CActiveScheduler::CActiveScheduler() : impl_(std::make_unique<Impl>(this)) {
    platform::WindowDesc desc;
    desc.class_name = L"CActiveSchedulerClass";
    desc.title = L"CActiveScheduler";
    desc.visible = false;
    impl_->window = platform::create_window(desc, impl_.get());
    g_scheduler.store(this, std::memory_order_release);
}

CActiveScheduler::~CActiveScheduler() {
    CActiveScheduler* self = this;
    g_scheduler.compare_exchange_strong(self, nullptr);
    platform::destroy_window(impl_->window);
}

CActiveScheduler* CActiveScheduler::get() {
    return g_scheduler.load(std::memory_order_acquire);
}

void CActiveScheduler::set_active(CActive* object) {
    if (object->is_active()) {
        os::fatal_error(L"CActiveScheduler::set_active", L"Object is already active");
    }
    object->active_.store(true, std::memory_order_relaxed);
}

bool CActiveScheduler::notify(CActive* object) {
    if (!object->is_active()) {
        os::fatal_error(L"CActiveScheduler::notify()", L"Active object is not active");
    }
    {
        liba::CriticalSectionLock lock(impl_->lock);
        impl_->pending.push_back(object);
    }
    return platform::post_message(impl_->window, kMessageProcessActives);
}

void CActiveScheduler::cancel(CActive* object) {
    object->do_cancel();
    object->active_.store(false, std::memory_order_relaxed);
    liba::CriticalSectionLock lock(impl_->lock);
    // Every entry goes: do_cancel may have completed the request once more.
    std::erase(impl_->pending, object);
    for (std::vector<CActive*>* batch : impl_->batches) {
        std::replace(batch->begin(), batch->end(), object, static_cast<CActive*>(nullptr));
    }
}

bool CActiveScheduler::process_actives() {
    std::vector<CActive*> batch;
    {
        liba::CriticalSectionLock lock(impl_->lock);
        batch.swap(impl_->pending);
        impl_->batches.push_back(&batch);
    }
    for (size_t i = 0; i < batch.size(); ++i) {
        CActive* object;
        {
            liba::CriticalSectionLock lock(impl_->lock);
            object = std::exchange(batch[i], nullptr);
        }
        if (!object)
            continue;
        if (!object->is_active()) {
            os::fatal_error(L"CActiveScheduler::process_actives()",
                            L"Active object is not marked active");
        }
        object->active_.store(false, std::memory_order_relaxed);
        object->on_complete();
    }
    liba::CriticalSectionLock lock(impl_->lock);
    std::erase(impl_->batches, &batch);
    return true;
}

platform::WindowId CActiveScheduler::get_window() const {
    return impl_->window;
}

void CActiveScheduler::add_timer(liba::Timer* timer) {
    impl_->timers.push_back(timer);
}

void CActiveScheduler::remove_timer(liba::Timer* timer) {
    std::erase(impl_->timers, timer);
}

void CActiveScheduler::scan_timers() {
    platform::kill_timer(impl_->window, kTimerId);
    const uint64_t now = platform::clock_now_ms();
    // Whether any timer waits is kept apart from the wait itself: no length of wait may read as
    // "none".
    bool waiting = false;
    uint64_t shortest = 0;
    // notify does not touch the list, but a copy keeps the walk safe whatever it does.
    std::vector<liba::Timer*> timers = impl_->timers;
    for (liba::Timer* timer : timers) {
        liba::Timer::Impl& t = *timer->impl_;
        if (t.due_ > now) {
            if (t.due_ == liba::Timer::Impl::kNever)
                continue;
            if (!waiting || t.due_ - now < shortest)
                shortest = t.due_ - now;
            waiting = true;
        } else if (!t.expired_) {
            // Notified once: it stays in the list until its on_complete, and a second scan in
            // between must not complete it again.
            t.expired_ = true;
            t.notify();
        }
    }
    if (waiting) {
        // The window timer counts 32 bits of ms; a longer wait is served in steps, each scan
        // arming the next.
        const uint64_t step = std::min<uint64_t>(shortest, 0x7FFFFFFF);
        platform::set_timer(impl_->window, kTimerId, static_cast<uint32_t>(step));
    }
}
