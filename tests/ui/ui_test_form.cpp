/*
 * Turns the calls a form and its controls receive into lines of text that tests can compare. Every
 * handler here goes through record(), which stores the line and then runs event_hook; a click runs
 * click_hook after that. The controls made in code are created in the constructor, once the base
 * form exists, and released in the destructor before the base goes.
 */
#include "tests/ui/ui_test_form.h"

#include <cstdio>

namespace ui_test {

HoldProbe::HoldProbe(UiTestForm* form) : Control(form, L"hold", skinner::NoSkin), form_(form) {
    // NoSkin leaves the design rectangle at zero, so the probe sets its own, and the current one
    // to match.
    set_design_rect({200, 190}, {30, 30});
    set_rect({200, 190}, {30, 30});
    set_hold_gesture(true);
    set_want_focus(false);
}

static std::wstring at(skinner::Point p) {
    return std::to_wstring(p.x) + L" " + std::to_wstring(p.y);
}

void HoldProbe::on_stylus_down(skinner::Point p, uint8_t flag) {
    form_->record(L"press hold " + std::to_wstring(flag) + L" " + at(p));
}
void HoldProbe::on_hold_down(skinner::Point p, uint8_t) {
    form_->record(L"hold down " + at(p));
}
void HoldProbe::on_hold_up(skinner::Point p, uint8_t) {
    form_->record(L"hold up " + at(p));
}

UiTestForm::UiTestForm(skinner::MenuLayer* menus, skinner::Properties* skin, skinner::Form* owner)
    : Form(owner, skin, L"UiTest", menus) {
    three_ = std::make_unique<skinner::ControlButton>(this, L"btnThree", skinner::FromForm);
    three_->set_enabled(false);
    check_ = std::make_unique<skinner::ControlCheckBox>(this, L"chk", skinner::FromForm);
    progress_ = std::make_unique<skinner::ControlProgress>(this, L"prog", skinner::FromForm);
    hold_ = std::make_unique<HoldProbe>(this);
}

// Code-made controls go before the container deletes its own.
UiTestForm::~UiTestForm() {
    // Released in the reverse order of their creation.
    hold_.reset();
    progress_.reset();
    check_.reset();
    three_.reset();
}

void UiTestForm::on_click(skinner::Control* sender, const skinner::ClickInfo& info) {
    record(L"click " + sender->get_id() + L" " + std::to_wstring(info.double_click) + L" " +
           std::to_wstring(info.x) + L" " + std::to_wstring(info.y));
    // Comes last because the hook may close this form.
    if (click_hook)
        click_hook(sender);
}

void UiTestForm::bring_to_front(const std::wstring& text) {
    record(L"front " + text);
    Form::bring_to_front(text);
}

void UiTestForm::on_value_requested(skinner::Control* sender, double value) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%.2f", value);
    record(L"value " + sender->get_id() + L" " + text);
    // The bar moves only when its request is answered: 0.5 is recorded as "value prog 0.50" and
    // then set. Requests from other controls are just recorded.
    if (sender == progress_.get())
        progress_->set_value(value);
}

void UiTestForm::on_changed(skinner::Control* sender) {
    record(L"changed " + sender->get_id());
}

void UiTestForm::on_command(const std::wstring& command) {
    record(L"command " + command);
}

void UiTestForm::record(const std::wstring& event) {
    // Stored before the hook runs, since a hook may read the newest line from events.back().
    events.push_back(event);
    if (event_hook)
        event_hook();
}

std::wstring test_skin_path() {
    const std::string path = std::string(METRONOME_BIN_DIR) + "/test-data/ui/ui_test.skin";
    return std::wstring(path.begin(), path.end());
}

}  // namespace ui_test
