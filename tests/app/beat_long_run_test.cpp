// Twenty-four hours of playing in virtual time, with tempo, measure and volume changed every few
// seconds: every beat starts where the stream's arithmetic puts it, at the volume then in force,
// and memory stays put; timers
// served across the 32-bit tick-count wrap and through a day keep their periods.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <vector>

#include "app/beat_stream.h"
#include "platform/audio/wave_queue.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "runtime/active_scheduler.h"
#include "runtime/timer.h"

namespace {

constexpr int32_t kSound = BeatStream::sound_length;
constexpr int64_t kDay = int64_t{24} * 3600 * BeatStream::sample_rate;

audio::PCMData make_sample(int sign) {
    std::vector<int16_t> frames(kSound);
    for (int32_t i = 0; i < kSound; ++i)
        frames[static_cast<size_t>(i)] = static_cast<int16_t>(sign * (i + 1));
    return audio::PCMData(liba::SharedBuffer(frames.data(), kSound * 2), 1, 16, 44100);
}

long resident_kb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

void pump() {
    platform::Message m;
    while (platform::peek_message(m)) {
        platform::translate_message(m);
        platform::dispatch_message(m);
    }
}

// Where the beats fall, in absolute frames, kept as the stream keeps them: the start of the
// beat under way, whether its sound has ended (the stream then counts the beat), the beat
// counter and the tempo's period. A tempo change keeps the position within the new period.
struct Model {
    int64_t last_start = 0;
    bool counted = false;
    int32_t current = 0;
    int32_t period = 0;
};

TEST(BeatLongRun, DayOfChangesKeepsEveryBeatOnItsFrame) {
    BeatStream stream;
    stream.accent_sample = make_sample(1);
    stream.click_sample = make_sample(-1);
    stream.tempo = 120;
    stream.pattern = 3;
    // The device's queue applies the volume, as every output does.
    platform::ensure_message_queue();
    platform::WaveQueue queue({1, 16, 44100}, platform::current_thread_id(), nullptr);
    uint32_t level = 0xFFFF;

    std::mt19937 random(86400);
    Model model{0, false, 0, BeatStream::period_for(120)};
    audio::PCMData block;
    int64_t at = 0;  // absolute frame of the next request
    int64_t beats_checked = 0;
    long resident_after_an_hour = 0;
    while (at < kDay) {
        const int32_t tempo = stream.tempo.load();
        const int32_t pattern = stream.pattern.load();
        const auto& measure = BeatStream::measures()[static_cast<size_t>(pattern)];
        // Changes come every one to nine seconds, in one request up to the next change.
        const int32_t frames = std::uniform_int_distribution<int32_t>(1, 9)(random) * 44100 +
                               std::uniform_int_distribution<int32_t>(0, 999)(random);
        stream.get_data(block, frames);
        ASSERT_EQ(block.data.length(), frames * 2);
        const auto* out = reinterpret_cast<const int16_t*>(block.data.bytes());
        platform::WaveHeader header;
        header.data = const_cast<uint8_t*>(block.data.bytes());
        header.buffer_length = block.data.length();
        ASSERT_TRUE(queue.prepare(header));
        ASSERT_TRUE(queue.write(header));
        // Only the frames that are checked are played out; the rest is skipped over.
        int64_t played = 0;
        auto play_frame = [&](int64_t i) {
            int16_t frame = 0;
            queue.consume(nullptr, static_cast<int32_t>(i - played));
            queue.consume(reinterpret_cast<uint8_t*>(&frame), 1);
            played = i + 1;
            return frame;
        };

        // The counter wraps to the accent at the next step, with the measure in force then.
        auto wrap = [&] {
            if (model.current >= measure.beats_per_bar)
                model.current = 0;
        };
        auto check_start = [&](int64_t start) {
            const int sign = (measure.accent_mask >> model.current) & 1 ? 1 : -1;
            const int64_t i = start - at;
            ASSERT_EQ(out[i], sign) << "beat at frame " << start << ", tempo " << tempo;
            if (i > 0) {
                ASSERT_EQ(out[i - 1], 0) << "silence before the beat at " << start;
            }
            if (i + kSound < frames) {
                ASSERT_EQ(out[i + kSound - 1], sign * kSound) << "sound of the beat at " << start;
                ASSERT_EQ(out[i + kSound], 0) << "silence after the beat at " << start;
                ASSERT_EQ(
                    play_frame(i + kSound - 1),
                    static_cast<int16_t>(sign * kSound * static_cast<int32_t>(level) / 0xFFFF))
                    << "volume " << level << " on the beat at " << start;
            }
            ++beats_checked;
        };
        wrap();
        if (model.last_start == at)
            check_start(at);
        for (;;) {
            if (!model.counted && model.last_start + kSound <= at + frames) {
                ++model.current;
                model.counted = true;
                // The silence step right after the sound already stores the wrapped counter.
                if (model.last_start + kSound < at + frames)
                    wrap();
            }
            const int64_t next = model.last_start + model.period;
            if (next >= at + frames)
                break;
            model.last_start = next;
            model.counted = false;
            wrap();
            check_start(next);
            if (HasFatalFailure())
                return;
        }
        ASSERT_EQ(queue.consume(nullptr, static_cast<int32_t>(frames - played)), frames - played);
        ASSERT_FALSE(queue.has_queued());
        queue.unprepare(header);
        pump();
        at += frames;
        // The stream's own position agrees with where the model has the beat under way.
        ASSERT_EQ(stream.phase.load() % model.period, (at - model.last_start) % model.period)
            << "at frame " << at;
        ASSERT_EQ(stream.beat.load(), model.current) << "at frame " << at;

        const int32_t change = std::uniform_int_distribution<int32_t>(0, 3)(random);
        if (change == 0 || change == 2) {
            const int32_t next_tempo = std::uniform_int_distribution<int32_t>(30, 240)(random);
            stream.tempo = next_tempo;
            const int32_t next_period = BeatStream::period_for(next_tempo);
            const int64_t into = (at - model.last_start) % next_period;
            model.last_start = at - into;
            model.counted = into >= kSound;
            model.period = next_period;
        }
        if (change == 1 || change == 2)
            stream.pattern = std::uniform_int_distribution<int32_t>(0, 7)(random);
        if (change == 3) {
            level = std::uniform_int_distribution<uint32_t>(0, 0xFFFF)(random);
            queue.set_volume(level | level << 16);
        }

        if (resident_after_an_hour == 0 && at > kDay / 24)
            resident_after_an_hour = resident_kb();
    }
    EXPECT_GT(beats_checked, 24 * 3600 / 2);
    // Nothing piles up over the day.
    EXPECT_LT(resident_kb() - resident_after_an_hour, 16 * 1024);
}

// A periodic timer, as the key repeat and the tap timeout use: restarted from its listener.
struct Periodic : liba::Timer::Listener {
    explicit Periodic(double s) : seconds(s), timer(this) {}
    void on_timer_expired(liba::Timer* t) override {
        fired.push_back(platform::clock_now_ms());
        t->start(seconds);
    }
    double seconds;
    liba::Timer timer;
    std::vector<uint64_t> fired;
};

TEST(BeatLongRun, TimersKeepTheirPeriodAcrossTheTickCountWrapAndADay) {
    // Three seconds before the 32-bit tick count wraps.
    const uint64_t wrap = uint64_t{1} << 32;
    platform::clock_use_virtual(wrap - 3000);
    CActiveScheduler scheduler;
    Periodic fast(0.25);
    Periodic slow(1.5);
    const uint64_t begin = platform::clock_now_ms();
    fast.timer.start(fast.seconds);
    slow.timer.start(slow.seconds);
    // Millisecond steps across the wrap: every expiry at its own millisecond.
    for (int ms = 0; ms < 6000; ++ms) {
        platform::clock_advance(1);
        pump();
    }
    ASSERT_EQ(fast.fired.size(), 24u);
    for (size_t i = 0; i < fast.fired.size(); ++i)
        EXPECT_EQ(fast.fired[i], begin + 250 * (i + 1)) << "expiry " << i;
    ASSERT_EQ(slow.fired.size(), 4u);
    EXPECT_EQ(slow.fired.back(), begin + 6000);

    // Then a day in steps of a tenth of a second: no expiry is lost or comes early.
    fast.timer.stop();
    slow.fired.clear();
    const uint64_t day_begin = platform::clock_now_ms();
    for (int step = 0; step < 24 * 36000; ++step) {
        platform::clock_advance(100);
        pump();
    }
    EXPECT_EQ(slow.fired.size(), size_t{24 * 2400});
    uint64_t previous = day_begin;
    for (uint64_t t : slow.fired) {
        ASSERT_GE(t - previous, 1500u);
        ASSERT_LE(t - previous, 1600u);
        previous = t;
    }
    slow.timer.stop();
    platform::clock_use_real();
}

}  // namespace
