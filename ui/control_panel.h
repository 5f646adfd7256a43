#pragma once
// skinner::ControlPanel: a control that shows a whole skin form ("FormTemplate") inside its
// rectangle through a nested container, and passes input, painting, timers and layout on to
// it. The nested container's listener is the panel, so events of the parts bubble through the
// panel's own event operations (a derived panel may intercept them) to the outer container.
//
// Main thread only. Controls that program code adds to the nested container must be destroyed
// before the panel.
#include "ui/container.h"

namespace skinner {

class ControlPanel : public Control {
public:
    // skin: the nested form's skin, or null for the panel container's skin.
    ControlPanel(Container* container, const std::wstring& name, ControlSource source,
                 Properties* skin = nullptr);
    ~ControlPanel() override;

    // The outer container focuses the panel, then passes the request to its listener.
    void on_focus_request() override;
    bool keeps_native_focus() override;
    void on_focus_gained() override;
    void on_focus_lost(Control* new_focused) override;
    void on_visible_changed(bool visible) override;
    bool wants_hold_gesture(Point p) override;
    void on_enabled_changed(bool enabled) override;
    void paint(CanvasImpl& canvas, Point clip_pos, Point clip_size) override;
    bool hit_test(Point p) override;
    void on_stylus_move(Point p) override;
    void on_stylus_leave(Control* new_hovered) override;
    void on_stylus_down(Point p, uint8_t flag) override;
    void on_stylus_up(Point p, uint8_t flag) override;
    void on_hold_down(Point p, uint8_t flag) override;
    void on_hold_up(Point p, uint8_t flag) override;
    void on_aux_down(Point p, uint8_t flag) override;
    void on_aux_up(Point p, uint8_t flag) override;
    void on_stylus_extra(Point p, uint32_t word) override;
    bool on_text(const std::wstring& text) override;
    bool on_key_down(KeyCode key) override;
    bool on_key_up(KeyCode key) override;
    void dispatch_timer(uint32_t timer_id) override;
    void set_rect(Point position, Point size) override;
    Point get_preferred_size() override;
    void reload() override;
    Container* as_container() override;

    Container* get_container() { return &nested_; }
    const Picture& get_background() const { return background_; }

private:
    void read_background();

    Container nested_;
    Picture background_;
};

}  // namespace skinner
