// The installation points through which the menu layer plugs into the toolkit.
#include "ui/control_button_base.h"
#include "ui/control_button_impl.h"
#include "ui/form.h"
#include "ui/form_impl.h"
#include "ui/form_menu_state.h"
#include "ui/menu_manager_impl.h"

namespace skinner {

namespace {

// A static inside the function is built at the first call, so a factory can be installed even
// while other files' globals are still being initialised. It stays empty until then.
MenuManagerFactory& menu_manager_factory() {
    static MenuManagerFactory factory;
    return factory;
}

FormMenuStateFactory& form_menu_state_factory() {
    static FormMenuStateFactory factory;
    return factory;
}

ButtonImplFactory& button_impl_factory() {
    static ButtonImplFactory factory;
    return factory;
}

ButtonImplFactory& check_box_impl_factory() {
    static ButtonImplFactory factory;
    return factory;
}

std::unique_ptr<ControlButtonImpl> plain_impl(ControlButtonBase& button) {
    return std::make_unique<ControlButtonImpl>(&button, true, true);
}

}  // namespace

// Replaces the earlier factory for managers made from now on; managers already made stay as they
// are. An empty factory brings the do-nothing manager back.
void set_menu_manager_factory(MenuManagerFactory factory) {
    menu_manager_factory() = std::move(factory);
}

std::unique_ptr<MenuManagerImpl> create_menu_manager(FormImpl& window) {
    std::unique_ptr<MenuManagerImpl> manager;
    if (menu_manager_factory())
        manager = menu_manager_factory()(window);
    // Reached with null both when no factory is installed and when the factory declined, so the
    // caller gets a manager in either case and need not test for null.
    if (!manager)
        manager = std::make_unique<MenuManagerImpl>();
    return manager;
}

void FormMenuState::refresh(Form& form) {
    Control* main_menu = form.get_main_menu();
    if (main_menu == nullptr)
        return;
    if (FormImpl* window = form.get_impl())
        window->get_menu_manager()->invalidate_menu(form);
    main_menu->invalidate();
}

void set_form_menu_state_factory(FormMenuStateFactory factory) {
    form_menu_state_factory() = std::move(factory);
}

std::unique_ptr<FormMenuState> create_form_menu_state(Form& form) {
    std::unique_ptr<FormMenuState> state;
    if (form_menu_state_factory())
        state = form_menu_state_factory()(form);
    // Same rule as for menu managers: a factory that returns null still leaves the form with the
    // plain record.
    if (!state)
        state = std::make_unique<FormMenuState>();
    return state;
}

void set_button_impl_factory(ButtonImplFactory factory) {
    button_impl_factory() = std::move(factory);
}

void set_check_box_impl_factory(ButtonImplFactory factory) {
    check_box_impl_factory() = std::move(factory);
}

// Unlike the two functions above, a null from an installed factory is passed on to the button; the
// plain implementation stands in only when no factory is installed.
std::unique_ptr<ControlButtonImpl> create_button_impl(ControlButtonBase& button) {
    return button_impl_factory() ? button_impl_factory()(button) : plain_impl(button);
}

// Check boxes have a factory of their own, so installing one for buttons alone leaves them plain.
std::unique_ptr<ControlButtonImpl> create_check_box_impl(ControlButtonBase& button) {
    return check_box_impl_factory() ? check_box_impl_factory()(button) : plain_impl(button);
}

}  // namespace skinner
