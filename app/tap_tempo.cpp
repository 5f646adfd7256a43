#include "app/tap_tempo.h"

#include <algorithm>

int32_t tap_phase_diff(int32_t period, int32_t buffered_samples, int32_t phase) {
    if (period <= 0)
        return 0;
    // Widened: a corrected phase may lie outside the period until the generator wraps it.
    const int64_t p = period;
    int64_t diff = (static_cast<int64_t>(buffered_samples) - phase + p) % p;
    if (diff < 0)
        diff += p;
    return static_cast<int32_t>(diff);
}

int32_t tap_phase_correction(int32_t period, int32_t buffered_samples, int32_t phase) {
    if (period <= 0)
        return 0;
    const int64_t p = period;
    const int64_t diff = tap_phase_diff(period, buffered_samples, phase);
    const int64_t step = p / 20;
    if (diff < p / 2)
        return static_cast<int32_t>(std::min(step, diff / 2));
    return static_cast<int32_t>(-std::min(step, (p - diff) / 2));
}

std::optional<int32_t> tap_tempo_from_intervals(std::vector<double>& intervals) {
    if (intervals.size() < 4)
        return std::nullopt;
    double sum = 0;
    for (double d : intervals)
        sum += d;
    const double average = sum / static_cast<double>(intervals.size());
    const double bpm = average > 0 ? 60.0 / average : 1e9;
    // Clamped here only so the conversion stays defined; the caller clamps to 30..240.
    const auto tempo = static_cast<int32_t>(std::clamp(bpm, -1e9, 1e9));
    while (intervals.size() >= 6)
        intervals.erase(intervals.begin());
    return tempo;
}
