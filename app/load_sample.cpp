/*
 * Copies the reader's chunks one after another into a fresh block of fixed size until it is full
 * or the file gives no more, then zeroes the rest.
 */
#include "app/load_sample.h"

#include <algorithm>
#include <cstring>

#include "app/beat_stream.h"
#include "audio/file_reader_wav.h"

bool load_sample(audio::PCMData& block, const std::wstring& path) {
    constexpr int32_t size = BeatStream::sample_block_bytes;
    block = audio::PCMData(liba::SharedBuffer(size), 1, 16, BeatStream::sample_rate);
    uint8_t* out = block.data.writable();
    audio::FileReaderWAVPCM reader(path);
    int32_t filled = 0;
    while (filled < size) {
        audio::PCMData chunk = reader.get_data(BeatStream::sound_length);
        if (chunk.empty())
            break;
        // The last chunk may be longer than the space left; the cut keeps the copy inside the
        // block.
        const int32_t n = std::min(chunk.data.length(), size - filled);
        std::memcpy(out + filled, chunk.data.bytes(), static_cast<size_t>(n));
        filled += n;
    }
    std::memset(out + filled, 0, static_cast<size_t>(size - filled));
    return filled > 0;
}
