#pragma once
// The in-process fixture of the menu tests: the test skin, a menu layer whose managers and
// buttons a test chooses, a form of it that records what it hears, and a message pump (the test
// thread is the user-interface thread).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "menu/control_menu_main.h"
#include "menu/menu_item_info.h"
#include "menu/menu_manager.h"
#include "platform/messages.h"
#include "skin/properties.h"
#include "ui/control_button_impl.h"
#include "ui/form.h"
#include "ui/menu_layer.h"
#include "ui/menu_manager_impl.h"

namespace menu_test {

inline std::wstring skin_path() {
    const std::string path = std::string(METRONOME_BIN_DIR) + "/test-data/menu/menu_test.skin";
    return std::wstring(path.begin(), path.end());
}

// Dispatches everything waiting for the test thread.
inline void pump() {
    platform::Message m;
    while (platform::peek_message(m)) {
        platform::translate_message(m);
        platform::dispatch_message(m);
    }
}

// Every form keeps its menu items (MenuManager); its window gets the manager and its buttons
// the implementations a test chooses (the do-nothing manager and the plain buttons when it
// chooses none).
class TestMenuLayer : public skinner::MenuLayer {
public:
    std::unique_ptr<skinner::FormMenuState> make_form_menu_state(skinner::Form& form) override {
        return std::make_unique<skinner::MenuManager>(&form);
    }
    std::unique_ptr<skinner::MenuManagerImpl> make_menu_manager(
        skinner::FormImpl& window) override {
        return menu_manager ? menu_manager(window) : MenuLayer::make_menu_manager(window);
    }
    std::unique_ptr<skinner::ControlButtonImpl> make_button_impl(
        skinner::ControlButtonBase& button) override {
        return button_impl ? button_impl(button) : MenuLayer::make_button_impl(button);
    }

    std::function<std::unique_ptr<skinner::MenuManagerImpl>(skinner::FormImpl& window)>
        menu_manager;
    std::function<std::unique_ptr<skinner::ControlButtonImpl>(skinner::ControlButtonBase& button)>
        button_impl;
};

class TestForm : public skinner::Form {
public:
    TestForm(skinner::MenuLayer* menus, skinner::Properties* skin, skinner::Form* owner = nullptr)
        : Form(owner, skin, L"MenuTest", menus), main_menu(this, L"MenuMain", skinner::FromForm) {}

    void on_command(const std::wstring& command) override {
        events.push_back(L"command " + command);
    }
    void on_click(skinner::Control* sender, const skinner::ClickInfo&) override {
        events.push_back(L"click " + sender->get_id());
    }
    void on_menu_init(skinner::MenuItemInfo& info) override {
        for (const auto& e : submenu)
            info.children.add(e);
    }

    skinner::ControlMenuMain main_menu;
    std::vector<std::wstring> events;
    std::vector<skinner::MenuItemInfo> submenu;
};

}  // namespace menu_test
