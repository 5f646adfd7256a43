#pragma once
// The platform menu manager a form window owns. The toolkit calls the manager; the menu layer
// implements it and makes it through the form's MenuLayer (the toolkit never includes the menu
// layer). This base does nothing, so forms work without menus (tests, tools).
//
// Main thread only.
#include <cstdint>

namespace skinner {

class Form;

class MenuManagerImpl {
public:
    virtual ~MenuManagerImpl() = default;
    // WM_COMMAND of the form window.
    virtual void handle_command(Form& /*form*/, uintptr_t /*wparam*/, intptr_t /*lparam*/) {}
    // WM_INITMENUPOPUP: menu is the handle of the popup that opens.
    virtual void handle_popup(Form& /*form*/, uintptr_t /*menu*/, intptr_t /*lparam*/) {}
    // WM_HOTKEY (the Back key on a Smartphone).
    virtual void handle_hotkey(Form& /*form*/, uintptr_t /*wparam*/, intptr_t /*lparam*/) {}
    // The form's menu was invalidated: rebuild at the next update.
    virtual void invalidate_menu(Form& /*form*/) {}
    // After every message the window handles and before a modal loop starts, while the form
    // has a main-menu control.
    virtual void update_menu(Form& /*form*/) {}
    // Activation on a Pocket PC; visible: the form window is visible.
    virtual void handle_activation(Form& /*form*/, bool /*visible*/) {}
};

}  // namespace skinner
