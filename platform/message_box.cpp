#include "platform/message_box.h"

#include <cstdio>
#include <mutex>

#include "platform/text_encoding.h"

namespace platform {
namespace {

std::mutex& handler_mutex() {
    static std::mutex m;
    return m;
}

MessageBoxHandler& handler() {
    static MessageBoxHandler h;
    return h;
}

}  // namespace

void show_message_box(const std::wstring& caption, const std::wstring& text) {
    const std::string line = "[message box] " + wide_to_utf8(caption) + ": " + wide_to_utf8(text);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    MessageBoxHandler current;
    {
        std::lock_guard lock(handler_mutex());
        current = handler();
    }
    // Called outside the lock: the box runs a modal loop that may show boxes of its own.
    if (current)
        current(caption, text);
}

MessageBoxHandler set_message_box_handler(MessageBoxHandler h) {
    std::lock_guard lock(handler_mutex());
    MessageBoxHandler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}

}  // namespace platform
