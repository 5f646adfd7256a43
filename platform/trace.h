#pragma once
// An opt-in timing trace for measuring the program from outside. When the environment variable
// METRONOME_TRACE_FD names an open file descriptor, each trace point writes one line to it the
// first time it is reached: "<name> <CLOCK_MONOTONIC nanoseconds>\n". Without the variable the
// points cost one relaxed atomic load.
//
// Names in use: "paint" (the end of the first paint of any window), "frame" (the first device
// screen shown on the desktop after that paint, so a blank screen at start-up does not count),
// "sample" (the first frames handed to the sound device).
//
// Threads: any; each name is written at most once per process.
#include <atomic>

namespace platform {

enum class TracePoint { Paint, Frame, Sample, Count };

namespace trace_detail {
extern std::atomic<bool> g_enabled;
void write(TracePoint point);
}  // namespace trace_detail

// Records the first time the point is reached; later calls do nothing.
inline void trace_once(TracePoint point) {
    if (trace_detail::g_enabled.load(std::memory_order_relaxed))
        trace_detail::write(point);
}

}  // namespace platform
