// A form of the menu test skin for headless script runs: it prints every command and click it
// receives on stdout, so a test can check what the soft keys and menus delivered.
//   menu_demo items|buttons|owned
#include <cstdio>
#include <memory>
#include <string>

#include "menu/control_menu_main.h"
#include "menu/menu_layer.h"
#include "menu/menu_main_button.h"
#include "platform/backend.h"
#include "runtime/application.h"
#include "skin/properties.h"
#include "ui/control_button.h"
#include "ui/form.h"

namespace {

using namespace skinner;

// Starts the device, shows one form modally and prints a line for each command, click and close,
// in the order they happen. The argument "items", also the default, fills the form with main menu
// items; any other gives it four buttons from the skin. The "about" command opens a second form of
// the buttons kind, owned by the first, and its modal loop runs inside the first one's command
// handler. Each form runs until a handler calls close().
std::wstring skin_path() {
    const std::string path = std::string(METRONOME_BIN_DIR) + "/test-data/menu/menu_test.skin";
    // Widens byte by byte, which is right for ASCII paths.
    return std::wstring(path.begin(), path.end());
}

void say(const std::wstring& what) {
    std::printf("%ls\n", what.c_str());
    // Output to a pipe is buffered in blocks. Without the flush, a script waiting for a line would
    // not see it while the form is still open.
    std::fflush(stdout);
}

class DemoForm : public Form {
public:
    DemoForm(MenuLayer* menus, Properties* skin, Form* owner, const std::string& scenario)
        : Form(owner, skin, L"MenuTest", menus),
          skin_(skin),
          main_menu_(this, L"MenuMain", FromForm) {
        if (scenario == "items") {
            // The order numbers 1 to 6 follow the order of creation. Start and Options ask for a
            // placement of their own; the other four leave it empty.
            start_ = std::make_unique<MenuMainButton>(this, L"start", L"Start", 1, kPlacementOk);
            start_->set_image_index(4);
            options_ =
                std::make_unique<MenuMainSubMenu>(this, L"options", L"Options", 2, kPlacementMenu);
            tap_ = std::make_unique<MenuMainButton>(this, L"tap", L"&Tap", 3, L"");
            tap_->set_image_index(16);
            about_ = std::make_unique<MenuMainButton>(this, L"about", L"About", 4, L"");
            exit_ = std::make_unique<MenuMainButton>(this, L"exit", L"Exit", 5, L"");
            skins_ = std::make_unique<MenuMainSubMenu>(this, L"skins", L"Skins", 6, L"");
        } else {
            for (const wchar_t* name : {L"btnOk", L"btnCancel", L"btnCaption", L"btnPlain"}) {
                buttons_.push_back(std::make_unique<ControlButton>(this, name, FromForm));
            }
        }
    }
    // Buttons and items are released last made first, while the form they were built on is still
    // whole. The main menu control and the Form base go after them.
    ~DemoForm() override {
        buttons_.clear();
        skins_.reset();
        exit_.reset();
        about_.reset();
        tap_.reset();
        options_.reset();
        start_.reset();
    }

    void on_command(const std::wstring& command) override {
        say(L"command " + command);
        if (command == L"exit")
            close();
        if (command == L"about") {
            // Lives on the stack, since do_modal returns only when the form has closed. "owned
            // form closed" is therefore printed after all the output of that form.
            DemoForm owned(get_menu_layer(), skin_, this, "buttons");
            owned.do_modal();
            say(L"owned form closed");
        }
    }
    void on_click(Control* sender, const ClickInfo&) override {
        say(L"click " + sender->get_id());
        if (sender->get_id() == L"btnOk" || sender->get_id() == L"btnCancel")
            close();
    }
    // Supplies a submenu's entries when they are asked for, by the submenu's identifier. Other
    // identifiers are left without children.
    void on_menu_init(MenuItemInfo& info) override {
        if (info.id == L"skins") {
            info.children.add(MenuItemInfo(L"blue", L"Blue"));
            info.children.add(MenuItemInfo(L"red", L"Red"));
            return;
        }
        if (info.id != L"options")
            return;
        info.children.add(MenuItemInfo(L"alpha", L"Alpha"));
        // Index 0 is alpha, just added. With beta plain and gamma disabled, the menu shows three
        // different entry states.
        info.children[0].checked = true;
        info.children.add(MenuItemInfo(L"beta", L"Beta"));
        info.children.add(MenuItemInfo(L"gamma", L"Gamma"));
        info.children[2].enabled = false;
    }

private:
    // Not owned; kept to build the second form from the same skin.
    Properties* skin_;
    ControlMenuMain main_menu_;
    std::unique_ptr<MenuMainButton> start_, options_, tap_, about_, exit_, skins_;
    std::vector<std::unique_ptr<ControlButton>> buttons_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string scenario = argc > 1 ? argv[1] : "items";
    platform::start_device(platform::program_backends());
    {
        // The inner block makes the form, skin, menu layer and application go, in that order,
        // before the device is stopped.
        os::Application application;
        NativeMenuLayer menus;
        Properties skin;
        skin.load_skin(skin_path(), {240, 320});
        DemoForm form(&menus, &skin, nullptr, scenario);
        form.do_modal();
        say(L"main form closed");
    }
    platform::stop_device();
    return 0;
}
