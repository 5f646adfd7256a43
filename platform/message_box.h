#pragma once
// The device's message box with one OK button. Every box is also written to stderr (caption
// and text), so that none is lost; then the installed handler shows it and returns when the
// user answers. Without a handler (early start-up, tests, tools) stderr is all. Any thread.
#include <functional>
#include <string>

namespace platform {

using MessageBoxHandler =
    std::function<void(const std::wstring& caption, const std::wstring& text)>;

void show_message_box(const std::wstring& caption, const std::wstring& text);

// Installed by the window system once it can draw on the device screen; an empty handler
// removes it. Returns the previous handler.
MessageBoxHandler set_message_box_handler(MessageBoxHandler handler);

}  // namespace platform
