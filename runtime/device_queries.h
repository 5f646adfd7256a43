#pragma once
// Questions about the device that the skin engine, the toolkit and the application ask. The
// two platform tests are answered once and kept; the screen size and work area are computed
// at every call. Any thread.
#include "platform/geometry.h"

namespace os {

// The screen's width and height in pixels.
platform::Point get_screen_size();

struct WorkArea {
    platform::Point origin;
    platform::Point size;
    bool operator==(const WorkArea&) const = default;
};
// The part of the screen a form may use: the screen less a bar of equal height at the top and
// at the bottom. On a Pocket PC with the input panel considered and up, the desktop part the
// panel leaves visible.
WorkArea work_area(bool with_input_panel);

// SystemIdleTimerReset: keeps the device awake (on the desktop, the screensaver off) for the
// phone's idle time from now.
void system_idle_timer_reset();

// First call logs "static_capability_is_smartphone=" + the platform type.
bool static_capability_is_smartphone();
bool is_new_platform();

}  // namespace os
