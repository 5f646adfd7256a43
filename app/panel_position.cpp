#include "app/panel_position.h"

using skinner::KeyCode;

PanelPosition::PanelPosition(skinner::Container* container, const std::wstring& id,
                             skinner::ControlSource source)
    : skinner::ControlPanel(container, id, source) {
    skinner::Container* parts = as_container();
    btn_left_ = std::make_unique<ControlButt>(parts, L"btnLeft", skinner::FromForm);
    btn_right_ = std::make_unique<ControlButt>(parts, L"btnRight", skinner::FromForm);
    pb_position_ =
        std::make_unique<skinner::ControlProgress>(parts, L"pbPosition", skinner::FromForm);
    frm_focus_ = std::make_unique<skinner::ControlFrame>(parts, L"frmFocus", skinner::FromForm);
    btn_left_->set_want_focus(false);
    btn_right_->set_want_focus(false);
    btn_left_->auto_repeat = true;
    btn_right_->auto_repeat = true;
    frm_focus_->set_visible(false);
}

PanelPosition::~PanelPosition() {
    frm_focus_.reset();
    pb_position_.reset();
    btn_right_.reset();
    btn_left_.reset();
}

void PanelPosition::on_click(skinner::Control* sender, const skinner::ClickInfo&) {
    if (sender == btn_left_.get()) {
        pb_position_->set_value(pb_position_->get_value() - 0.05);
    } else if (sender == btn_right_.get()) {
        pb_position_->set_value(pb_position_->get_value() + 0.05);
    }
}

void PanelPosition::on_value_requested(skinner::Control* sender, double value) {
    if (sender == pb_position_.get())
        pb_position_->set_value(value);
}

bool PanelPosition::on_key_down(KeyCode key) {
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

bool PanelPosition::on_key_up(KeyCode key) {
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

void PanelPosition::on_focus_gained() {
    skinner::ControlPanel::on_focus_gained();
    frm_focus_->set_visible(true);
}

void PanelPosition::on_focus_lost(skinner::Control* new_focused) {
    btn_left_->set_down(false);
    btn_right_->set_down(false);
    frm_focus_->set_visible(false);
    skinner::ControlPanel::on_focus_lost(new_focused);
}
