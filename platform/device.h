#pragma once
// The emulated phone: its kind, screen and dpi, fixed by a device profile. METRONOME_DEVICE
// names the profile: smartphone-176x220, smartphone-240x320 (the default), smartphone-320x240,
// smartphone-480x640, pocketpc-240x320, pocketpc-480x640, pocketpc-old-240x320, or
// smartphone:WxH, pocketpc:WxH, pocketpc-old:WxH with an optional @DPI (default 96).
//
// The device may turn (portrait <-> landscape) and, on a Pocket PC, raise its input panel while
// it runs; the profile keeps the size it was started with (platform/device_changes.h).
//
// Threads: the profile is chosen once at start (start_device, platform/backend.h) and read
// from anywhere afterwards; tests may switch it while no window exists. The turn and the input
// panel are read and changed from any thread.
#include <optional>
#include <string>
#include <string_view>

#include "platform/geometry.h"

namespace platform {

enum class DeviceKind { Smartphone, PocketPC };

struct DeviceProfile {
    std::string name;
    DeviceKind kind = DeviceKind::Smartphone;
    Size screen{240, 320};
    int32_t dpi = 96;
    // The newer platform generation (soft-key menu bars); the old Pocket PC has toolbars.
    bool new_platform = true;
};

// nullopt for a name that is not a profile (also for sizes outside 16..4096 or dpi outside
// 48..480).
std::optional<DeviceProfile> parse_device_profile(std::string_view name);

// The current profile (smartphone-240x320 until one is chosen).
const DeviceProfile& device_profile();
// Also sets the device upright with its input panel down.
void set_device_profile(const DeviceProfile& profile);

// Height of the bar at the top of the screen (and of the one at the bottom) that the phone's
// shell keeps for itself: by screen width, 20/27/40/54 for 176/240/352/480 on a Smartphone (0
// for other widths); 52 for 480 or 640 and 26 otherwise on a Pocket PC.
int32_t device_bar_height(const DeviceProfile& profile);
// The same rule for a screen of that width (a turned screen has the other one).
int32_t device_bar_height(DeviceKind kind, int32_t screen_width);

// Whether the device is turned a quarter from its profile: its screen is then the profile's
// with width and height swapped.
bool device_turned();
void set_device_turned(bool turned);
// The screen now: the profile's, turned as the device is.
Size device_screen();

// The Pocket PC's input panel, a keyboard-sized band above the menu bar: 80 pixels high at 96
// dpi, scaled with the dpi.
int32_t input_panel_height();
bool input_panel_up();
void set_input_panel_up(bool up);

// What the phone's platform-type query answers: "SmartPhone" or "PocketPC".
std::wstring device_platform_type();
// The operating system's major version: 5 on the newer platform, 4 on the old Pocket PC.
int device_os_major_version();

// Whether the Pocket PC input panel is up, and the desktop area it leaves visible (screen
// coordinates): below the title bar and above the panel. Never up on a Smartphone.
struct InputPanelInfo {
    bool on = false;
    Rect visible_desktop;
};
InputPanelInfo input_panel_info();

}  // namespace platform
