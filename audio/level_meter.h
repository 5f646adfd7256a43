#pragma once
// A pass-through stage of the audio chain that measures what flows through it: one peak per
// window of samples_per_sec / 15 frames of the first channel, as a level 0.0..1.0 (16-bit peaks
// scaled by 1/32768, 8-bit peaks of sample - 128 by 1/128). The history keeps about one second
// of stream time; older peaks are dropped as newer ones arrive. Blocks pass unchanged (same
// shared bytes, same format).
//
// Threads: process runs under the meter's lock (the chain takes it); the readers take it too,
// so any thread may read the levels.
#include <array>
#include <cstdint>
#include <vector>

#include "audio/pcm_chain.h"
#include "audio/pcm_data.h"

namespace audio {

class LevelMeter : public Processor<PCMData, PCMData> {
public:
    static constexpr int32_t windows_per_second = 15;

    PCMData process(const PCMData& block) override;

    // Completed windows' peaks, oldest first.
    std::vector<double> get_peaks() const;
    // The newest completed window's peak; 0.0 before the first.
    double get_last_peak() const;

private:
    void add_peak(double peak);

    // A ring of the newest peaks, so measuring on the player thread never allocates.
    std::array<double, windows_per_second> peaks_{};
    int32_t peaks_first_ = 0;  // index of the oldest peak
    int32_t peaks_count_ = 0;
    double window_peak_ = 0.0;
    int32_t window_filled_ = 0;  // frames of the current window seen so far
    int32_t window_rate_ = 0;    // the rate the current window was started with
};

}  // namespace audio
