/*
 * Checks how messages travel between threads and windows: posting, sending, peeking with filters,
 * turning keys into characters, the order in which kinds of messages come out, and text carried as
 * UTF-16 units. A Recorder given to create_window keeps what reached the window, and its
 * on_message hook can supply the answer that a send returns. Tests that need a second thread use
 * either a UiThread, whose run() hands back the result of a callable, or a plain std::thread that
 * ends on purpose. A window is created and destroyed on the thread that owns it, so clean-up for a
 * UiThread's window goes through run().
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/virtual_keys.h"
#include "tests/platform/window_test_support.h"

namespace {

using namespace platform;

// A recorder's handler that answers message with f(wparam) and leaves every other message alone.
std::function<bool(WindowId, uint32_t, uintptr_t, intptr_t, intptr_t&)> answers(
    uint32_t message, intptr_t (*f)(uintptr_t)) {
    // Captures message and f by value, so the handler stays usable after answers() has returned.
    // On false, answer is left untouched.
    return [message, f](WindowId, uint32_t msg, uintptr_t wp, intptr_t, intptr_t& answer) {
        if (msg != message)
            return false;
        answer = f(wp);
        return true;
    };
}

class MessagesTest : public ::testing::Test {
protected:
    // Built before the test body and destroyed after it, so the threads, recorders and windows
    // local to a test are gone before the device is.
    test::DeviceFixture device_;
};

// Under the virtual clock a thread that runs out of messages counts itself idle, then sleeps.
// Whatever comes before, during or after that must still reach it: a wake-up lost between the
// two leaves the message unread and settle() waiting for ever.
TEST_F(MessagesTest, AThreadThatRanOutOfMessagesTakesWhatComesAtAnyMomentOfItsWait) {
    test::UiThread ui;
    test::Recorder rec;
    // Answers wparam + 1 rather than wparam, so that even round 0 has a non-zero answer and cannot
    // be confused with the 0 that a failed send returns.
    rec.on_message =
        answers(WM_USER + 2, [](uintptr_t wp) { return static_cast<intptr_t>(wp) + 1; });
    WindowId w = ui.run([&] { return create_window(test::window_desc(L"W", {}, false), &rec); });
    // These pauses pass in real time and sweep the moment of arrival: 0 us can meet the thread
    // just as it turns idle, while 5000 us gives it time to be asleep.
    for (const auto pause : {std::chrono::microseconds(0), std::chrono::microseconds(20),
                             std::chrono::microseconds(200), std::chrono::microseconds(5000)}) {
        // Each round wakes the thread in three ways, by a post, a send and a run(), and lets it go
        // idle again before each one.
        for (uintptr_t round = 0; round < 20; ++round) {
            settle();
            std::this_thread::sleep_for(pause);
            ASSERT_TRUE(post_message(w, WM_USER + 1, round, 0));
            settle();
            std::this_thread::sleep_for(pause);
            ASSERT_EQ(send_message(w, WM_USER + 2, round, 0), static_cast<intptr_t>(round + 1))
                << pause.count() << " us";
            settle();
            std::this_thread::sleep_for(pause);
            ASSERT_EQ(ui.run([&] { return round; }), round);
        }
    }
    // Four pauses times 20 rounds, one post in each, makes 80; a smaller number would mean a post
    // was accepted and then lost.
    EXPECT_EQ(rec.only(WM_USER + 1).size(), 80u);
    ui.run([&] {
        destroy_window(w);
        return 0;
    });
}

TEST_F(MessagesTest, PostingToAThreadNeedsItsQueueAndFailsAfterTheThreadEnds) {
    // This thread only asks for its id and makes no queue. The join comes first so that the id is
    // stored before the post uses it.
    std::atomic<ThreadId> id{0};
    std::thread t([&] { id = current_thread_id(); });
    t.join();
    EXPECT_FALSE(post_thread_message(id, WM_USER, 0, 0)) << "a thread without a queue";

    std::atomic<ThreadId> with_queue{0};
    std::thread u([&] {
        // The queue is made before the id is published, so this thread differs from the one above
        // in having had a queue; the post must still fail once the thread is gone.
        ensure_message_queue();
        with_queue = current_thread_id();
    });
    u.join();
    EXPECT_FALSE(has_message_queue(with_queue)) << "the queue goes with its thread";
    EXPECT_FALSE(post_thread_message(with_queue, WM_USER, 0, 0));
}

TEST_F(MessagesTest, MessagesPostedFromAnotherThreadArriveInOrderThenQuit) {
    // Must come before the producer starts: a post to a thread without a queue fails.
    ensure_message_queue();
    ThreadId me = current_thread_id();
    constexpr int kCount = 200;
    std::thread producer([&] {
        for (int i = 0; i < kCount; ++i) {
            ASSERT_TRUE(post_thread_message(me, WM_USER + 1, static_cast<uintptr_t>(i), -i));
        }
        // Posted like any other message, behind the 200 numbered ones, so the loop below may end
        // only after it has seen them all. The 7 comes back as wparam.
        post_thread_message(me, WM_QUIT, 7, 0);
    });
    Message m;
    int next = 0;
    // get_message returns false for WM_QUIT but still fills m, which is why m can be examined
    // after the loop.
    while (get_message(m)) {
        ASSERT_EQ(m.message, WM_USER + 1u);
        ASSERT_EQ(m.wparam, static_cast<uintptr_t>(next));
        ASSERT_EQ(m.lparam, -next);
        ++next;
    }
    producer.join();
    EXPECT_EQ(next, kCount);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wparam, 7u);
}

TEST_F(MessagesTest, PostQuitMessageComesAfterWhatWasPostedBefore) {
    ensure_message_queue();
    post_thread_message(current_thread_id(), WM_USER, 1, 0);
    // Asked for between the two posts, yet taken last: the loop sees 1, then 2, then false with
    // the exit code 3 in wparam.
    post_quit_message(3);
    post_thread_message(current_thread_id(), WM_USER, 2, 0);
    Message m;
    ASSERT_TRUE(get_message(m));
    EXPECT_EQ(m.wparam, 1u);
    ASSERT_TRUE(get_message(m));
    EXPECT_EQ(m.wparam, 2u) << "posted messages go before the quit flag";
    EXPECT_FALSE(get_message(m));
    EXPECT_EQ(m.wparam, 3u);
}

TEST_F(MessagesTest, SendToAnotherThreadsWindowWaitsForItsAnswer) {
    test::UiThread ui;
    test::Recorder rec;
    rec.on_message =
        answers(WM_USER + 5, [](uintptr_t wp) { return static_cast<intptr_t>(wp * 2); });
    WindowId w = ui.run([&] { return create_window(test::window_desc(L"W", {}, false), &rec); });
    // The call returns only when the ui thread's handler has answered 21 * 2 = 42, so the recorder
    // can be read straight afterwards.
    EXPECT_EQ(send_message(w, WM_USER + 5, 21, 0), 42);
    auto got = rec.only(WM_USER + 5);
    ASSERT_EQ(got.size(), 1u);
    ui.run([&] {
        destroy_window(w);
        return 0;
    });
    // A live handler would answer 2 for wparam 1, so 0 shows that it did not run.
    EXPECT_EQ(send_message(w, WM_USER + 5, 1, 0), 0) << "a dead window answers 0";
}

TEST_F(MessagesTest, TwoThreadsSendingToEachOtherDoNotDeadlock) {
    test::UiThread a;
    test::UiThread b;
    test::Recorder ra;
    test::Recorder rb;
    WindowId wa = a.run([&] { return create_window(test::window_desc(L"A", {}, false), &ra); });
    WindowId wb = b.run([&] { return create_window(test::window_desc(L"B", {}, false), &rb); });
    // a's handler sends to b while b's handler sends to a: each must serve the other meanwhile.
    ra.on_message = [&](WindowId, uint32_t msg, uintptr_t, intptr_t, intptr_t& answer) {
        // The handlers are set only after both windows exist, because each of them sends to the
        // other's window.
        if (msg == WM_USER + 1) {
            answer = send_message(wb, WM_USER + 2, 0, 0) + 1;
            return true;
        }
        if (msg == WM_USER + 3) {
            answer = 100;
            return true;
        }
        return false;
    };
    rb.on_message = [&](WindowId, uint32_t msg, uintptr_t, intptr_t, intptr_t& answer) {
        if (msg != WM_USER + 2)
            return false;
        // Thread a is still inside its own send_message here, so this is served as a nested call
        // of a's handler; if a waited without serving, both threads would block for ever.
        answer = send_message(wa, WM_USER + 3, 0, 0) + 10;
        return true;
    };
    // Follows the chain back: a answers WM_USER + 3 with 100, b adds 10 to make 110, and a's outer
    // handler adds 1 to make 111.
    EXPECT_EQ(send_message(wa, WM_USER + 1, 0, 0), 111);
    a.run([&] {
        destroy_window(wa);
        return 0;
    });
    b.run([&] {
        destroy_window(wb);
        return 0;
    });
}

TEST_F(MessagesTest, ASendToAThreadThatEndsWithoutAnsweringReturnsZero) {
    std::promise<WindowId> created;
    std::promise<void> go_away;
    test::Recorder rec;
    // After creating the window this thread only waits on the future. It never pumps, so a message
    // sent to it stays untaken until the thread ends.
    std::thread owner([&] {
        created.set_value(create_window(test::window_desc(L"W", {}, false), &rec));
        go_away.get_future().wait();
        // Ends without ever taking the message sent to it.
    });
    WindowId w = created.get_future().get();
    // Nothing orders this send against the owner's end. It may already be waiting when the thread
    // goes, or find the window gone; both must give 0.
    std::thread sender([&] { EXPECT_EQ(send_message(w, WM_USER, 0, 0), 0); });
    go_away.set_value();
    owner.join();
    sender.join();
    EXPECT_TRUE(rec.only(WM_USER).empty());
    EXPECT_FALSE(is_window(w)) << "a thread's windows go with it";
}

TEST_F(MessagesTest, PeekFiltersByWindowAndRangeAndCanLeaveTheMessage) {
    test::Recorder rec;
    WindowId w = create_window(test::window_desc(L"W", {}, false), &rec);
    WindowId other = create_window(test::window_desc(L"O", {}, false), &rec);
    Message m;
    // Empties the queue first, so that the three messages posted below are the only ones the
    // filters can meet.
    while (peek_message(m))
        dispatch_message(m);  // creation's paint and the like
    post_message(other, WM_CHAR, 'x', 0);
    post_message(w, WM_USER, 1, 0);
    post_message(w, WM_CHAR, 'y', 0);

    // The filter has to pass over two earlier messages: 'x' is a WM_CHAR but for the other window,
    // and WM_USER is for w but outside the range. NoRemove leaves 'y' in place, so the next call
    // finds it again.
    ASSERT_TRUE(peek_message(m, w, WM_CHAR, WM_CHAR, PeekMode::NoRemove));
    EXPECT_EQ(m.wparam, static_cast<uintptr_t>('y'));
    ASSERT_TRUE(peek_message(m, w, WM_CHAR, WM_CHAR, PeekMode::Remove));
    EXPECT_EQ(m.wparam, static_cast<uintptr_t>('y'));
    // A WM_CHAR is still queued, but it belongs to the other window.
    EXPECT_FALSE(peek_message(m, w, WM_CHAR, WM_CHAR));
    ASSERT_TRUE(peek_message(m));
    EXPECT_EQ(m.window, other) << "the rest stays in posting order";
    ASSERT_TRUE(peek_message(m));
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_FALSE(peek_message(m));
    destroy_window(w);
    destroy_window(other);
}

TEST_F(MessagesTest, TranslateQueuesTheTypedCharacterAsTheNextMessage) {
    struct Case {
        uint32_t key;
        bool shift;
        uint32_t expected;  // 0: no character
    };
    // Return and Backspace give control characters, 13 and 8, while the arrow and function keys
    // give none.
    const Case cases[] = {
        {'A', false, 'a'},        {'A', true, 'A'},    {'7', false, '7'},   {VK_SPACE, false, ' '},
        {VK_RETURN, false, '\r'}, {VK_BACK, false, 8}, {VK_LEFT, false, 0}, {VK_F1, false, 0},
    };
    test::Recorder rec;
    WindowId w = create_window(test::window_desc(L"W", {}, false), &rec);
    Message m;
    while (peek_message(m))
        dispatch_message(m);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Shift's state follows the key messages as they are taken.
        post_message(w, c.shift ? WM_KEYDOWN : WM_KEYUP, VK_SHIFT, 0);
        ASSERT_TRUE(peek_message(m));
        EXPECT_EQ(get_key_state(VK_SHIFT) < 0, c.shift);
        // WM_USER is queued behind the key as a marker before the key is translated. The character
        // must therefore be put ahead of a message that was already waiting, not at the end.
        post_message(w, WM_KEYDOWN, c.key, 1);
        post_message(w, WM_USER, 0, 0);
        ASSERT_TRUE(peek_message(m));
        EXPECT_EQ(translate_message(m), c.expected != 0);
        ASSERT_TRUE(peek_message(m));
        // With a character, one more peek is needed to reach the marker; without one, the peek
        // above has already taken it.
        if (c.expected) {
            EXPECT_EQ(m.message, WM_CHAR);
            EXPECT_EQ(m.wparam, c.expected);
            ASSERT_TRUE(peek_message(m));
        }
        EXPECT_EQ(m.message, WM_USER);
    }
    destroy_window(w);
}

TEST_F(MessagesTest, PostedMessagesGoBeforePaintAndPaintBeforeTimers) {
    test::Recorder rec;
    WindowId w = create_window(test::window_desc(L"W", {0, 0, 10, 10}), &rec);
    Message m;
    while (peek_message(m))
        dispatch_message(m);
    // The three are made ready in the reverse of the expected order, timer, paint, post, and all
    // are pending before the first peek, so the result shows priority and not age.
    set_timer(w, 9, 5);
    clock_advance(5);
    invalidate_rect(w, nullptr, false);
    post_message(w, WM_USER, 0, 0);
    std::vector<uint32_t> order;
    while (peek_message(m)) {
        order.push_back(m.message);
        dispatch_message(m);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{WM_USER, WM_PAINT, WM_TIMER}));
    destroy_window(w);
}

TEST_F(MessagesTest, CopyDataTextRoundTripsThroughUtf16Units) {
    // The last symbol is a single wchar_t here but a surrogate pair in UTF-16, hence one unit more
    // than text has characters.
    const std::wstring text = L"Quillmoor \u00e9 \U0001F3B5 end";
    std::u16string units = to_utf16(text);
    EXPECT_EQ(units.size(), text.size() + 1) << "one character above U+FFFF takes two units";
    // The length is given in bytes, two for each unit, and counts no terminator.
    CopyData data{0, static_cast<uint32_t>(units.size() * 2), units.data()};
    EXPECT_EQ(copy_data_text(data), text);
    data.byte_count = 3;  // an odd byte count keeps the whole units only
    EXPECT_EQ(copy_data_text(data), L"Q");
    EXPECT_EQ(copy_data_text(CopyData{}), L"");
}

}  // namespace
