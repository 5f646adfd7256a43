#include "audio/level_meter.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace audio {
namespace {

#if defined(__SSE2__)
// Mono 16 bit, the metronome's own format: the distance from silence of the loudest of the first
// frames, sixteen at a time in vector registers; done tells how many were looked at (the rest is
// left to the plain loop).
int32_t vector_peak_mono16(const uint8_t* bytes, int32_t count, int32_t& done) {
    __m128i low_a = _mm_setzero_si128();
    __m128i low_b = low_a;
    __m128i high_a = low_a;
    __m128i high_b = low_a;
    done = 0;
    for (; done + 16 <= count; done += 16) {
        const auto* at = reinterpret_cast<const __m128i*>(bytes + 2 * static_cast<ptrdiff_t>(done));
        const __m128i a = _mm_loadu_si128(at);
        const __m128i b = _mm_loadu_si128(at + 1);
        low_a = _mm_min_epi16(low_a, a);
        high_a = _mm_max_epi16(high_a, a);
        low_b = _mm_min_epi16(low_b, b);
        high_b = _mm_max_epi16(high_b, b);
    }
    alignas(16) int16_t lows[8];
    alignas(16) int16_t highs[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lows), _mm_min_epi16(low_a, low_b));
    _mm_store_si128(reinterpret_cast<__m128i*>(highs), _mm_max_epi16(high_a, high_b));
    int32_t peak = 0;
    for (int k = 0; k < 8; ++k)
        peak = std::max({peak, -static_cast<int32_t>(lows[k]), static_cast<int32_t>(highs[k])});
    return peak;
}
#endif

// The largest distance from silence among count frames of the first channel. Kept in integers
// so the per-frame loop is a plain max; the level is made once per run of frames (dividing by a
// positive constant keeps the order, so the peak is the same).
int32_t raw_peak(const uint8_t* frame, int32_t count, int32_t step, int32_t bits) {
    int32_t peak = 0;
    if (bits == 8) {
        for (int32_t i = 0; i < count; ++i, frame += step)
            peak = std::max(peak, std::abs(static_cast<int32_t>(frame[0]) - 128));
        return peak;
    }
    int32_t i = 0;
#if defined(__SSE2__)
    if (step == 2 && count >= 32) {
        peak = vector_peak_mono16(frame, count, i);
        frame += static_cast<ptrdiff_t>(i) * step;
    }
#endif
    for (; i < count; ++i, frame += step) {
        const auto value = static_cast<int16_t>(static_cast<uint16_t>(frame[0] | (frame[1] << 8)));
        peak = std::max(peak, std::abs(static_cast<int32_t>(value)));
    }
    return peak;
}

}  // namespace

PCMData LevelMeter::process(const PCMData& block) {
    std::lock_guard guard(lock());
    const int32_t frames = block.frame_count();
    if (frames == 0 || (block.bits_per_sample != 8 && block.bits_per_sample != 16) ||
        block.samples_per_sec < windows_per_second) {
        return block;
    }
    if (block.samples_per_sec != window_rate_) {
        window_rate_ = block.samples_per_sec;
        window_peak_ = 0.0;
        window_filled_ = 0;
        peaks_first_ = 0;
        peaks_count_ = 0;
    }
    const int32_t window = window_rate_ / windows_per_second;
    const int32_t step = block.frame_bytes();
    const uint8_t* frame = block.data.bytes();
    const double full_scale = block.bits_per_sample == 8 ? 128.0 : 32768.0;
    for (int32_t i = 0; i < frames;) {
        const int32_t n = std::min(frames - i, window - window_filled_);
        const double level = raw_peak(frame, n, step, block.bits_per_sample) / full_scale;
        window_peak_ = std::max(window_peak_, level);
        frame += static_cast<ptrdiff_t>(n) * step;
        i += n;
        window_filled_ += n;
        if (window_filled_ == window) {
            add_peak(window_peak_);
            window_peak_ = 0.0;
            window_filled_ = 0;
        }
    }
    return block;
}

void LevelMeter::add_peak(double peak) {
    const int32_t capacity = windows_per_second;
    if (peaks_count_ < capacity) {
        peaks_[static_cast<size_t>((peaks_first_ + peaks_count_) % capacity)] = peak;
        ++peaks_count_;
        return;
    }
    peaks_[static_cast<size_t>(peaks_first_)] = peak;  // the oldest makes way
    peaks_first_ = (peaks_first_ + 1) % capacity;
}

std::vector<double> LevelMeter::get_peaks() const {
    std::lock_guard guard(lock());
    std::vector<double> peaks;
    peaks.reserve(static_cast<size_t>(peaks_count_));
    for (int32_t i = 0; i < peaks_count_; ++i)
        peaks.push_back(peaks_[static_cast<size_t>((peaks_first_ + i) % windows_per_second)]);
    return peaks;
}

double LevelMeter::get_last_peak() const {
    std::lock_guard guard(lock());
    if (peaks_count_ == 0)
        return 0.0;
    return peaks_[static_cast<size_t>((peaks_first_ + peaks_count_ - 1) % windows_per_second)];
}

}  // namespace audio
