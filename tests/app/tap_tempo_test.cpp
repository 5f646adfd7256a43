// Tap tempo arithmetic: the tempo a series gives and how far a tap pulls the beat.
#include "app/tap_tempo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TapTempo, SeriesGivesTempoFromTheFifthTapOn) {
    struct Case {
        double interval;
        int32_t tempo;
    };
    for (const Case c : {Case{0.5, 120}, Case{0.4, 150}, Case{0.2, 300}, Case{2.5, 24},
                         Case{1.0, 60}, Case{0.333, 180}}) {
        SCOPED_TRACE(c.interval);
        std::vector<double> series;
        for (int tap = 2; tap <= 4; ++tap) {
            series.push_back(c.interval);
            EXPECT_FALSE(tap_tempo_from_intervals(series).has_value()) << "tap " << tap;
        }
        series.push_back(c.interval);
        EXPECT_EQ(tap_tempo_from_intervals(series), c.tempo);
    }
}

TEST(TapTempo, AveragesTheLastFourToSixIntervals) {
    std::vector<double> series = {1.0, 1.0, 1.0, 1.0};
    EXPECT_EQ(tap_tempo_from_intervals(series), 60);
    series.push_back(0.5);  // 4.5 / 5 = 0.9 s
    EXPECT_EQ(tap_tempo_from_intervals(series), 66);
    series.push_back(0.5);  // six: 5.0 / 6, then the oldest goes
    EXPECT_EQ(tap_tempo_from_intervals(series), 72);
    EXPECT_EQ(series.size(), 5u);
    for (int i = 0; i < 10; ++i) {
        series.push_back(0.25);
        tap_tempo_from_intervals(series);
        EXPECT_LE(series.size(), 5u);
    }
    series.push_back(0.25);
    EXPECT_EQ(tap_tempo_from_intervals(series), 240);
}

TEST(TapTempo, PullTowardsTheTapIsHalfTheDistanceAtMostOneTwentieth) {
    struct Case {
        int32_t period, buffered, phase, correction;
    };
    // period 44100 (60 BPM): step 2205, half period 22050.
    for (const Case c : {
             Case{44100, 0, 44000, 50},      // next heard beat 100 frames away: early tap
             Case{44100, 0, 30000, 2205},    // 14100 away: capped at the step
             Case{44100, 0, 100, -50},       // heard beat 100 frames ago: late tap
             Case{44100, 0, 10000, -2205},   // capped
             Case{44100, 13230, 13130, 50},  // buffered frames shift the heard position
             Case{44100, 13230, 13330, -50}, Case{44100, 0, 0, 0},  // exactly on the beat
             Case{44100, 0, -100, 50},    // phase pulled below 0 by an earlier tap
             Case{44100, 0, 44200, -50},  // or past the period
             Case{11025, 0, 11000, 12},   // 240 BPM: 25 away, half is 12
         }) {
        SCOPED_TRACE(testing::Message() << c.period << " " << c.buffered << " " << c.phase);
        EXPECT_EQ(tap_phase_correction(c.period, c.buffered, c.phase), c.correction);
    }
}

}  // namespace
