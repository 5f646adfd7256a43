#pragma once
// The metronome's endless click stream: 44100 frames per second, mono, 16 bits, computed on
// demand. Each beat opens with sound_length frames of the accent or click sample, followed by
// silence up to the next beat.
//
// Threads: get_data runs on the player thread (inside the pull chain's locks). The UI thread
// writes tempo, pattern and phase (and may reset beat) without a lock; each is one relaxed
// atomic word, read whole at every step, so a tap correction that coincides with a request can
// be lost and the next tap corrects again. The samples are set before the stream is connected
// and not touched while it is.
#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "audio/pcm_data.h"

class BeatStream {
public:
    static constexpr int32_t sample_rate = 44100;
    static constexpr int32_t frames_per_minute = 2646000;
    static constexpr int32_t sound_length = 4410;
    static constexpr int32_t sample_block_bytes = sound_length * 2;
    static constexpr int32_t tempo_min = 30;
    static constexpr int32_t tempo_max = 240;
    static constexpr int32_t measure_count = 8;

    struct Measure {
        const wchar_t* name;
        int32_t beats_per_bar;
        int32_t accent_mask;  // bit b set: beat b of the bar takes the accent
    };
    // The measure table, indexed by the stored pattern: "-1-", "2/4", ..., "7/8".
    static const std::array<Measure, measure_count>& measures();
    // Row of the named measure, or -1 when there is none.
    static int32_t find_measure(std::wstring_view name);
    // Any pattern value brought into 0..7 (modulo 8, never negative).
    static int32_t pattern_row(int32_t pattern);
    // Frames from one beat to the next (truncating division); tempo is clamped to 30..240.
    static int32_t period_for(int32_t tempo);

    BeatStream() = default;
    BeatStream(const BeatStream&) = delete;
    BeatStream& operator=(const BeatStream&) = delete;

    // Fills out with exactly frames frames (1 channel, 16 bits, 44100 Hz) and returns it. The
    // tempo is read once per request; pattern, phase and beat at every step. out's bytes are
    // reused when it is the only holder of a block of the right size.
    audio::PCMData& get_data(audio::PCMData& out, int32_t frames);

    std::atomic<int32_t> tempo{120};
    std::atomic<int32_t> pattern{3};
    std::atomic<int32_t> phase{0};  // frames into the current beat
    std::atomic<int32_t> beat{0};   // beat within the bar, 0 = first

    // Where the beats went in the stream, so that a display can follow what is heard rather
    // than what is computed: every beat's first sound frame, counted in frames since the
    // stream was made, with the beat and the measure row it was computed with. Written by
    // get_data, readable from any thread. Frame counts wrap after 2^32 frames (27 hours):
    // compare them by their signed difference.
    struct Onset {
        uint32_t frame = 0;
        int32_t beat = 0;
        int32_t pattern = 0;
    };
    static constexpr int32_t onset_capacity = 32;
    // Frames produced so far (the frame the next request starts with).
    uint32_t frames_made() const { return frames_made_.load(std::memory_order_acquire); }
    // The last onsets, oldest first, at most max (and at most onset_capacity / 2, which a
    // concurrent writer cannot overwrite while they are read); returns how many.
    int32_t recent_onsets(Onset* out, int32_t max) const;

    // sound_length frames each; a shorter block plays silence where it has no frames.
    audio::PCMData accent_sample;
    audio::PCMData click_sample;

private:
    void log_onset(uint32_t frame, int32_t beat_index, int32_t row);

    std::atomic<uint32_t> frames_made_{0};
    std::atomic<uint32_t> onsets_written_{0};
    std::array<std::atomic<uint32_t>, onset_capacity> onset_frames_{};
    std::array<std::atomic<uint32_t>, onset_capacity> onset_beats_{};  // beat | row << 8
    bool in_sound_ = false;  // get_data's thread only: the last step wrote sound
};
