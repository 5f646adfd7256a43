/*
 * Drives the real player against a fake output device and a provider of predictable bytes, then
 * checks the device log. A provider is linked to the player as its source, play() makes the player
 * pull blocks and queue them as device buffers, and play_frames() makes the fake device consume
 * them. settle() gives the player time to react before a test looks at the outcome. The factory
 * keeps a log for each device it opened, readable after the device or the player is gone, and its
 * faults make opening or position queries misbehave.
 */
#include "audio/player_pcm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/pcm_chain.h"
#include "platform/settle.h"
#include "tests/audio/test_wave_out.h"

namespace {

using audio::PCMData;
using test_audio::TestWaveOutFactory;

// An endless ramp in any format: byte i of the stream is (i * 7) & 0xFF, so the played bytes show
// whether anything was lost, doubled or reordered. Can switch format after a number of frames and
// can run dry.
class RampProvider : public audio::Provider<PCMData> {
public:
    RampProvider(int32_t channels, int32_t bits, int32_t rate)
        : channels_(channels), bits_(bits), rate_(rate) {}

    // An empty block is the sign that there is no more data. Such calls are not counted, so
    // frames_given, sent_bytes and requests cover delivered sound only.
    PCMData get_data(int32_t frames) override {
        if (dry)
            return PCMData();
        const int32_t frame_bytes = channels_ * bits_ / 8;
        liba::SharedBuffer bytes(frames * frame_bytes);
        uint8_t* out = bytes.writable();
        for (int32_t i = 0; i < bytes.length(); ++i)
            out[i] = byte_at(sent_bytes + i);
        sent_bytes += bytes.length();
        frames_given += frames;
        requests.push_back(frames);
        // Built before the format switch below, so the block that reaches the threshold still
        // carries the old format and the next one is the first in the new format.
        PCMData block(bytes, channels_, bits_, rate_);
        if (switch_after_frames > 0 && frames_given >= switch_after_frames) {
            channels_ = next_channels;
            bits_ = next_bits;
            rate_ = next_rate;
            switch_after_frames = 0;
            // The ramp starts again at byte 0 with the new format, so the second device's log can
            // be checked from its own first byte.
            sent_bytes = 0;
        }
        return block;
    }
    // The pattern repeats every 256 bytes. One lost or doubled 4410-byte buffer shifts it by 58
    // bytes (4410 = 17 * 256 + 58), which the comparison sees.
    static uint8_t byte_at(int64_t i) { return static_cast<uint8_t>((i * 7) & 0xFF); }

    bool dry = false;
    // Bytes sent since the last format switch, whereas frames_given runs on across it.
    int64_t sent_bytes = 0;
    int64_t frames_given = 0;
    std::vector<int32_t> requests;
    // Zero means no switch is pending; get_data() clears it, so a switch happens once.
    int64_t switch_after_frames = 0;
    int32_t next_channels = 0, next_bits = 0, next_rate = 0;

private:
    int32_t channels_, bits_, rate_;
};

// Connects for a scope; declared after the player, so the link goes before the player does.
class Link {
public:
    Link(audio::Provider<PCMData>& provider, audio::PlayerPCM& player) : provider_(provider) {
        provider_.set_consumer(&player);
    }
    ~Link() { provider_.set_consumer(nullptr); }

private:
    audio::Provider<PCMData>& provider_;
};

class PlayerPCMTest : public ::testing::Test {
protected:
    // Plays ms of sound in 10 ms steps, letting the player refill after each.
    void play_ms(int ms) {
        for (int t = 0; t < ms; t += 10) {
            // A fatal assertion here leaves only this helper; the calling test goes on with its
            // next line.
            ASSERT_NE(factory.device(), nullptr);
            // A hundredth of the newest device's rate is 10 ms: 441 frames at 44100, 80 at 8000.
            factory.device()->play_frames(
                factory.log(factory.device_count() - 1).format.samples_per_sec / 100);
            platform::settle();
        }
    }
    // Stops at the first wrong byte, so one slip gives one failure and not thousands. An empty log
    // passes: the amount played has to be checked separately.
    bool played_is_ramp(const test_audio::DeviceLog& log, int64_t first_byte = 0) {
        for (size_t i = 0; i < log.played.size(); ++i) {
            if (log.played[i] != RampProvider::byte_at(first_byte + static_cast<int64_t>(i))) {
                ADD_FAILURE() << "played byte " << i << " is " << int(log.played[i]);
                return false;
            }
        }
        return true;
    }

