/*
 * Exercises a chain of PCM providers, processors and consumers in both directions: a pull, where
 * request_data travels back to the provider, and a push, where send_data travels on to the
 * consumer. The test provider answers pulls with constant samples and the test consumer keeps what
 * is pushed to it, so a test can tell which way a block came and what was done to it. The meter
 * tests mostly call process directly, at low sample rates that make its windows short enough to
 * work out by hand. Tests that link objects unlink them again before those objects go out of
 * scope.
 */
#include "audio/pcm_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "audio/level_meter.h"
#include "audio/pcm_data.h"

namespace {

using audio::PCMData;

// Builds a mono block, so one sample is one frame: {5, 6} becomes 4 bytes and 2 frames. The
// buffer's length is in bytes, hence the doubling.
PCMData block16(const std::vector<int16_t>& samples, int32_t rate = 44100) {
    return PCMData(liba::SharedBuffer(samples.data(), static_cast<int32_t>(samples.size() * 2)), 1,
                   16, rate);
}

class CountingProvider : public audio::Provider<PCMData> {
public:
    PCMData get_data(int32_t frames) override {
        ++calls;
        // Kept so that a test can check that a processor in between passes the requested size back
        // unchanged.
        last_frames = frames;
        return block16(std::vector<int16_t>(static_cast<size_t>(frames), 7));
    }
    int calls = 0;
    int32_t last_frames = 0;
};

class RecordingConsumer : public audio::Consumer<PCMData> {
public:
    // Only pushes land here; a pulled block is returned to the caller of request_data and is not
    // recorded.
    void on_data(const PCMData& block) override { received.push_back(block); }
    std::vector<PCMData> received;
};

TEST(PCMChain, UnconnectedConsumerGetsAnEmptyBlockWithZeroFormat) {
    RecordingConsumer consumer;
    const PCMData block = consumer.request_data(4096);
    EXPECT_EQ(block.data.length(), 0);
    EXPECT_EQ(block.channels, 0);
    EXPECT_EQ(block.bits_per_sample, 0);
    // With no provider there is no format to report, so a caller must not divide by the rate or
    // the channel count of such a block.
    EXPECT_EQ(block.samples_per_sec, 0);
}

TEST(PCMChain, ConnectingLinksBothSidesAndReconnectingMoves) {
    CountingProvider provider;
    RecordingConsumer first, second;
    provider.set_consumer(nullptr);  // unconnected: nothing happens
    EXPECT_EQ(provider.get_consumer(), nullptr);

    provider.set_consumer(&first);
    EXPECT_EQ(provider.get_consumer(), &first);
    EXPECT_EQ(first.get_provider(), &provider);
    EXPECT_EQ(first.request_data(10).frame_count(), 10);
    EXPECT_EQ(provider.calls, 1);

    provider.set_consumer(&first);  // the same one again: still connected
    EXPECT_EQ(first.get_provider(), &provider);

    // Moving the provider must also clear the old consumer's link back to it. Otherwise first
    // would go on pulling from a provider that now feeds second.
    provider.set_consumer(&second);
    EXPECT_EQ(first.get_provider(), nullptr);
    EXPECT_EQ(second.get_provider(), &provider);
    EXPECT_EQ(first.request_data(10).data.length(), 0);

    provider.set_consumer(nullptr);
    EXPECT_EQ(second.get_provider(), nullptr);
    EXPECT_EQ(provider.get_consumer(), nullptr);
}

TEST(PCMChain, SendDataReachesOnlyAConnectedConsumer) {
    CountingProvider provider;
    RecordingConsumer consumer;
    // A push with nobody connected is dropped, not kept for later: after the connection only the
    // two-frame block arrives.
    provider.send_data(block16({1}));
    provider.set_consumer(&consumer);
    provider.send_data(block16({1, 2}));
    provider.set_consumer(nullptr);
    provider.send_data(block16({1, 2, 3}));
    ASSERT_EQ(consumer.received.size(), 1u);
    EXPECT_EQ(consumer.received[0].frame_count(), 2);
}

// A processor that doubles every sample, so pull and push show it ran.
class Doubler : public audio::Processor<PCMData, PCMData> {
public:
    PCMData process(const PCMData& in) override {
        // Copying the block keeps its format. The samples are then changed through writable(),
        // which has to leave the input's bytes alone, since the sender may still hold them.
        PCMData out = in;
        auto* s = reinterpret_cast<int16_t*>(out.data.writable());
        // The frame count serves as the sample count only because the blocks here are mono.
        for (int32_t i = 0; i < out.frame_count(); ++i)
            s[i] = static_cast<int16_t>(s[i] * 2);
        return out;
    }
};

TEST(PCMChain, ProcessorPullsThroughAndPushesOn) {
    CountingProvider provider;
    Doubler doubler;
    RecordingConsumer end;
    provider.set_consumer(&doubler);
    doubler.set_consumer(&end);

    // The request goes from end through the doubler to the provider, and the answer is processed
    // on its way back: 7 becomes 14.
    const PCMData pulled = end.request_data(3);
    ASSERT_EQ(pulled.frame_count(), 3);
    EXPECT_EQ(reinterpret_cast<const int16_t*>(pulled.data.bytes())[0], 14);
    EXPECT_EQ(provider.last_frames, 3);

    const PCMData original = block16({5, 6});
    provider.send_data(original);  // re-enters the doubler's lock inside send_data
    ASSERT_EQ(end.received.size(), 1u);
    EXPECT_EQ(reinterpret_cast<const int16_t*>(end.received[0].data.bytes())[1], 12);
    EXPECT_EQ(reinterpret_cast<const int16_t*>(original.data.bytes())[1], 6)
        << "the pushed block's own bytes are untouched";

    doubler.set_consumer(nullptr);
    provider.set_consumer(nullptr);
}

TEST(LevelMeter, PassesBlocksThroughUnchanged) {
    CountingProvider provider;
    audio::LevelMeter meter;
    RecordingConsumer end;
    provider.set_consumer(&meter);
    meter.set_consumer(&end);
    const PCMData block = block16({1, -2, 3});
    const PCMData out = meter.process(block);
    EXPECT_EQ(out.data.bytes(), block.data.bytes()) << "the same shared bytes";
    EXPECT_TRUE(out.same_format(block));
    provider.send_data(block);
    ASSERT_EQ(end.received.size(), 1u);
    EXPECT_EQ(end.received[0].data.bytes(), block.data.bytes());
    EXPECT_EQ(end.request_data(5).frame_count(), 5);
    meter.set_consumer(nullptr);
    provider.set_consumer(nullptr);
}

TEST(LevelMeter, MeasuresOnePeakPerFifteenthOfASecond) {
    audio::LevelMeter meter;
    // 1500 Hz: windows of 100 frames. Window k peaks at k * 1000, reached once in its middle.
    std::vector<int16_t> samples(1000, 0);
    for (int k = 0; k < 10; ++k) {
        // The signs alternate to show that a peak is a magnitude: window 3 holds -3000 at sample
        // 350 and must give 3000 / 32768.
        samples[static_cast<size_t>(k * 100 + 50)] =
            static_cast<int16_t>((k % 2 ? -1 : 1) * k * 1000);
    }
    // Fed in uneven pieces: windows span blocks.
    meter.process(block16(std::vector<int16_t>(samples.begin(), samples.begin() + 130), 1500));
    // The first 130 frames complete window 0 and leave 30 frames of window 1, whose peak at sample
    // 150 comes only with this piece. The meter must carry the unfinished window over between
    // calls.
    meter.process(block16(std::vector<int16_t>(samples.begin() + 130, samples.end()), 1500));
    const std::vector<double> peaks = meter.get_peaks();
    ASSERT_EQ(peaks.size(), 10u);
    for (int k = 0; k < 10; ++k)
        EXPECT_DOUBLE_EQ(peaks[static_cast<size_t>(k)], k * 1000 / 32768.0);
    EXPECT_DOUBLE_EQ(meter.get_last_peak(), 9000 / 32768.0);

    // About a second of history: older peaks give way.
    meter.process(block16(std::vector<int16_t>(1000, 16384), 1500));
    // Ten windows from before and ten new ones make twenty, of which the newest fifteen stay.
    EXPECT_EQ(meter.get_peaks().size(), 15u);
    EXPECT_DOUBLE_EQ(meter.get_last_peak(), 0.5);
}

TEST(LevelMeter, HistoryKeepsTheNewestSecondOldestFirstAndARateChangeStartsAfresh) {
    audio::LevelMeter meter;
    // 1500 Hz: windows of 100 frames; window k peaks at (k + 1) * 100. Forty windows wrap the
    // history more than twice.
    std::vector<int16_t> samples(4000, 0);
    for (int k = 0; k < 40; ++k)
        samples[static_cast<size_t>(k * 100 + 7)] = static_cast<int16_t>((k + 1) * 100);
    for (size_t start = 0; start < samples.size(); start += 330) {
        // Twelve pieces of 330 frames cover 3960, so the last one is cut to the remaining 40.
        const size_t end = std::min(samples.size(), start + 330);
        meter.process(block16(std::vector<int16_t>(samples.begin() + static_cast<ptrdiff_t>(start),
                                                   samples.begin() + static_cast<ptrdiff_t>(end)),
                              1500));
    }
    const std::vector<double> peaks = meter.get_peaks();
    ASSERT_EQ(peaks.size(), 15u);
    // Of windows 0 to 39 the last fifteen remain, so index 0 is window 25 with peak 2600 and index
    // 14 is window 39 with peak 4000.
    for (size_t i = 0; i < peaks.size(); ++i)
        EXPECT_DOUBLE_EQ(peaks[i], static_cast<double>((25 + i + 1) * 100) / 32768.0) << i;
    EXPECT_DOUBLE_EQ(meter.get_last_peak(), 4000 / 32768.0);

    // At 3000 Hz a window is 200 frames, so these 50 do not complete one, and the peaks measured
    // at 1500 Hz are gone.
    meter.process(block16(std::vector<int16_t>(50, 16384), 3000));
    EXPECT_TRUE(meter.get_peaks().empty()) << "the half window at the new rate is not complete";
    EXPECT_DOUBLE_EQ(meter.get_last_peak(), 0.0);
    meter.process(block16(std::vector<int16_t>(150, 8192), 3000));
    ASSERT_EQ(meter.get_peaks().size(), 1u);
    // The 150 quieter frames complete the window, but its peak comes from the 50 louder ones of
    // the call before: 16384 / 32768.
    EXPECT_DOUBLE_EQ(meter.get_last_peak(), 0.5);
}

TEST(LevelMeter, TheLoudestSampleCountsWhereverItFallsInAWindow) {
    // Windows of 100 frames are measured sixteen samples at a time with a shorter tail: every
    // place in a window, and full scale below silence, must give the same peak.
    struct Case {
        size_t at;
        int16_t value;
        double peak;
    };
    // The places lie on the edges of the groups of sixteen: 15 and 16 on either side of the first,
    // 95 at the end of the sixth, 96 to 99 in the tail of four. The magnitude of -32768 does not
    // fit in 16 signed bits, yet must come out as exactly 1.0.
    for (const Case c : {Case{0, -32768, 1.0}, Case{15, 32767, 32767 / 32768.0},
                         Case{16, -32768, 1.0}, Case{31, -16384, 0.5}, Case{95, 16384, 0.5},
                         Case{96, -32768, 1.0}, Case{99, -1, 1 / 32768.0}}) {
        audio::LevelMeter meter;
        std::vector<int16_t> samples(100, 0);
        samples[c.at] = c.value;
        meter.process(block16(samples, 1500));
        EXPECT_DOUBLE_EQ(meter.get_last_peak(), c.peak) << "at " << c.at << ": " << c.value;
    }
}

TEST(LevelMeter, EightBitPeaksAreMeasuredAroundTheirMidpoint) {
    audio::LevelMeter meter;
    // Eight-bit samples are unsigned with silence at 128. Byte 0 is thus 128 steps below it, a
    // peak of 1.0, and 192 is 64 above, a peak of 0.5.
    std::vector<uint8_t> bytes(200, 128);
    bytes[10] = 0;     // full negative swing in window 0
    bytes[150] = 192;  // half positive swing in window 1
    meter.process(PCMData(liba::SharedBuffer(bytes.data(), 200), 1, 8, 1500));
    const std::vector<double> peaks = meter.get_peaks();
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_DOUBLE_EQ(peaks[0], 1.0);
    EXPECT_DOUBLE_EQ(peaks[1], 0.5);
}

TEST(LevelMeter, MeasuresOnlyTheFirstChannel) {
    audio::LevelMeter meter;
    std::vector<int16_t> stereo(200, 0);
    for (size_t i = 1; i < stereo.size(); i += 2)
        stereo[i] = 30000;  // right channel only
    // An even index is the left channel, here frame 10. Were the right one measured too, the peak
    // would be 30000 / 32768.
    stereo[20] = 3276;
    // 400 bytes of 16-bit stereo are 100 frames, exactly one window; counting samples instead of
    // frames would give two.
    PCMData block(liba::SharedBuffer(stereo.data(), 400), 2, 16, 1500);
    meter.process(block);
    ASSERT_EQ(meter.get_peaks().size(), 1u);
    EXPECT_DOUBLE_EQ(meter.get_last_peak(), 3276 / 32768.0);
}

}  // namespace
