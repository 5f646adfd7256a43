#include "platform/audio/wav_file_sink.h"

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// Played sound arrives a few kilobytes at a time. It is gathered into blocks, and a writer
// thread puts each full block into the file while the next fills, so a headless render (minutes
// of sound in a fraction of a second) does not wait for the file system between buffers.
struct WavFileSink::State {
    static constexpr size_t block_bytes = 256 * 1024;

    std::mutex mutex;
    std::condition_variable changed;
    std::FILE* file = nullptr;
    WaveFormat format;
    uint32_t data_bytes = 0;
    std::vector<uint8_t> filling;
    std::vector<uint8_t> writing;  // the writer thread's while handed over
    bool handed_over = false;
    bool stopping = false;
    std::thread writer;

    ~State() {
        {
            std::unique_lock lock(mutex);
            if (file)
                finish(lock);
            stopping = true;
        }
        changed.notify_all();
        if (writer.joinable())
            writer.join();
        if (file)
            std::fclose(file);
    }

    void put_u32(uint8_t* at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void put_u16(uint8_t* at, uint32_t v) {
        at[0] = static_cast<uint8_t>(v);
        at[1] = static_cast<uint8_t>(v >> 8);
    }
    bool write_header() {
        uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
        put_u32(h + 4, 36 + data_bytes);
        put_u32(h + 16, 16);
        put_u16(h + 20, 1);
        put_u16(h + 22, static_cast<uint32_t>(format.channels));
        put_u32(h + 24, static_cast<uint32_t>(format.samples_per_sec));
        put_u32(h + 28, static_cast<uint32_t>(format.samples_per_sec * format.block_align()));
        put_u16(h + 32, static_cast<uint32_t>(format.block_align()));
        put_u16(h + 34, static_cast<uint32_t>(format.bits_per_sample));
        h[36] = 'd';
        h[37] = 'a';
        h[38] = 't';
        h[39] = 'a';
        put_u32(h + 40, data_bytes);
        return std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(h, 1, 44, file) == 44;
    }
    // With the lock held: waits until the writer has put its block into the file.
    void wait_for_writer(std::unique_lock<std::mutex>& lock) {
        changed.wait(lock, [&] { return !handed_over; });
    }
    // With the lock held: every byte so far and the sizes in the header, then back to the end.
    void finish(std::unique_lock<std::mutex>& lock) {
        wait_for_writer(lock);
        std::fwrite(filling.data(), 1, filling.size(), file);
        filling.clear();
        write_header();
        std::fseek(file, 0, SEEK_END);
        std::fflush(file);
    }
    bool start(const WaveFormat& new_format) {
        format = new_format;
        data_bytes = 0;
        filling.clear();
        filling.reserve(block_bytes);
        return write_header();
    }
    void append(const uint8_t* bytes, size_t n) {
        std::unique_lock lock(mutex);
        if (!file)
            return;
        filling.insert(filling.end(), bytes, bytes + n);
        data_bytes += static_cast<uint32_t>(n);
        if (filling.size() < block_bytes)
            return;
        wait_for_writer(lock);
        writing.swap(filling);
        filling.clear();
        filling.reserve(block_bytes);
        handed_over = true;
        if (!writer.joinable())
            writer = std::thread([this] { write_blocks(); });
        lock.unlock();
        changed.notify_all();
    }
    void write_blocks() {
        std::unique_lock lock(mutex);
        while (true) {
            changed.wait(lock, [&] { return handed_over || stopping; });
            if (!handed_over)
                return;
            // The file is only touched here while a block is handed over (see wait_for_writer).
            lock.unlock();
            std::fwrite(writing.data(), 1, writing.size(), file);
            lock.lock();
            handed_over = false;
            changed.notify_all();
        }
    }
};

namespace {

std::mutex& sinks_mutex() {
    static std::mutex m;
    return m;
}

// Kept until the program ends, so the files are closed (and complete) at normal exit.
std::map<std::string, std::shared_ptr<WavFileSink::State>>& sinks() {
    static std::map<std::string, std::shared_ptr<WavFileSink::State>> all;
    return all;
}
}  // namespace

std::shared_ptr<WavFileSink> WavFileSink::open(const std::string& path, const WaveFormat& format) {
    std::lock_guard guard(sinks_mutex());
    std::shared_ptr<State>& state = sinks()[path];
    if (!state) {
        auto fresh = std::make_shared<State>();
        fresh->file = std::fopen(path.c_str(), "wb");
        if (!fresh->file) {
            std::fprintf(stderr, "metronome: can't write sound file %s\n", path.c_str());
            sinks().erase(path);
            return nullptr;
        }
        state = fresh;
        state->start(format);
    } else {
        const std::shared_ptr<State> held = state;  // outlives the lock when erased below
        std::unique_lock state_guard(held->mutex);
        if (!(held->format == format)) {
            held->wait_for_writer(state_guard);
            // A new format cannot share the file: start it again, truncated.
            std::FILE* again = std::freopen(path.c_str(), "wb", held->file);
            held->file = again;
            if (!again) {
                std::fprintf(stderr, "metronome: can't write sound file %s\n", path.c_str());
                state_guard.unlock();
                sinks().erase(path);
                return nullptr;
            }
            held->start(format);
        }
    }
    return std::shared_ptr<WavFileSink>(new WavFileSink(state));
}

WavFileSink::WavFileSink(std::shared_ptr<State> state) : state_(std::move(state)) {}

WavFileSink::~WavFileSink() {
    flush();
}

void WavFileSink::write(const uint8_t* bytes, int64_t n) {
    if (n > 0)
        state_->append(bytes, static_cast<size_t>(n));
}

void WavFileSink::flush() {
    std::unique_lock lock(state_->mutex);
    if (state_->file)
        state_->finish(lock);
}

}  // namespace platform
