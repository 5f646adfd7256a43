#pragma once
// The player thread behind PlayerPCM: opens the wave output with the format of the first block,
// keeps six 50 ms buffers queued from 4096-frame pulls, follows a change of format by draining,
// closing and reopening the device, and pauses or restarts it on request. All device work runs
// on this thread, under the owner's (consumer) lock, driven by its message queue: the device's
// MM_WOM_OPEN / MM_WOM_DONE / MM_WOM_CLOSE notifications and WM_USER for a changed request.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "audio/pcm_data.h"
#include "platform/audio/wave_out.h"
#include "runtime/event.h"
#include "runtime/thread.h"

namespace audio {

class PlayerPCM;

class PlayerPCMImpl : public liba::Thread {
public:
    static constexpr int buffer_count = 6;
    static constexpr int buffer_ms = 50;
    static constexpr int32_t pull_frames = 4096;

    // Starts the thread at once.
    explicit PlayerPCMImpl(PlayerPCM& owner);
    // Stops and joins the thread (which resets and closes an open device).
    ~PlayerPCMImpl() override;

    void run() override;

    // Owner thread: set the request flags and post WM_USER once the queue exists.
    bool request_play();
    bool request_pause();
    void set_no_sound_output_listener(std::function<void()> listener);
    void set_volume(double volume);
    double get_volume();
    int get_buffered_samples();

private:
    enum State : int32_t { kIdle = 0, kPlaying = 1, kDraining = 2 };

    struct Buffer {
        platform::WaveHeader header;
        std::unique_ptr<uint8_t[]> bytes;
    };

    bool post_request();
    void on_request();
    // Replaces the spent current block by the next pull of pull_frames.
    void pull();
    void on_open(platform::WaveOut* device);
    void on_done(platform::WaveOut* device, platform::WaveHeader* header);
    void on_close();
    // A write the device refused: it has gone. Says so once per process.
    void on_lost_device();
    void open_device();
    void feed_or_close();
    bool fill_buffers();
    void sync_pause();
    void apply_volume();
    bool all_free() const;

    PlayerPCM& owner_;
    platform::WaveOut* device_ = nullptr;
    std::array<Buffer, buffer_count> buffers_;
    double volume_ = 1.0;
    platform::WaveFormat format_;  // of the open device; all zero while idle
    int32_t buffer_size_ = 0;
    // Wraps like the device's 32-bit position, so their difference stays right past 2^32.
    uint32_t frames_sent_ = 0;
    PCMData current_;
    liba::Event queue_ready_;
    int32_t state_ = kIdle;
    bool paused_ = false;
    int losses_in_a_row_ = 0;
    std::atomic<bool> play_requested_{false};
    std::atomic<bool> pause_requested_{false};
    // Set by each play request: a silent stand-in in use is given up for another try.
    std::atomic<bool> retry_stand_in_{false};
    std::function<void()> no_sound_output_;  // under the owner's lock
};

}  // namespace audio
