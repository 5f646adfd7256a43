#include "audio/level_meter.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace audio {
namespace {

double sample_level(const uint8_t* frame, int32_t bits) {
    if (bits == 8)
        return std::abs(static_cast<int32_t>(frame[0]) - 128) / 128.0;
    const auto value = static_cast<int16_t>(static_cast<uint16_t>(frame[0] | (frame[1] << 8)));
    return std::abs(static_cast<int32_t>(value)) / 32768.0;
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
        peaks_.clear();
    }
    const int32_t window = window_rate_ / windows_per_second;
    const int32_t step = block.frame_bytes();
    const uint8_t* frame = block.data.bytes();
    for (int32_t i = 0; i < frames; ++i, frame += step) {
        window_peak_ = std::max(window_peak_, sample_level(frame, block.bits_per_sample));
        if (++window_filled_ == window) {
            add_peak(window_peak_);
            window_peak_ = 0.0;
            window_filled_ = 0;
        }
    }
    return block;
}

void LevelMeter::add_peak(double peak) {
    peaks_.push_back(peak);
    while (peaks_.size() > static_cast<size_t>(windows_per_second))
        peaks_.pop_front();
}

std::vector<double> LevelMeter::get_peaks() const {
    std::lock_guard guard(lock());
    return {peaks_.begin(), peaks_.end()};
}

double LevelMeter::get_last_peak() const {
    std::lock_guard guard(lock());
    return peaks_.empty() ? 0.0 : peaks_.back();
}

}  // namespace audio
