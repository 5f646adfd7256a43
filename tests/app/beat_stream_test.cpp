#include "app/beat_stream.h"
#include "app/heard_beat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace {

constexpr int32_t kSound = BeatStream::sound_length;

// Accent frame i holds i + 1, click frame i holds -(i + 1): every frame of the stream tells
// which sample and which frame of it was copied.
audio::PCMData make_sample(int sign) {
    std::vector<int16_t> frames(kSound);
    for (int32_t i = 0; i < kSound; ++i)
        frames[i] = static_cast<int16_t>(sign * (i + 1));
    return audio::PCMData(liba::SharedBuffer(frames.data(), kSound * 2), 1, 16, 44100);
}

std::vector<int16_t> frames_of(const audio::PCMData& block) {
    std::vector<int16_t> out(static_cast<size_t>(block.data.length() / 2));
    if (!out.empty())
        std::memcpy(out.data(), block.data.bytes(), out.size() * 2);
    return out;
}

// What the stream must hold at frame f counted from the start of a bar, for a steady tempo and
// measure: worked out from the beat grid, not from the generator's steps.
int16_t expected_frame(int64_t f, int32_t tempo, int32_t pattern) {
    const int64_t period = 2646000 / tempo;
    const BeatStream::Measure& m = BeatStream::measures()[static_cast<size_t>(pattern)];
    const int64_t in_beat = f % period;
    const int64_t beat = (f / period) % m.beats_per_bar;
    if (in_beat >= kSound)
        return 0;
    const bool accent = (m.accent_mask >> beat) & 1;
    return static_cast<int16_t>((accent ? 1 : -1) * (in_beat + 1));
}

class BeatStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        stream.accent_sample = make_sample(1);
        stream.click_sample = make_sample(-1);
    }
    void set(int32_t tempo, int32_t pattern, int32_t phase = 0, int32_t beat = 0) {
        stream.tempo = tempo;
        stream.pattern = pattern;
        stream.phase = phase;
        stream.beat = beat;
    }
    std::vector<int16_t> pull(int32_t frames) {
        audio::PCMData block;
        stream.get_data(block, frames);
        EXPECT_EQ(block.channels, 1);
        EXPECT_EQ(block.bits_per_sample, 16);
        EXPECT_EQ(block.samples_per_sec, 44100);
        EXPECT_EQ(block.frame_count(), frames);
        return frames_of(block);
    }

    BeatStream stream;
};

TEST(BeatStreamPeriod, IsFramesPerMinuteOverTempoTruncatedAndClamped) {
    const struct {
        int32_t tempo, period;
    } cases[] = {{60, 44100}, {120, 22050}, {240, 11025}, {97, 27278},
                 {30, 88200}, {0, 88200},   {-5, 88200},  {1000, 11025}};
    for (const auto& c : cases) {
        EXPECT_EQ(BeatStream::period_for(c.tempo), c.period) << "tempo " << c.tempo;
    }
}

TEST(BeatStreamMeasures, TableNamesAndPatternRows) {
    const wchar_t* names[] = {L"-1-", L"2/4", L"3/4", L"4/4", L"5/8", L"3+2", L"6/8", L"7/8"};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(BeatStream::find_measure(names[i]), i);
    EXPECT_EQ(BeatStream::find_measure(L"9/8"), -1);
    EXPECT_EQ(BeatStream::find_measure(L""), -1);
    EXPECT_EQ(BeatStream::measures()[5].accent_mask, 5);
    const struct {
        int32_t pattern, row;
    } rows[] = {{0, 0}, {7, 7}, {8, 0}, {11, 3}, {-1, 7}, {-8, 0}, {-9, 7}};
    for (const auto& r : rows)
        EXPECT_EQ(BeatStream::pattern_row(r.pattern), r.row) << r.pattern;
}

TEST_F(BeatStreamTest, FourFourAtSixtyPlacesAccentThenThreeClicks) {
    set(60, 3);
    const std::vector<int16_t> out = pull(176400);
    for (int32_t f = 0; f < 176400; ++f) {
        int16_t want = 0;
        if (f < kSound)
            want = static_cast<int16_t>(f + 1);
        for (int32_t start : {44100, 88200, 132300}) {
            if (f >= start && f < start + kSound)
                want = static_cast<int16_t>(-(f - start + 1));
        }
        ASSERT_EQ(out[static_cast<size_t>(f)], want) << "frame " << f;
    }
    const std::vector<int16_t> next = pull(10);
    EXPECT_EQ(next[0], 1) << "the next bar starts with the accent";
    EXPECT_EQ(next[9], 10);
}

