/*
 * Builds the menu objects that forms, windows and buttons ask for, choosing by the kind of device.
 * The device queries are made on each call and their answers passed on, so no choice is stored
 * here. Each result is a new object that the caller owns.
 */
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

NativeMenuLayer::NativeMenuLayer() {
    resources::install_desktop_icon();
}

NativeMenuLayer::~NativeMenuLayer() = default;

std::unique_ptr<FormMenuState> NativeMenuLayer::make_form_menu_state(Form& form) {
    return std::make_unique<MenuManager>(&form);
}

std::unique_ptr<MenuManagerImpl> NativeMenuLayer::make_menu_manager(FormImpl& window) {
    if (os::static_capability_is_smartphone())
        return std::make_unique<MenuManagerImplSmartphone>(window);
    // Reached only when the device is not a Smartphone; only this manager is told whether the
    // platform is new.
    return std::make_unique<MenuManagerImplPocket>(window, os::is_new_platform());
}

// Can return null, since choose_button_impl has no implementation for ACTION_BUTTON_SYSMENU.
std::unique_ptr<ControlButtonImpl> NativeMenuLayer::make_button_impl(ControlButtonBase& button) {
    return choose_button_impl(button, os::static_capability_is_smartphone(), os::is_new_platform());
}

std::unique_ptr<ControlButtonImpl> NativeMenuLayer::make_check_box_impl(ControlButtonBase& button) {
    return choose_check_box_impl(button, os::static_capability_is_smartphone());
}

}  // namespace skinner
