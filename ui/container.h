#pragma once
// skinner::Container: the controls of one skin form and the traffic hub between the form
// window and them. Keeps the controls sorted by z-order, lays them out by their anchors,
// paints them, and routes stylus, keys, text and timer ticks. Owns the interaction state:
// focused (keyboard), captured (took the current stylus press) and hovered (under the stylus).
//
// Main thread only. The control list does not own; the own-controls list (the controls made
// from the skin form's creation list) is owned and deleted with the container. Controls that
// others created must be destroyed before the container. Every form is a container; so is the
// nested container of every panel.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/stylus_button.h"

namespace skinner {

class Container : public Listener {
public:
    // form: the form whose window shows this container (a form passes itself); skin and
    // listener are not owned; listener may be null. Does not create the skin's controls: the
    // owner calls create_own_controls when ready.
    Container(Form* form, Properties* skin, const std::wstring& form_name, Listener* listener);
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // Events: each is passed on to the listener when there is one.
    void on_click(Control* sender, const ClickInfo& info) override;
    void reserved_event_2(intptr_t, intptr_t) override;
    void reserved_event_4(intptr_t, intptr_t) override;
    void reserved_event_9(intptr_t, intptr_t) override;
    void reserved_event_11(intptr_t, intptr_t) override;
    void reserved_event_12(intptr_t, intptr_t) override;
    void on_command(const std::wstring& command) override;
    void on_value_requested(Control* sender, double value) override;
    void on_changed(Control* sender) override;
    void on_text_changed(Control* sender) override;
    void reserved_event_13(intptr_t, intptr_t) override;
    void reserved_event_14(intptr_t, intptr_t) override;
    void on_selection_changed(Control* sender) override;
    void reserved_event_15(intptr_t, intptr_t) override;
    void on_focus_request() override;
    void on_menu_init(MenuItemInfo& info) override;
    void reserved_event_16(intptr_t, intptr_t) override;

    virtual void set_focus(Control* ctl);
    // Active and ctl is the focused control.
    virtual bool is_focused(const Control* ctl) const;
    // Only an active container shows focus changes to its controls.
    virtual void set_activated(bool a);
    virtual ~Container();
    // Stores both, then lays out every control (from the highest z-order down).
    virtual void set_rect(Point origin, Point size);
    // After a skin or language change: own controls made anew, every control reloaded.
    virtual void reload();
    virtual void on_stylus_move(Point p);
    virtual void on_stylus_leave();
    virtual void on_stylus_down(Point p, uint8_t flag);
    virtual void on_stylus_up(Point p, uint8_t flag);
    virtual void on_hold_down(Point p, uint8_t flag);
    virtual void on_hold_up(Point p, uint8_t flag);
    virtual void on_aux_down(Point p, uint8_t flag);
    virtual void on_aux_up(Point p, uint8_t flag);
    virtual void on_stylus_extra(Point p, uint32_t word);
    // Goes to the enabled control under the point.
    virtual void on_wheel(Point p, int32_t steps);
    virtual bool on_text(const std::wstring& text);
    virtual bool on_key_down(KeyCode key);
    virtual bool on_key_up(KeyCode key);
    virtual void dispatch_timer(uint32_t id);

    // Called by every control's constructor and destructor. A duplicate non-empty id is fatal.
    void register_control(Control* ctl);
    void unregister_control(Control* ctl);
    // The first control whose id equals id exactly; null when none.
    Control* find_control(const std::wstring& id) const;
    // Moves the keyboard focus by tab order; false when the move wrapped or found nothing.
    bool move_focus(bool forward);
    // The smallest size at which BOTH_SIDE controls reach their preferred sizes.
    Point required_size();
    // Paints every effectively visible control overlapping the clip rectangle, lowest first.
    void paint_controls(CanvasImpl& canvas, Point clip_pos, Point clip_size);
    void set_shown(bool v);
    void set_enabled(bool v);
    // True when ctl is not null and was not hovered before.
    bool set_hovered(Control* ctl);
    void create_own_controls();
    void sort_controls();
    // The topmost effectively visible control hit by p; null when none.
    Control* control_at(Point p) const;
    // Asks the form window to repaint the rectangle (nothing without a form window).
    void invalidate_rect(Point position, Point size);
    // Whether ctl is registered here now (handlers may delete controls during dispatch).
    bool contains(const Control* ctl) const;

    // Form-level properties of this container's form name.
    int32_t get_form_int(const std::wstring& name, int32_t def) const;
    Point get_form_point(const std::wstring& name, Point def) const;
    Picture get_form_picture(const std::wstring& name, const Picture& def) const;

    Point get_size() const { return size_; }
    Point get_origin() const { return origin_; }
    Point get_design_size() const { return design_size_; }
    Point get_last_stylus_point() const { return last_point_; }
    Properties* get_skin() const { return skin_; }
    const std::wstring& get_form_name() const { return form_name_; }
    Form* get_form() const { return form_; }
    // The menu layer that makes the native implementations of this container's buttons: its
    // form's; null for a container outside any form (its buttons get the plain ones).
    virtual MenuLayer* get_menu_layer() const;
    Listener* get_listener() const { return listener_; }
    bool is_shown() const { return shown_; }
    bool is_enabled() const { return enabled_; }
    bool is_active() const { return active_; }
    Control* get_focused() const { return focused_; }
    Control* get_hovered() const { return hovered_; }
    Control* get_captured() const { return captured_; }
    // Registered controls in z-order (lowest first).
    const std::vector<Control*>& get_controls() const { return controls_; }

    // The position and size a control gets from its anchors for origin o and size s.
    static void layout_control(const Control& ctl, Point design_size, Point o, Point s, Point& pos,
                               Point& size);

protected:
    // For derived containers that learn their form name late (a panel's nested container).
    void set_form_name(const std::wstring& name) { form_name_ = name; }
    void read_design_size();
    // Deletes the controls made from the skin, last first (a form does it while still whole).
    void delete_own_controls();

private:
    void layout(Control* ctl);
    void press(StylusButton button, Point p, uint8_t flag);
    void release(StylusButton button, Point p, uint8_t flag);

    Point size_{};
    Properties* skin_;
    std::wstring form_name_;
    Point design_size_{};
    Point origin_{};
    Point last_point_{};
    bool shown_ = true;
    bool enabled_ = true;
    Listener* listener_;
    Form* form_;
    std::vector<Control*> controls_;
    std::vector<std::unique_ptr<Control>> own_controls_;
    Control* focused_ = nullptr;
    bool active_ = false;
    Control* hovered_ = nullptr;
    Control* captured_ = nullptr;
    PerStylusButton<bool> pressed_;

    friend class ControlPanel;
};

}  // namespace skinner
