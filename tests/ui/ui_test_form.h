#pragma once
// The form of the toolkit's test skin ("UiTest"): the skin's own controls plus the ones that
// program code creates (a disabled button, a check box, a progress bar). It writes every event
// it hears as one line and answers the progress bar's requests as a volume panel would.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/control_button.h"
#include "ui/control_check_box.h"
#include "ui/control_progress.h"
#include "ui/form.h"

namespace ui_test {

class UiTestForm;

// A skin-less area at (200, 190), 30 x 30, that asks for tap-and-hold recognition and writes
// what reaches it into the form's events.
class HoldProbe : public skinner::Control {
public:
    explicit HoldProbe(UiTestForm* form);
    void on_stylus_down(skinner::Point p, uint8_t flag) override;
    void on_hold_down(skinner::Point p, uint8_t flag) override;
    void on_hold_up(skinner::Point p, uint8_t flag) override;

private:
    UiTestForm* form_;
};

class UiTestForm : public skinner::Form {
public:
    UiTestForm(skinner::MenuLayer* menus, skinner::Properties* skin,
               skinner::Form* owner = nullptr);
    ~UiTestForm() override;

    void on_click(skinner::Control* sender, const skinner::ClickInfo& info) override;
    void on_value_requested(skinner::Control* sender, double value) override;
    void on_changed(skinner::Control* sender) override;
    void on_command(const std::wstring& command) override;
    bool can_close() override { return !refuse_close; }
    void bring_to_front(const std::wstring& text) override;

    skinner::ControlButton* three() { return three_.get(); }
    skinner::ControlCheckBox* check() { return check_.get(); }
    skinner::ControlProgress* progress() { return progress_.get(); }

    std::vector<std::wstring> events;
    // Runs after a click was recorded (tests open other forms or close this one from it).
    std::function<void(skinner::Control* sender)> click_hook;
    bool refuse_close = false;
    // Runs after every recorded event.
    std::function<void()> event_hook;

    void record(const std::wstring& event);

private:
    std::unique_ptr<skinner::ControlButton> three_;
    std::unique_ptr<skinner::ControlCheckBox> check_;
    std::unique_ptr<skinner::ControlProgress> progress_;
    std::unique_ptr<HoldProbe> hold_;
};

// The test skin as built beside the programs.
std::wstring test_skin_path();

}  // namespace ui_test