    TestWaveOutFactory factory;
    // Mono 16-bit, so a frame is two bytes; the tests divide or multiply by 2 to go between frames
    // and logged bytes.
    RampProvider provider{1, 16, 44100};
};

// A buffer is a twentieth of a second rounded down to whole frames, then turned into bytes: 22050
// / 20 gives 1102 frames, times 4 bytes is 4408; 11025 / 20 gives 551, times 2 is 1102.
TEST_F(PlayerPCMTest, OpensWithTheFirstBlocksFormatAndQueuesSixFiftyMillisecondBuffers) {
    const struct {
        int32_t channels, bits, rate, buffer_bytes;
    } cases[] = {
        {1, 16, 44100, 4410}, {1, 8, 8000, 400}, {2, 16, 22050, 4408}, {2, 8, 11025, 1102}};
    for (const auto& c : cases) {
        // A factory for each case, so its device count and log start from nothing.
        TestWaveOutFactory local;
        RampProvider ramp(c.channels, c.bits, c.rate);
        audio::PlayerPCM player;
        Link link(ramp, player);
        ASSERT_TRUE(player.play());
        platform::settle();
        ASSERT_EQ(local.device_count(), 1u);
        const test_audio::DeviceLog& log = local.log(0);
        EXPECT_EQ(log.format, (platform::WaveFormat{c.channels, c.bits, c.rate}));
        EXPECT_EQ(log.written_lengths, std::vector<int32_t>(6, c.buffer_bytes)) << c.rate;
        // Requests have a fixed size whatever the format, so the player has to cut the blocks into
        // device buffers itself.
        for (int32_t frames : ramp.requests)
            EXPECT_EQ(frames, 4096);
    }
}

TEST_F(PlayerPCMTest, PlaysTheProvidersStreamWithoutLossOrRepeat) {
    audio::PlayerPCM player;
    Link link(provider, player);
    player.play();
    platform::settle();
    play_ms(2000);
    const test_audio::DeviceLog& log = factory.log(0);
    // 200 steps of 441 frames are 88200 frames. At 2205 frames a buffer that empties 40 buffers,
    // hence 40 refills after the first six.
    EXPECT_EQ(log.played.size(), 2u * 88200);
    EXPECT_TRUE(played_is_ramp(log));
    EXPECT_EQ(log.written_lengths.size(), 6u + 40u) << "one refill per buffer played";
}

// The device takes one 16-bit level per channel packed into 32 bits. Half volume is 0.5 * 65535 =
// 32767.5, cut to 32767 and placed in both halves.
TEST_F(PlayerPCMTest, VolumeIsClampedAndSetOnBothChannels) {
    audio::PlayerPCM player;
    player.set_volume(0.5);  // before any device: applied when it opens
    Link link(provider, player);
    player.play();
    platform::settle();
    const struct {
        double set, stored;
        uint32_t device;
    } cases[] = {{1.5, 1.0, 0xFFFFFFFFu},
                 {-1.0, 0.0, 0u},
                 {0.5, 0.5, 32767u | (32767u << 16)},
                 {1.0, 1.0, 0xFFFFFFFFu}};
    EXPECT_EQ(factory.log(0).volumes.at(0), 32767u | (32767u << 16));
    for (const auto& c : cases) {
        player.set_volume(c.set);
        EXPECT_DOUBLE_EQ(player.get_volume(), c.stored) << c.set;
        EXPECT_EQ(factory.log(0).volumes.back(), c.device) << c.set;
    }
}

// The count includes frames pulled but not yet in a device buffer: six buffers hold 13230 frames,
// which takes at least four blocks of 4096, or 16384 frames.
TEST_F(PlayerPCMTest, BufferedSamplesArePulledFramesNotYetPlayed) {
    audio::PlayerPCM player;
    EXPECT_EQ(player.get_buffered_samples(), 0) << "no device";
    Link link(provider, player);
    player.play();
    platform::settle();
    for (int step = 0; step < 12; ++step) {
        const uint32_t played = static_cast<uint32_t>(factory.log(0).played.size() / 2);
        EXPECT_EQ(player.get_buffered_samples(), provider.frames_given - played) << "step " << step;
        // Step sizes from 1000 to 4300 frames end in the middle of buffers, so the count has to
        // follow the device position and not whole buffers.
        factory.device()->play_frames(1000 + 300 * step);
        platform::settle();
    }
    // The count of frames sent has passed 2^32 and wrapped; the device position is 100 frames
    // short of wrapping.
    factory.faults.position_ahead = -static_cast<int64_t>(factory.log(0).played.size() / 2) - 100;
    // The device now reports 2^32 - 100. Subtracting that in 32 bits wraps round to the frames
    // given plus 100; a wider subtraction would come out hugely negative.
    EXPECT_EQ(player.get_buffered_samples(), provider.frames_given + 100);
    factory.faults.position_ahead = 1000000;
    EXPECT_EQ(player.get_buffered_samples(), 0) << "never negative";
    factory.faults.position_ahead = 0;
    factory.faults.fail_position = true;
    EXPECT_EQ(player.get_buffered_samples(), 0) << "position unknown";
}

TEST_F(PlayerPCMTest, PauseAndPlayRestartTheSameDevice) {
    audio::PlayerPCM player;
    Link link(provider, player);
    player.play();
    platform::settle();
    player.pause();
    platform::settle();
    EXPECT_TRUE(factory.device()->paused());
    // Returning 0 with buffers queued shows that the pause, not an empty queue, stops the sound.
    EXPECT_EQ(factory.device()->play_frames(100), 0) << "a paused device plays nothing";
    player.play();
    platform::settle();
    EXPECT_FALSE(factory.device()->paused());
    play_ms(100);
    EXPECT_EQ(factory.device_count(), 1u) << "no reopen";
    EXPECT_EQ(factory.log(0).pauses, 1);
    // One restart for two play() calls: the first play() opens the device and does not count as a
    // restart.
    EXPECT_EQ(factory.log(0).restarts, 1);
    EXPECT_TRUE(played_is_ramp(factory.log(0)));
}

// The pause is requested before the device is known to be open. It must be remembered and applied
// after the opening, or the sound would start despite it.
TEST_F(PlayerPCMTest, PauseRightAfterPlayHoldsOnceTheDeviceOpens) {
    audio::PlayerPCM player;
    Link link(provider, player);
    player.play();
    player.pause();
    platform::settle();
    ASSERT_NE(factory.device(), nullptr);
    EXPECT_TRUE(factory.device()->paused());
}

TEST_F(PlayerPCMTest, FormatChangeDrainsClosesAndReopens) {
    // 12288 old-format frames fill five buffers of 2205 and part of a sixth, so the drain also has
    // to play a short last buffer.
    provider.switch_after_frames = 3 * 4096;
    provider.next_channels = 2;
    provider.next_bits = 8;
    provider.next_rate = 8000;
    audio::PlayerPCM player;
    Link link(provider, player);
    player.play();
    platform::settle();
    // Play out the old format's buffers; the player then closes and reopens by itself.
    for (int i = 0; i < 100 && factory.device_count() < 2; ++i) {
        factory.device()->play_frames(2205);
        platform::settle();
    }
    ASSERT_EQ(factory.device_count(), 2u);
    const test_audio::DeviceLog& old_log = factory.log(0);
    EXPECT_TRUE(old_log.closed);
    EXPECT_EQ(old_log.played.size(), 3u * 4096 * 2) << "every old-format frame was played";
    EXPECT_TRUE(played_is_ramp(old_log));
    EXPECT_EQ(factory.log(1).format, (platform::WaveFormat{2, 8, 8000}));
    EXPECT_EQ(factory.log(1).written_lengths.size(), 6u);
    play_ms(100);
    EXPECT_EQ(factory.log(1).played.size(), 800u * 2);
    EXPECT_TRUE(played_is_ramp(factory.log(1)));
}

TEST_F(PlayerPCMTest, ProviderThatRunsDryDrainsAndCloses) {
    audio::PlayerPCM player;
    Link link(provider, player);
    player.play();
    platform::settle();
    provider.dry = true;
    for (int i = 0; i < 20 && factory.device(); ++i) {
        factory.device()->play_frames(2205);
        platform::settle();
    }
    EXPECT_EQ(factory.device(), nullptr);
    EXPECT_TRUE(factory.log(0).closed);
    // Equal to everything sent, so the last partial buffer was played before the close and not
    // dropped.
    EXPECT_EQ(factory.log(0).played.size(), static_cast<size_t>(provider.sent_bytes));
    EXPECT_EQ(player.get_buffered_samples(), 0);
    provider.dry = false;
    player.play();  // the provider has data again
    platform::settle();
    EXPECT_EQ(factory.device_count(), 2u);
}

TEST_F(PlayerPCMTest, NothingToPlayOrNoDeviceLeavesThePlayerIdleUntilTheNextPlay) {
    audio::PlayerPCM player;
    player.play();  // no provider connected
    platform::settle();
    // The device format comes from the first block, so without a provider there is nothing to open
    // with.
    EXPECT_EQ(factory.open_calls, 0);
    Link link(provider, player);
    factory.faults.fail_open = true;
    player.play();
    platform::settle();
    // A failed open counts as a call but adds no device, and the player does not try again until
    // play() is called.
    EXPECT_EQ(factory.open_calls, 1);
    EXPECT_EQ(player.get_buffered_samples(), 0);
    factory.faults.fail_open = false;
    player.play();
    platform::settle();
    ASSERT_EQ(factory.device_count(), 1u);
    play_ms(50);
    EXPECT_TRUE(played_is_ramp(factory.log(0)))
        << "the block pulled before the failed open is kept";
}

TEST_F(PlayerPCMTest, DestroyingWhilePlayingResetsAndClosesTheDevice) {
    {
        audio::PlayerPCM player;
        Link link(provider, player);
        player.play();
        platform::settle();
        play_ms(30);
        // Unlinks while the player still exists; the Link's own destructor then repeats this
        // harmlessly.
        provider.set_consumer(nullptr);
    }
    EXPECT_EQ(factory.log(0).resets, 1);
    EXPECT_TRUE(factory.log(0).closed);
}

TEST_F(PlayerPCMTest, DestroyedWhileTheDeviceOpensStillClosesIt) {
    factory.faults.open_delay_ms = 50;
    {
        // Not unlinked first (that would wait for the open): this provider is never used again.
        RampProvider source(1, 16, 44100);
        audio::PlayerPCM player;
        source.set_consumer(&player);
        player.play();
        // Waits until the open has begun, so that leaving the scope destroys the player within the
        // 50 ms delay.
        while (factory.open_calls == 0)
            std::this_thread::yield();
        // The stop arrives during the open, before the player takes the device's MM_WOM_OPEN.
    }
    ASSERT_EQ(factory.device_count(), 1u);
    EXPECT_TRUE(factory.log(0).closed);
}

TEST(PlayerPCMDeathTest, PushedDataIsAFatalError) {
    // This style runs the test binary afresh for the child process rather than continuing from a
    // bare fork, which suits a player that has its own thread. The player is built inside the
    // statement, so only the child has one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            audio::PlayerPCM player;
            player.on_data(PCMData());
        },
        "on_data unexpected - player is active object");
}

}  // namespace
