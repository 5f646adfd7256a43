// libFuzzer target: the WAV reader over any file either refuses it or serves whole frames of its
// data, never reading outside the file or looping; a beat sample loads from it all the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/beat_stream.h"
#include "app/load_sample.h"
#include "audio/file_reader_wav.h"
#include "runtime/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/wav_reader_fuzz." + std::to_string(getpid()) + ".wav";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    audio::FileReaderWAVPCM reader(liba::narrow_to_wide(path));
    if (!reader.is_valid()) {
        if (!reader.get_data(4096).empty())
            std::abort();
        return 0;
    }
    const int64_t align = reader.get_info().block_align;
    int64_t total = 0;
    for (int i = 0; i < 10000; ++i) {
        const audio::PCMData block = reader.get_data(4096);
        const int64_t bytes = block.data.length();
        if (bytes == 0)
            break;
        // Blocks hold whole frames of the header's block size, no more than asked for.
        if (align <= 0 || bytes % align != 0 || bytes / align > 4096)
            std::abort();
        total += bytes;
    }
    if (total > static_cast<int64_t>(size))
        std::abort();
    reader.set_position_bytes(reader.get_length_bytes() / 2);
    reader.get_data(7);
    reader.set_position_bytes(-5);
    reader.get_data(1);
    // The program's own use: a beat sample of fixed size whatever the file holds.
    audio::PCMData sample;
    load_sample(sample, liba::narrow_to_wide(path));
    if (sample.data.length() != BeatStream::sample_block_bytes)
        std::abort();
    return 0;
}
