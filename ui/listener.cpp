/*
 * Gives the listener events empty bodies, so a derived class overrides just those it handles, and
 * translates between toolkit key numbers and device virtual keys. Both translations test the
 * letter range, the digit range and F4, then scan one shared table, so an entry added there serves
 * both directions. Nothing here keeps state between calls.
 */
#include "ui/listener.h"

#include <array>
#include <utility>

namespace skinner {

void Listener::on_click(Control*, const ClickInfo&) {}
void Listener::reserved_event_1(intptr_t, intptr_t) {}
void Listener::reserved_event_2(intptr_t, intptr_t) {}
void Listener::reserved_event_3(intptr_t, intptr_t) {}
void Listener::reserved_event_4(intptr_t, intptr_t) {}
void Listener::reserved_event_5(intptr_t, intptr_t) {}
void Listener::reserved_event_6(intptr_t, intptr_t) {}
void Listener::reserved_event_7(intptr_t, intptr_t) {}
void Listener::reserved_event_8(intptr_t, intptr_t) {}
void Listener::reserved_event_9(intptr_t, intptr_t) {}
void Listener::reserved_event_10(intptr_t, intptr_t) {}
void Listener::reserved_event_11(intptr_t, intptr_t) {}
void Listener::reserved_event_12(intptr_t, intptr_t) {}
void Listener::on_command(const std::wstring&) {}
void Listener::on_value_requested(Control*, double) {}
void Listener::on_changed(Control*) {}
void Listener::on_text_changed(Control*) {}
void Listener::reserved_event_13(intptr_t, intptr_t) {}
void Listener::reserved_event_14(intptr_t, intptr_t) {}
void Listener::on_selection_changed(Control*) {}
void Listener::reserved_event_15(intptr_t, intptr_t) {}
void Listener::on_focus_request() {}
void Listener::on_menu_init(MenuItemInfo&) {}
void Listener::reserved_event_16(intptr_t, intptr_t) {}

namespace {

// The named keys; letters and digits follow their ranges.
constexpr std::array<std::pair<KeyCode, uint32_t>, 20> kNamedKeys{{
    {KEY_SHIFT, 0x10},   {KEY_CONTROL, 0x11}, {KEY_ALT, 0x12},       {KEY_LEFT, 0x25},
    {KEY_RIGHT, 0x27},   {KEY_UP, 0x26},      {KEY_DOWN, 0x28},      {KEY_ESCAPE, 0x1B},
    {KEY_ENTER, 0x0D},   {KEY_SPACE, 0x20},   {KEY_BACKSPACE, 0x08}, {KEY_DELETE, 0x2E},
    {KEY_INSERT, 0x2D},  {KEY_HOME, 0x24},    {KEY_END, 0x23},       {KEY_PAGE_DOWN, 0x22},
    {KEY_PAGE_UP, 0x21}, {KEY_TAB, 0x09},     {KEY_APPS, 0x5D},      {KEY_F3, 0x72},
}};

}  // namespace

// Letters and digits are offsets from the start of their range: KEY_C (22) gives 0x41 + 2 = 0x43,
// and KEY_7 (53) gives 0x30 + 7 = 0x37.
uint32_t virtual_key_of(KeyCode key) {
    if (key >= KEY_A && key <= KEY_Z)
        return 0x41 + static_cast<uint32_t>(key - KEY_A);
    if (key >= KEY_0 && key <= KEY_9)
        return 0x30 + static_cast<uint32_t>(key - KEY_0);
    if (key == KEY_F4)
        return 0x73;
    for (const auto& [code, vk] : kNamedKeys) {
        if (code == key)
            return vk;
    }
    // KEY_OTHER ends here too, as no range or table entry holds it; callers must take 0 as "no
    // such key".
    return 0;
}

// Undoes virtual_key_of for every key that has a virtual key: 0x43 gives KEY_A + 2 = KEY_C.
KeyCode key_code_of_virtual_key(uint32_t vk) {
    if (vk >= 0x41 && vk <= 0x5A)
        return static_cast<KeyCode>(KEY_A + static_cast<int32_t>(vk - 0x41));
    if (vk >= 0x30 && vk <= 0x39)
        return static_cast<KeyCode>(KEY_0 + static_cast<int32_t>(vk - 0x30));
    if (vk == 0x73)
        return KEY_F4;
    // The names swap roles against virtual_key_of: here key is the device's number and code the
    // toolkit's.
    for (const auto& [code, key] : kNamedKeys) {
        if (key == vk)
            return code;
    }
    return KEY_OTHER;
}

}  // namespace skinner
