/*
 * Counts whole frames; 10 bytes of 16-bit stereo give 10 / 4 = 2.
 */
#include "audio/pcm_data.h"

namespace audio {

int32_t PCMData::frame_count() const {
    int32_t per_frame = frame_bytes();
    if (data.length() == 0 || per_frame <= 0)
        return 0;
    return data.length() / per_frame;
}

}  // namespace audio
