#include "audio/player_pcm_impl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "audio/player_pcm.h"
#include "platform/messages.h"

namespace audio {
namespace {

platform::WaveFormat format_of(const PCMData& block) {
    return {block.channels, block.bits_per_sample, block.samples_per_sec};
}

}  // namespace

PlayerPCMImpl::PlayerPCMImpl(PlayerPCM& owner) : owner_(owner) {
    start();
}

PlayerPCMImpl::~PlayerPCMImpl() {
    request_stop();
    post_request();
    wait();
}

bool PlayerPCMImpl::post_request() {
    queue_ready_.wait();
    return platform::post_thread_message(get_thread_id(), platform::WM_USER);
}

bool PlayerPCMImpl::request_play() {
    queue_ready_.wait();
    play_requested_.store(true, std::memory_order_relaxed);
    pause_requested_.store(false, std::memory_order_relaxed);
    retry_stand_in_.store(true, std::memory_order_relaxed);
    return post_request();
}

void PlayerPCMImpl::set_no_sound_output_listener(std::function<void()> listener) {
    std::lock_guard guard(owner_.lock());
    no_sound_output_ = std::move(listener);
}

bool PlayerPCMImpl::request_pause() {
    queue_ready_.wait();
    pause_requested_.store(true, std::memory_order_relaxed);
    return post_request();
}

void PlayerPCMImpl::run() {
    set_priority(1);
    platform::ensure_message_queue();
    queue_ready_.set();
    platform::Message msg;
    while (!is_stop_requested()) {
        if (!platform::get_message(msg))
            break;
        switch (msg.message) {
            case platform::MM_WOM_OPEN:
                on_open(reinterpret_cast<platform::WaveOut*>(msg.wparam));
                break;
            case platform::MM_WOM_CLOSE:
                on_close();
                break;
            case platform::MM_WOM_DONE:
                on_done(reinterpret_cast<platform::WaveOut*>(msg.wparam),
                        reinterpret_cast<platform::WaveHeader*>(msg.lparam));
                break;
            case platform::WM_USER:
                on_request();
                break;
            default:
                break;
        }
    }
    std::lock_guard guard(owner_.lock());
    // Told to stop while a device was opening: its MM_WOM_OPEN is still queued, but the device is
    // open all the same and has to be closed (its pacing thread kept the process from ending).
    platform::Message pending;
    while (platform::peek_message(pending, 0, platform::MM_WOM_OPEN, platform::MM_WOM_OPEN,
                                  platform::PeekMode::Remove)) {
        if (!device_)
            device_ = reinterpret_cast<platform::WaveOut*>(pending.wparam);
    }
    if (device_) {
        device_->reset();
        for (Buffer& buffer : buffers_) {
            buffer.header.user = 0;
            device_->unprepare_header(buffer.header);
        }
        device_->close();
        device_ = nullptr;
    }
}

void PlayerPCMImpl::on_request() {
    // A card still closing from a Stop just before is waited for out of the lock, which the
    // interface takes to read the beat: a Play would otherwise hold it there for the close.
    // What is asked for is read after the wait, so a Stop that came meanwhile wins.
    if (!pause_requested_.load(std::memory_order_relaxed))
        platform::wait_for_closing_sound_cards();
    std::lock_guard guard(owner_.lock());
    // The user pressed Play while the beat went to the stand-in: drain and close it, and the
    // close opens the output again (which may have come back since).
    if (retry_stand_in_.exchange(false, std::memory_order_relaxed) && device_ &&
        state_ == kPlaying && platform::is_stand_in_wave_out(device_)) {
        state_ = kDraining;
        device_->reset();
        feed_or_close();
        return;
    }
    if (play_requested_.load(std::memory_order_relaxed) && state_ == kIdle) {
        if (current_.empty())
            pull();
        if (!current_.empty()) {
            format_ = format_of(current_);
            state_ = kPlaying;
            open_device();
        }
    }
    sync_pause();
}

void PlayerPCMImpl::pull() {
    // A spent block still held here would be shared, and the provider could not reuse it.
    current_ = PCMData();
    current_ = owner_.request_data(pull_frames);
}

void PlayerPCMImpl::sync_pause() {
    if (!device_)
        return;
    const bool want_pause = pause_requested_.load(std::memory_order_relaxed);
    if (want_pause && !paused_) {
        device_->pause();
        paused_ = true;
    } else if (!want_pause && paused_) {
        paused_ = false;
        // A device that cannot start again (its card went away while paused) is one lost.
        if (!device_->restart()) {
            on_lost_device();
            feed_or_close();
        }
    }
}

void PlayerPCMImpl::open_device() {
    if (device_)
        return;
    const platform::WaveFormat wanted = format_;
    // The handle arrives with MM_WOM_OPEN. Without a device the next play tries again.
    if (!platform::wave_out_open(wanted, get_thread_id())) {
        state_ = kIdle;
        return;
    }
    const int32_t size = wanted.block_align() * (wanted.samples_per_sec * buffer_ms / 1000);
    if (size != buffer_size_) {
        buffer_size_ = size;
        for (Buffer& buffer : buffers_) {
            buffer.bytes = std::make_unique<uint8_t[]>(static_cast<size_t>(std::max(size, 0)));
        }
    }
    for (Buffer& buffer : buffers_) {
        buffer.header = platform::WaveHeader{};
        buffer.header.data = buffer.bytes.get();
    }
    // The block that decided the format will be played too, so it counts as sent.
    frames_sent_ = static_cast<uint32_t>(current_.frame_count());
}

void PlayerPCMImpl::on_open(platform::WaveOut* device) {
    std::lock_guard guard(owner_.lock());
    if (device_ || !device)
        return;
    device_ = device;
    paused_ = false;
    if (no_sound_output_ && platform::is_stand_in_wave_out(device))
        no_sound_output_();
    apply_volume();
    // A pause asked for before the device was there still holds.
    sync_pause();
    feed_or_close();
}

void PlayerPCMImpl::on_done(platform::WaveOut* device, platform::WaveHeader* header) {
    std::lock_guard guard(owner_.lock());
    if (!device_ || device != device_)
        return;
    for (Buffer& buffer : buffers_) {
        if (&buffer.header == header) {
            if (state_ == kPlaying)
                losses_in_a_row_ = 0;  // the device played it
            buffer.header.user = 0;
            device_->unprepare_header(buffer.header);
            feed_or_close();
            return;
        }
    }
}

void PlayerPCMImpl::feed_or_close() {
    if (state_ == kPlaying) {
        if (!fill_buffers())
            state_ = kDraining;
    }
    // The device is gone once close succeeds; nothing may touch it until MM_WOM_CLOSE.
    if (state_ == kDraining && all_free() && device_->close())
        device_ = nullptr;
}

bool PlayerPCMImpl::all_free() const {
    return std::all_of(buffers_.begin(), buffers_.end(),
                       [](const Buffer& b) { return b.header.user == 0; });
}

bool PlayerPCMImpl::fill_buffers() {
    for (Buffer& buffer : buffers_) {
        if (buffer.header.user != 0)
            continue;
        int32_t filled = 0;
        int32_t room = buffer_size_;
        bool format_ok = true;
        while (room > 0 && format_ok) {
            const int32_t n = std::min(current_.data.length(), room);
            if (n > 0) {
                std::memcpy(buffer.bytes.get() + filled, current_.data.bytes(),
                            static_cast<size_t>(n));
            }
            filled += n;
            room -= n;
            current_.data = liba::SharedBuffer::slice(current_.data, n, current_.data.length() - n);
            if (current_.empty()) {
                pull();
                frames_sent_ += static_cast<uint32_t>(current_.frame_count());
                if (current_.empty() || format_of(current_) != format_)
                    format_ok = false;
            }
        }
        buffer.header.buffer_length = filled;
        buffer.header.user = 1;
        device_->prepare_header(buffer.header);
        if (!device_->write(buffer.header)) {
            buffer.header.user = 0;
            device_->unprepare_header(buffer.header);
            on_lost_device();
            return false;
        }
        if (room > 0)
            return false;
    }
    return true;
}

void PlayerPCMImpl::on_lost_device() {
    static std::once_flag said;
    std::call_once(said, [] {
        std::fprintf(stderr,
                     "metronome: the sound output stopped taking sound; opening it again\n");
    });
    // The queued buffers come back, the device closes, and a play still asked for opens the
    // output again. A device that fails again before playing anything is not retried in a loop:
    // the next play request tries.
    if (++losses_in_a_row_ >= 2) {
        play_requested_.store(false, std::memory_order_relaxed);
        losses_in_a_row_ = 0;
    }
    device_->reset();
    if (state_ == kPlaying)
        state_ = kDraining;
}

void PlayerPCMImpl::on_close() {
    std::lock_guard guard(owner_.lock());
    if (state_ != kDraining)
        return;
    for (Buffer& buffer : buffers_)
        buffer.header = platform::WaveHeader{};
    state_ = kIdle;
    frames_sent_ = 0;
    format_ = platform::WaveFormat{};
    device_ = nullptr;
    paused_ = false;
    // A play still asked for reopens the device with the format of what is now current.
    platform::post_thread_message(get_thread_id(), platform::WM_USER);
}

void PlayerPCMImpl::apply_volume() {
    if (!device_)
        return;
    const auto level = static_cast<uint32_t>(volume_ * 65535.0);
    device_->set_volume(level | (level << 16));
}

void PlayerPCMImpl::set_volume(double volume) {
    std::lock_guard guard(owner_.lock());
    volume_ = std::clamp(volume, 0.0, 1.0);
    if (!(volume_ == volume_))
        volume_ = 0.0;
    apply_volume();
}

double PlayerPCMImpl::get_volume() {
    std::lock_guard guard(owner_.lock());
    return volume_;
}

int PlayerPCMImpl::get_buffered_samples() {
    std::lock_guard guard(owner_.lock());
    if (!device_)
        return 0;
    uint32_t position = 0;
    if (!device_->get_position_samples(position))
        return 0;
    const auto buffered = static_cast<int32_t>(frames_sent_ - position);
    return std::max(0, buffered);
}

}  // namespace audio
