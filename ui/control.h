#pragma once
// skinner::Control: a rectangle inside a form window that knows its skin properties, paints
// itself, reacts to stylus and keys and reports what happened as events.
//
// Main thread only. A control is in exactly one container from its constructor to its
// destructor: the constructor registers it (which gives it its first rectangle), the
// destructor unregisters it. Whoever created a control deletes it; the container pointer is
// not owned.
#include <cstdint>
#include <string>

// properties.h first: it must not see skinner::Point before the skin reader's enums.
#include "skin/color.h"
#include "skin/cursor.h"
#include "skin/font.h"
#include "skin/picture.h"
#include "skin/properties.h"
#include "ui/listener.h"

namespace skinner {

class CanvasImpl;
class Container;
class Form;
class MenuLayer;

// Anchor modes of the layout (Container::layout_control).
enum Anchor : int32_t {
    MIN_SIDE = 0,
    BOTH_SIDE = 1,
    MAX_SIDE = 2,
    RATIO = 3,
    CENTER = 4,
};

class Control : public Listener {
public:
    Control(Container* container, const std::wstring& name, ControlSource source);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // Events: the defaults pass most of them on to the container.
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
    void on_focus_request() override;  // nothing
    void on_menu_init(MenuItemInfo& info) override;
    void reserved_event_16(intptr_t, intptr_t) override;

    virtual ~Control();
    // Stores, then the container re-sorts its controls.
    virtual void set_zorder(int32_t z);
    // A control that now refuses the focus while focused makes the container move it on.
    virtual void set_want_focus(bool v);
    virtual bool wants_focus();
    virtual bool keeps_native_focus();
    virtual void on_focus_gained();
    virtual void on_focus_lost(Control* new_focused);
    virtual void on_visible_changed(bool visible);
    virtual bool wants_hold_gesture(Point p);
    virtual void on_enabled_changed(bool enabled);
    // Draws the focus picture while focused; clip_pos/clip_size is the part being repainted.
    virtual void paint(CanvasImpl& canvas, Point clip_pos, Point clip_size);
    virtual CursorId hover_cursor();
    virtual bool hit_test(Point p);
    virtual void on_stylus_enter();
    virtual void on_stylus_move(Point p);
    virtual void on_stylus_leave(Control* new_hovered);
    virtual void on_stylus_down(Point p, uint8_t double_click);
    virtual void on_stylus_up(Point p, uint8_t double_click);
    virtual void on_hold_down(Point p, uint8_t flag);
    virtual void on_hold_up(Point p, uint8_t flag);
    virtual void on_aux_down(Point p, uint8_t flag);
    virtual void on_aux_up(Point p, uint8_t flag);
    virtual void on_stylus_extra(Point p, uint32_t word);
    virtual bool on_text(const std::wstring& text);
    virtual bool on_key_down(KeyCode key);
    virtual bool on_key_up(KeyCode key);
    // A desktop mouse wheel over the control, in steps (positive away from the user); true
    // when the control used it.
    virtual bool on_wheel(int32_t steps);
    virtual void on_timer();
    virtual void dispatch_timer(uint32_t timer_id);
    // Invalidates the old and the new rectangle when either changed.
    virtual void set_rect(Point position, Point size);
    virtual Point get_preferred_size();
    // Re-reads the common properties.
    virtual void reload();
    // A panel returns its nested container; none otherwise.
    virtual Container* as_container();

    void set_visible(bool v);
    void set_enabled(bool v);
    // Effective states: own flag and the container's shown / enabled flag.
    bool is_visible() const;
    bool is_enabled() const;
    bool is_focused() const;
    bool is_hovered() const;
    // Own flags only.
    bool get_visible_flag() const { return visible_; }
    bool get_enabled_flag() const { return enabled_; }
    bool get_want_focus_flag() const { return want_focus_; }

    // Asks the form window to repaint the control's rectangle when effectively visible.
    void invalidate();
    // One periodic timer per control, on the form window; a new one replaces the old.
    void set_timer(double seconds);
    void kill_timer();
    uint32_t get_timer_id() const { return timer_id_; }
    // 1 Shift, 2 Control, 3 Alt; anything else gives false.
    bool is_key_down(int key) const;

    // Skin properties of this control; the source decides the form and control names.
    Color get_color(const std::wstring& name, const Color& def) const;
    std::wstring get_string(const std::wstring& name, const std::wstring& def) const;
    int32_t get_int_scaled(const std::wstring& name, int32_t def) const;
    int32_t get_int(const std::wstring& name, int32_t def) const;
    Point get_point(const std::wstring& name, Point def) const;
    CursorId get_cursor_id(const std::wstring& name, CursorId def) const;
    Picture get_picture(const std::wstring& name, const Picture& def) const;
    Font get_font(const std::wstring& name, const Font& def) const;
    std::wstring translate(const std::wstring& key, const std::wstring& def) const;

    Container* get_container() const { return container_; }
    Form* get_form() const;
    Properties* get_skin() const;
    ControlSource get_source() const { return source_; }
    const std::wstring& get_id() const { return id_; }
    const std::wstring& get_kind_name() const { return kind_name_; }
    // The names used for property lookup (empty form name for FromKind).
    std::wstring get_property_form_name() const;
    const std::wstring& get_property_control_name() const;

    int32_t get_zorder() const { return zorder_; }
    int32_t get_tab_order() const { return tab_order_; }
    int32_t get_anchor_x() const { return anchor_x_; }
    int32_t get_anchor_y() const { return anchor_y_; }
    Point get_position() const { return position_; }
    Point get_size() const { return size_; }
    Point get_design_position() const { return design_position_; }
    Point get_design_size() const { return design_size_; }
    const Picture& get_focus_picture() const { return focus_picture_; }
    CursorId get_cursor() const { return cursor_; }

    // A click record at the control's centre with flag 0.
    ClickInfo programmatic_click_info() const;

protected:
    // Lets a derived control set the design rectangle or anchors from code.
    void set_design_rect(Point position, Point size) {
        design_position_ = position;
        design_size_ = size;
    }
    void set_anchors(int32_t ax, int32_t ay) {
        anchor_x_ = ax;
        anchor_y_ = ay;
    }
    void set_hold_gesture(bool v) { hold_gesture_ = v; }
    void read_common_properties();
    void draw_focus(CanvasImpl& canvas);

private:
    ControlSource source_;
    Container* container_;
    std::wstring id_;
    std::wstring kind_name_;
    CursorId cursor_{};
    int32_t zorder_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    bool want_focus_ = true;
    int32_t anchor_x_ = MIN_SIDE;
    int32_t anchor_y_ = MIN_SIDE;
    Point position_{};
    Point size_{};
    Point design_position_{};
    Point design_size_{};
    Picture focus_picture_;
    uint32_t timer_id_ = 0;
    int32_t tab_order_ = 0;
    bool hold_gesture_ = false;

    friend class Container;
};

// Anchor text to mode: exact "MIN_SIDE" .. "CENTER"; anything else is MIN_SIDE.
int32_t anchor_from_text(const std::wstring& text);

}  // namespace skinner
