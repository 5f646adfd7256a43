#pragma once
// Which beat is being heard: the beat stream's onset log read at the frame the device plays.
#include <cstdint>

#include "app/beat_stream.h"

struct HeardBeat {
    bool known = false;  // an onset at or before the frame is in the log
    int32_t beat = -1;   // that onset's beat within its bar
    int32_t pattern = -1;
    uint32_t onset = 0;
    bool next_known = false;  // the log holds an onset after the frame
    uint32_t next_onset = 0;
};

// onsets: oldest first, as BeatStream::recent_onsets gives them. Frames compare by signed
// difference, so the wrap of the frame count does no harm.
HeardBeat find_heard_beat(const BeatStream::Onset* onsets, int32_t count, uint32_t heard_frame);

// Where the generator will open its next beat when the log does not hold it yet: made is its
// next frame, phase its stored position (not yet brought into the period of a changed tempo).
// A position that lands inside a beat's sound under the new period opens that beat at once.
uint32_t predict_next_onset(uint32_t made, int32_t phase, int32_t period);
