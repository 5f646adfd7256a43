#pragma once
// A wave-out device for tests: the test decides when frames are played (play_frames), sees what
// the device was asked to do, and can inject faults (an open that fails, a position that fails
// or runs ahead). Installed through platform::set_wave_out_factory.
//
// Drive it only while the player thread is settled (platform::settle()). A buffer that runs out
// inside play_frames lets the player thread close the device at once; the shared device mutex
// holds that close back until play_frames has returned.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/wave_out.h"
#include "platform/audio/wave_queue.h"
#include "platform/messages.h"

namespace test_audio {

struct DeviceLog {
    platform::WaveFormat format;
    std::vector<uint8_t> played;
    std::vector<int32_t> written_lengths;
    std::vector<uint32_t> volumes;
    int pauses = 0;
    int restarts = 0;
    int resets = 0;
    bool closed = false;
};

struct Faults {
    bool fail_open = false;
    int open_delay_ms = 0;  // real time the open takes
    bool fail_position = false;
    int64_t position_ahead = 0;  // frames the reported position runs ahead of what was played
};

class TestWaveOut : public platform::WaveOut {
public:
    TestWaveOut(const platform::WaveFormat& format, platform::ThreadId thread, DeviceLog& log,
                const Faults& faults, std::mutex& busy)
        : queue_(format, thread, this), log_(log), faults_(faults), busy_(busy) {
        log_.format = format;
    }

    // Plays up to frames frames now; returns how many there were.
    int32_t play_frames(int32_t frames) {
        std::lock_guard guard(busy_);
        std::vector<uint8_t> out(static_cast<size_t>(frames) *
                                 static_cast<size_t>(queue_.format().block_align()));
        const int32_t taken = queue_.consume(out.data(), frames);
        log_.played.insert(log_.played.end(), out.begin(),
                           out.begin() + static_cast<long>(taken) * queue_.format().block_align());
        return taken;
    }
    bool paused() const { return queue_.is_paused(); }

    bool prepare_header(platform::WaveHeader& h) override { return queue_.prepare(h); }
    bool unprepare_header(platform::WaveHeader& h) override { return queue_.unprepare(h); }
    bool write(platform::WaveHeader& h) override {
        log_.written_lengths.push_back(h.buffer_length);
        return queue_.write(h);
    }
    bool pause() override {
        ++log_.pauses;
        return queue_.pause();
    }
    bool restart() override {
        ++log_.restarts;
        return queue_.restart();
    }
    bool reset() override {
        ++log_.resets;
        return queue_.reset();
    }
    bool close() override {
        {
            std::lock_guard guard(busy_);
            if (queue_.has_queued())
                return false;
            log_.closed = true;
            platform::post_thread_message(queue_.callback_thread(), platform::MM_WOM_CLOSE,
                                          reinterpret_cast<uintptr_t>(this));
        }
        delete this;
        return true;
    }
    bool set_volume(uint32_t volume) override {
        log_.volumes.push_back(volume);
        queue_.set_volume(volume);
        return true;
    }
    uint32_t get_volume() const override { return queue_.volume(); }
    bool get_position_samples(uint32_t& samples) const override {
        if (faults_.fail_position)
            return false;
        samples = static_cast<uint32_t>(queue_.position() + faults_.position_ahead);
        return true;
    }

private:
    ~TestWaveOut() override = default;

    platform::WaveQueue queue_;
    DeviceLog& log_;
    const Faults& faults_;
    std::mutex& busy_;
};

// Opens TestWaveOut devices and keeps every device's log; installs itself for its lifetime.
class TestWaveOutFactory : public platform::WaveOutFactory {
public:
    TestWaveOutFactory() { platform::set_wave_out_factory(this); }
    ~TestWaveOutFactory() override { platform::set_wave_out_factory(nullptr); }

    platform::WaveOut* open(const platform::WaveFormat& format,
                            platform::ThreadId thread) override {
        std::lock_guard guard(mutex_);
        ++open_calls;
        if (faults.open_delay_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(faults.open_delay_ms));
        if (faults.fail_open)
            return nullptr;
        logs_.push_back(std::make_unique<DeviceLog>());
        current_ = new TestWaveOut(format, thread, *logs_.back(), faults, busy_);
        return current_;
    }

    // The newest device, or nullptr when none was opened or it has closed.
    TestWaveOut* device() {
        std::lock_guard guard(mutex_);
        return logs_.empty() || logs_.back()->closed ? nullptr : current_;
    }
    size_t device_count() {
        std::lock_guard guard(mutex_);
        return logs_.size();
    }
    DeviceLog& log(size_t i) {
        std::lock_guard guard(mutex_);
        return *logs_.at(i);
    }

    Faults faults;
    std::atomic<int> open_calls{0};

private:
    std::mutex mutex_;
    std::mutex busy_;
    std::vector<std::unique_ptr<DeviceLog>> logs_;
    TestWaveOut* current_ = nullptr;
};

}  // namespace test_audio
