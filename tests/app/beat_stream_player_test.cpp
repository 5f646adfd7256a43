// The beat stream feeding the real player thread while the UI side changes tempo, measure and
// phase without a lock, as the main form and tap tempo do.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "app/beat_stream.h"
#include "app/beat_stream_provider.h"
#include "audio/level_meter.h"
#include "audio/player_pcm.h"
#include "platform/settle.h"
#include "tests/audio/test_wave_out.h"

namespace {

// Frame i holds sign * (i + 1), so the accent runs from 1 up to sound_length and the click from -1
// down. No sample frame is 0, which leaves 0 for silence.
audio::PCMData numbered(int sign) {
    std::vector<int16_t> frames(BeatStream::sound_length);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<int16_t>(sign * static_cast<int>(i + 1));
    return audio::PCMData(liba::SharedBuffer(frames.data(), BeatStream::sample_block_bytes), 1, 16,
                          44100);
}

TEST(BeatStreamPlayer, PlaysSteadilyWhileTheUISideChangesTheStream) {
    test_audio::TestWaveOutFactory factory;
    BeatStream stream;
    stream.accent_sample = numbered(1);
    stream.click_sample = numbered(-1);
    BeatStreamProvider provider(stream);
    audio::LevelMeter meter;
    audio::PlayerPCM player;
    provider.set_consumer(&meter);
    meter.set_consumer(&player);
    player.play();
    platform::settle();
    test_audio::TestWaveOut* device = factory.device();
    ASSERT_NE(device, nullptr);

    std::atomic<bool> stop{false};
    std::thread ui([&] {
        uint32_t seed = 1;
        while (!stop.load()) {
            // The seed is fixed and unsigned overflow wraps, so the drawn sequence repeats from
            // run to run; only its interleaving with the player thread varies.
            seed = seed * 1103515245u + 12345u;
            stream.tempo = 30 + static_cast<int32_t>(seed % 211);
            stream.pattern = static_cast<int32_t>(seed >> 8) % 11 - 2;  // also out of range
            // seed >> 16 is at most 65535, so the step lies between -10000 and 10000. It is added
            // atomically to whatever phase is stored by then, not written over it.
            stream.phase.fetch_add(static_cast<int32_t>(seed >> 16) % 20001 - 10000);
            (void)player.get_buffered_samples();
        }
    });
    constexpr int kSteps = 200;
    for (int i = 0; i < kSteps; ++i) {
        // 2205 frames are 50 ms at 44100 Hz, so the 200 steps play ten seconds.
        device->play_frames(2205);
        platform::settle();
    }
    stop = true;
    ui.join();
    // The links are undone while all three objects still exist; player is declared last and would
    // be destroyed first.
    meter.set_consumer(nullptr);
    provider.set_consumer(nullptr);

    const test_audio::DeviceLog& log = factory.log(0);
    ASSERT_EQ(log.played.size(), static_cast<size_t>(kSteps) * 2205 * 2) << "no gap in the sound";
    std::vector<int16_t> frames(log.played.size() / 2);
    std::memcpy(frames.data(), log.played.data(), log.played.size());
    for (size_t f = 0; f < frames.size(); ++f) {
        // Silence and both samples stay within sound_length in magnitude, so a larger value cannot
        // have come from the stream.
        ASSERT_LE(std::abs(frames[f]), BeatStream::sound_length)
            << "frame " << f << " is no sample frame";
    }
}

}  // namespace
