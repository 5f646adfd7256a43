#pragma once
// Which beat is being heard: the beat stream's onset log read at the frame the device plays.
#include <cstdint>
#include <optional>

#include "app/beat_stream.h"
#include "audio/player_pcm.h"

struct HeardBeat {
    std::optional<BeatStream::Onset> heard;  // the last onset at or before the frame
    std::optional<BeatStream::Onset> next;   // the first one after it, once computed
};

// onsets: oldest first, as BeatStream::recent_onsets gives them. Frames compare by signed
// difference, so the wrap of the frame count does no harm.
HeardBeat find_heard_beat(const BeatStream::Onset* onsets, int32_t count, uint32_t heard_frame);

// The beat the generator will open next when the log does not hold it yet: made is its next
// frame; phase and beat its stored position (not yet brought into the period of a changed tempo
// or the bar of a changed measure), pattern and period what it will use. A position that lands
// inside a beat's sound under the new period opens that beat at once.
BeatStream::Onset predict_next_onset(uint32_t made, int32_t phase, int32_t beat, int32_t pattern,
                                     int32_t period);

// The bar an onset shows in while pattern is the measure chosen: its number of beats and its
// accents. A bar ends where the generator starts the next one: when the beat after the onset is
// known to open a bar (next_beat 0), the bar has the beats heard so far. Otherwise it is the
// chosen one when the onset sounds as that bar's beat would (it lies within the bar and takes
// the same sample), else the one it was computed in.
struct ShownBar {
    int32_t beats = 0;
    uint32_t accents = 0;
};
ShownBar bar_of(const BeatStream::Onset& onset, std::optional<int32_t> next_beat, int32_t pattern);

// The stream as its player's device sounds it now.
struct BeatNow {
    uint32_t heard_frame = 0;                // made less what the device still holds
    std::optional<BeatStream::Onset> heard;  // the last onset at or before it
    BeatStream::Onset next;                  // from the log, else predicted
    bool next_logged = false;
};

// Reads the counts under the player's lock, so that they are of one moment.
BeatNow beat_now(const BeatStream& stream, audio::PlayerPCM& player);
