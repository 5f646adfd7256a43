#pragma once
// The platform menu manager a form window owns, and the point where the menu layer installs
// its managers. The toolkit calls the manager; the menu layer implements it (the toolkit never
// includes the menu layer).
//
// Main thread only. Without an installed factory every form window gets a manager that does
// nothing, so forms work without any menu layer (tests, tools).
#include <cstdint>
#include <functional>
#include <memory>

namespace skinner {

class Form;
class FormImpl;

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

// Makes the manager of a new form window. Called by FormImpl::create after the window fields
// are set but before the native window exists; may return null (then the do-nothing one).
using MenuManagerFactory = std::function<std::unique_ptr<MenuManagerImpl>(FormImpl& window)>;

// Installs the factory for all form windows created afterwards; an empty function restores
// the do-nothing manager.
void set_menu_manager_factory(MenuManagerFactory factory);
std::unique_ptr<MenuManagerImpl> create_menu_manager(FormImpl& window);

}  // namespace skinner
