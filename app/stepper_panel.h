#pragma once
// StepperPanel: the common part of the main form's list and volume panels. Its skin template
// holds "btnLeft" and "btnRight", which the Left and Right keys press and release, and
// "frmFocus", a frame shown only while the panel has the focus. Main thread only.
#include <memory>
#include <string>

#include "app/control_butt.h"
#include "ui/control_frame.h"
#include "ui/control_panel.h"

class StepperPanel : public skinner::ControlPanel {
public:
    bool on_key_down(skinner::KeyCode key) override;
    bool on_key_up(skinner::KeyCode key) override;
    // Each step of a desktop wheel is a press and release of Right (away) or Left.
    bool on_wheel(int32_t steps) override;
    void on_focus_gained() override;
    void on_focus_lost(skinner::Control* new_focused) override;

    ControlButt& left_button() { return *btn_left_; }
    ControlButt& right_button() { return *btn_right_; }
    bool focus_shown() const { return frm_focus_->get_visible_flag(); }

protected:
    // Creates the two buttons; the derived panel creates its middle part and then calls
    // add_focus_frame, so the parts stand in the skin's order.
    StepperPanel(skinner::Container* container, const std::wstring& id,
                 skinner::ControlSource source);
    ~StepperPanel() override;
    void add_focus_frame();

    std::unique_ptr<ControlButt> btn_left_;
    std::unique_ptr<ControlButt> btn_right_;
    std::unique_ptr<skinner::ControlFrame> frm_focus_;
};
