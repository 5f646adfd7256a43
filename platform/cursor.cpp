/*
 * Remembers the last cursor shape in an atomic and forwards each change to the one installed hook,
 * if any; a newly installed hook is given the remembered shape, so a shape set earlier is not
 * lost.
 */
#include "platform/cursor.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<CursorHook*> g_hook{nullptr};
std::atomic<CursorShape> g_current{CursorShape::Arrow};

}  // namespace

void set_cursor_hook(CursorHook* hook) {
    g_hook.store(hook, std::memory_order_relaxed);
    if (hook != nullptr)
        hook->show_cursor(current_cursor());
}

void set_cursor(CursorShape shape) {
    if (shape == CursorShape::None)
        shape = CursorShape::Arrow;
    g_current.store(shape, std::memory_order_relaxed);
    if (CursorHook* hook = g_hook.load(std::memory_order_relaxed))
        hook->show_cursor(shape);
}

CursorShape current_cursor() {
    return g_current.load(std::memory_order_relaxed);
}

}  // namespace platform
