#pragma once
// An audio file reader: format questions, length and position in bytes and seconds, and pushing
// audio to a connected consumer. Byte counts and positions are relative to the first data byte.
#include <cstdint>

namespace audio {

class FileReader {
public:
    virtual ~FileReader() = default;

    virtual bool is_valid() = 0;
    virtual bool is_end() = 0;
    virtual int32_t get_channels() = 0;
    virtual int32_t get_bits_per_sample() = 0;
    virtual int32_t get_samples_per_sec() = 0;
    virtual int32_t get_bits_per_sec() = 0;
    virtual int32_t seconds_to_bytes(double seconds) = 0;
    virtual double bytes_to_seconds(int32_t bytes) = 0;
    virtual double get_length() { return bytes_to_seconds(get_length_bytes()); }
    virtual double get_position() { return bytes_to_seconds(get_position_bytes()); }
    virtual void set_position(double seconds) { set_position_bytes(seconds_to_bytes(seconds)); }
    virtual int32_t get_length_bytes() = 0;
    virtual int32_t get_position_bytes() = 0;
    virtual void set_position_bytes(int32_t bytes) = 0;
    // Push the given amount to the connected consumer; false when the data ran out first or the
    // reader is not valid.
    virtual bool send_seconds(double seconds) = 0;
    virtual bool send_bytes(int32_t bytes) = 0;
};

}  // namespace audio
