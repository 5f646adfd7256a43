#include "platform/audio/wav_file_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/run_status.h"

namespace platform {

// Played sound arrives a few kilobytes at a time. It is gathered into blocks, and a writer
// thread puts each full block into the file while the next fills, so a headless render (minutes
// of sound in a fraction of a second) does not wait for the file system between buffers.
//
// The header only ever counts bytes that are in the file: a write that fails (a full disk) ends
// the capture there, and the RIFF sizes are 32-bit, so the capture also ends where they would
// overflow (about 13.5 hours of 44.1 kHz 16-bit stereo). Either is said once on stderr and makes
// the run end with an error.
struct WavFileSink::State {
    static constexpr size_t block_bytes = 256 * 1024;
    static constexpr uint64_t header_bytes = 44;

    std::mutex mutex;
    std::condition_variable changed;
    std::string path;
    int fd = -1;
    WaveFormat format;
    uint64_t max_data_bytes = 0;  // whole frames that the 32-bit RIFF sizes can count
    uint64_t taken = 0;           // data bytes accepted: in the file, handed over or filling
    uint64_t in_file = 0;         // data bytes the file holds after its header
    bool stopped = false;         // a write failed or the limit was reached: nothing more taken
    bool write_error = false;     // a write failed: nothing more goes into the file
    std::vector<uint8_t> filling;
    std::vector<uint8_t> writing;  // the writer thread's while handed over
    bool handed_over = false;
    bool stopping = false;
    std::thread writer;

    ~State() {
        {
            std::unique_lock lock(mutex);
            if (fd >= 0)
                finish(lock);
            stopping = true;
        }
        changed.notify_all();
        if (writer.joinable())
            writer.join();
        if (fd >= 0)
            ::close(fd);
    }

