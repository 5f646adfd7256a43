#pragma once
// The frames a sound card has sounded, told only when it asked for each block and what it was
// handed. The card asks for a block as it starts to play the one before, which then sounds at
// the card's rate; so the count runs on from the start of the block before, by the time since
// the card asked, and never beyond what it took.
//
// A sound server answers the card's asks on its own period, so they come late by up to one of
// its periods (with PulseAudio, 73 ms), by a different amount each time. The count follows the
// most punctual ask since, given up by a thousandth of the time since it (more than a card's
// clock drifts from ours): following each ask in turn, it jumped ahead at an early one and stood
// still after a late one, and a beat display that followed it lit its beats unevenly.
#include <cstdint>

namespace platform {

class HeardCount {
public:
    explicit HeardCount(int32_t rate) : rate_(rate) {}

    // The card holds nothing still to be heard: everything up to at was.
    void reset(uint32_t at);
    // The card asked at now_ms for frames frames and was handed taken of them, from start on.
    void asked(uint32_t start, uint32_t taken, uint32_t frames, uint64_t now_ms);
    bool card_asked() const { return card_asked_; }

    // The frames heard by now_ms. It never goes back: a timer armed for a beat would fire early
    // and a tap would count a frame twice.
    uint32_t heard(uint64_t now_ms);
    // The stream frame at which a close at now_ms cuts the sound: the card's last block starts
    // to sound when the card asks for it (what sounds before it is in the server's output and
    // plays out), and the server drops the block's unsounded rest. Measured on a PulseAudio sink
    // to within a few ms.
    uint32_t sounded_by(uint64_t now_ms) const;
    // The card's last block, as handed.
    uint32_t last_start() const { return next_start_; }
    uint32_t last_taken() const { return next_taken_; }

private:
    uint32_t frames_in(uint64_t ms) const;
    uint32_t frames_since_asked(uint64_t now_ms, uint32_t limit) const;

    int32_t rate_;
    uint32_t playing_start_ = 0;
    uint32_t playing_taken_ = 0;
    bool playing_whole_ = true;  // no silence after it
    uint32_t next_start_ = 0;
    uint32_t next_taken_ = 0;
    uint64_t asked_ms_ = 0;
    bool card_asked_ = false;
    uint32_t lead_ = 0;  // how far the most punctual ask runs ahead of the last one
    // The most punctual ask: the start of the block before it, and when it came.
    uint32_t punctual_start_ = 0;
    uint64_t punctual_ms_ = 0;
    uint32_t reported_ = 0;
};

}  // namespace platform
