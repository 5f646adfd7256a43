#include "runtime/stopwatch.h"

#include "platform/clock.h"

namespace liba {
namespace {

double now_ms() {
    return static_cast<double>(platform::tick_count());
}

}  // namespace

Stopwatch::Stopwatch() : start_ms_(now_ms()) {}

double Stopwatch::restart() {
    start_ms_ = now_ms();
    return start_ms_;
}

double Stopwatch::elapsed() const {
    return (now_ms() - start_ms_) * 0.001;
}

double Stopwatch::lap() {
    const double now = now_ms();
    const double seconds = (now - start_ms_) * 0.001;
    start_ms_ = now;
    return seconds;
}

namespace {
// Started with the program's static data, before the entry routine.
const Stopwatch process_stopwatch;
}  // namespace

double seconds_since_start() {
    return process_stopwatch.elapsed();
}

}  // namespace liba
