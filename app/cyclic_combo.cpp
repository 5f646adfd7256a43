/*
 * Clicks, set_wraps, refresh and reload all go through set_index, which brings the index into
 * range, then updates the text and both buttons, and tells listeners last.
 */
#include "app/cyclic_combo.h"

#include <algorithm>

using skinner::ControlSource;

CyclicCombo::CyclicCombo(skinner::Container* container, const std::wstring& id,
                         ControlSource source)
    : StepperPanel(container, id, source) {
    frm_text_ =
        std::make_unique<skinner::ControlFrame>(as_container(), L"frmText", skinner::FromForm);
    add_focus_frame();
}

CyclicCombo::~CyclicCombo() = default;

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
            // The added count is for negative values: with 8 entries, -1 % 8 is -1, and (-1 + 8) %
            // 8 is 7, the last entry.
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
    // An unchanged index raises nothing, so a listener may call set_index again with the same
    // value without starting a loop. When a change is raised, the text and buttons already match
    // it.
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

void CyclicCombo::reload() {
    skinner::ControlPanel::reload();
    refresh();
}
