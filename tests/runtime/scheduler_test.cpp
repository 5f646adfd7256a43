#include <gtest/gtest.h>

#include <future>
#include <limits>
#include <thread>

#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/settle.h"
#include "platform/window.h"
#include "runtime/active_scheduler.h"
#include "runtime/fatal_error.h"
#include "runtime/timer.h"

namespace {

using platform::Message;

constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();

// Takes every message that is there now, as the program's loop would.
void pump() {
    Message m;
    while (platform::peek_message(m)) {
        platform::translate_message(m);
        platform::dispatch_message(m);
    }
}

// Moves the clock a millisecond at a time, so every expiry is seen at its own time.
void advance(uint64_t ms) {
    for (uint64_t i = 0; i < ms; ++i) {
        platform::clock_advance(1);
        pump();
    }
}

struct Listener : liba::Timer::Listener {
    void on_timer_expired(liba::Timer* timer) override {
        fired.push_back(platform::clock_now_ms() - start);
        if (on_fire)
            on_fire(timer);
    }
    uint64_t start = 0;
    std::vector<uint64_t> fired;
    std::function<void(liba::Timer*)> on_fire;
};

class SchedulerTest : public ::testing::Test {
protected:
    SchedulerTest() {
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";
        // Near the wrap of the 32-bit tick count, which the signed differences must survive.
        platform::clock_use_virtual(0xFFFFFFFFull - 250);
    }
    ~SchedulerTest() override { pump(); }

    uint64_t now() const { return platform::clock_now_ms(); }

    CActiveScheduler scheduler_;
};

TEST_F(SchedulerTest, AZeroTimerExpiresFromTheLoopNotInsideStart) {
    Listener l;
    l.start = now();
    liba::Timer t(&l);
    t.start(0.0);
    EXPECT_TRUE(l.fired.empty());
    EXPECT_TRUE(t.is_running());
    pump();
    EXPECT_EQ(l.fired, (std::vector<uint64_t>{0}));
    EXPECT_FALSE(t.is_running());
}

TEST_F(SchedulerTest, OneWindowTimerIsArmedForTheNearestExpiryThenTheRest) {
    Listener la, lb;
    la.start = lb.start = now();
    liba::Timer a(&la);
    liba::Timer b(&lb);
    a.start(0.5);
    b.start(0.2);
    EXPECT_EQ(platform::next_timer_due_ms(), now() + 200);
    advance(200);
    EXPECT_EQ(lb.fired, (std::vector<uint64_t>{200}));
    EXPECT_EQ(platform::next_timer_due_ms(), la.start + 500) << "re-armed for the remainder";
    advance(300);
    EXPECT_EQ(la.fired, (std::vector<uint64_t>{500}));
    EXPECT_EQ(platform::next_timer_due_ms(), kNone) << "nothing waits: no window timer";
}

TEST_F(SchedulerTest, AStoppedTimerNeverCallsItsListener) {
    Listener l;
    liba::Timer t(&l);
    t.start(0.1);
    advance(50);
    t.stop();
    EXPECT_FALSE(t.is_running());
    advance(200);
    EXPECT_TRUE(l.fired.empty());
    t.stop();  // stopping an idle timer does nothing
}

TEST_F(SchedulerTest, RestartingFromTheListenerMakesAPeriodicTimer) {
    Listener l;
    l.start = now();
    liba::Timer t(&l);
    l.on_fire = [](liba::Timer* timer) { timer->start(0.1); };
    t.start(0.1);
    advance(1000);
    EXPECT_EQ(l.fired, (std::vector<uint64_t>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}));
    t.stop();
}

TEST_F(SchedulerTest, StartingARunningTimerRestartsIt) {
    Listener l;
    l.start = now();
    liba::Timer t(&l);
    t.start(0.1);
    advance(60);
    t.start(0.1);
    advance(200);
    EXPECT_EQ(l.fired, (std::vector<uint64_t>{160}));
}

// Jumps the clock from one window timer's due time to the next up to ms from now, as a long
// wait of the headless backend does.
void advance_by_timers(uint64_t ms) {
    const uint64_t end = platform::clock_now_ms() + ms;
    pump();  // what is due now runs now
    for (uint64_t due; (due = platform::next_timer_due_ms()) <= end;) {
        platform::clock_advance(due - platform::clock_now_ms());
        pump();
    }
    platform::clock_advance(end - platform::clock_now_ms());
    pump();
}

// However long, a timer fires at its time: no wait reads as "no timer", and a wait past the
// 32-bit tick count's reach is served in steps. NaN and negative times fire at once; an
// infinite time never.
TEST_F(SchedulerTest, ATimerFiresAtItsTimeHoweverLongOrOdd) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr uint64_t kDay = 86400000;
    const struct {
        const char* name;
        double seconds;
        uint64_t fires;  // ms after start; kNone: never
    } cases[] = {
        {"a quarter of a second", 0.25, 250},
        {"10 000 s", 10000.0, 10000000},
        {"a day", 86400.0, kDay},
        {"30 days, past what a 32-bit tick difference holds", 30 * 86400.0, 30 * kDay},
        {"NaN: at once", std::numeric_limits<double>::quiet_NaN(), 0},
        {"negative: at once", -5.0, 0},
        {"minus infinity: at once", -kInf, 0},
        {"infinity: never", kInf, kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Listener l;
        l.start = now();
        liba::Timer t(&l);
        t.start(c.seconds);
        advance_by_timers(c.fires == kNone ? 100 * kDay : c.fires + 1000);
        EXPECT_EQ(l.fired,
                  c.fires == kNone ? std::vector<uint64_t>{} : std::vector<uint64_t>{c.fires});
    }
}

