#pragma once
// Seconds measured on the platform's 32-bit millisecond tick counter (virtual in tests).
// Across a wrap of the counter (about 49.7 days) elapsed() turns negative, as on the phone.

namespace liba {

class Stopwatch {
public:
    Stopwatch();
    // Starts again now; returns the new start, in milliseconds.
    double restart();
    // Seconds since the start.
    double elapsed() const;
    // Seconds since the start, and starts again now.
    double lap();

private:
    double start_ms_;
};

// Seconds since the program's static data were initialised.
double seconds_since_start();

}  // namespace liba
