/*
 * Exercises the thread wrapper with its stop flag and priorities, the recursive lock, the
 * manual-reset event and the interlocked counters. The thread bodies are steered by events, not
 * sleeps: entered tells the test that run has begun, and release or wake lets it go on. Tests that
 * start a thread let its body end and wait for it before the object goes, because the body uses
 * events that are members of that object.
 */
#include "runtime/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/thread_id.h"
#include "platform/thread_priority.h"
#include "runtime/critical_section.h"
#include "runtime/event.h"
#include "runtime/interlocked.h"

namespace {

// A body that reports its id, then waits for the test's go before it ends.
class GatedThread : public liba::Thread {
public:
    void run() override {
        seen_id = platform::current_thread_id();
        runs.fetch_add(1);
        // Set after seen_id and runs are written, so a test that has passed entered.wait() reads
        // the values of this run.
        entered.set();
        release.wait();
    }

    std::atomic<platform::ThreadId> seen_id{0};
    std::atomic<int> runs{0};
    liba::Event entered;
    liba::Event release;
};

// Polls the stop flag, waking on an event, as the player does.
class StoppableThread : public liba::Thread {
public:
    void run() override {
        while (!is_stop_requested()) {
            wake.wait();
            // The event stays set until reset, so without this the loop would spin instead of
            // sleeping until the next wake.
            wake.reset();
        }
    }
    liba::Event wake;
};

TEST(Thread, StartReportsTheNewThreadsIdBeforeReturning) {
    GatedThread t;
    EXPECT_EQ(t.get_thread_id(), 0u);
    ASSERT_TRUE(t.start());
    // The id is already there; the body may not have reached its first line yet.
    const platform::ThreadId id = t.get_thread_id();
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, platform::current_thread_id());
    t.entered.wait();
    EXPECT_EQ(t.seen_id.load(), id);
    t.release.set();
    t.wait();
}

TEST(Thread, StartOnARunningThreadFailsAndStartsNoSecondBody) {
    GatedThread t;
    ASSERT_TRUE(t.start());
    // From here the body is held at release.wait(), so the thread is certain to be running when
    // start is called again.
    t.entered.wait();
    EXPECT_TRUE(t.is_running());
    EXPECT_FALSE(t.start());
    t.release.set();
    t.wait();
    EXPECT_EQ(t.runs.load(), 1);
    EXPECT_FALSE(t.is_running());
}

TEST(Thread, CanBeStartedAgainAfterItsBodyEnded) {
    GatedThread t;
    // Set ahead and never reset, so both bodies pass straight through.
    t.release.set();
    ASSERT_TRUE(t.start());
    t.wait();
    ASSERT_TRUE(t.start());
    t.wait();
    EXPECT_EQ(t.runs.load(), 2);
}

TEST(Thread, WaitOnAnIdleObjectReturnsAtOnce) {
    GatedThread never_started;
    never_started.wait();
    never_started.wait();
    EXPECT_FALSE(never_started.is_running());
}

TEST(Thread, StopFlagEndsTheBodyAndStartClearsIt) {
    StoppableThread t;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(t.start());
        // In the second round the flag is still set from the first, so this shows that start
        // cleared it.
        EXPECT_FALSE(t.is_stop_requested()) << "round " << round;
        // The flag goes first, then the event. The other way round, the body could wake, reset the
        // event, find no request and wait for ever.
        t.request_stop();
        t.wake.set();
        t.wait();
        EXPECT_TRUE(t.is_stop_requested());
        EXPECT_FALSE(t.is_running()) << "round " << round;
    }
}

TEST(Thread, PriorityLevelsAreClampedAndMappedToThePhoneScale) {
    struct Case {
        int level;
        int phone;
    };
    // Levels are limited to -2..2 and then turned round as 3 - level: -9 becomes -2 and gives 5, 7
    // becomes 2 and gives 1.
    const Case cases[] = {{-9, 5}, {-2, 5}, {-1, 4}, {0, 3}, {1, 2}, {2, 1}, {7, 1}};
    GatedThread t;
    ASSERT_TRUE(t.start());
    t.entered.wait();
    for (const Case& c : cases) {
        EXPECT_TRUE(t.set_priority(c.level)) << "level " << c.level;
        EXPECT_EQ(platform::get_thread_priority(t.get_thread_id()), c.phone) << "level " << c.level;
    }
    t.release.set();
    t.wait();
    EXPECT_FALSE(t.set_priority(0)) << "no thread runs";
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
    liba::CriticalSection section;
    // A plain int, guarded by the section alone: an update lost between threads would leave the
    // total below 4 * 1000.
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 1000; ++i) {
            liba::CriticalSectionLock outer(section);
            liba::CriticalSectionLock inner(section);  // the same thread again
            ++counter;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(work);
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(counter, 4000);
}

TEST(Event, IsManualResetAndReleasesEveryWaiter) {
    liba::Event event;
    EXPECT_FALSE(event.is_set());
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        // A waiter may reach wait before or after the set below; as the event stays set, both get
        // through. An event that released one waiter and reset itself would leave a join hanging.
        waiters.emplace_back([&] {
            event.wait();
            released.fetch_add(1);
        });
    }
    event.set();
    for (auto& th : waiters)
        th.join();
    EXPECT_EQ(released.load(), 3);
    EXPECT_TRUE(event.is_set()) << "stays set until reset";
    event.wait();  // returns at once
    event.reset();
    EXPECT_FALSE(event.is_set());
}

TEST(Interlocked, CountersReturnTheNewValueUnderContention) {
    liba::InterlockedCount count{0};
    EXPECT_EQ(liba::interlocked_increment(count), 1);
    EXPECT_EQ(liba::interlocked_decrement(count), 0);
    EXPECT_EQ(liba::interlocked_decrement(count), -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int k = 0; k < 10000; ++k)
                liba::interlocked_increment(count);
        });
    }
    for (auto& th : threads)
        th.join();
    // The single calls above left the count at -1, hence 40000 - 1.
    EXPECT_EQ(count.load(), 40000 - 1);
}

}  // namespace
