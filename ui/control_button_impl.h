#pragma once
// The native side of a skinned button or check box: decides whether the skinned button is
// drawn (on-screen) and can take the focus (focusable, together with the button's own
// want-focus flag), and hears every change, press and click of its button. The menu layer
// derives the platform implementations (caption, close, OK, soft-key items) and chooses among
// them in its MenuLayer (ui/menu_layer.h); the plain layer gives every button this one,
// on-screen and focusable.
//
// Main thread only. The button owns its implementation and replaces it when its want-focus
// setting changes and on reload; an implementation must not outlive its button.
#include <cstdint>
#include <string>

#include "ui/listener.h"

namespace skinner {

class ControlButtonBase;

class ControlButtonImpl {
public:
    ControlButtonImpl(ControlButtonBase* button, bool on_screen, bool focusable)
        : button_(button), on_screen_(on_screen), focusable_(focusable) {}
    ControlButtonImpl(const ControlButtonImpl&) = delete;
    ControlButtonImpl& operator=(const ControlButtonImpl&) = delete;

    virtual ~ControlButtonImpl() = default;
    virtual void text_changed(const std::wstring& /*text*/) {}
    virtual void visible_changed(bool /*visible*/) {}
    virtual void enabled_changed(bool /*enabled*/) {}
    virtual void checked_changed(bool /*checked*/) {}
    virtual void clicked(const ClickInfo& /*info*/) {}
    virtual void pressed(Point /*p*/, uint8_t /*flag*/) {}
    virtual void moved(Point /*p*/) {}
    virtual void released(Point /*p*/, uint8_t /*flag*/) {}
    virtual void reserved_impl_operation() {}

    ControlButtonBase* get_button() const { return button_; }
    bool is_on_screen() const { return on_screen_; }
    bool is_focusable() const { return focusable_; }

protected:
    void set_on_screen(bool v) { on_screen_ = v; }
    void set_focusable(bool v) { focusable_ = v; }

private:
    ControlButtonBase* button_;
    bool on_screen_;
    bool focusable_;
};

}  // namespace skinner
