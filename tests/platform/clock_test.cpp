/*
 * Checks a virtual clock that moves only when told to, the real clock, and the sleepers and
 * listeners that depend on a clock. The clock_ functions act on one clock shared by the process,
 * so the tests that swap it put the real one back. Where a sleeper has to wake, a second thread
 * sleeps while the test thread advances the time, and it is joined before the final check.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class VirtualClockTest : public ::testing::Test {
protected:
    void SetUp() override { platform::clock_use_virtual(1000); }
    void TearDown() override { platform::clock_use_real(); }
};

TEST_F(VirtualClockTest, MovesOnlyWhenAdvanced) {
    EXPECT_EQ(platform::clock_now_ms(), 1000u);
    platform::clock_advance(250);
    EXPECT_EQ(platform::clock_now_ms(), 1250u);
}

TEST_F(VirtualClockTest, TickCountWrapsAfterTwoToThe32Ms) {
    platform::clock_use_virtual((uint64_t{1} << 32) - 5);
    // The count is the low 32 bits of the time: 2^32 - 5 gives 0xFFFFFFFB, and ten more
    // milliseconds make 2^32 + 5, which reads as 5.
    EXPECT_EQ(platform::tick_count(), 0xFFFFFFFBu);
    platform::clock_advance(10);
    EXPECT_EQ(platform::tick_count(), 5u);
}

TEST_F(VirtualClockTest, SleeperWakesWhenTheDeadlineIsReached) {
    std::atomic<bool> woke{false};
    std::thread t([&] {
        platform::ClockSleeper sleeper;
        EXPECT_TRUE(sleeper.sleep_until(1100));
        woke = true;
    });
    platform::clock_advance(50);
    // Holds whether or not the thread has begun to sleep, as the time is 1050 and the deadline
    // 1100. A thread that starts late finds the deadline already reached.
    EXPECT_FALSE(woke.load());
    platform::clock_advance(50);
    t.join();
    EXPECT_TRUE(woke.load());
}

TEST_F(VirtualClockTest, SleeperReturnsFalseWhenInterrupted) {
    platform::ClockSleeper sleeper;
    std::thread t([&] { sleeper.interrupt(); });
    // Joining first puts the interrupt before the sleep, so the sleeper must remember it; nothing
    // advances the clock, and a forgotten interrupt would hang the test.
    t.join();
    EXPECT_FALSE(sleeper.sleep_until(5000));
    EXPECT_EQ(platform::clock_now_ms(), 1000u);
}

TEST_F(VirtualClockTest, ListenersRunAfterEachAdvanceUntilRemoved) {
    int calls = 0;
    int id = platform::clock_add_listener([&] { ++calls; });
    platform::clock_advance(1);
    platform::clock_advance(1);
    platform::clock_remove_listener(id);
    platform::clock_advance(1);
    EXPECT_EQ(calls, 2);
}

// Each clock keeps its own time and its own sleepers: the headless backend's clock and a test's
// are not one clock seen twice.
TEST(ClockObjectTest, ASleeperWaitsOnTheClockItWasMadeOn) {
    platform::VirtualClock mine(0);
    platform::VirtualClock other(0);
    std::atomic<bool> woke{false};
    std::thread t([&] {
        platform::ClockSleeper sleeper(mine);
        EXPECT_TRUE(sleeper.sleep_until(100));
        woke = true;
    });
    other.advance(500);
    EXPECT_EQ(mine.now_ms(), 0u);
    EXPECT_FALSE(woke.load());
    mine.advance(100);
    t.join();
    EXPECT_TRUE(woke.load());
    EXPECT_EQ(other.now_ms(), 500u);
}

TEST(ClockObjectTest, TheClockInUseIsTheOneSetAndTheRealOneWithout) {
    platform::VirtualClock mine(42);
    platform::set_clock(&mine);
    EXPECT_EQ(&platform::clock(), &mine);
    EXPECT_EQ(platform::clock_now_ms(), 42u);
    platform::clock_advance(8);
    EXPECT_EQ(mine.now_ms(), 50u) << "the shorthands act on the clock in use";
    // mine is a local, so the process must stop using it before the test returns.
    platform::set_clock(nullptr);
    EXPECT_EQ(&platform::clock(), &platform::real_clock());
    EXPECT_FALSE(platform::clock_is_virtual());
}

// A step first lets the sound devices consume up to the new time while window timers still see
// the old one.
TEST(ClockObjectTest, HeldTimersSeeTheTimeBeforeTheStepUntilReleased) {
    platform::VirtualClock c(1000);
    EXPECT_EQ(c.timer_now_ms(), 1000u);
    c.hold_timers_at(1000);
    c.advance(10);
    EXPECT_EQ(c.now_ms(), 1010u);
    EXPECT_EQ(c.timer_now_ms(), 1000u);
    c.release_timers();
    EXPECT_EQ(c.timer_now_ms(), 1010u);
    c.hold_timers_at(1010);
    c.reset(5);
    EXPECT_EQ(c.timer_now_ms(), 5u) << "a reset lets the timers go";
}

TEST(RealClockTest, AdvanceIsIgnoredAndTimeDoesNotGoBack) {
    platform::clock_use_real();
    uint64_t a = platform::clock_now_ms();
    platform::clock_advance(100000);
    uint64_t b = platform::clock_now_ms();
    EXPECT_GE(b, a);
    EXPECT_LT(b - a, 100000u);
}

}  // namespace
