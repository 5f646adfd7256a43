#pragma once
// Small fakes for the toolkit tests: a listener that records the events it hears, a skin-less
// control whose rectangle and flags a test sets directly, and a menu layer whose button
// implementations a test chooses.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/container.h"
#include "ui/control.h"
#include "ui/control_button_impl.h"
#include "ui/menu_layer.h"

namespace ui_test {

using skinner::ClickInfo;
using skinner::Container;
using skinner::Control;
using skinner::Point;

// The plain menu layer, except that a test may choose its buttons' implementations.
class TestMenuLayer : public skinner::MenuLayer {
public:
    using Chooser = std::function<std::unique_ptr<skinner::ControlButtonImpl>(
        skinner::ControlButtonBase& button)>;
    std::unique_ptr<skinner::ControlButtonImpl> make_button_impl(
        skinner::ControlButtonBase& button) override {
        return button_impl ? button_impl(button) : MenuLayer::make_button_impl(button);
    }
    // Empty: the plain implementation.
    Chooser button_impl;
};

// A container outside any form whose buttons still get their implementations from menus.
class LayeredContainer : public Container {
public:
    LayeredContainer(skinner::MenuLayer* menus, skinner::Properties* skin,
                     const std::wstring& form_name, skinner::Listener* listener)
        : Container(nullptr, skin, form_name, listener), menus_(menus) {}
    skinner::MenuLayer* get_menu_layer() const override { return menus_; }

private:
    skinner::MenuLayer* menus_;
};

// Every event as one line: "click btn 0 10 20", "command x", "changed bar", ...
class RecordingListener : public skinner::Listener {
public:
    void on_click(Control* sender, const ClickInfo& info) override {
        events.push_back(L"click " + name(sender) + L" " + std::to_wstring(info.double_click) +
                         L" " + std::to_wstring(info.x) + L" " + std::to_wstring(info.y));
    }
    void on_command(const std::wstring& command) override {
        events.push_back(L"command " + command);
    }
    void on_value_requested(Control* sender, double value) override {
        events.push_back(L"value " + name(sender) + L" " + std::to_wstring(value));
    }
    void on_changed(Control* sender) override { events.push_back(L"changed " + name(sender)); }
    void on_selection_changed(Control* sender) override {
        events.push_back(L"selection " + name(sender));
    }
    void on_focus_request() override { events.push_back(L"focus_request"); }
    void reserved_event_2(intptr_t a, intptr_t b) override {
        events.push_back(L"reserved2 " + std::to_wstring(a) + L" " + std::to_wstring(b));
    }

    static std::wstring name(const Control* c) { return c ? c->get_id() : L"<none>"; }
    std::vector<std::wstring> events;
};

// A control read from no skin, with the calls it receives written to a shared journal.
class TestControl : public Control {
public:
    TestControl(Container* c, const std::wstring& id, std::vector<std::wstring>* journal = nullptr)
        : Control(c, id, skinner::NoSkin), journal_(journal) {}

    // Sets the design rectangle and the current one (the container has no design size).
    void place(Point pos, Point size) {
        set_design_rect(pos, size);
        set_rect(pos, size);
    }
    void anchor(int32_t ax, int32_t ay) { set_anchors(ax, ay); }
    void design(Point pos, Point size) { set_design_rect(pos, size); }

    void on_focus_gained() override {
        note(L"gained");
        Control::on_focus_gained();
    }
    void on_focus_lost(Control* next) override {
        note(L"lost");
        Control::on_focus_lost(next);
    }
    void on_visible_changed(bool v) override { note(v ? L"visible 1" : L"visible 0"); }
    void on_enabled_changed(bool v) override { note(v ? L"enabled 1" : L"enabled 0"); }
    void on_stylus_enter() override { note(L"enter"); }
    void on_stylus_leave(Control*) override { note(L"leave"); }
    void on_stylus_move(Point p) override { note(L"move " + xy(p)); }
    void on_stylus_down(Point p, uint8_t f) override {
        note(L"down " + xy(p) + L" " + std::to_wstring(f));
    }
    void on_stylus_up(Point p, uint8_t f) override {
        note(L"up " + xy(p) + L" " + std::to_wstring(f));
    }
    void on_aux_up(Point p, uint8_t) override { note(L"aux_up " + xy(p)); }
    void on_hold_up(Point p, uint8_t) override { note(L"hold_up " + xy(p)); }
    bool on_key_down(skinner::KeyCode key) override {
        note(L"key " + std::to_wstring(key));
        return handles_keys;
    }
    void on_timer() override {
        note(L"timer");
        if (on_timer_hook)
            on_timer_hook();
    }
    void paint(skinner::CanvasImpl&, Point, Point) override {
        if (record_paint)
            note(L"paint");
    }
    bool record_paint = false;
    std::function<void()> on_timer_hook;
    bool handles_keys = false;

private:
    static std::wstring xy(Point p) { return std::to_wstring(p.x) + L"," + std::to_wstring(p.y); }
    void note(const std::wstring& what) {
        if (journal_)
            journal_->push_back(get_id() + L" " + what);
    }
    std::vector<std::wstring>* journal_;
};

}  // namespace ui_test
