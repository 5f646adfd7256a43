#pragma once
// Where "wav:PATH" devices write what they play. One sink per path for the whole process: a
// device that reopens with the same format goes on appending, one with another format starts
// the file anew. The RIFF sizes are brought up to date whenever a device closes (flush) and when
// the program ends, so the file is a valid WAVE file then. They only count what is in the file:
// a failed write (a full disk) or the 4 GiB that the sizes can count ends the capture there,
// said once on stderr, and the run ends with an error (report_run_failure).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/wave_out.h"

namespace platform {

class WavFileSink {
public:
    // nullptr (after one line on stderr, and the run fails) when the file cannot be created.
    static std::shared_ptr<WavFileSink> open(const std::string& path, const WaveFormat& format);
    ~WavFileSink();
    WavFileSink(const WavFileSink&) = delete;
    WavFileSink& operator=(const WavFileSink&) = delete;

    // Appends played bytes (thread-safe).
    void write(const uint8_t* bytes, int64_t n);
    void flush();
    // Tests: counts bytes as captured without writing them (a hole in the file, reading as zero
    // bytes), so the size limit is reached without writing gigabytes.
    void skip_for_test(uint64_t bytes);
    // The program ends at once, without its exit handlers (a fatal error): every capture gets
    // what it took and its sizes, and takes nothing more. Any thread.
    static void finish_all_for_exit();

    struct State;  // the open file, shared by every sink of one path

private:
    explicit WavFileSink(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace platform
