#pragma once
// The native side of a skinned button or check box: decides whether the skinned button is
// drawn (on-screen) and can take the focus (focusable, together with the button's own
// want-focus flag), and hears every change, press and click of its button. The menu layer
// derives the platform implementations (caption, close, OK, soft-key items) and installs the
// choosing functions below; until then every button gets this plain one, on-screen and
// focusable.
//
// Main thread only. The button owns its implementation and replaces it when its want-focus
// setting changes and on reload; an implementation must not outlive its button.
#include <cstdint>
#include <functional>
#include <memory>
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

// Chooses the implementation of a button (ControlButton and its derived classes) or of a
// check box. Called from the button's constructor (after its properties were read), from
// set_want_focus and from reload; the button's action, source and want-focus flag are set.
// Returning null means "no implementation": the button is then neither drawn, hit, focused
// nor clicked.
using ButtonImplFactory =
    std::function<std::unique_ptr<ControlButtonImpl>(ControlButtonBase& button)>;

// Empty functions restore the plain on-screen, focusable implementation.
void set_button_impl_factory(ButtonImplFactory factory);
void set_check_box_impl_factory(ButtonImplFactory factory);
std::unique_ptr<ControlButtonImpl> create_button_impl(ControlButtonBase& button);
std::unique_ptr<ControlButtonImpl> create_check_box_impl(ControlButtonBase& button);

}  // namespace skinner
