/*
 * Answers questions about the screen and the kind of device from the platform layer's figures. The
 * work area builds on the screen size and the bar height, and the second platform test builds on
 * the first.
 */
#include "runtime/device_queries.h"

#include "platform/device.h"
#include "platform/idle_timer.h"
#include "platform/screen.h"
#include "runtime/log.h"
#include "runtime/strings.h"

namespace os {

platform::Point get_screen_size() {
    platform::Size s = platform::screen_size();
    return {s.cx, s.cy};
}

WorkArea work_area(bool with_input_panel) {
    platform::Point screen = get_screen_size();
    int32_t top = platform::screen_bar_height();
    if (platform::device_profile().kind == platform::DeviceKind::PocketPC && with_input_panel) {
        platform::InputPanelInfo sip = platform::input_panel_info();
        if (sip.on) {
            // The visible desktop is given by its edges, so the height is its bottom edge less the
            // bar.
            return {{0, top}, {sip.visible_desktop.right - 0, sip.visible_desktop.bottom - top}};
        }
    }
    // A 240 by 320 screen with a bar of 26 gives origin (0, 26) and size 240 by 268.
    return {{0, top}, {screen.x, screen.y - 2 * top}};
}

void system_idle_timer_reset() {
    platform::reset_idle_timer();
}

bool static_capability_is_smartphone() {
    // The static initialiser runs once even when threads race, so the line is logged once.
    static const bool answer = [] {
        std::wstring type = platform::device_platform_type();
        get_log() << L"static_capability_is_smartphone=" << type << liba::endl;
        return liba::to_lower(type) == L"smartphone";
    }();
    return answer;
}

bool is_new_platform() {
    static const bool answer =
        static_capability_is_smartphone() || platform::device_os_major_version() > 4;
    return answer;
}

}  // namespace os
