#pragma once
// The skinned push button and check box share this base: six state looks, the text with its
// borders and alignment, the down state fed by the stylus, the Enter key and program code,
// and the click. Each concrete button owns a ControlButtonImpl (control_button_impl.h).
//
// Main thread only.
#include <array>
#include <memory>
#include <string>

#include "ui/control.h"
#include "ui/control_button_impl.h"

namespace skinner {

// What a button looks like in one state.
struct StateLook {
    Picture picture;
    Font font;
    Color color;
};

// Indexes into a look set.
enum LookIndex : int32_t {
    LOOK_NORMAL = 0,
    LOOK_NORMAL_FOCUS = 1,
    LOOK_PRESSED = 2,
    LOOK_HIGHLIGHTED = 3,
    LOOK_HIGHLIGHTED_FOCUS = 4,
    LOOK_DISABLED = 5,
};
using StateLooks = std::array<StateLook, 6>;

// "Action" codes; they only choose the native implementation.
enum ButtonAction : int32_t {
    ACTION_NOTHING = 0,
    ACTION_CAPTION = 1,
    ACTION_BORDER_LEFT = 2,
    ACTION_BORDER_RIGHT = 3,
    ACTION_BORDER_BOTTOM = 4,
    ACTION_BORDER_TOP = 5,
    ACTION_CORNER_BOTTOM_LEFT = 6,
    ACTION_CORNER_BOTTOM_RIGHT = 7,
    ACTION_CORNER_TOP_LEFT = 8,
    ACTION_CORNER_TOP_RIGHT = 9,
    ACTION_BUTTON_CLOSE = 10,
    ACTION_BUTTON_MINIMIZE = 11,
    ACTION_BUTTON_MAXIMIZE = 12,
    ACTION_BUTTON_SYSMENU = 13,
    ACTION_BUTTON_OK = 14,
    ACTION_BUTTON_CANCEL = 15,
    ACTION_BUTTON_YES = 16,
    ACTION_BUTTON_NO_MENU = 17,
};

// Horizontal "LEFT" 0, "CENTER" 1, "RIGHT" 2; vertical "TOP" 0, "VCENTER" 1, "BOTTOM" 2.
// Exact match; anything else gives -1.
int32_t halign_from_text(const std::wstring& text);
int32_t valign_from_text(const std::wstring& text);
// The action table; -1 when the text matches none.
int32_t action_from_text(const std::wstring& text);

class ControlButtonBase : public Control {
public:
    // Reads the button properties; creates no implementation (the concrete class must).
    ControlButtonBase(Container* container, const std::wstring& name, ControlSource source);
    ~ControlButtonBase() override;

    // Clicks when the command equals the id; commands are not passed on.
    void on_command(const std::wstring& command) override;
    bool wants_focus() override;
    void on_focus_lost(Control* new_focused) override;
    void on_visible_changed(bool visible) override;
    void on_enabled_changed(bool enabled) override;
    void paint(CanvasImpl& canvas, Point clip_pos, Point clip_size) override;
    bool hit_test(Point p) override;
    void on_stylus_move(Point p) override;
    void on_stylus_down(Point p, uint8_t flag) override;
    void on_stylus_up(Point p, uint8_t flag) override;
    bool on_key_down(KeyCode key) override;
    bool on_key_up(KeyCode key) override;
    Point get_preferred_size() override;
    void reload() override;

    virtual void set_text(const std::wstring& text);
    // The implementation hears it, then on_click is raised.
    virtual void click(const ClickInfo& info);
    virtual int32_t reserved_button_operation();
    // Whenever the down state really changes; hint as the down-state rules give it.
    virtual void on_down_changed(bool down, bool hint);
    virtual const StateLooks& get_looks() const;

    // Program code holds the button down (e.g. while a hardware key is held) and lets go.
    void set_down(bool v);
    bool is_down() const { return stylus_down_ || key_down_ || forced_down_; }
    const std::wstring& get_text() const { return text_; }
    int32_t get_action() const { return action_; }
    int32_t get_halign() const { return halign_; }
    int32_t get_valign() const { return valign_; }
    Point get_border_min() const { return border_min_; }
    Point get_border_max() const { return border_max_; }
    // The look to paint now; LOOK_DISABLED .. LOOK_NORMAL.
    int32_t choose_look() const;
    // Null when the chooser gave the button no implementation.
    ControlButtonImpl* get_impl() const { return impl_.get(); }
    bool is_on_screen() const { return impl_ && impl_->is_on_screen(); }

protected:
    void read_button_properties();
    void read_looks(const std::wstring& prefix, StateLooks& looks) const;
    void replace_impl(std::unique_ptr<ControlButtonImpl> impl);
    // A click with flag 0 at the centre, only when effectively enabled.
    void programmatic_click();
    // Stores the text without notifying (for the check box's state texts).
    void store_text(const std::wstring& text) { text_ = text; }

private:
    void down_changed(bool was_down, bool hint);

    Point border_min_{};
    Point border_max_{};
    std::unique_ptr<ControlButtonImpl> impl_;
    int32_t action_ = ACTION_NOTHING;
    StateLooks looks_{};
    int32_t halign_ = 1;
    int32_t valign_ = 1;
    bool stylus_down_ = false;
    bool key_down_ = false;
    bool forced_down_ = false;
    std::wstring text_;
};

}  // namespace skinner
