#pragma once
// PanelPosition: a value bar 0.0 .. 1.0 ("pbPosition") between a minus and a plus button that
// step it by 0.05 and repeat while held, in a panel whose skin template holds "btnLeft",
// "btnRight", "pbPosition" and "frmFocus". The bar's on_changed is not handled here: it
// travels on to the panel's container with the bar as sender. Main thread only.
#include <memory>
#include <string>

#include "app/control_butt.h"
#include "ui/control_frame.h"
#include "ui/control_panel.h"
#include "ui/control_progress.h"

class PanelPosition : public skinner::ControlPanel {
public:
    PanelPosition(skinner::Container* container, const std::wstring& id,
                  skinner::ControlSource source);
    ~PanelPosition() override;

    void on_click(skinner::Control* sender, const skinner::ClickInfo& info) override;
    void on_value_requested(skinner::Control* sender, double value) override;
    bool on_key_down(skinner::KeyCode key) override;
    bool on_key_up(skinner::KeyCode key) override;
    void on_focus_gained() override;
    void on_focus_lost(skinner::Control* new_focused) override;

    skinner::ControlProgress& bar() { return *pb_position_; }
    ControlButt& left_button() { return *btn_left_; }
    ControlButt& right_button() { return *btn_right_; }
    bool focus_shown() const { return frm_focus_->get_visible_flag(); }

private:
    std::unique_ptr<ControlButt> btn_left_;
    std::unique_ptr<ControlButt> btn_right_;
    std::unique_ptr<skinner::ControlProgress> pb_position_;
    std::unique_ptr<skinner::ControlFrame> frm_focus_;
};
