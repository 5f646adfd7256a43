#include "app/heard_beat.h"

HeardBeat find_heard_beat(const BeatStream::Onset* onsets, int32_t count, uint32_t heard_frame) {
    HeardBeat h;
    for (int32_t i = 0; i < count; ++i) {
        const BeatStream::Onset& o = onsets[i];
        if (static_cast<int32_t>(o.frame - heard_frame) <= 0) {
            h.known = true;
            h.beat = o.beat;
            h.pattern = o.pattern;
            h.onset = o.frame;
        } else {
            h.next_known = true;
            h.next_onset = o.frame;
            break;
        }
    }
    return h;
}

uint32_t predict_next_onset(uint32_t made, int32_t phase, int32_t period) {
    if (period <= 0)
        return made;
    int32_t at = phase % period;
    if (at < 0)
        at += period;
    // Stored inside a sound: that beat goes on; a position new to a sound opens a beat.
    const bool sounding = phase > 0 && phase < BeatStream::sound_length && at == phase;
    if (!sounding && at < BeatStream::sound_length)
        return made;
    return made + static_cast<uint32_t>(period - at);
}
