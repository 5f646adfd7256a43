#pragma once
// The Smartphone's menu manager: the shell's two-key bar labelled from the form's left and right
// soft-key records, a key acting directly or through a popup, and the Back key (which leaves
// the program only from a top-level form that did not use it, on release).
//
// Main thread only. Owned by the form window (FormImpl), whose object outlives it.
#include <cstdint>

#include "platform/shell/shell.h"
#include "ui/menu_manager_impl.h"

namespace skinner {

class FormImpl;

class MenuManagerImplSmartphone : public MenuManagerImpl {
public:
    explicit MenuManagerImplSmartphone(FormImpl& window);
    ~MenuManagerImplSmartphone() override;

    void handle_command(Form& form, uintptr_t wparam, intptr_t lparam) override;
    void handle_hotkey(Form& form, uintptr_t wparam, intptr_t lparam) override;
    void invalidate_menu(Form& form) override;
    void update_menu(Form& form) override;
    void handle_activation(Form& form, bool visible) override;

    platform::shell::MenuBarId get_bar() const { return creation_.bar; }
    bool wants_to_go_back() const { return go_back_; }

private:
    // The shell's menu-bar creation record.
    struct Creation {
        uint32_t size = 36;
        platform::WindowId parent = 0;
        uint32_t toolbar_resource = 18100;
        platform::shell::MenuBarId bar = 0;
    };

    void create_bar();
    void rebuild(Form& form);
    void press_key(Form& form, bool left);

    FormImpl& window_;
    Creation creation_;
    bool rebuild_ = false;
    bool go_back_ = false;
};

}  // namespace skinner
