/*
 * Works out which beat the listener hears and which follows, given that the generator runs ahead
 * of the device. beat_now takes the counters of one moment, turns them into the heard frame and
 * splits the onset log there with find_heard_beat; when no later onset is logged,
 * predict_next_onset computes one from the stored position. bar_of stands apart: it picks the beat
 * count and accents an onset is displayed with.
 */
#include "app/heard_beat.h"

#include <array>
#include <mutex>

HeardBeat find_heard_beat(const BeatStream::Onset* onsets, int32_t count, uint32_t heard_frame) {
    HeardBeat h;
    for (int32_t i = 0; i < count; ++i) {
        const BeatStream::Onset& o = onsets[i];
        if (static_cast<int32_t>(o.frame - heard_frame) <= 0) {
            h.heard = o;
        } else {
            h.next = o;
            break;
        }
    }
    return h;
}

BeatStream::Onset predict_next_onset(uint32_t made, int32_t phase, int32_t beat, int32_t pattern,
                                     int32_t period) {
    const int32_t row = BeatStream::pattern_row(pattern);
    const int32_t beats = BeatStream::measures()[static_cast<size_t>(row)].beats_per_bar;
    // As the generator reads it: a beat outside the bar is the bar's first.
    auto in_bar = [beats](int32_t b) { return b >= beats || b < 0 ? 0 : b; };
    if (period <= 0)
        return {made, in_bar(beat), row};
    int32_t at = phase % period;
    if (at < 0)
        at += period;
    // Stored inside a sound: that beat goes on and the next one opens after it; a position new
    // to a sound opens a beat.
    const bool sounding = phase > 0 && phase < BeatStream::sound_length && at == phase;
    // at differs from phase once a faster tempo has cut the period below it: phase 1200 under a
    // period of 1000 gives at 200, which counts as new to a sound. The inner in_bar brings the
    // stored beat into the bar before the step, the outer one wraps the result: 3 in a four-beat
    // bar becomes 0.
    if (sounding)
        return {made + static_cast<uint32_t>(period - at), in_bar(in_bar(beat) + 1), row};
    if (at < BeatStream::sound_length)
        return {made, in_bar(beat), row};
    // Past the sound, the stored beat is already the coming one, so it is not advanced.
    return {made + static_cast<uint32_t>(period - at), in_bar(beat), row};
}

ShownBar bar_of(const BeatStream::Onset& onset, std::optional<int32_t> next_beat, int32_t pattern) {
    const auto& measures = BeatStream::measures();
    const BeatStream::Measure& own =
        measures[static_cast<size_t>(BeatStream::pattern_row(onset.pattern))];
    const BeatStream::Measure& chosen =
        measures[static_cast<size_t>(BeatStream::pattern_row(pattern))];
    const auto bar = [](const BeatStream::Measure& m) {
        return ShownBar{m.beats_per_bar, static_cast<uint32_t>(m.accent_mask)};
    };
    const auto sounds_as_in = [&onset, &own](const BeatStream::Measure& m) {
        const auto accent = [&onset](const BeatStream::Measure& x) {
            return ((x.accent_mask >> onset.beat) & 1) != 0;
        };
        // The range test must come first: accent shifts by onset.beat, which is undefined for a
        // negative one.
        return onset.beat >= 0 && onset.beat < m.beats_per_bar && accent(own) == accent(m);
    };
    // An empty next_beat does not equal 0, so an unknown follower takes the last return.
    if (next_beat == 0) {
        const int32_t beats = onset.beat + 1;
        if (chosen.beats_per_bar == beats && sounds_as_in(chosen))
            return bar(chosen);
        return {beats, static_cast<uint32_t>(own.accent_mask)};
    }
    return sounds_as_in(chosen) ? bar(chosen) : bar(own);
}

BeatNow beat_now(const BeatStream& stream, audio::PlayerPCM& player) {
    uint32_t made = 0;
    int32_t phase = 0;
    int32_t beat = 0;
    BeatNow now;
    {
        std::lock_guard guard(player.lock());
        made = stream.frames_made();
        now.heard_frame = made - static_cast<uint32_t>(player.get_buffered_samples());
        phase = stream.phase.load(std::memory_order_relaxed);
        beat = stream.beat.load(std::memory_order_relaxed);
    }
    std::array<BeatStream::Onset, 8> onsets{};
    // The lock is released by now, so the log may already hold onsets later than made.
    const int32_t count = stream.recent_onsets(onsets.data(), static_cast<int32_t>(onsets.size()));
    const HeardBeat h = find_heard_beat(onsets.data(), count, now.heard_frame);
    now.heard = h.heard;
    now.next_logged = h.next.has_value();
    now.next = h.next ? *h.next
                      : predict_next_onset(
                            made, phase, beat, stream.pattern.load(std::memory_order_relaxed),
                            BeatStream::period_for(stream.tempo.load(std::memory_order_relaxed)));
    return now;
}