TEST_F(BeatStreamTest, EveryTempoAndMeasureMatchesTheBeatGrid) {
    for (int32_t pattern = 0; pattern < 8; ++pattern) {
        const int32_t beats = BeatStream::measures()[static_cast<size_t>(pattern)].beats_per_bar;
        for (int32_t tempo : {30, 60, 97, 120, 173, 240}) {
            set(tempo, pattern);
            const int32_t length = BeatStream::period_for(tempo) * (beats + 1) + 100;
            const std::vector<int16_t> out = pull(length);
            for (int32_t f = 0; f < length; ++f) {
                ASSERT_EQ(out[static_cast<size_t>(f)], expected_frame(f, tempo, pattern))
                    << "tempo " << tempo << " pattern " << pattern << " frame " << f;
            }
        }
    }
}

// Starting in the silence of a bar's last beat (beat already counts past its sound), just
// before the bar's end, covers the wrap to the accent, a whole beat and the next beat's sound,
// with requests of one frame each.
TEST_F(BeatStreamTest, OneFrameRequestsGiveTheSameStreamForEveryTempoAndMeasure) {
    for (int32_t pattern = 0; pattern < 8; ++pattern) {
        const int32_t beats = BeatStream::measures()[static_cast<size_t>(pattern)].beats_per_bar;
        for (int32_t tempo = 30; tempo <= 240; ++tempo) {
            const int32_t period = BeatStream::period_for(tempo);
            const int32_t start_phase = period - 3000;
            const int32_t length = 3000 + period + kSound + 50;
            set(tempo, pattern, start_phase, beats);
            const std::vector<int16_t> whole = pull(length);

            set(tempo, pattern, start_phase, beats);
            audio::PCMData block;
            const int64_t bar_offset = static_cast<int64_t>(beats - 1) * period + start_phase;
            for (int32_t f = 0; f < length; ++f) {
                stream.get_data(block, 1);
                const int16_t one = *reinterpret_cast<const int16_t*>(block.data.bytes());
                ASSERT_EQ(one, whole[static_cast<size_t>(f)])
                    << "tempo " << tempo << " pattern " << pattern << " frame " << f;
                ASSERT_EQ(one, expected_frame(bar_offset + f, tempo, pattern))
                    << "tempo " << tempo << " pattern " << pattern << " frame " << f;
            }
        }
    }
}

TEST_F(BeatStreamTest, ThreePlusTwoAccentsFirstAndThirdBeats) {
    set(120, 5);
    const std::vector<int16_t> out = pull(22050 * 10);
    const bool accented[] = {true, false, true, false, false};
    for (int32_t b = 0; b < 10; ++b) {
        const int16_t first = out[static_cast<size_t>(b * 22050)];
        EXPECT_EQ(first, accented[b % 5] ? 1 : -1) << "beat " << b;
    }
}

TEST_F(BeatStreamTest, TempoChangeKeepsThePositionWithinTheNewPeriod) {
    set(60, 3, 30000, 1);  // silence after the first beat's sound
    stream.tempo = 240;
    const std::vector<int16_t> out = pull(3075 + 5);
    EXPECT_EQ(stream.phase.load(), 7950 + 3075 + 5 - 11025);
    for (int32_t f = 0; f < 3075; ++f)
        ASSERT_EQ(out[static_cast<size_t>(f)], 0) << f;
    EXPECT_EQ(out[3075], -1) << "the next beat (a click) follows 3075 frames later";
}

TEST_F(BeatStreamTest, MeasureChangePastTheBarEndRestartsWithTheAccent) {
    set(120, 3);
    pull(22050 + 5000);  // silence after the second beat: beat 2 comes next
    EXPECT_EQ(stream.beat.load(), 2);
    stream.pattern = 1;  // "2/4"
    const std::vector<int16_t> out = pull(22050);
    EXPECT_EQ(out[22050 - 5000], 1) << "beat 0 of the new bar: the accent";
}

TEST_F(BeatStreamTest, MeasureChangeDuringASoundAppliesToTheRestOfIt) {
    set(120, 3, 0, 1);  // beat 1 of "4/4" is a click
    pull(100);
    stream.pattern = 0;  // "-1-": every beat accented, beat 1 is past its bar
    const std::vector<int16_t> out = pull(100);
    EXPECT_EQ(out[0], 101) << "the rest of the sound comes from the accent";
}

