/*
 * Applies a turn or an input panel change in a fixed order: device state first, then the whole
 * screen is invalidated, then each top-level window is posted a message, so whoever handles it
 * reads the new state.
 */
#include "platform/device_changes.h"

#include "platform/device.h"
#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace platform {
namespace {

void tell_every_window(uintptr_t what) {
    for (const TopLevelWindow& w : enumerate_windows())
        post_message(w.window, WM_SETTINGCHANGE, what, 0);
}

void invalidate_whole_screen() {
    const Size s = screen_size();
    invalidate_screen({0, 0, s.cx, s.cy});
}

}  // namespace

void turn_device() {
    set_device_turned(!device_turned());
    invalidate_whole_screen();
    tell_every_window(SPI_SETWORKAREA);
}

bool set_input_panel(bool up) {
    if (device_profile().kind != DeviceKind::PocketPC)
        return false;
    // No change means no repaint and no messages, yet still counts as success.
    if (input_panel_up() == up)
        return true;
    set_input_panel_up(up);
    invalidate_whole_screen();
    tell_every_window(SPI_SETSIPINFO);
    return true;
}

}  // namespace platform
