#include "platform/audio/paced_wave_out.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/wav_file_sink.h"
#include "platform/audio/wave_queue.h"
#include "platform/clock.h"
#include "platform/messages.h"

namespace platform {
namespace {

// Shared with the clock listener, which may still be running a copy after the device is gone.
struct PacedCore {
    PacedCore(const WaveFormat& f, ThreadId thread, WaveOut* device, Clock& on)
        : queue(f, thread, device),
          rate(f.samples_per_sec),
          block_align(f.block_align()),
          clock(on),
          sleeper(on) {}

    void tick() { tick(clock.now_ms()); }

    // Consumes the frames the clock has given since the last call. The finished buffers go back
    // to the player before the played bytes go to the file, so that the refill and the file
    // write run side by side.
    void tick(uint64_t now) {
        // Each thread plays into its own bytes: the file write below runs without tick_mutex.
        thread_local std::vector<uint8_t> played;
        std::unique_lock sink_guard(sink_mutex, std::defer_lock);
        size_t bytes = 0;
        {
            std::lock_guard guard(tick_mutex);
            bytes = consume_until(now, played);
            // Taken before tick_mutex is let go, so the file gets the bytes in playing order.
            if (bytes > 0)
                sink_guard.lock();
        }
        if (sink_guard.owns_lock())
            sink->write(played.data(), static_cast<int64_t>(bytes));
    }

    // With tick_mutex held: the bytes played into played when there is a file (it only grows).
    size_t consume_until(uint64_t now, std::vector<uint8_t>& played) {
        if (closed)
            return 0;
        const int64_t total =
            static_cast<int64_t>((now - origin_ms) * static_cast<uint64_t>(rate) / 1000);
        int64_t due = total - clocked;
        clocked = total;
        size_t bytes = 0;
        while (due > 0) {
            // Chunks of a few buffers: a virtual-clock step of the queued span is one chunk.
            const int32_t chunk = static_cast<int32_t>(std::min<int64_t>(due, 16384));
            const size_t room =
                bytes + static_cast<size_t>(chunk) * static_cast<size_t>(block_align);
            if (sink && played.size() < room)
                played.resize(room);
            const int32_t taken = queue.consume(sink ? played.data() + bytes : nullptr, chunk);
            if (sink)
                bytes += static_cast<size_t>(taken) * static_cast<size_t>(block_align);
            if (taken < chunk)
                break;  // paused or ran dry: that time is gone
            due -= chunk;
        }
        return bytes;
    }

    // When the first queued buffer will have played out (real clock).
    uint64_t next_deadline(uint64_t now) {
        std::lock_guard guard(tick_mutex);
        const int64_t left = queue.head_frames_left();
        if (queue.is_paused() || !queue.has_queued())
            return now + 3600 * 1000;
        const int64_t end_frame = clocked + std::max<int64_t>(left, 1);
        return origin_ms + static_cast<uint64_t>((end_frame * 1000 + rate - 1) / rate);
    }

    WaveQueue queue;
    const int32_t rate;
    const int32_t block_align;
    std::shared_ptr<WavFileSink> sink;
    std::mutex tick_mutex;
    std::mutex sink_mutex;  // after tick_mutex, never the other way round
    uint64_t origin_ms = 0;
    int64_t clocked = 0;
    bool closed = false;
    Clock& clock;  // the one in use when the device opened
    ClockSleeper sleeper;
};

class PacedWaveOut : public WaveOut {
public:
    PacedWaveOut(const WaveFormat& format, ThreadId thread, const std::string& wav_path)
        : core_(std::make_shared<PacedCore>(format, thread, this, clock())) {
        if (!wav_path.empty())
            core_->sink = WavFileSink::open(wav_path, format);
        core_->origin_ms = core_->clock.now_ms();
        if (core_->clock.is_virtual()) {
            std::weak_ptr<PacedCore> weak = core_;
            listener_ = clock_add_listener([weak] {
                if (auto core = weak.lock())
                    core->tick();
            });
        } else {
            worker_ = std::thread([core = core_] {
                while (true) {
                    {
                        std::lock_guard guard(core->tick_mutex);
                        if (core->closed)
                            return;
                    }
                    const uint64_t now = core->clock.now_ms();
                    core->tick(now);
                    core->sleeper.sleep_until(core->next_deadline(now));
                }
            });
        }
    }

    bool prepare_header(WaveHeader& header) override { return core_->queue.prepare(header); }
    bool unprepare_header(WaveHeader& header) override { return core_->queue.unprepare(header); }

    bool write(WaveHeader& header) override {
        // Catch up first, so that time spent with nothing queued is not played from this buffer.
        core_->tick();
        // Only a buffer that becomes the head moves the worker's deadline; waking it for every
        // buffer behind the head doubled its wake-ups. Checked and queued under the tick lock,
        // so the worker never sleeps on a deadline computed from an empty queue that has since
        // filled.
        bool was_empty = false;
        bool ok = false;
        {
            std::lock_guard guard(core_->tick_mutex);
            was_empty = !core_->queue.has_queued();
            ok = core_->queue.write(header);
        }
        if (was_empty)
            core_->sleeper.interrupt();
        return ok;
    }
    bool pause() override {
        core_->tick();
        return core_->queue.pause();
    }
    bool restart() override {
        core_->tick();
        const bool ok = core_->queue.restart();
        core_->sleeper.interrupt();
        return ok;
    }
    bool reset() override {
        core_->tick();
        const bool ok = core_->queue.reset();
        core_->sleeper.interrupt();
        return ok;
    }
    bool close() override {
        if (core_->queue.has_queued())
            return false;
        {
            std::lock_guard guard(core_->tick_mutex);
            core_->closed = true;
        }
        if (listener_)
            clock_remove_listener(listener_);
        if (worker_.joinable()) {
            core_->sleeper.interrupt();
            worker_.join();
        }
        if (core_->sink) {
            std::lock_guard guard(core_->sink_mutex);  // after a tick still writing
            core_->sink->flush();
        }
        post_thread_message(core_->queue.callback_thread(), MM_WOM_CLOSE,
                            reinterpret_cast<uintptr_t>(this));
        delete this;
        return true;
    }
    bool set_volume(uint32_t volume) override {
        core_->queue.set_volume(volume);
        return true;
    }
    uint32_t get_volume() const override { return core_->queue.volume(); }
    bool get_position_samples(uint32_t& samples) const override {
        core_->tick();  // the real clock moves between the device's own ticks
        samples = core_->queue.position();
        return true;
    }

private:
    ~PacedWaveOut() override = default;

    std::shared_ptr<PacedCore> core_;
    int listener_ = 0;
    std::thread worker_;
};

}  // namespace

WaveOut* open_paced_wave_out(const WaveFormat& format, ThreadId callback_thread,
                             const std::string& wav_path) {
    return new PacedWaveOut(format, callback_thread, wav_path);
}

}  // namespace platform
