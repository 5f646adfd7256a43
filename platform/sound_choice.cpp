/*
 * Keeps one process-wide name that the setter replaces and the getter copies.
 */
#include "platform/sound_choice.h"

#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
std::string g_kind = "sdl";

}  // namespace

void set_default_sound_output(const std::string& kind) {
    std::lock_guard lock(g_mutex);
    g_kind = kind;
}

std::string default_sound_output() {
    std::lock_guard lock(g_mutex);
    // Copied before the lock is released.
    return g_kind;
}

}  // namespace platform
