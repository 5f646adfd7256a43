#pragma once
// Message boxes drawn on the device screen: an overlay with the caption, the text and an OK
// button, answered by Enter, the left soft key or a tap on the button. The calling thread runs
// a message loop until then; a quit message answers the box and is passed on to the loop
// outside. start_device installs it; tests may install it themselves.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

void install_message_box_view();

// The box's text as lines at most width pixels wide in the shell font: wrapped at spaces, line
// breaks kept, a word wider than the line broken between characters (after a "/" or "\" when
// one is near the break). A line stays one character even when that is wider.
std::vector<std::wstring> wrap_message_text(const std::wstring& text, int32_t width);

// Boxes shown now (on any thread).
int open_message_boxes();

}  // namespace platform
