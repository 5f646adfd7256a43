/*
 * Holds the emulated device's state: a mutex-guarded profile and two atomic flags, for a quarter
 * turn and a raised input panel. Names become profiles through a table or the kind:WxH@DPI form.
 * Screen size, bar height and visible area are computed from profile and flags on each call, so a
 * turn needs no stored geometry, and choosing a profile clears both flags.
 */
#include "platform/device.h"

#include <atomic>
#include <charconv>
#include <mutex>
#include <utility>

namespace platform {
namespace {

struct Known {
    const char* name;
    DeviceKind kind;
    int32_t width;
    int32_t height;
    int32_t dpi;
    bool new_platform;
};

constexpr Known kProfiles[] = {
    {"smartphone-176x220", DeviceKind::Smartphone, 176, 220, 96, true},
    {"smartphone-240x320", DeviceKind::Smartphone, 240, 320, 96, true},
    {"smartphone-320x240", DeviceKind::Smartphone, 320, 240, 96, true},
    {"smartphone-480x640", DeviceKind::Smartphone, 480, 640, 192, true},
    {"pocketpc-240x320", DeviceKind::PocketPC, 240, 320, 96, true},
    {"pocketpc-480x640", DeviceKind::PocketPC, 480, 640, 192, true},
    {"pocketpc-old-240x320", DeviceKind::PocketPC, 240, 320, 96, false},
};

std::mutex& profile_mutex() {
    static std::mutex m;
    return m;
}

std::atomic<bool> g_turned{false};
std::atomic<bool> g_input_panel_up{false};

DeviceProfile& current() {
    // Dereferenced unchecked: the name must stay in kProfiles, or the first use would read an
    // empty optional.
    static DeviceProfile p = *parse_device_profile("smartphone-240x320");
    return p;
}

bool parse_number(std::string_view text, int32_t lo, int32_t hi, int32_t& out) {
    if (text.empty())
        return false;
    // from_chars stops at the first character that does not fit a number, so the end test rejects
    // "240px". out may already hold an out-of-range number when this returns false, so callers
    // must drop it.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= lo && out <= hi;
}

}  // namespace

std::optional<DeviceProfile> parse_device_profile(std::string_view name) {
    for (const Known& k : kProfiles) {
        if (name == k.name) {
            return DeviceProfile{k.name, k.kind, {k.width, k.height}, k.dpi, k.new_platform};
        }
    }
    size_t colon = name.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view kind = name.substr(0, colon);
    DeviceProfile p;
    p.name = std::string(name);
    if (kind == "smartphone") {
        p.kind = DeviceKind::Smartphone;
    } else if (kind == "pocketpc") {
        p.kind = DeviceKind::PocketPC;
    } else if (kind == "pocketpc-old") {
        p.kind = DeviceKind::PocketPC;
        p.new_platform = false;
    } else {
        return std::nullopt;
    }
    std::string_view rest = name.substr(colon + 1);
    // The dpi is cut off before the size is split: "pocketpc:480x640@192" gives dpi 192, then 480
    // and 640 from "480x640".
    size_t at = rest.find('@');
    if (at != std::string_view::npos) {
        if (!parse_number(rest.substr(at + 1), 48, 480, p.dpi))
            return std::nullopt;
        rest = rest.substr(0, at);
    }
    size_t x = rest.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    if (!parse_number(rest.substr(0, x), 16, 4096, p.screen.cx) ||
        !parse_number(rest.substr(x + 1), 16, 4096, p.screen.cy)) {
        return std::nullopt;
    }
    return p;
}

const DeviceProfile& device_profile() {
    std::lock_guard lock(profile_mutex());
    return current();
}

void set_device_profile(const DeviceProfile& profile) {
    std::lock_guard lock(profile_mutex());
    current() = profile;
    g_turned.store(false, std::memory_order_relaxed);
    g_input_panel_up.store(false, std::memory_order_relaxed);
}

int32_t device_bar_height(const DeviceProfile& profile) {
    return device_bar_height(profile.kind, profile.screen.cx);
}

int32_t device_bar_height(DeviceKind kind, int32_t w) {
    if (kind == DeviceKind::Smartphone) {
        switch (w) {
            case 176:
                return 20;
            case 240:
                return 27;
            case 352:
                return 40;
            case 480:
                return 54;
            // A 240x320 Smartphone turned to width 320 lands here and has no bar.
            default:
                return 0;
        }
    }
    return (w == 480 || w == 640) ? 52 : 26;
}

std::wstring device_platform_type() {
    return device_profile().kind == DeviceKind::Smartphone ? L"SmartPhone" : L"PocketPC";
}

int device_os_major_version() {
    return device_profile().new_platform ? 5 : 4;
}

bool device_turned() {
    return g_turned.load(std::memory_order_relaxed);
}

void set_device_turned(bool turned) {
    g_turned.store(turned, std::memory_order_relaxed);
}

Size device_screen() {
    Size s = device_profile().screen;
    if (device_turned())
        std::swap(s.cx, s.cy);
    return s;
}

int32_t input_panel_height() {
    // Adding 48, half the divisor, rounds to nearest: 98 dpi gives 7888 / 96 = 82, where plain
    // division of 7840 would give 81.
    return (80 * device_profile().dpi + 48) / 96;
}

bool input_panel_up() {
    return g_input_panel_up.load(std::memory_order_relaxed);
}

void set_input_panel_up(bool up) {
    // A request to raise the panel on a Smartphone stores false, which keeps input_panel_info off
    // there.
    g_input_panel_up.store(up && device_profile().kind == DeviceKind::PocketPC,
                           std::memory_order_relaxed);
}

InputPanelInfo input_panel_info() {
    if (!input_panel_up())
        return {};
    const Size screen = device_screen();
    // Takes the width as turned, not the profile's. For pocketpc-240x320 upright the bar is 26 and
    // the panel 80, so the last value below is 320 - 26 - 80 = 214.
    const int32_t bar = device_bar_height(device_profile().kind, screen.cx);
    return {true, {0, bar, screen.cx, screen.cy - bar - input_panel_height()}};
}

}  // namespace platform
