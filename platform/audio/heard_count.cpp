#include "platform/audio/heard_count.h"

#include <algorithm>

namespace platform {

void HeardCount::reset(uint32_t at) {
    playing_start_ = at;
    playing_taken_ = 0;
    playing_whole_ = true;
    next_start_ = at;
    next_taken_ = 0;
    asked_ms_ = 0;
    card_asked_ = false;
    lead_ = 0;
    reported_ = at;
}

void HeardCount::asked(uint32_t start, uint32_t taken, uint32_t frames, uint64_t now_ms) {
    // Asks from before a block that ran short (or before the first) place the blocks after it
    // a gap too early: only those since count.
    const bool after_gap = playing_taken_ < frames;
    playing_start_ = next_start_;
    playing_taken_ = next_taken_;
    // Before the first ask nothing sounds: the first block sounds as it is handed.
    playing_whole_ = !card_asked_ || playing_taken_ >= frames;
    next_start_ = start;
    next_taken_ = taken;
    asked_ms_ = now_ms;
    card_asked_ = true;

    // The punctual ask's count runs ahead of this one's by the card's frames since it, less the
    // frames its block started before, less what it is given up by. Its time is whole
    // milliseconds, late by up to one: counted a millisecond closer, so that the count never
    // runs ahead of the sound.
    int64_t lead = 0;
    if (!after_gap && now_ms > punctual_ms_ + 1) {
        const uint64_t since = now_ms - punctual_ms_;
        lead = static_cast<int64_t>(frames_in(since - 1)) - frames_in(since) / 1000 -
               static_cast<int32_t>(playing_start_ - punctual_start_);
    }
    if (lead <= 0) {
        lead = 0;
        punctual_start_ = playing_start_;
        punctual_ms_ = now_ms;
    }
    lead_ = static_cast<uint32_t>(lead);
}

uint32_t HeardCount::heard(uint64_t now_ms) {
    // It runs on into the last block too, as the asks come a little early or late, unless the
    // card plays silence first.
    const uint32_t limit = playing_whole_ ? playing_taken_ + next_taken_ : playing_taken_;
    const uint64_t run = static_cast<uint64_t>(lead_) + frames_since_asked(now_ms, limit);
    uint32_t samples = playing_start_ + static_cast<uint32_t>(std::min<uint64_t>(run, limit));
    // Compared as a difference, across the wrap.
    if (static_cast<int32_t>(samples - reported_) < 0)
        samples = reported_;
    reported_ = samples;
    return samples;
}

uint32_t HeardCount::sounded_by(uint64_t now_ms) const {
    return next_start_ + frames_since_asked(now_ms, next_taken_);
}

uint32_t HeardCount::frames_in(uint64_t ms) const {
    return static_cast<uint32_t>(std::min<uint64_t>(ms * static_cast<uint64_t>(rate_) / 1000,
                                                    static_cast<uint64_t>(UINT32_MAX)));
}

// Both times are whole milliseconds; one less keeps the count from running ahead.
uint32_t HeardCount::frames_since_asked(uint64_t now_ms, uint32_t limit) const {
    const uint64_t ms = now_ms > asked_ms_ + 1 ? now_ms - asked_ms_ - 1 : 0;
    return std::min(limit, frames_in(ms));
}

}  // namespace platform
