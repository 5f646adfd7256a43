#include "ui/control_button.h"

#include "ui/container.h"

namespace skinner {

ControlButton::ControlButton(Container* container, const std::wstring& name, ControlSource source)
    : ControlButtonBase(container, name, source) {
    replace_impl(create_button_impl(*this));
    set_want_focus(get_want_focus_flag());
}

ControlButton::~ControlButton() = default;

void ControlButton::set_want_focus(bool v) {
    Control::set_want_focus(v);
    replace_impl(create_button_impl(*this));
    // The new implementation may refuse the focus the old one allowed.
    if (!wants_focus() && get_container()->get_focused() == this) {
        get_container()->move_focus(true);
    }
}

void ControlButton::reload() {
    ControlButtonBase::reload();
    replace_impl(create_button_impl(*this));
    set_want_focus(get_want_focus_flag());
}

}  // namespace skinner
