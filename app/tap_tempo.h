#pragma once
// The arithmetic of tap tempo, apart from the form that owns its state: how far one tap pulls
// the running beat, and the tempo a series of tap intervals gives. Pure functions.
#include <cstdint>
#include <optional>
#include <vector>

// A tap after a pause longer than this (seconds) only starts a new series.
inline constexpr double kTapSeriesGap = 3.0;

// The change of the generator's phase for a tap heard now: buffered_samples frames are still on
// their way to the speaker, so the beat heard next starts (buffered - phase) mod period frames
// from now. An early tap (next heard beat under half a beat away) moves the phase forward, a
// late one back, by half the distance and at most period / 20. Integer arithmetic throughout.
int32_t tap_phase_correction(int32_t period, int32_t buffered_samples, int32_t phase);

// (buffered - phase + period) mod period, never negative: frames from the moment heard now to
// the start of the next beat that will be heard.
int32_t tap_phase_diff(int32_t period, int32_t buffered_samples, int32_t phase);

// After an interval was appended: with 4 or more intervals the tempo their average gives
// (60 / average seconds, truncated, not yet clamped), and the series is trimmed to its last 5
// so the next tap averages at most 6. Fewer than 4: nothing, the series is kept.
std::optional<int32_t> tap_tempo_from_intervals(std::vector<double>& intervals);
