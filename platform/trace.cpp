/*
 * Writes timing lines to a descriptor taken from the environment once, during static
 * initialisation. That result sets g_enabled, which trace_once tests before calling write; one
 * flag per point then drops repeats.
 */
#include "platform/trace.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace platform {
namespace trace_detail {
namespace {

int trace_fd() {
    const char* text = std::getenv("METRONOME_TRACE_FD");
    if (!text || !*text)
        return -1;
    char* end = nullptr;
    const long fd = std::strtol(text, &end, 10);
    // Rejects trailing characters and out-of-range numbers; an overflowing value comes back from
    // strtol as LONG_MAX and fails the upper limit.
    if (*end != '\0' || fd < 0 || fd > 1 << 20)
        return -1;
    return static_cast<int>(fd);
}

const int g_fd = trace_fd();
std::atomic<bool> g_written[static_cast<int>(TracePoint::Count)];

const char* name_of(TracePoint point) {
    switch (point) {
        case TracePoint::Paint:
            return "paint";
        case TracePoint::Frame:
            return "frame";
        case TracePoint::Sample:
            return "sample";
        default:
            return "unknown";
    }
}

}  // namespace

// Must stay below g_fd, since initialisers in a file run in order.
std::atomic<bool> g_enabled{g_fd >= 0};

void write(TracePoint point) {
    // Returns without marking Frame as written, so a later frame, after the paint, is still
    // recorded.
    if (point == TracePoint::Frame && !g_written[static_cast<int>(TracePoint::Paint)].load())
        return;
    // The exchange lets one thread through when several arrive together.
    if (g_written[static_cast<int>(point)].exchange(true))
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%s %lld\n", name_of(point),
                                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    // One write per line keeps lines whole; a failed write only loses the measurement.
    if (n > 0 && ::write(g_fd, line, static_cast<size_t>(n)) < 0)
        return;
}

}  // namespace trace_detail
}  // namespace platform
