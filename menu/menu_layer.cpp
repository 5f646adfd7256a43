#include "menu/menu_layer.h"

#include <memory>

#include "menu/control_button_impls.h"
#include "menu/menu_manager.h"
#include "menu/menu_manager_impl_pocket.h"
#include "menu/menu_manager_impl_smartphone.h"
#include "resources/resources.h"
#include "runtime/device_queries.h"
#include "ui/control_button_base.h"
#include "ui/form_impl.h"

namespace skinner {

void install_menu_layer() {
    resources::install_desktop_icon();
    set_form_menu_state_factory([](Form& form) -> std::unique_ptr<FormMenuState> {
        return std::make_unique<MenuManager>(&form);
    });
    set_menu_manager_factory([](FormImpl& window) -> std::unique_ptr<MenuManagerImpl> {
        if (os::static_capability_is_smartphone()) {
            return std::make_unique<MenuManagerImplSmartphone>(window);
        }
        return std::make_unique<MenuManagerImplPocket>(window, os::is_new_platform());
    });
    set_button_impl_factory([](ControlButtonBase& button) {
        return choose_button_impl(button, os::static_capability_is_smartphone(),
                                  os::is_new_platform());
    });
    set_check_box_impl_factory([](ControlButtonBase& button) {
        return choose_check_box_impl(button, os::static_capability_is_smartphone());
    });
}

void uninstall_menu_layer() {
    set_form_menu_state_factory(nullptr);
    set_menu_manager_factory(nullptr);
    set_button_impl_factory(nullptr);
    set_check_box_impl_factory(nullptr);
}

}  // namespace skinner
