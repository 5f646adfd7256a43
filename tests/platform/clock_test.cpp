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
    EXPECT_FALSE(woke.load());
    platform::clock_advance(50);
    t.join();
    EXPECT_TRUE(woke.load());
}

TEST_F(VirtualClockTest, SleeperReturnsFalseWhenInterrupted) {
    platform::ClockSleeper sleeper;
    std::thread t([&] { sleeper.interrupt(); });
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

TEST(RealClockTest, AdvanceIsIgnoredAndTimeDoesNotGoBack) {
    platform::clock_use_real();
    uint64_t a = platform::clock_now_ms();
    platform::clock_advance(100000);
    uint64_t b = platform::clock_now_ms();
    EXPECT_GE(b, a);
    EXPECT_LT(b - a, 100000u);
}

}  // namespace
