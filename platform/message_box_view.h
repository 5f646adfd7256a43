#pragma once
// Message boxes drawn on the device screen: an overlay with the caption, the text and an OK
// button, answered by Enter, the left soft key or a tap on the button. The calling thread runs
// a message loop until then; a quit message answers the box and is passed on to the loop
// outside. start_device installs it; tests may install it themselves.
namespace platform {

void install_message_box_view();

// Boxes shown now (on any thread).
int open_message_boxes();

}  // namespace platform
