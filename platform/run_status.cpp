/*
 * Holds one atomic failure flag that is set but never cleared, and maps it to exit status.
 */
#include "platform/run_status.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<bool> g_run_failed{false};

}  // namespace

void report_run_failure() {
    g_run_failed.store(true, std::memory_order_relaxed);
}

int run_status() {
    return g_run_failed.load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace platform
