#include "audio/wav_info.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "runtime/streams.h"

namespace audio {
namespace {

bool read_exact(liba::ResourceReader& file, void* out, int32_t n) {
    return file.read(out, n) == n;
}

bool read_u16(liba::ResourceReader& file, uint16_t& value) {
    uint8_t b[2];
    if (!read_exact(file, b, 2))
        return false;
    value = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool read_u32(liba::ResourceReader& file, uint32_t& value) {
    uint8_t b[4];
    if (!read_exact(file, b, 4))
        return false;
    value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
            (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool read_id(liba::ResourceReader& file, char (&id)[4]) {
    return read_exact(file, id, 4);
}

bool expect_id(liba::ResourceReader& file, const char* want) {
    char id[4];
    return read_id(file, id) && std::memcmp(id, want, 4) == 0;
}

// Moves past n bytes of chunk body and its pad byte, refusing to leave the file.
bool skip_chunk_rest(liba::ResourceReader& file, uint64_t n) {
    const uint64_t target = static_cast<uint64_t>(file.tell()) + n;
    if (target > file.get_size())
        return false;
    return file.seek(static_cast<uint32_t>(target));
}

}  // namespace

bool WAVInfo::read_header(liba::ResourceReader& file) {
    if (file.has_errors())
        return false;
    if (!expect_id(file, "RIFF") || !read_u32(file, riff_size) || !expect_id(file, "WAVE") ||
        !expect_id(file, "fmt ") || !read_u32(file, format_size)) {
        return false;
    }
    uint16_t channel_count = 0;
    uint16_t bits = 0;
    uint32_t rate = 0;
    if (format_size < 16 || !read_u16(file, format_tag) || !read_u16(file, channel_count) ||
        !read_u32(file, rate) || !read_u32(file, avg_bytes_per_sec) ||
        !read_u16(file, block_align) || !read_u16(file, bits)) {
        return false;
    }
    channels = channel_count;
    bits_per_sample = bits;
    if (rate > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return false;
    samples_per_sec = static_cast<int32_t>(rate);
    if (!is_supported())
        return false;
    // WAVEFORMATEX and extensible headers carry more than the 16 bytes read above.
    if (!skip_chunk_rest(file, (format_size - 16) + (format_size & 1)))
        return false;

    for (;;) {
        char id[4];
        if (!read_id(file, id) || !read_u32(file, data_size))
            return false;
        if (std::memcmp(id, "data", 4) == 0)
            break;
        if (!skip_chunk_rest(file, static_cast<uint64_t>(data_size) + (data_size & 1))) {
            return false;
        }
    }
    const uint32_t offset = file.tell();
    const uint32_t size = file.get_size();
    if (offset > size)
        return false;
    // A WAV streamed to a pipe cannot have its data size written afterwards (it says 0x7ffff000
    // or more), and a copy cut short looks the same: the data is what the file holds.
    data_size = std::min(data_size, size - offset);
    if (offset > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        data_size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return false;
    }
    data_offset = static_cast<int32_t>(offset);
    return true;
}

}  // namespace audio
