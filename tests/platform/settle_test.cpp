// Settling counts the threads that still have something to do: whatever gives a thread work
// makes it count, and a thread that ends stops counting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <thread>

#include "tests/platform/window_test_support.h"

namespace {

using namespace platform;

class SettleTest : public ::testing::Test {
protected:
    test::DeviceFixture device_;
};

// Time moved by the clock alone, without a stepping driver, still hands the due timers over.
TEST_F(SettleTest, a_timer_brought_due_by_a_bare_clock_advance_is_taken_before_settle_returns) {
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
TEST_P(ThreadsThatEnd, leave_nothing_for_settle_to_wait_for) {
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
    {"with_only_its_queue", [] { ensure_message_queue(); }},
    {"with_a_message_left_unread",
     [] {
         ensure_message_queue();
         post_thread_message(current_thread_id(), WM_USER, 0, 0);
     }},
    {"with_a_window_waiting_for_its_paint",
     [] {
         test::Recorder rec;
         const WindowId w = create_window(test::window_desc(L"P", {0, 0, 20, 20}), &rec);
         invalidate_rect(w, nullptr, true);
         destroy_window(w);
     }},
    {"after_its_loop_ran_and_quit",
     [] {
         post_quit_message(0);
         Message m;
         while (get_message(m)) {
         }
     }},
};

INSTANTIATE_TEST_SUITE_P(Settle, ThreadsThatEnd, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<EndingCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

TEST_F(SettleTest, settling_for_a_thread_waits_until_it_has_its_queue) {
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
TEST_F(SettleTest, a_caller_with_a_queue_of_its_own_is_not_waited_for) {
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
