/*
 * Turns button clicks and values requested on the bar into set_value calls on that bar, which
 * holds the value itself; the panel keeps no copy.
 */
#include "app/panel_position.h"

PanelPosition::PanelPosition(skinner::Container* container, const std::wstring& id,
                             skinner::ControlSource source)
    : StepperPanel(container, id, source) {
    pb_position_ = std::make_unique<skinner::ControlProgress>(as_container(), L"pbPosition",
                                                              skinner::FromForm);
    add_focus_frame();
    btn_left_->auto_repeat = true;
    btn_right_->auto_repeat = true;
}

PanelPosition::~PanelPosition() = default;

void PanelPosition::on_click(skinner::Control* sender, const skinner::ClickInfo&) {
    if (sender == btn_left_.get()) {
        // Steps start from the bar's current value, so 0.50 becomes 0.45.
        pb_position_->set_value(pb_position_->get_value() - 0.05);
    } else if (sender == btn_right_.get()) {
        pb_position_->set_value(pb_position_->get_value() + 0.05);
    }
}

void PanelPosition::on_value_requested(skinner::Control* sender, double value) {
    // The requested value is passed on as it is, not rounded to the buttons' steps.
    if (sender == pb_position_.get())
        pb_position_->set_value(value);
}