TEST_F(BeatStreamTest, PhaseOutsideThePeriodIsBroughtBackBeforeAnyFrame) {
    const int32_t period = 22050;
    const struct {
        int32_t phase;
        int16_t first;
    } cases[] = {{-100, 0}, {-period, 1}, {period + 5, 6}, {3 * period + 4409, 4410}};
    for (const auto& c : cases) {
        set(120, 0, c.phase, 0);
        EXPECT_EQ(pull(1)[0], c.first) << "phase " << c.phase;
    }
    set(120, 0, -100, 0);
    const std::vector<int16_t> out = pull(101);
    EXPECT_EQ(out[100], 1) << "a phase 100 frames before the beat reaches it after 100 frames";
}

TEST_F(BeatStreamTest, OutOfRangePatternAndBeatAreSafe) {
    set(120, 13, 0, 40);  // row 5, beat past the bar
    const std::vector<int16_t> out = pull(22050 * 3);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[22050], -1);
    EXPECT_EQ(out[44100], 1);
    set(120, -3, 0, -2);  // row 5 again; a negative beat starts the bar
    EXPECT_EQ(pull(1)[0], 1);
}

TEST_F(BeatStreamTest, SilentOrMissingSamplesSilenceOnlyTheirBeats) {
    stream.accent_sample =
        audio::PCMData(liba::SharedBuffer(std::vector<uint8_t>(8820).data(), 8820), 1, 16, 44100);
    set(120, 1);
    std::vector<int16_t> out = pull(44100);
    for (int32_t f = 0; f < kSound; ++f)
        ASSERT_EQ(out[static_cast<size_t>(f)], 0) << f;
    EXPECT_EQ(out[22050], -1);
    EXPECT_EQ(out[22050 + kSound - 1], -kSound);

    stream.click_sample = audio::PCMData();  // never loaded: no bytes at all
    stream.accent_sample = make_sample(1);
    set(120, 1);
    out = pull(44100);
    EXPECT_EQ(out[0], 1);
    for (int32_t f = 22050; f < 22050 + kSound; ++f)
        ASSERT_EQ(out[static_cast<size_t>(f)], 0) << f;
}

TEST_F(BeatStreamTest, ZeroFramesGiveAnEmptyBlockWithTheStreamFormat) {
    audio::PCMData block;
    stream.get_data(block, 0);
    EXPECT_EQ(block.data.length(), 0);
    EXPECT_EQ(block.channels, 1);
    EXPECT_EQ(block.samples_per_sec, 44100);
    EXPECT_EQ(stream.phase.load(), 0);
}

TEST_F(BeatStreamTest, BlockStillHeldByAConsumerIsNotOverwritten) {
    set(120, 3);
    audio::PCMData block;
    stream.get_data(block, 100);
    const audio::PCMData held = block;  // e.g. the player's current block
    stream.get_data(block, 100);
    EXPECT_EQ(frames_of(held)[0], 1);
    EXPECT_EQ(frames_of(block)[0], 101);
}

// The onset log: every beat's first sound frame with its beat and measure, however the stream is
// asked for, and a tempo change that cuts into a beat's sound logs the beat at the first frame
// of the sound that is written.
struct OnsetCase {
    const char* name;
    int32_t tempo, pattern;
    int32_t request;  // frames per request
};

class OnsetLogTest : public BeatStreamTest, public ::testing::WithParamInterface<OnsetCase> {};

