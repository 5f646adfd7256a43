#pragma once
// The template a menu bar is created from: the placeholder buttons the program's menu-bar
// data describes. Plain data.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::shell {

// Toolbar button states and styles, with the phone's values.
inline constexpr uint8_t kButtonStateEnabled = 0x04;
inline constexpr uint8_t kButtonStateIndeterminate = 0x10;
inline constexpr uint8_t kButtonStyleSeparator = 0x01;
inline constexpr uint8_t kButtonStyleDropDown = 0x08;
inline constexpr uint8_t kButtonStyleAutoSize = 0x10;
inline constexpr uint8_t kButtonStyleNoArrow = 0x80;
// "No image" in a button's image field.
inline constexpr int32_t kImageNone = -2;

struct MenuBarButtonTemplate {
    int32_t image = kImageNone;
    uint32_t command = 0;
    uint8_t state = 0;
    uint8_t style = 0;
    uint32_t string_id = 0;  // 0: the label is text
    std::wstring text;
    int32_t submenu = -1;  // index into the bar's menu; -1 none
};

struct MenuBarTemplate {
    uint32_t menu_id = 0;
    std::vector<MenuBarButtonTemplate> buttons;
};

}  // namespace platform::shell
