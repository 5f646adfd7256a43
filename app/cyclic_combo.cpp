#include "app/cyclic_combo.h"

#include <algorithm>

using skinner::ControlSource;
using skinner::KeyCode;

CyclicCombo::CyclicCombo(skinner::Container* container, const std::wstring& id,
                         ControlSource source)
    : skinner::ControlPanel(container, id, source) {
    skinner::Container* parts = as_container();
    btn_left_ = std::make_unique<ControlButt>(parts, L"btnLeft", skinner::FromForm);
    btn_right_ = std::make_unique<ControlButt>(parts, L"btnRight", skinner::FromForm);
    frm_text_ = std::make_unique<skinner::ControlFrame>(parts, L"frmText", skinner::FromForm);
    frm_focus_ = std::make_unique<skinner::ControlFrame>(parts, L"frmFocus", skinner::FromForm);
    btn_left_->set_want_focus(false);
    btn_right_->set_want_focus(false);
    frm_focus_->set_visible(false);
}

// The parts live in the nested container, which must outlive them.
CyclicCombo::~CyclicCombo() {
    frm_focus_.reset();
    frm_text_.reset();
    btn_right_.reset();
    btn_left_.reset();
}

void CyclicCombo::set_index(int32_t a) {
    const int32_t old = index;
    const auto count = static_cast<int32_t>(entries.size());
    if (count == 0) {
        index = -1;
        frm_text_->set_text(L"");
        btn_left_->set_enabled(false);
        btn_right_->set_enabled(false);
    } else {
        if (wraps) {
            index = ((a % count) + count) % count;
            btn_left_->set_enabled(true);
            btn_right_->set_enabled(true);
        } else {
            index = std::clamp(a, int32_t{0}, count - 1);
            btn_left_->set_enabled(index > 0);
            btn_right_->set_enabled(index < count - 1);
        }
        frm_text_->set_text(entries[static_cast<size_t>(index)]);
    }
    if (index != old)
        on_selection_changed(this);
}

void CyclicCombo::set_wraps(bool w) {
    wraps = w;
    set_index(index);
}

void CyclicCombo::refresh() {
    set_index(index);
}

void CyclicCombo::on_click(skinner::Control* sender, const skinner::ClickInfo& info) {
    if (sender == btn_left_.get()) {
        set_index(index - 1);
    } else if (sender == btn_right_.get()) {
        set_index(index + 1);
    }
    skinner::Control::on_click(this, info);
}

bool CyclicCombo::on_key_down(KeyCode key) {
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

bool CyclicCombo::on_key_up(KeyCode key) {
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

void CyclicCombo::on_focus_gained() {
    skinner::ControlPanel::on_focus_gained();
    frm_focus_->set_visible(true);
}

void CyclicCombo::on_focus_lost(skinner::Control* new_focused) {
    btn_left_->set_down(false);
    btn_right_->set_down(false);
    frm_focus_->set_visible(false);
    skinner::ControlPanel::on_focus_lost(new_focused);
}

void CyclicCombo::reload() {
    skinner::ControlPanel::reload();
    refresh();
}
