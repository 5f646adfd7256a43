/*
 * Turns the Left and Right keys and wheel steps into presses of two on-screen buttons, and shows a
 * frame while the panel has the focus. The wheel goes through the key handlers, so both inputs
 * drive the buttons the same way. The focus handlers use the frame unchecked, so add_focus_frame
 * must have run before the panel can gain or lose the focus.
 */
#include "app/stepper_panel.h"

using skinner::KeyCode;

StepperPanel::StepperPanel(skinner::Container* container, const std::wstring& id,
                           skinner::ControlSource source)
    : skinner::ControlPanel(container, id, source) {
    skinner::Container* parts = as_container();
    btn_left_ = std::make_unique<ControlButt>(parts, L"btnLeft", skinner::FromForm);
    btn_right_ = std::make_unique<ControlButt>(parts, L"btnRight", skinner::FromForm);
    btn_left_->set_want_focus(false);
    btn_right_->set_want_focus(false);
}

// The parts live in the nested container, which must outlive them.
StepperPanel::~StepperPanel() {
    frm_focus_.reset();
    btn_right_.reset();
    btn_left_.reset();
}

void StepperPanel::add_focus_frame() {
    frm_focus_ =
        std::make_unique<skinner::ControlFrame>(as_container(), L"frmFocus", skinner::FromForm);
    frm_focus_->set_visible(false);
}

bool StepperPanel::on_key_down(KeyCode key) {
    if (key == skinner::KEY_LEFT) {
        btn_left_->set_down(true);
        return true;
    }
    if (key == skinner::KEY_RIGHT) {
        btn_right_->set_down(true);
        return true;
    }
    return false;
}

bool StepperPanel::on_key_up(KeyCode key) {
    if (key == skinner::KEY_LEFT) {
        btn_left_->set_down(false);
        return true;
    }
    if (key == skinner::KEY_RIGHT) {
        btn_right_->set_down(false);
        return true;
    }
    return false;
}

// The sign picks the key and the size the number of press and release pairs: -3 gives three of
// Left. Zero runs no pair and returns false.
bool StepperPanel::on_wheel(int32_t steps) {
    const KeyCode key = steps > 0 ? skinner::KEY_RIGHT : skinner::KEY_LEFT;
    for (int32_t i = 0; i < (steps > 0 ? steps : -steps); ++i) {
        on_key_down(key);
        on_key_up(key);
    }
    return steps != 0;
}

void StepperPanel::on_focus_gained() {
    skinner::ControlPanel::on_focus_gained();
    frm_focus_->set_visible(true);
}

void StepperPanel::on_focus_lost(skinner::Control* new_focused) {
    // A key held while the focus leaves may send its release to another control, which would leave
    // the button down.
    btn_left_->set_down(false);
    btn_right_->set_down(false);
    frm_focus_->set_visible(false);
    skinner::ControlPanel::on_focus_lost(new_focused);
}
