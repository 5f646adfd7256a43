#pragma once
// The buffer queue every wave-out device shares: headers in write order, the pause state, the
// volume and the play position. A device's driver (a clock-paced thread or listener, or the
// sound card's callback) takes frames with consume(); each buffer that runs out is marked done
// and MM_WOM_DONE is posted for it, for all of one call in one step once the queue's lock is let
// go (the woken player writes to the device at once). Until then the queue counts busy for
// settle(). Thread-safe.
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio/wave_out.h"
#include "platform/messages.h"

namespace platform {

class WaveQueue {
public:
    WaveQueue(const WaveFormat& format, ThreadId callback_thread, WaveOut* device);
    ~WaveQueue();
    WaveQueue(const WaveQueue&) = delete;
    WaveQueue& operator=(const WaveQueue&) = delete;

    const WaveFormat& format() const { return format_; }
    ThreadId callback_thread() const { return thread_; }

    bool prepare(WaveHeader& header);
    bool unprepare(WaveHeader& header);
    bool write(WaveHeader& header);
    bool pause();
    bool restart();
    bool reset();
    bool has_queued() const;
    bool is_paused() const;
    void set_volume(uint32_t volume);
    uint32_t volume() const;
    uint32_t position() const;
    // Frames still to play in the first queued buffer; 0 when none is queued.
    int64_t head_frames_left() const;
    // At least frames frames are queued (in all the buffers).
    bool holds(int64_t frames) const;

    // Plays up to frames frames into out (volume applied; out may be null to only advance) and
    // returns how many were taken: fewer when paused or the queue runs dry.
    int32_t consume(uint8_t* out, int32_t frames);

private:
    int32_t take_frames(uint8_t* out, int32_t frames);  // consume() but for the posting
    void finish_head();    // with mutex_ held; its message waits for post_finished
    void post_finished();  // without mutex_: MM_WOM_DONE for the finished buffers, in order
    void copy_scaled(uint8_t* out, const uint8_t* in, int32_t frames) const;

    const WaveFormat format_;
    const int32_t block_align_;
    const ThreadId thread_;
    WaveOut* const device_;
    mutable std::mutex mutex_;
    // Linked through the headers themselves, so that writing a buffer never allocates.
    WaveHeader* head_ = nullptr;
    WaveHeader* tail_ = nullptr;
    std::vector<Message> finished_;
    int32_t head_offset_ = 0;  // bytes of the first buffer already played
    uint32_t position_ = 0;
    uint32_t volume_ = WaveOut::full_volume;
    bool paused_ = false;
    // Finished buffers not yet posted are counted busy in the settle count (quiescence.h).
    bool reported_busy_ = false;
};

}  // namespace platform
