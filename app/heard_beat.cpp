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
