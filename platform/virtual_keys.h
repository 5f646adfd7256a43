#pragma once
// The phone's virtual-key numbers, carried in the wparam of WM_KEYDOWN and WM_KEYUP. Letters
// and digits are their upper-case ASCII codes ('A' 0x41 .. 'Z', '0' 0x30 .. '9').
#include <cstdint>
#include <string_view>

namespace platform {

inline constexpr uint32_t VK_BACK = 0x08;  // Backspace
inline constexpr uint32_t VK_TAB = 0x09;
inline constexpr uint32_t VK_RETURN = 0x0D;  // Enter, the phone's Action key
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
inline constexpr uint32_t VK_MENU = 0x12;    // Alt
inline constexpr uint32_t VK_ESCAPE = 0x1B;  // the phone's Back key
inline constexpr uint32_t VK_SPACE = 0x20;
inline constexpr uint32_t VK_PRIOR = 0x21;  // Page Up
inline constexpr uint32_t VK_NEXT = 0x22;   // Page Down
inline constexpr uint32_t VK_END = 0x23;
inline constexpr uint32_t VK_HOME = 0x24;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_INSERT = 0x2D;
inline constexpr uint32_t VK_DELETE = 0x2E;
inline constexpr uint32_t VK_APPS = 0x5D;
inline constexpr uint32_t VK_F1 = 0x70;
inline constexpr uint32_t VK_F2 = 0x71;
inline constexpr uint32_t VK_F3 = 0x72;
inline constexpr uint32_t VK_F4 = 0x73;
// The phone's own keys on the same numbers.
inline constexpr uint32_t VK_TSOFT1 = VK_F1;  // left soft key
inline constexpr uint32_t VK_TSOFT2 = VK_F2;  // right soft key
inline constexpr uint32_t VK_TTALK = VK_F3;
inline constexpr uint32_t VK_TEND = VK_F4;  // EndCall
inline constexpr uint32_t VK_TBACK = VK_ESCAPE;
inline constexpr uint32_t VK_TACTION = VK_RETURN;

// The key names of headless scripts (Left, SoftLeft, Talk, A, 7, ...; case-sensitive) to
// virtual keys; 0 for an unknown name.
uint32_t virtual_key_from_name(std::string_view name);
// The script name of a virtual key ("Left", "A", "7"); empty when it has none.
std::string_view virtual_key_name(uint32_t key);

}  // namespace platform
