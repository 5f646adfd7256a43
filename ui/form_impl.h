#pragma once
// skinner::FormImpl: the native side of a form, its only real window. Creates and destroys
// the window, turns its messages into calls on the form's container interface (stylus, keys,
// text, timers, size, activation), paints the form through an off-screen buffer (or directly
// when the registry switch "Flicker" is on), runs the modal loop of do_modal and hands menu
// messages to the menu manager.
//
// Main thread only. Owned by its form (FormImplHolder); the form pointer is not owned.
#include <array>
#include <bitset>
#include <deque>
#include <memory>
#include <string>

#include "platform/bitmap.h"
#include "ui/control_subclass.h"
#include "ui/listener.h"
#include "ui/menu_manager_impl.h"
#include "ui/stylus_button.h"

namespace skinner {

class Form;
class MenuLayer;

// Messages of the form window beyond the platform's.
inline constexpr uint32_t kMessageKeyAndChar = 0x402;     // WM_USER+2 (Pocket PC key + char)
inline constexpr uint32_t kMessageSettingChange = 0x404;  // WM_USER+4
inline constexpr uint32_t kMessageEndModal = 0x421;       // WM_USER+33: the modal loop ends
inline constexpr uint32_t kMessagePendingText = 0x422;    // WM_USER+34: a pending text arrived

class FormImpl : public ControlSubclass {
public:
    // Builds the object for form and creates its window, owned by owner's window when owner is
    // not null. The form is not yet constructed: create only stores the pointer. menus makes
    // the window's menu manager (null: the do-nothing one).
    static std::unique_ptr<FormImpl> create(Form* owner, Form* form, MenuLayer* menus);
    ~FormImpl() override;

    intptr_t handle(uint32_t message, uintptr_t wparam, intptr_t lparam,
                    bool& call_default) override;

    // Adds the rectangle to the dirty rectangle and asks for a paint.
    void invalidate(Point position, Point size);
    // The whole form becomes dirty and the buffer is rebuilt at the next paint.
    void reset_buffer();
    // A periodic timer of this window; ids come from one program-wide counter starting at 1.
    uint32_t set_timer(double seconds);
    // Id 0 does nothing.
    void kill_timer(uint32_t id);
    // The program-wide timer id counter (also used for controls without a form window).
    static uint32_t next_timer_id();
    // 1 Shift, 2 Control, 3 Alt: whether the key is held now.
    static bool is_key_down(int key);
    // A message box with OK, owned by the form's window (no owner when form is null).
    static void show_message(Form* form, const std::wstring& caption, const std::wstring& text);
    // Pocket PC only: shows or hides the input panel.
    static void show_input_panel(bool show);
    void set_focus_if_activated();
    // The window, or the enabled window it owns, comes to the foreground.
    void bring_to_front();
    // Runs until the form's window is closed or the application quits.
    void run_modal_loop(Form* form);
    // The keys go elsewhere (another window, a popup menu, a message box): the key-ups of the
    // keys held now will never come here, so what they hold down is released.
    void keys_lost();
    // The form's own parts are built: its messages reach it from now on. Until then the
    // window answers as a plain window, and a close request is refused.
    void form_built() { form_built_ = true; }

    // While a hold lasts (the form reloads, or a message box of it is open), a turn or an input
    // panel change is not followed at once: the form would be rebuilt from inside its own
    // rebuild. It is followed once, for the device as it is then, when the last hold ends.
    class DeviceChangeHold {
    public:
        explicit DeviceChangeHold(Form* form);
        ~DeviceChangeHold();
        DeviceChangeHold(const DeviceChangeHold&) = delete;
        DeviceChangeHold& operator=(const DeviceChangeHold&) = delete;

    private:
        Form* form_;
    };

    // Moves and sizes the window (screen coordinates of its outer rectangle).
    void move(Point position, Point size);
    Point get_screen_position() const;
    Point get_window_size() const;
    void show();
    // The close message, handled at once (the window hides and the modal loop ends).
    void send_close();
    void set_title(const std::wstring& title);
    std::wstring get_title() const;
    bool is_window_visible() const;
    bool is_window_enabled() const;

    Form* get_form() const { return form_; }
    MenuManagerImpl* get_menu_manager() const { return menu_manager_.get(); }
    bool is_direct_painting() const { return direct_painting_; }
    Point get_dirty_origin() const { return dirty_origin_; }
    Point get_dirty_size() const { return dirty_size_; }
    // How often the buffer was (re)built and how many paints drew controls (tests, benches).
    uint32_t buffer_builds() const { return buffer_builds_; }
    uint32_t control_paints() const { return control_paints_; }

private:
    FormImpl() = default;
    void paint();
    // handle, by kind of message.
    intptr_t handle_paint_message(uint32_t message, uintptr_t wparam, intptr_t lparam,
                                  bool& call_default);
    void handle_stylus_message(uint32_t message, uintptr_t wparam, intptr_t lparam);
    void handle_key_message(uint32_t message, uintptr_t wparam, intptr_t lparam);
    void handle_menu_message(uint32_t message, uintptr_t wparam, intptr_t lparam);
    void handle_focus_message(uint32_t message, uintptr_t wparam, bool& call_default);
    void handle_close();
    // Another instance's text (WM_COPYDATA), handled once the sender was answered.
    void handle_instance_message(uint32_t message, intptr_t lparam);
    void handle_setting_change(uintptr_t wparam);
    void press(StylusButton button, Point p, uint8_t flag);
    void release(StylusButton button, Point p);
    void log_focus(uint32_t message, platform::WindowId other);
    void capture_changed();
    void after_message(uint32_t message);
    void key_down(KeyCode key);
    // WM_SETTINGCHANGE for a turn (SPI_SETWORKAREA) or the input panel (SPI_SETSIPINFO).
    void follow_device_change(uintptr_t what);

    std::unique_ptr<MenuManagerImpl> menu_manager_;
    std::deque<std::wstring> pending_texts_;
    PerStylusButton<bool> pressed_;
    PerStylusButton<uint8_t> double_click_;
    // The keys whose key-down reached the form and whose key-up did not yet.
    std::bitset<64> held_keys_;
    Point last_release_{-1, -1};
    bool direct_painting_ = false;
    Point dirty_origin_{};
    Point dirty_size_{};
    std::unique_ptr<platform::Bitmap> back_buffer_;
    Form* form_ = nullptr;
    bool form_built_ = false;
    uint32_t buffer_builds_ = 0;
    uint32_t control_paints_ = 0;
    int device_change_holds_ = 0;
    // The change to follow when the holds end; 0 for none. A turn includes a panel change.
    uintptr_t deferred_change_ = 0;
};

// Device key to toolkit key (KeyCode table); every other key is KEY_OTHER.
KeyCode translate_key(uint32_t virtual_key);

}  // namespace skinner
