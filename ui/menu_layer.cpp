// The plain defaults of the menu layer interface.
#include "ui/menu_layer.h"
#include "ui/control_button_base.h"
#include "ui/control_button_impl.h"
#include "ui/form.h"
#include "ui/form_impl.h"
#include "ui/form_menu_state.h"
#include "ui/menu_manager_impl.h"

namespace skinner {

MenuLayer::~MenuLayer() = default;

std::unique_ptr<FormMenuState> MenuLayer::make_form_menu_state(Form& /*form*/) {
    return std::make_unique<FormMenuState>();
}

// The base manager's handlers are empty, so a window can call it without asking whether menus
// exist.
std::unique_ptr<MenuManagerImpl> MenuLayer::make_menu_manager(FormImpl& /*window*/) {
    return std::make_unique<MenuManagerImpl>();
}

std::unique_ptr<ControlButtonImpl> MenuLayer::make_button_impl(ControlButtonBase& button) {
    return std::make_unique<ControlButtonImpl>(&button, true, true);
}

// Built just like a plain button, but a separate virtual: a layer that overrides only
// make_button_impl keeps plain check boxes.
std::unique_ptr<ControlButtonImpl> MenuLayer::make_check_box_impl(ControlButtonBase& button) {
    return std::make_unique<ControlButtonImpl>(&button, true, true);
}

void FormMenuState::refresh(Form& form) {
    Control* main_menu = form.get_main_menu();
    if (main_menu == nullptr)
        return;
    // A form may have no window yet; the control is invalidated all the same. With a window, its
    // manager is told first, and get_menu_manager must not be null here.
    if (FormImpl* window = form.get_impl())
        window->get_menu_manager()->invalidate_menu(form);
    main_menu->invalidate();
}

}  // namespace skinner
