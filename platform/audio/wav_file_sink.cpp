#include "platform/audio/wav_file_sink.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace platform {

struct WavFileSink::State {
    std::mutex mutex;
    std::FILE* file = nullptr;
    WaveFormat format;
    uint32_t data_bytes = 0;

    ~State() {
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
    bool start(const WaveFormat& new_format) {
        format = new_format;
        data_bytes = 0;
        return std::fseek(file, 0, SEEK_SET) == 0 && write_header();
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
        std::lock_guard state_guard(state->mutex);
        if (!(state->format == format)) {
            // A new format cannot share the file: start it again, truncated.
            std::FILE* again = std::freopen(path.c_str(), "wb", state->file);
            state->file = again;
            if (!again) {
                std::fprintf(stderr, "metronome: can't write sound file %s\n", path.c_str());
                sinks().erase(path);
                return nullptr;
            }
            state->start(format);
        }
    }
    return std::shared_ptr<WavFileSink>(new WavFileSink(state));
}

WavFileSink::WavFileSink(std::shared_ptr<State> state) : state_(std::move(state)) {}

WavFileSink::~WavFileSink() {
    flush();
}

void WavFileSink::write(const uint8_t* bytes, int64_t n) {
    if (n <= 0)
        return;
    std::lock_guard guard(state_->mutex);
    if (!state_->file)
        return;
    if (std::fseek(state_->file, 0, SEEK_END) != 0)
        return;
    const size_t written = std::fwrite(bytes, 1, static_cast<size_t>(n), state_->file);
    state_->data_bytes += static_cast<uint32_t>(written);
    state_->write_header();
}

void WavFileSink::flush() {
    std::lock_guard guard(state_->mutex);
    if (state_->file)
        std::fflush(state_->file);
}

}  // namespace platform