    static void put_u32(uint8_t* at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    static void put_u16(uint8_t* at, uint32_t v) {
        at[0] = static_cast<uint8_t>(v);
        at[1] = static_cast<uint8_t>(v >> 8);
    }
    // Bytes written at offset, up to the first error (errno then tells it).
    size_t write_at(const uint8_t* bytes, size_t n, uint64_t offset) const {
        size_t done = 0;
        while (done < n) {
            const ssize_t r =
                ::pwrite(fd, bytes + done, n - done, static_cast<off_t>(offset + done));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                if (r == 0)
                    errno = ENOSPC;
                break;
            }
            done += static_cast<size_t>(r);
        }
        return done;
    }
    // With the lock held: the capture ends here, said once.
    void stop_capture(const std::string& why) {
        if (stopped)
            return;
        stopped = true;
        std::fprintf(stderr, "metronome: sound file %s: %s\n", path.c_str(), why.c_str());
        std::fflush(stderr);
        report_run_failure();
    }
    void write_failed(int error) {
        write_error = true;
        stop_capture(std::string("cannot write (") + std::strerror(error) +
                     "); the capture ends where the file ends");
    }
    // With the lock held and no block handed over: the sizes of the whole frames in the file.
    bool write_header() {
        const uint64_t align = static_cast<uint64_t>(format.block_align());
        const uint64_t whole = in_file / align * align;
        if (whole != in_file) {
            // A write that stopped inside a frame: the file ends at the last whole one.
            if (::ftruncate(fd, static_cast<off_t>(header_bytes + whole)) == 0)
                in_file = whole;
        }
        const auto data = static_cast<uint32_t>(in_file);
        uint8_t h[header_bytes] = {'R', 'I', 'F', 'F', 0,   0,   0,   0,
                                   'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
        put_u32(h + 4, 36 + data);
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
        put_u32(h + 40, data);
        return write_at(h, header_bytes, 0) == header_bytes;
    }
    // With the lock held: waits until the writer has put its block into the file.
    void wait_for_writer(std::unique_lock<std::mutex>& lock) {
        changed.wait(lock, [&] { return !handed_over; });
    }
    // With the lock held and no block handed over: appends bytes after what the file holds.
    void write_data(const std::vector<uint8_t>& bytes) {
        if (bytes.empty() || write_error)
            return;
        const size_t done = write_at(bytes.data(), bytes.size(), header_bytes + in_file);
        const int error = errno;
        in_file += done;
        if (done < bytes.size())
            write_failed(error);
    }
    // With the lock held: every byte so far and the sizes in the header.
    void finish(std::unique_lock<std::mutex>& lock) {
        wait_for_writer(lock);
        write_data(filling);
        filling.clear();
        if (!write_header())
            write_failed(errno);
    }
    bool start(const WaveFormat& new_format) {
        format = new_format;
        const uint64_t align = static_cast<uint64_t>(format.block_align());
        max_data_bytes = (0xFFFFFFFFull - 36) / align * align;
        taken = 0;
        in_file = 0;
        stopped = false;
        write_error = false;
        filling.clear();
        filling.reserve(block_bytes);
        return write_header();
    }
    void append(const uint8_t* bytes, size_t n) {
        std::unique_lock lock(mutex);
        if (fd < 0 || stopped)
            return;
        const bool too_long = n > max_data_bytes - taken;
        if (too_long)
            n = static_cast<size_t>(max_data_bytes - taken);
        filling.insert(filling.end(), bytes, bytes + n);
        taken += n;
        if (too_long) {
            stop_capture("the capture ends at the 4 GiB that a WAVE file can hold");
            return;
        }
        if (filling.size() < block_bytes)
            return;
        wait_for_writer(lock);
        if (stopped)
            return;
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
            const uint64_t offset = header_bytes + in_file;
            lock.unlock();
            const size_t done = write_at(writing.data(), writing.size(), offset);
            const int error = errno;
            lock.lock();
            in_file += done;
            if (done < writing.size())
                write_failed(error);
            handed_over = false;
            changed.notify_all();
        }
    }
    void skip(uint64_t n) {
        std::unique_lock lock(mutex);
        wait_for_writer(lock);
        write_data(filling);
        filling.clear();
        n = std::min(n, max_data_bytes - taken);
        taken += n;
        in_file += n;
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

int create_file(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

void cannot_create(const std::string& path) {
    std::fprintf(stderr, "metronome: can't write sound file %s (%s)\n", path.c_str(),
                 std::strerror(errno));
    report_run_failure();
}

}  // namespace

std::shared_ptr<WavFileSink> WavFileSink::open(const std::string& path, const WaveFormat& format) {
    std::lock_guard guard(sinks_mutex());
    std::shared_ptr<State>& state = sinks()[path];
    if (!state) {
        auto fresh = std::make_shared<State>();
        fresh->path = path;
        fresh->fd = create_file(path);
        if (fresh->fd < 0) {
            cannot_create(path);
            sinks().erase(path);
            return nullptr;
        }
        state = fresh;
        std::lock_guard state_guard(state->mutex);
        if (!state->start(format))
            state->write_failed(errno);
    } else {
        const std::shared_ptr<State> held = state;  // outlives the lock when erased below
        std::unique_lock state_guard(held->mutex);
        if (!(held->format == format)) {
            held->wait_for_writer(state_guard);
            // A new format cannot share the file: start it again, truncated.
            ::close(held->fd);
            held->fd = create_file(path);
            if (held->fd < 0) {
                cannot_create(path);
                state_guard.unlock();
                sinks().erase(path);
                return nullptr;
            }
            if (!held->start(format))
                held->write_failed(errno);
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
    if (state_->fd >= 0)
        state_->finish(lock);
}

void WavFileSink::finish_all_for_exit() {
    std::lock_guard guard(sinks_mutex());
    for (auto& [path, state] : sinks()) {
        std::unique_lock lock(state->mutex);
        if (state->fd >= 0)
            state->finish(lock);
        state->stopped = true;
    }
}

void WavFileSink::skip_for_test(uint64_t bytes) {
    state_->skip(bytes);
}

}  // namespace platform
