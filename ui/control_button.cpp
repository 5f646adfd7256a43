/*
 * Gives the push button its implementation, made by the container's menu layer or by a temporary
 * default one, and makes it anew on construction, on reload and whenever set_want_focus is called.
 */
#include "ui/control_button.h"

#include "ui/container.h"
#include "ui/menu_layer.h"

namespace skinner {

ControlButton::ControlButton(Container* container, const std::wstring& name, ControlSource source)
    : ControlButtonBase(container, name, source) {
    replace_impl(make_impl());
    set_want_focus(get_want_focus_flag());
}

ControlButton::~ControlButton() = default;

std::unique_ptr<ControlButtonImpl> ControlButton::make_impl() {
    if (MenuLayer* menus = get_container()->get_menu_layer())
        return menus->make_button_impl(*this);
    return MenuLayer().make_button_impl(*this);
}

void ControlButton::set_want_focus(bool v) {
    // The flag is stored before make_impl runs, because the menu layer receives this button and
    // may read the new value.
    Control::set_want_focus(v);
    replace_impl(make_impl());
    // The new implementation may refuse the focus the old one allowed.
    if (!wants_focus() && get_container()->get_focused() == this) {
        get_container()->move_focus(true);
    }
}

void ControlButton::reload() {
    ControlButtonBase::reload();
    replace_impl(make_impl());
    set_want_focus(get_want_focus_flag());
}

}  // namespace skinner
