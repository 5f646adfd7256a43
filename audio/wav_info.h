#pragma once
// The header of a RIFF/WAVE file and its parser. Real tools' files are accepted: a "fmt " chunk
// longer than 16 bytes is skipped by its size, odd-sized chunks are followed by their pad byte,
// and any chunks (LIST, fact, ...) between "fmt " and "data" are skipped.
#include <cstdint>

namespace liba {
class ResourceReader;
}

namespace audio {

class WAVInfo {
public:
    virtual ~WAVInfo() = default;
    // Whether the format tag can be read; every tag in the base.
    virtual bool is_supported() const { return true; }

    // Parses the header of an open stream, leaving its position at the first data byte. False
    // (the fields then are meaningless) when the stream has errors, the header is cut short, or
    // it is no WAVE file with a supported "fmt " chunk directly after "WAVE" and a "data" chunk
    // after it. A data chunk claiming more than the file holds is taken as what the file holds.
    bool read_header(liba::ResourceReader& file);
    void clear() { WAVInfo::operator=(WAVInfo()); }

    int32_t channels = 0;
    int32_t bits_per_sample = 0;
    int32_t samples_per_sec = 0;
    uint16_t format_tag = 0;
    uint32_t avg_bytes_per_sec = 0;
    uint16_t block_align = 0;
    uint32_t riff_size = 0;
    uint32_t format_size = 0;
    uint32_t data_size = 0;
    int32_t data_offset = 0;
};

// Accepts only uncompressed PCM (format tag 1).
class WAVInfoPCM : public WAVInfo {
public:
    bool is_supported() const override { return format_tag == 1; }
};

}  // namespace audio
