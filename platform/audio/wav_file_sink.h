#pragma once
// Where "wav:PATH" devices write what they play. One sink per path for the whole process: a
// device that reopens with the same format goes on appending, one with another format starts
// the file anew. The RIFF sizes are brought up to date whenever a device closes (flush) and when
// the program ends, so the file is a valid WAVE file then.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/wave_out.h"

namespace platform {

class WavFileSink {
public:
    // nullptr (after one line on stderr) when the file cannot be written.
    static std::shared_ptr<WavFileSink> open(const std::string& path, const WaveFormat& format);
    ~WavFileSink();
    WavFileSink(const WavFileSink&) = delete;
    WavFileSink& operator=(const WavFileSink&) = delete;

    // Appends played bytes (thread-safe).
    void write(const uint8_t* bytes, int64_t n);
    void flush();

    struct State;  // the open file, shared by every sink of one path

private:
    explicit WavFileSink(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace platform
