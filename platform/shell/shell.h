#pragma once
// The phone shell's services: the menu bar in the bottom band (two soft keys, or the old
// Pocket PC toolbar with images and drop-downs), popup menus, the title bar's "ok" button, the
// Back key override and navigating back to the previous application.
//
// The bar shown is the one of the foreground window; F1/F2 (or the script keys SoftLeft /
// SoftRight) press its first and last button and the stylus presses any. A pressed button
// posts WM_COMMAND (wparam: its command) to the bar's owner; a drop-down button first sends
// the owner WM_INITMENUPOPUP (wparam: the PopupMenu* to fill, lparam: the button's command)
// and then shows that menu (above the input panel while that is up), posting WM_COMMAND with
// the chosen entry's command.
//
// Threads: the user-interface thread only (the thread that owns the windows and calls
// get_message); nothing here is locked.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/bitmap.h"
#include "platform/geometry.h"
#include "platform/messages.h"
#include "platform/shell/menu_bar_template.h"
#include "platform/shell/popup_menu.h"

namespace platform::shell {

using MenuBarId = uint32_t;  // 0: none

enum class BarKind {
    SoftKeys,  // two labelled keys: the first button left, the last right
    Toolbar,   // buttons side by side with image and label
};

struct MenuBarButton {
    int32_t image = kImageNone;  // index in the bar's image list, or kImageNone
    uint32_t command = 0;
    uint8_t state = 0;  // kButtonState* flags
    uint8_t style = 0;  // kButtonStyle* flags
    std::wstring text;  // empty: no label
};

// The Smartphone's standard two-key bar: left key 18201, right key 18200.
inline constexpr uint32_t kSoftKeyLeftCommand = 18201;
inline constexpr uint32_t kSoftKeyRightCommand = 18200;
MenuBarTemplate standard_soft_key_bar();

// Creates a bar for owner from its template; a button whose template names a submenu drops
// down with a copy of that entry of menu. 0 when owner is not a window.
MenuBarId create_menu_bar(WindowId owner, BarKind kind, const MenuBarTemplate& bar,
                          const PopupMenu* menu);
// Nothing for an unknown bar.
void destroy_menu_bar(MenuBarId bar);
bool is_menu_bar(MenuBarId bar);
// A hidden bar is not shown even when its owner is in the foreground. Bars start shown.
void show_menu_bar(MenuBarId bar, bool visible);
// The bar in the bottom band now; 0 when none.
MenuBarId current_menu_bar();

size_t button_count(MenuBarId bar);
std::optional<MenuBarButton> get_button(MenuBarId bar, size_t index);
bool delete_button(MenuBarId bar, size_t index);
// Inserts before index (at the end when index is past it). A drop-down button gets a new,
// empty popup menu (button_menu).
bool insert_button(MenuBarId bar, size_t index, const MenuBarButton& button);
// The drop-down menu of a button; null when it has none.
PopupMenu* button_menu(MenuBarId bar, size_t index);
// Changes command, state and text of the button that has command; false when none has it.
bool set_button_info(MenuBarId bar, uint32_t command, uint32_t new_command, uint8_t state,
                     const std::wstring& text);
// Adds count images of image_size x image_size, side by side in strip, to the bar's image
// list; the index of the first, or -1 when the strip is too small.
int32_t add_bitmap(MenuBarId bar, const Bitmap& strip, int32_t count, int32_t image_size);
// Presses a button as the user would (deferred to the message loop, like a real press).
void press_button(MenuBarId bar, size_t index);

// While on, the Back key (VK_ESCAPE) goes to the owner as WM_HOTKEY instead of as keys:
// lparam = (VK_ESCAPE << 16), with kHotkeyKeyUp added on release.
inline constexpr intptr_t kHotkeyKeyUp = 0x1000;
void override_back_key(MenuBarId bar, bool on);

// Popup placement flags.
enum PopupFlags : uint32_t {
    kPopupLeftAlign = 0x0000,    // the anchor is the menu's left edge
    kPopupRightAlign = 0x0008,   // the anchor is the menu's right edge
    kPopupBottomAlign = 0x0020,  // the anchor is the menu's bottom edge (else its top)
};
// Shows menu at the anchor (screen coordinates) and waits, running the message loop, until an
// entry is chosen (its command) or the menu is dismissed (0: Back, a tap outside, a soft key).
// Keys: Up/Down select, Right/Enter open a submenu, Enter chooses, Left/Back close a level.
// The menu holds the stylus capture while it is open (the window that had it gets
// WM_CAPTURECHANGED).
// 0 at once while another popup is open, for an empty menu, or when the loop is told to quit
// (the quit message is put back).
uint32_t track_popup_menu(const PopupMenu& menu, uint32_t flags, Point anchor);
bool is_popup_open();

// The "ok" button in the title bar while window is in the foreground; a tap posts WM_COMMAND
// with wparam 1 to the window. Requests are counted: the button goes when every show has been
// matched by a hide.
inline constexpr uintptr_t kDoneButtonCommand = 1;
void set_done_button(WindowId window, bool show);
bool has_done_button(WindowId window);

// Hands the Back key to the window with the keyboard focus as Backspace (a text box deletes a
// character): WM_KEYDOWN, or WM_KEYUP when key_up.
void send_back_to_focus_window(bool key_up);
// The program goes to the background: its foreground window goes to the back and loses the
// activation and the focus (send_window_to_back), and the home screen covers it until a key or
// a tap brings it back.
void navigate_back();
bool is_in_background();

// Shows the bar and "ok" button of the current foreground window, placed on the screen as it is
// now (a turned device has moved the bars); call after activation changes (the menu managers do
// on every update; the shell's own window does on WM_SETTINGCHANGE).
void refresh_shell();

}  // namespace platform::shell