// An expired timer waits in the list for its completion; a scan in between (another start)
// must not complete it a second time.
TEST_F(SchedulerTest, AnExpiredTimerIsCompletedOnceWhenAScanComesInBetween) {
    Listener la, lb;
    liba::Timer a(&la);
    liba::Timer b(&lb);
    a.start(0.1);
    platform::clock_advance(100);
    Message m;
    ASSERT_TRUE(platform::peek_message(m, 0, platform::WM_TIMER, platform::WM_TIMER));
    platform::dispatch_message(m);  // the scan notifies a; its completion is now pending
    b.start(1.0);                   // a second scan before the completion runs
    pump();
    EXPECT_EQ(la.fired.size(), 1u);
    b.stop();
}

// Both expire in one batch; the first listener stops the second timer, whose completion was
// already taken with the batch.
TEST_F(SchedulerTest, ATimerStoppedByAnEarlierListenerOfItsBatchStaysSilent) {
    Listener la, lb;
    liba::Timer a(&la);
    liba::Timer b(&lb);
    la.on_fire = [&](liba::Timer*) { b.stop(); };
    a.start(0.05);
    b.start(0.05);
    advance(50);
    EXPECT_EQ(la.fired.size(), 1u);
    EXPECT_TRUE(lb.fired.empty());
    EXPECT_FALSE(b.is_running());
}

TEST_F(SchedulerTest, StoppingATimerWhoseExpiryIsPendingDropsTheExpiry) {
    Listener l;
    liba::Timer t(&l);
    t.start(0.01);
    platform::clock_advance(10);
    Message m;
    ASSERT_TRUE(platform::peek_message(m, 0, platform::WM_TIMER, platform::WM_TIMER));
    platform::dispatch_message(m);  // expired and pending
    t.stop();
    pump();
    EXPECT_TRUE(l.fired.empty());
    t.start(0.01);  // and it can run again afterwards
    advance(10);
    EXPECT_EQ(l.fired.size(), 1u);
}

class Request : public CActive {
public:
    void on_complete() override {
        ++completed;
        completed_on = platform::current_thread_id();
    }
    void do_cancel() override { ++cancelled; }
    int completed = 0;
    int cancelled = 0;
    platform::ThreadId completed_on = 0;
};

TEST_F(SchedulerTest, ARequestCompletedOnAnotherThreadCompletesOnTheMainThread) {
    Request r;
    r.set_active();
    std::thread worker([&] { EXPECT_TRUE(r.notify()); });
    worker.join();
    EXPECT_EQ(r.completed, 0);
    pump();
    EXPECT_EQ(r.completed, 1);
    EXPECT_EQ(r.completed_on, platform::current_thread_id());
    EXPECT_FALSE(r.is_active());
}

TEST_F(SchedulerTest, CancelWithdrawsACompletedRequestBeforeItIsHandled) {
    Request r;
    r.set_active();
    r.notify();
    r.cancel();
    EXPECT_EQ(r.cancelled, 1);
    pump();
    EXPECT_EQ(r.completed, 0);
    r.cancel();
    EXPECT_EQ(r.cancelled, 1) << "cancel of an idle object does nothing";
}

TEST_F(SchedulerTest, MisuseEndsTheProgram) {
    struct Case {
        const char* name;
        std::function<void()> misuse;
        const char* message;
    };
    const Case cases[] = {
        {"notify idle",
         [] {
             Request r;
             r.notify();
         },
         "Active object is not active"},
        {"activate twice",
         [] {
             Request r;
             r.set_active();
             r.set_active();
         },
         "Object is already active"},
        {"destroy active",
         [] {
             Request r;
             r.set_active();
         },
         "Active object is already active"},
        {"notify twice",
         [] {
             Request r;
             r.set_active();
             r.notify();
             r.notify();
             pump();
         },
         "Active object is not marked active"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(c.misuse(), ::testing::ExitedWithCode(os::kFatalExitStatus), c.message);
    }
}

TEST_F(SchedulerTest, TheHiddenWindowHasItsClassAndTitle) {
    platform::WindowId w = scheduler_.get_window();
    EXPECT_EQ(platform::get_class_name(w), L"CActiveSchedulerClass");
    EXPECT_EQ(platform::get_window_text(w), L"CActiveScheduler");
    EXPECT_FALSE(platform::is_window_visible(w));
    EXPECT_EQ(CActiveScheduler::get(), &scheduler_);
}

}  // namespace