TEST_P(OnsetLogTest, LogsEveryBeatWhereTheGridPutsIt) {
    const OnsetCase& c = GetParam();
    set(c.tempo, c.pattern);
    const int32_t period = BeatStream::period_for(c.tempo);
    const auto& m = BeatStream::measures()[static_cast<size_t>(c.pattern)];
    audio::PCMData block;
    std::vector<BeatStream::Onset> seen;
    const int32_t total = period * 9 + 100;
    for (int32_t done = 0; done < total;) {
        const int32_t n = std::min(c.request, total - done);
        stream.get_data(block, n);
        done += n;
        ASSERT_EQ(stream.frames_made(), static_cast<uint32_t>(done));
        BeatStream::Onset last[16];
        const int32_t k = stream.recent_onsets(last, 16);
        for (int32_t i = 0; i < k; ++i) {
            if (seen.empty() || static_cast<int32_t>(last[i].frame - seen.back().frame) > 0)
                seen.push_back(last[i]);
        }
    }
    ASSERT_EQ(seen.size(), 10u);
    for (size_t b = 0; b < seen.size(); ++b) {
        EXPECT_EQ(seen[b].frame, b * static_cast<uint32_t>(period)) << "beat " << b;
        EXPECT_EQ(seen[b].beat, static_cast<int32_t>(b) % m.beats_per_bar) << "beat " << b;
        EXPECT_EQ(seen[b].pattern, c.pattern);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grids, OnsetLogTest,
    ::testing::Values(OnsetCase{"Tempo60Measure4of4InOneBlock", 60, 3, 1 << 22},
                      OnsetCase{"Tempo97Measure3plus2InPulls", 97, 5, 4096},
                      OnsetCase{"Tempo240MeasureOfOneInSingleFrames", 240, 0, 1},
                      OnsetCase{"Tempo30Measure7of8InOddBlocks", 30, 7, 4409}),
    test_support::CaseName{});

TEST_F(BeatStreamTest, TempoChangeIntoASoundLogsTheBeatWhereItsSoundStarts) {
    set(60, 3);
    audio::PCMData block;
    stream.get_data(block, 30000);  // beat 0 at frame 0, then silence
    stream.tempo = 240;             // 30000 mod 11025 = 7950: silence up to beat 1 at 33075
    stream.get_data(block, 10000);  // beat 1's sound, then silence: phase 6925
    stream.get_data(block, 3075);   // phase 10000, at frame 43075
    stream.phase = 1000;            // moved into a sound, as a tap may: beat 2 heard from here
    stream.get_data(block, 100);
    BeatStream::Onset last[8];
    ASSERT_EQ(stream.recent_onsets(last, 8), 3);
    EXPECT_EQ(last[1].frame, 33075u);
    EXPECT_EQ(last[1].beat, 1);
    EXPECT_EQ(last[2].frame, 43075u);
    EXPECT_EQ(last[2].beat, 2);

    stream.get_data(block, 20000);  // beat 2 ends, beat 3 at 53100, phase 10075 at 63175
    stream.tempo = 120;
    stream.phase = 22050 + 2000;  // wraps into the sound of the bar's first beat
    stream.get_data(block, 10);
    ASSERT_EQ(stream.recent_onsets(last, 8), 5);
    EXPECT_EQ(last[3].frame, 53100u);
    EXPECT_EQ(last[3].beat, 3);
    EXPECT_EQ(last[4].frame, 63175u);
    EXPECT_EQ(last[4].beat, 0);
    EXPECT_EQ(stream.frames_made(), 63185u);
}

// The beat heard at a frame: the last onset at or before it, and the next one if logged. Frame
// counts wrap, so a log that runs across 2^32 reads the same.
struct HeardCase {
    const char* name;
    uint32_t base;  // added to every frame
    uint32_t heard;
    bool known;
    int32_t beat;
    bool next_known;
    uint32_t next;
};

class HeardBeatTest : public ::testing::TestWithParam<HeardCase> {};

TEST_P(HeardBeatTest, LastOnsetAtOrBeforeTheFrame) {
    const HeardCase& c = GetParam();
    const BeatStream::Onset log[] = {
        {c.base + 1000, 0, 3}, {c.base + 23050, 1, 3}, {c.base + 45100, 2, 3}};
    const HeardBeat h = find_heard_beat(log, 3, c.base + c.heard);
    ASSERT_EQ(h.heard.has_value(), c.known);
    if (c.known) {
        EXPECT_EQ(h.heard->beat, c.beat);
        EXPECT_EQ(h.heard->pattern, 3);
    }
    ASSERT_EQ(h.next.has_value(), c.next_known);
    if (c.next_known) {
        EXPECT_EQ(h.next->frame, c.base + c.next);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, HeardBeatTest,
    ::testing::Values(HeardCase{"BeforeTheFirst", 0, 999, false, -1, true, 1000},
                      HeardCase{"OnAnOnset", 0, 1000, true, 0, true, 23050},
                      HeardCase{"OneFrameBeforeTheNext", 0, 23049, true, 0, true, 23050},
                      HeardCase{"AfterTheLast", 0, 50000, true, 2, false, 0},
                      HeardCase{"AcrossTheWrap", 0xFFFFF000u, 23050, true, 1, true, 45100}),
    test_support::CaseName{});

TEST(HeardBeat, EmptyLogKnowsNothing) {
    const HeardBeat h = find_heard_beat(nullptr, 0, 5);
    EXPECT_FALSE(h.heard);
    EXPECT_FALSE(h.next);
}

// Where the generator opens its next beat, and which beat of which bar, from its stored position
// and the period and measure it will use.
struct PredictCase {
    const char* name;
    int32_t phase, beat, pattern, period;
    uint32_t want;  // frames after made
    int32_t want_beat;
};

class PredictTest : public ::testing::TestWithParam<PredictCase> {};

TEST_P(PredictTest, NextOnsetFromThePosition) {
    const PredictCase& c = GetParam();
    const BeatStream::Onset o = predict_next_onset(1000000, c.phase, c.beat, c.pattern, c.period);
    EXPECT_EQ(o.frame, 1000000 + c.want);
    EXPECT_EQ(o.beat, c.want_beat);
    EXPECT_EQ(o.pattern, BeatStream::pattern_row(c.pattern));
}

INSTANTIATE_TEST_SUITE_P(
    Positions, PredictTest,
    ::testing::Values(PredictCase{"AtABeat", 0, 2, 3, 22050, 0, 2},
                      // The beat sounding goes on; the one after it opens next.
                      PredictCase{"InsideASound", 100, 2, 3, 22050, 21950, 3},
                      PredictCase{"InsideTheLastSoundOfTheBar", 100, 3, 3, 22050, 21950, 0},
                      PredictCase{"InTheSilence", 10000, 1, 3, 22050, 12050, 1},
                      // A shorter period: 30000 mod 11025 = 7950, in the silence.
                      PredictCase{"WrapsIntoTheSilence", 30000, 1, 3, 11025, 3075, 1},
                      // 24050 mod 22050 = 2000: the position lands in a sound, which opens now.
                      PredictCase{"WrapsIntoASound", 24050, 1, 3, 22050, 0, 1},
                      PredictCase{"MovedBackBeforeTheBeat", -100, 1, 3, 22050, 100, 1},
                      // Beat 4 of 6/8 after a change to 2/4 (and a pattern stored out of range).
                      PredictCase{"ABeatPastAShorterBar", 10000, 4, 9, 22050, 12050, 0},
                      PredictCase{"InsideASoundOfAShorterBar", 100, 4, 1, 22050, 21950, 1}),
    test_support::CaseName{});

}  // namespace

// The bar a beat shows in once another measure is chosen: the chosen one when the beat sounds
// the same there, else the one it was computed in; and when the beat after it opens a bar, a bar
// of the beats heard.
struct BarCase {
    const char* name;
    int32_t beat, computed_in, chosen;
    int32_t next_beat;  // -1: not known
    int32_t want_beats;
    uint32_t want_accents;
};

class ChosenBarTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(ChosenBarTest, ShowsTheBarAsItSounds) {
    const BarCase& c = GetParam();
    const ShownBar bar =
        bar_of({5000, c.beat, c.computed_in},
               c.next_beat < 0 ? std::nullopt : std::optional<int32_t>(c.next_beat), c.chosen);
    EXPECT_EQ(bar.beats, c.want_beats);
    EXPECT_EQ(bar.accents, c.want_accents);
}

// Rows: 0 "-1-", 1 "2/4", 2 "3/4", 3 "4/4", 4 "5/8", 5 "3+2" (accents on beats 1 and 3), 7 "7/8".
INSTANTIATE_TEST_SUITE_P(
    Measures, ChosenBarTest,
    ::testing::Values(BarCase{"FirstBeatInAnyBar", 0, 7, 3, 1, 4, 1},
                      BarCase{"WithinALongerBar", 2, 3, 4, 3, 5, 1},
                      BarCase{"PastTheEndOfAShorterBar", 3, 3, 2, 0, 4, 1},
                      BarCase{"AClickThatIsAnAccentThere", 2, 4, 5, 3, 5, 1},
                      BarCase{"AnAccentThatIsAClickThere", 2, 5, 4, 3, 5, 5},
                      BarCase{"AClickInBoth", 1, 5, 3, 2, 4, 1},
                      BarCase{"TheNextNotKnown", 1, 5, 3, -1, 4, 1},
                      // A stored pattern out of range is the row it wraps to.
                      BarCase{"ChosenOutOfRange", 0, 3, 8, 0, 1, 1},
                      // The bar ended before a longer measure was chosen during its last beat.
                      BarCase{"EndedBeforeALongerBarWasChosen", 2, 2, 3, 0, 3, 1},
                      // 5/8, then 4/4 on its fourth beat (which ends it there), then 3/4.
                      BarCase{"EndedByAMeasureChosenBefore", 3, 4, 2, 0, 4, 1},
                      BarCase{"EndsAsTheChosenBar", 3, 4, 3, 0, 4, 1}),
    test_support::CaseName{});
