#pragma once
// The in-process fixture of the menu tests: the test skin, a form of it that records what it
// hears, and a message pump (the test thread is the user-interface thread).
#include <memory>
#include <string>
#include <vector>

#include "menu/control_menu_main.h"
#include "menu/menu_item_info.h"
#include "platform/messages.h"
#include "skin/properties.h"
#include "ui/form.h"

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

class TestForm : public skinner::Form {
public:
    TestForm(skinner::Properties* skin, skinner::Form* owner = nullptr)
        : Form(owner, skin, L"MenuTest"), main_menu(this, L"MenuMain", skinner::FromForm) {}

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
