/*
 * Keeps caller-owned buffers in a linked list and plays them out frame by frame. write appends at
 * the tail; consume copies from the head through take_frames, and finish_head unlinks a spent
 * buffer and stores its message. post_finished sends the stored messages once the lock is
 * released. One non-recursive mutex guards all the changing state, so a private helper either
 * relies on its caller's lock or needs it free.
 */
#include "platform/audio/wave_queue.h"

#include <algorithm>
#include <cstring>

#include "platform/messages.h"
#include "platform/quiescence.h"
#include "platform/trace.h"

namespace platform {

WaveQueue::WaveQueue(const WaveFormat& format, ThreadId callback_thread, WaveOut* device)
    : format_(format),
      block_align_(format.block_align()),
      thread_(callback_thread),
      device_(device) {}

// Messages still stored here are dropped, but their busy count must be given back or the settle
// count would never reach idle.
WaveQueue::~WaveQueue() {
    if (reported_busy_)
        detail::quiescence().idle();
}

bool WaveQueue::prepare(WaveHeader& header) {
    std::lock_guard guard(mutex_);
    if (header.flags & WaveHeader::in_queue)
        return false;
    header.flags = (header.flags | WaveHeader::prepared) & ~WaveHeader::done;
    return true;
}

bool WaveQueue::unprepare(WaveHeader& header) {
    std::lock_guard guard(mutex_);
    if (header.flags & WaveHeader::in_queue)
        return false;
    header.flags &= ~WaveHeader::prepared;
    return true;
}

bool WaveQueue::write(WaveHeader& header) {
    std::lock_guard guard(mutex_);
    // An empty buffer may have null data: it is queued like the others and finishes without
    // playing a frame.
    if (!(header.flags & WaveHeader::prepared) || (header.flags & WaveHeader::in_queue) ||
        header.buffer_length < 0 || (header.buffer_length > 0 && header.data == nullptr)) {
        return false;
    }
    header.flags = (header.flags | WaveHeader::in_queue) & ~WaveHeader::done;
    header.next = nullptr;
    if (tail_ != nullptr) {
        tail_->next = &header;
    } else {
        head_ = &header;
    }
    tail_ = &header;
    if (header.buffer_length > 0)
        trace_once(TracePoint::Sample);
    return true;
}

bool WaveQueue::pause() {
    std::lock_guard guard(mutex_);
    paused_ = true;
    return true;
}

bool WaveQueue::restart() {
    std::lock_guard guard(mutex_);
    paused_ = false;
    return true;
}

// Also ends a pause, so buffers written afterwards play without a restart.
bool WaveQueue::reset() {
    {
        std::lock_guard guard(mutex_);
        while (head_ != nullptr)
            finish_head();
        position_ = 0;
        paused_ = false;
    }
    post_finished();
    return true;
}

bool WaveQueue::has_queued() const {
    std::lock_guard guard(mutex_);
    return head_ != nullptr;
}

bool WaveQueue::is_paused() const {
    std::lock_guard guard(mutex_);
    return paused_;
}

void WaveQueue::set_volume(uint32_t volume) {
    std::lock_guard guard(mutex_);
    volume_ = volume;
}

uint32_t WaveQueue::volume() const {
    std::lock_guard guard(mutex_);
    return volume_;
}

uint32_t WaveQueue::position() const {
    std::lock_guard guard(mutex_);
    return position_;
}

// A first buffer shorter than one frame gives 0 too, so 0 doesn't prove the queue is empty;
// has_queued tells the two apart.
int64_t WaveQueue::head_frames_left() const {
    std::lock_guard guard(mutex_);
    if (head_ == nullptr || block_align_ <= 0)
        return 0;
    return (head_->buffer_length - head_offset_) / block_align_;
}

bool WaveQueue::holds(int64_t frames) const {
    std::lock_guard guard(mutex_);
    if (block_align_ <= 0)
        return frames <= 0;
    // Starts below zero by what the first buffer has already played, and the walk stops as soon as
    // enough bytes are found.
    int64_t bytes = -head_offset_;
    for (const WaveHeader* h = head_; h != nullptr && bytes < frames * block_align_; h = h->next)
        bytes += h->buffer_length;
    return bytes >= frames * block_align_;
}

void WaveQueue::finish_head() {
    WaveHeader* header = head_;
    head_ = header->next;
    if (head_ == nullptr)
        tail_ = nullptr;
    header->next = nullptr;
    head_offset_ = 0;
    header->flags = (header->flags & ~WaveHeader::in_queue) | WaveHeader::done;
    // Busy until the player has them: a settle must not pass between this and the post.
    if (!reported_busy_) {
        // One busy covers the whole batch, however many buffers finish before the post, and is
        // matched by a single idle.
        reported_busy_ = true;
        detail::quiescence().busy();
    }
    finished_.push_back(Message{0, MM_WOM_DONE, reinterpret_cast<uintptr_t>(device_),
                                reinterpret_cast<intptr_t>(header)});
}

void WaveQueue::post_finished() {
    std::vector<Message> done;
    {
        std::lock_guard guard(mutex_);
        if (finished_.empty())
            return;
        done.swap(finished_);
        // Cleared under the same lock as the swap, so a buffer that finishes during the post
        // reports a busy of its own.
        reported_busy_ = false;
    }
    post_thread_messages(thread_, done.data(), done.size());
    // The player's queue counts busy now.
    detail::quiescence().idle();
    // Hand the storage back, so that finishing buffers allocates nothing after the first time.
    done.clear();
    std::lock_guard guard(mutex_);
    // Another call may have stored messages meanwhile; swapping then would lose them.
    if (finished_.empty())
        finished_.swap(done);
}

// Needs mutex_ held, so one volume applies to the whole run of frames. The second channel takes
// the right level and the others the left, so mono follows the left.
void WaveQueue::copy_scaled(uint8_t* out, const uint8_t* in, int32_t frames) const {
    const size_t bytes = static_cast<size_t>(frames) * static_cast<size_t>(block_align_);
    if (volume_ == WaveOut::full_volume) {
        std::memcpy(out, in, bytes);
        return;
    }
    const int32_t left = static_cast<int32_t>(volume_ & 0xFFFF);
    const int32_t right = static_cast<int32_t>(volume_ >> 16);
    const int32_t channels = format_.channels;
    if (format_.bits_per_sample == 16) {
        for (size_t i = 0; i < bytes / 2; ++i) {
            const int32_t level = (i % static_cast<size_t>(channels)) == 1 ? right : left;
            const auto s =
                static_cast<int16_t>(static_cast<uint16_t>(in[2 * i] | in[2 * i + 1] << 8));
            // The product fits 32 bits even at the extremes: -32768 * 65535 = -2147450880. At
            // level 0x8000 a sample of 1000 becomes 500.
            const auto v = static_cast<uint16_t>(static_cast<int16_t>(s * level / 0xFFFF));
            out[2 * i] = static_cast<uint8_t>(v & 0xFF);
            out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
    } else {
        for (size_t i = 0; i < bytes; ++i) {
            const int32_t level = (i % static_cast<size_t>(channels)) == 1 ? right : left;
            // Unsigned 8-bit silence is 128, so scaling works on the distance from it: at level
            // 0x8000, 228 becomes 100 * 32768 / 65535 + 128 = 178.
            out[i] =
                static_cast<uint8_t>((static_cast<int32_t>(in[i]) - 128) * level / 0xFFFF + 128);
        }
    }
}

int32_t WaveQueue::consume(uint8_t* out, int32_t frames) {
    // take_frames lets go of the lock on return; post_finished takes it again and would deadlock
    // if it were still held.
    const int32_t taken = take_frames(out, frames);
    post_finished();
    return taken;
}

int32_t WaveQueue::take_frames(uint8_t* out, int32_t frames) {
    std::lock_guard guard(mutex_);
    if (paused_ || block_align_ <= 0)
        return 0;
    int32_t taken = 0;
    // Each pass takes frames or finishes the head, so the loop ends. With 4-byte frames, a 10-byte
    // buffer gives 2 frames, and the 2 bytes left over finish it.
    while (taken < frames && head_ != nullptr) {
        WaveHeader* head = head_;
        const int32_t available = (head->buffer_length - head_offset_) / block_align_;
        const int32_t n = std::min(frames - taken, available);
        if (n > 0) {
            if (out) {
                copy_scaled(out + static_cast<size_t>(taken) * static_cast<size_t>(block_align_),
                            head->data + head_offset_, n);
            }
            head_offset_ += n * block_align_;
            taken += n;
            position_ += static_cast<uint32_t>(n);
        }
        // A tail shorter than one frame cannot be played.
        if (head->buffer_length - head_offset_ < block_align_)
            finish_head();
    }
    return taken;
}

}  // namespace platform
