#pragma once
// The toolkit's event interface, its click record, key numbers and property sources.
//
// Every visible element is a skinner::Control; a control raises an event by calling the event
// on itself with itself as sender. Controls pass most events to their container, containers to
// their listener (see control.h / container.h). Events return nothing. Main thread only.
#include <cstdint>
#include <string>

#include "platform/geometry.h"

namespace skinner {

class Control;
// Defined by the menu layer; the toolkit only passes it through on_menu_init.
struct MenuItemInfo;

// Positions and sizes in pixels of the form window's client area (a size is a point (w, h)).
using Point = platform::Point;

// The toolkit's key numbers; the form window translates device keys into them.
enum KeyCode : int32_t {
    KEY_OTHER = 0,
    KEY_SHIFT = 1,
    KEY_CONTROL = 2,
    KEY_ALT = 3,
    KEY_LEFT = 4,
    KEY_RIGHT = 5,
    KEY_UP = 6,
    KEY_DOWN = 7,
    KEY_ESCAPE = 8,  // the phone's Back key
    KEY_ENTER = 9,   // the phone's Action key
    KEY_SPACE = 10,
    KEY_BACKSPACE = 11,
    KEY_DELETE = 12,
    KEY_INSERT = 13,
    KEY_HOME = 14,
    KEY_END = 15,
    KEY_PAGE_DOWN = 16,
    KEY_PAGE_UP = 17,
    KEY_TAB = 18,
    KEY_APPS = 19,
    KEY_A = 20,  // letters A..Z are KEY_A + 0..25
    KEY_Z = 45,
    KEY_0 = 46,  // digits 0..9 are KEY_0 + 0..9
    KEY_9 = 55,
    KEY_F3 = 56,  // the phone's Talk key
    KEY_F4 = 57,  // the phone's End key
};

// The device's virtual key for a toolkit key, and back (0 / KEY_OTHER when there is none).
uint32_t virtual_key_of(KeyCode key);
KeyCode key_code_of_virtual_key(uint32_t vk);

// Passed with on_click: where the stylus was, and whether the press began as a double tap.
struct ClickInfo {
    uint8_t double_click = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// Where a control reads its skin properties.
enum ControlSource : int32_t {
    FromForm = 0,  // form = the container's form name, control = the control's id
    FromKind = 1,  // form = empty, control = the kind name; the id is empty
    NoSkin = 2,    // the common properties are not read at all
};

// 24 event operations in a fixed order; the reserved ones keep their places and are never
// raised. The defaults here do nothing: Control and Container give the passing-on defaults.
class Listener {
public:
    virtual void on_click(Control* sender, const ClickInfo& info);
    virtual void reserved_event_1(intptr_t, intptr_t);
    virtual void reserved_event_2(intptr_t, intptr_t);
    virtual void reserved_event_3(intptr_t, intptr_t);
    virtual void reserved_event_4(intptr_t, intptr_t);
    virtual void reserved_event_5(intptr_t, intptr_t);
    virtual void reserved_event_6(intptr_t, intptr_t);
    virtual void reserved_event_7(intptr_t, intptr_t);
    virtual void reserved_event_8(intptr_t, intptr_t);
    virtual void reserved_event_9(intptr_t, intptr_t);
    virtual void reserved_event_10(intptr_t, intptr_t);
    virtual void reserved_event_11(intptr_t, intptr_t);
    virtual void reserved_event_12(intptr_t, intptr_t);
    // A menu command, a button's name chosen from a menu, or "#ScreenResolution#".
    virtual void on_command(const std::wstring& command);
    // A progress bar asks for a value; the listener applies it (or another) with set_value.
    virtual void on_value_requested(Control* sender, double value);
    virtual void on_changed(Control* sender);
    virtual void on_text_changed(Control* sender);
    virtual void reserved_event_13(intptr_t, intptr_t);
    virtual void reserved_event_14(intptr_t, intptr_t);
    virtual void on_selection_changed(Control* sender);
    virtual void reserved_event_15(intptr_t, intptr_t);
    virtual void on_focus_request();
    // Before a submenu opens: the listener fills info's children.
    virtual void on_menu_init(MenuItemInfo& info);
    virtual void reserved_event_16(intptr_t, intptr_t);

    virtual ~Listener() = default;
};

}  // namespace skinner
