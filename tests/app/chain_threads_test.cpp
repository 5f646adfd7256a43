// The main form's audio chain as the two threads share it: the player thread pulls the beat
// through the level meter while the user-interface thread changes tempo and measure, reads the
// meter and sets the volume. Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "app/beat_stream.h"
#include "app/beat_stream_provider.h"
#include "audio/level_meter.h"
#include "audio/player_pcm.h"
#include "platform/settle.h"
#include "tests/audio/test_wave_out.h"

namespace {

// A constant level makes each sample's peak known: 16384 is half of the 16-bit full scale of
// 32768, 8192 a quarter.
audio::PCMData loud(int16_t value) {
    std::vector<int16_t> frames(BeatStream::sound_length, value);
    return audio::PCMData(liba::SharedBuffer(frames.data(), BeatStream::sample_block_bytes), 1, 16,
                          BeatStream::sample_rate);
}

TEST(ChainThreads, TheInterfaceThreadReadsAndChangesTheChainWhileItPlays) {
    test_audio::TestWaveOutFactory factory;
    BeatStream stream;
    stream.accent_sample = loud(16384);
    stream.click_sample = loud(8192);
    BeatStreamProvider provider(stream);
    audio::LevelMeter meter;
    audio::PlayerPCM player;
    provider.set_consumer(&meter);
    meter.set_consumer(&player);
    player.play();
    platform::settle();
    ASSERT_NE(factory.device(), nullptr);

    std::atomic<bool> stop{false};
    // The interface thread only counts bad readings; the total is checked once, after the join, so
    // a fault does not report a failure on every pass of a tight loop.
    std::atomic<int> bad_levels{0};
    std::thread ui([&] {
        uint32_t seed = 7;
        while (!stop.load()) {
            seed = seed * 1103515245u + 12345u;
            stream.tempo = 30 + static_cast<int32_t>(seed % 211);
            stream.pattern = static_cast<int32_t>(seed >> 8) % 8;
            for (double peak : meter.get_peaks()) {
                // The range test is written as a negation so that a NaN, for which both
                // comparisons are false, counts as bad too.
                if (!(peak >= 0.0 && peak <= 1.0))
                    bad_levels.fetch_add(1);
            }
            const double last = meter.get_last_peak();
            if (!(last >= 0.0 && last <= 1.0))
                bad_levels.fetch_add(1);
            // The remainder runs from 0 to 100, so the volume covers 0.00 to 1.00 with both ends
            // included.
            player.set_volume(static_cast<double>(seed % 101) / 100.0);
            if (!(player.get_volume() >= 0.0 && player.get_volume() <= 1.0))
                bad_levels.fetch_add(1);
            (void)player.get_buffered_samples();
        }
    });
    for (int i = 0; i < 200; ++i) {
        // The device is looked up again at each step. A step that found none would play nothing
        // and leave the log short, which the size check below catches.
        if (test_audio::TestWaveOut* device = factory.device())
            device->play_frames(2205);
        platform::settle();
    }
    stop = true;
    ui.join();
    meter.set_consumer(nullptr);
    provider.set_consumer(nullptr);

    EXPECT_EQ(bad_levels.load(), 0);
    EXPECT_EQ(factory.device_count(), 1u) << "one device all along";
    // Two bytes for each mono 16-bit frame: 200 * 2205 * 2 = 882000. Log 0 can hold all of the
    // sound only because a single device was opened.
    EXPECT_EQ(factory.log(0).played.size(), size_t{200} * 2205 * 2) << "no gap in the sound";
    EXPECT_GT(meter.get_peaks().size(), 0u);
}

}  // namespace
