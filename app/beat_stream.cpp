/*
 * Divides each request into steps that belong either to a beat's sound or to the silence after it,
 * carrying the position across requests in phase and beat. get_data turns the tempo into a period,
 * fills the block step by step and has log_onset note where sounds begin. It then publishes the
 * frame total, which other threads combine with recent_onsets. The running state has no lock, so
 * only one thread at a time may call get_data.
 */
#include "app/beat_stream.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::array<BeatStream::Measure, BeatStream::measure_count> kMeasures{{
    {L"-1-", 1, 1},
    {L"2/4", 2, 1},
    {L"3/4", 3, 1},
    {L"4/4", 4, 1},
    {L"5/8", 5, 1},
    {L"3+2", 5, 5},
    {L"6/8", 6, 1},
    {L"7/8", 7, 1},
}};

// Copies frames [first, first + n) of a sample; frames the sample does not hold are silent.
void copy_sample(uint8_t* out, const audio::PCMData& sample, int32_t first, int32_t n) {
    const int32_t have = sample.data.length() / 2;
    // Past the sample's end the difference is negative and clamps to 0. With 1000 frames held,
    // first 900 and n 300, 100 frames are copied and 200 zeroed.
    const int32_t from_sample = std::clamp(have - first, 0, n);
    if (from_sample > 0) {
        std::memcpy(out, sample.data.bytes() + static_cast<size_t>(first) * 2,
                    static_cast<size_t>(from_sample) * 2);
    }
    if (from_sample < n) {
        std::memset(out + static_cast<size_t>(from_sample) * 2, 0,
                    static_cast<size_t>(n - from_sample) * 2);
    }
}

}  // namespace

const std::array<BeatStream::Measure, BeatStream::measure_count>& BeatStream::measures() {
    return kMeasures;
}

int32_t BeatStream::find_measure(std::wstring_view name) {
    for (int32_t i = 0; i < measure_count; ++i) {
        if (name == kMeasures[static_cast<size_t>(i)].name)
            return i;
    }
    return -1;
}

int32_t BeatStream::pattern_row(int32_t pattern) {
    int32_t row = pattern % measure_count;
    return row < 0 ? row + measure_count : row;
}

int32_t BeatStream::period_for(int32_t bpm) {
    // The clamp also rules out a division by zero. 240 gives 11025 frames, still more than
    // sound_length, so every beat has a silent part.
    return frames_per_minute / std::clamp(bpm, tempo_min, tempo_max);
}

audio::PCMData& BeatStream::get_data(audio::PCMData& out, int32_t frames) {
    frames = std::max(frames, 0);
    const int32_t bytes = frames * 2;
    // A block with another holder is replaced, not overwritten, so that holder keeps its frames.
    if (out.data.length() != bytes || out.data.use_count() != 1)
        out.data = liba::SharedBuffer(bytes);
    out.channels = 1;
    out.bits_per_sample = 16;
    out.samples_per_sec = sample_rate;
    if (frames == 0)
        return out;

    const int32_t period = period_for(tempo.load(std::memory_order_relaxed));
    const uint32_t made = frames_made_.load(std::memory_order_relaxed);
    uint8_t* dest = out.data.writable();
    int32_t left = frames;
    while (left > 0) {
        // phase equals period after a beat's last step and can exceed it when the tempo rises:
        // 50000 frames into a beat at 40, then 120, gives 50000 % 22050 = 5900.
        int32_t at = phase.load(std::memory_order_relaxed) % period;
        if (at < 0)
            at += period;
        const Measure& measure =
            kMeasures[static_cast<size_t>(pattern_row(pattern.load(std::memory_order_relaxed)))];
        int32_t current = beat.load(std::memory_order_relaxed);
        if (current >= measure.beats_per_bar || current < 0)
            current = 0;

        int32_t n;
        if (at < sound_length) {
            // A sound cut off by the end of a request continues in the next; in_sound_ keeps it
            // from being logged twice.
            if (!in_sound_) {
                log_onset(made + static_cast<uint32_t>(frames - left), current,
                          pattern_row(pattern.load(std::memory_order_relaxed)));
                in_sound_ = true;
            }
            n = std::min({left, sound_length - at, period - at});
            const bool accent = ((measure.accent_mask >> current) & 1) != 0;
            copy_sample(dest, accent ? accent_sample : click_sample, at, n);
            at += n;
            // The beat advances when its sound ends, so during the silence beat already means the
            // next one. In 3/4 the last sound stores 3, which the next step takes as 0.
            if (at == sound_length)
                ++current;
        } else {
            in_sound_ = false;
            n = std::min(left, period - at);
            std::memset(dest, 0, static_cast<size_t>(n) * 2);
            at += n;
        }
        phase.store(at, std::memory_order_relaxed);
        beat.store(current, std::memory_order_relaxed);
        dest += static_cast<size_t>(n) * 2;
        left -= n;
    }
    // Stored after the onsets, so a thread that acquires this total also sees what was logged for
    // it.
    frames_made_.store(made + static_cast<uint32_t>(frames), std::memory_order_release);
    return out;
}

void BeatStream::log_onset(uint32_t frame, int32_t beat_index, int32_t row) {
    const uint32_t n = onsets_written_.load(std::memory_order_relaxed);
    const size_t slot = n % onset_capacity;
    onset_frames_[slot].store(frame, std::memory_order_relaxed);
    onset_beats_[slot].store(static_cast<uint32_t>(beat_index) | static_cast<uint32_t>(row) << 8,
                             std::memory_order_relaxed);
    // Raised only once the slot is filled; the release pairs with the acquire in recent_onsets.
    onsets_written_.store(n + 1, std::memory_order_release);
}

int32_t BeatStream::recent_onsets(Onset* out, int32_t max) const {
    const uint32_t written = onsets_written_.load(std::memory_order_acquire);
    const auto count =
        static_cast<int32_t>(std::min<uint32_t>({written, static_cast<uint32_t>(std::max(max, 0)),
                                                 static_cast<uint32_t>(onset_capacity / 2)}));
    for (int32_t i = 0; i < count; ++i) {
        // With 40 written and 4 wanted, this visits entries 36 to 39, in slots 4 to 7.
        const size_t slot = (written - static_cast<uint32_t>(count - i)) % onset_capacity;
        const uint32_t info = onset_beats_[slot].load(std::memory_order_relaxed);
        out[i] = Onset{onset_frames_[slot].load(std::memory_order_relaxed),
                       static_cast<int32_t>(info & 0xFF), static_cast<int32_t>(info >> 8)};
    }
    return count;
}
