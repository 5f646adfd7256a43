#pragma once
// One block of interleaved little-endian PCM: the sample bytes and their format. 8-bit samples
// are unsigned (128 is silence), 16-bit samples signed. An empty block with all format fields 0
// stands for "no data available".
#include <cstdint>

#include "audio/shared_buffer.h"

namespace audio {

struct PCMData {
    liba::SharedBuffer data;
    int32_t channels = 0;
    int32_t bits_per_sample = 0;
    int32_t samples_per_sec = 0;

    PCMData() = default;
    PCMData(liba::SharedBuffer bytes, int32_t channel_count, int32_t bits, int32_t rate)
        : data(bytes), channels(channel_count), bits_per_sample(bits), samples_per_sec(rate) {}

    // Bytes per sample frame; 0 when the format is unset.
    int32_t frame_bytes() const { return channels * ((bits_per_sample + 7) / 8); }
    // Whole frames in the block (integer division); 0 for an empty block or unset format.
    int32_t frame_count() const;
    bool empty() const { return data.length() == 0; }
    bool same_format(const PCMData& other) const {
        return channels == other.channels && bits_per_sample == other.bits_per_sample &&
               samples_per_sec == other.samples_per_sec;
    }
};

}  // namespace audio
