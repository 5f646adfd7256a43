// The player thread in steady play must not allocate: an allocation can take a lock or a page
// fault at any moment, and the thread has 50 ms per buffer to keep the device fed. Counted with
// a replaced operator new, on the thread that pulls from the chain.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "app/beat_stream.h"
#include "app/beat_stream_provider.h"
#include "audio/level_meter.h"
#include "audio/player_pcm.h"
#include "platform/settle.h"
#include "tests/audio/test_wave_out.h"
#include "tests/support/counting_new.h"

namespace {

// The beat stream's provider, marking the thread that pulls from it as the one to watch.
class WatchingProvider : public audio::Provider<audio::PCMData> {
public:
    explicit WatchingProvider(BeatStream& stream) : inner_(stream) {}

    audio::PCMData get_data(int32_t frames) override {
        test_support::counting_allocations = true;
        pulls.fetch_add(1, std::memory_order_relaxed);
        return inner_.get_data(frames);
    }

    std::atomic<int64_t> pulls{0};

private:
    BeatStreamProvider inner_;
};

// The count would prove nothing if a sanitizer's runtime took the allocations past it.
void expect_counting_works() {
    test_support::counting_allocations = true;
    const int64_t before = test_support::counted_allocations.load();
    static int* volatile kept;  // seen from outside, so the pair is not left out
    kept = new int(1);
    delete kept;
    test_support::counting_allocations = false;
    ASSERT_EQ(test_support::counted_allocations.load(), before + 1)
        << "operator new is not the counting one";
}

TEST(PlayerAllocations, SteadyPlayAllocatesNothingOnThePlayerThread) {
    expect_counting_works();
    test_audio::TestWaveOutFactory factory;
    BeatStream stream;
    std::vector<int16_t> ding(BeatStream::sound_length, 1000);
    stream.accent_sample = audio::PCMData(
        liba::SharedBuffer(ding.data(), BeatStream::sample_block_bytes), 1, 16, 44100);
    stream.click_sample = stream.accent_sample;
    WatchingProvider provider(stream);
    audio::LevelMeter meter;
    audio::PlayerPCM player;
    provider.set_consumer(&meter);
    meter.set_consumer(&player);
    ASSERT_TRUE(player.play());
    platform::settle();
    test_audio::TestWaveOut* device = factory.device();
    ASSERT_NE(device, nullptr);

    // All six buffers at a time, so that each step refills every one of them.
    constexpr int32_t kStepFrames = 6 * 2205;
    constexpr int kSteps = 1000;
    // The test device logs each write; that log is the test's, not the player's.
    factory.log(0).written_lengths.reserve(6 + 6 * (kSteps + 4));
    for (int i = 0; i < 4; ++i) {  // the first blocks may set things up
        device->play_frames(kStepFrames);
        platform::settle();
    }
    const int64_t pulls_before = provider.pulls.load();
    test_support::counted_allocations.store(0);
    for (int i = 0; i < kSteps; ++i) {
        device->play_frames(kStepFrames);
        platform::settle();
        factory.log(0).played.clear();  // the test's own record; kept from growing
    }
    const int64_t pulls = provider.pulls.load() - pulls_before;
    const int64_t allocations = test_support::counted_allocations.load();
    meter.set_consumer(nullptr);
    provider.set_consumer(nullptr);

    EXPECT_GT(pulls, 3000) << "the player kept pulling";
    EXPECT_EQ(allocations, 0) << "allocations on the player thread over " << pulls << " pulls";
}

}  // namespace
