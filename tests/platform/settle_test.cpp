// Settling counts the threads that still have something to do: whatever gives a thread work
// makes it count, and a thread that ends stops counting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <thread>

#include "tests/platform/window_test_support.h"
#include "tests/support/case_name.h"

namespace {

using namespace platform;

class SettleTest : public ::testing::Test {
protected:
    test::DeviceFixture device_;
};

// Time moved by the clock alone, without a stepping driver, still hands the due timers over.
TEST_F(SettleTest, ATimerBroughtDueByABareClockAdvanceIsTakenBeforeSettleReturns) {
    test::UiThread ui;
    test::Recorder rec;
    const WindowId w = ui.run([&] {
        const WindowId made = create_window(test::window_desc(L"T", {}, false), &rec);
        set_timer(made, 1, 50);
        return made;
    });
    settle();
    clock_advance(49);
    settle();
    EXPECT_TRUE(rec.only(WM_TIMER).empty());
    clock_advance(1);
    settle();
    EXPECT_EQ(rec.only(WM_TIMER).size(), 1u);
    clock_advance(50);
    settle();
    EXPECT_EQ(rec.only(WM_TIMER).size(), 2u);
    ui.run([&] {
        destroy_window(w);
        return 0;
    });
}

struct EndingCase {
    const char* name;
    std::function<void()> before_the_end;  // run on a thread that then ends
};

void PrintTo(const EndingCase& c, std::ostream* out) {
    *out << c.name;
}

class ThreadsThatEnd : public SettleTest, public ::testing::WithParamInterface<EndingCase> {};

// A thread counts from its queue's first moment until it waits; one that ends first must not be
// counted for ever.
TEST_P(ThreadsThatEnd, LeaveNothingForSettleToWaitFor) {
    std::atomic<ThreadId> id{0};
    std::thread t([&] {
        id = current_thread_id();
        GetParam().before_the_end();
    });
    t.join();
    EXPECT_FALSE(has_message_queue(id));
    settle();
    // Still counted right afterwards: a thread that is given work holds settle back.
    test::UiThread ui;
    std::atomic<bool> handled{false};
    ASSERT_TRUE(post_thread_message(ui.id(), WM_USER, 0, 0));
    ui.run([&] { return handled = true; });
    settle();
    EXPECT_TRUE(handled.load());
}

const EndingCase kEndings[] = {
    {"WithOnlyItsQueue", [] { ensure_message_queue(); }},
    {"WithAMessageLeftUnread",
     [] {
         ensure_message_queue();
         post_thread_message(current_thread_id(), WM_USER, 0, 0);
     }},
    {"WithAWindowWaitingForItsPaint",
     [] {
         test::Recorder rec;
         const WindowId w = create_window(test::window_desc(L"P", {0, 0, 20, 20}), &rec);
         invalidate_rect(w, nullptr, true);
         destroy_window(w);
     }},
    {"AfterItsLoopRanAndQuit",
     [] {
         post_quit_message(0);
         Message m;
         while (get_message(m)) {
         }
     }},
};

INSTANTIATE_TEST_SUITE_P(Settle, ThreadsThatEnd, ::testing::ValuesIn(kEndings),
                         test_support::CaseName());

TEST_F(SettleTest, SettlingForAThreadWaitsUntilItHasItsQueue) {
    std::atomic<ThreadId> id{0};
    std::thread t([&] {
        id = current_thread_id();
        // Real time: the driver is already waiting for the queue, or about to.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Message m;
        while (get_message(m)) {
        }
    });
    while (id.load() == 0)
        std::this_thread::yield();
    settle(id);
    EXPECT_TRUE(has_message_queue(id));
    post_thread_message(id, WM_QUIT, 0, 0);
    t.join();
}

// The caller's own queue cannot go idle while it waits, so it is left out.
TEST_F(SettleTest, ACallerWithAQueueOfItsOwnIsNotWaitedFor) {
    test::UiThread ui;
    std::atomic<bool> settled{false};
    std::thread driver([&] {
        ensure_message_queue();
        post_thread_message(current_thread_id(), WM_USER, 0, 0);  // unread, and yet
        settle();
        settled = true;
    });
    driver.join();
    EXPECT_TRUE(settled.load());
}

}  // namespace
