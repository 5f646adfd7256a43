#pragma once
// skinner::NativeMenuLayer: the menu layer the program hands to its forms. Every form keeps its
// menu items (MenuManager), every form window gets the Smartphone or Pocket PC menu manager of
// the device, and buttons and check boxes get the native implementations of their "Action".
// Making it also makes the program's icon the desktop window's icon.
//
// Main thread only. The entry routine makes one before the first form and keeps it until the
// last form is gone.
#include "ui/menu_layer.h"

namespace skinner {

class NativeMenuLayer : public MenuLayer {
public:
    NativeMenuLayer();
    ~NativeMenuLayer() override;

    std::unique_ptr<FormMenuState> make_form_menu_state(Form& form) override;
    std::unique_ptr<MenuManagerImpl> make_menu_manager(FormImpl& window) override;
    std::unique_ptr<ControlButtonImpl> make_button_impl(ControlButtonBase& button) override;
    std::unique_ptr<ControlButtonImpl> make_check_box_impl(ControlButtonBase& button) override;
};

}  // namespace skinner
