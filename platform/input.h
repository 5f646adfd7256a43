#pragma once
// Input from the backends (the desktop's keyboard and mouse, or a headless script) into the
// device. Each call queues one raw event for the user-interface thread (the thread of the
// topmost overlay such as a message box, else of the foreground window, else of the topmost
// layer; with none it is dropped). That thread, in
// get_message, offers it to the screen layers and then turns it into window messages:
//   keys   -> WM_KEYDOWN / WM_KEYUP (wparam: virtual key) to the focus window, else to the
//             foreground window;
//   text   -> WM_CHAR per character to the same window;
//   stylus -> WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_MOUSEMOVE (only while down), WM_LBUTTONUP
//             (lparam: client x, y) to the capture window, else to the topmost visible window
//             under the point; a disabled window drops it, and so do the two bars and the
//             input panel;
//   wheel  -> WM_MOUSEWHEEL to the topmost visible window under the point, dropped while the
//             stylus is down or a layer (a popup menu, a message box) is shown.
// Threads: any.
#include <cstdint>
#include <string>

#include "platform/geometry.h"
#include "platform/screen_layer.h"

namespace platform {

void inject_key(uint32_t virtual_key, bool down);
void inject_text(const std::wstring& text);
void inject_stylus(StylusAction action, Point screen_point);
void inject_wheel(Point screen_point, int32_t steps);

}  // namespace platform
