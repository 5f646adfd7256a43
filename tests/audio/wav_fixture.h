#pragma once
// Builds WAV files byte by byte for the reader's tests: any chunks in any order, odd sizes with
// or without their pad byte, format chunks of any length.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace wav_fixture {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
inline void put_id(Bytes& b, const char* id) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(id[i]));
}

inline Bytes fmt_body(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                      size_t extra = 0) {
    Bytes b;
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * align);
    put16(b, align);
    put16(b, bits);
    for (size_t i = 0; i < extra; ++i)
        b.push_back(0xEE);
    return b;
}

// A chunk header and body, with the pad byte after an odd body unless told otherwise.
inline void put_chunk(Bytes& b, const char* id, const Bytes& body, bool pad = true) {
    put_id(b, id);
    put32(b, static_cast<uint32_t>(body.size()));
    for (uint8_t byte : body)
        b.push_back(byte);
    if (pad && (body.size() & 1))
        b.push_back(0);
}

// "RIFF" size "WAVE" followed by the given chunk bytes.
inline Bytes riff(const Bytes& chunks) {
    Bytes b;
    put_id(b, "RIFF");
    put32(b, static_cast<uint32_t>(4 + chunks.size()));
    put_id(b, "WAVE");
    for (uint8_t byte : chunks)
        b.push_back(byte);
    return b;
}

inline Bytes pcm16(const std::vector<int16_t>& samples) {
    Bytes b;
    for (int16_t s : samples)
        put16(b, static_cast<uint16_t>(s));
    return b;
}

// A plain PCM file: "fmt " then "data".
inline Bytes simple_wav(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& data) {
    Bytes chunks;
    put_chunk(chunks, "fmt ", fmt_body(1, channels, rate, bits));
    put_chunk(chunks, "data", data);
    return riff(chunks);
}

inline void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A fresh, empty scratch folder for one test.
inline std::filesystem::path fresh_dir(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(METRONOME_TEST_TMP) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace wav_fixture
