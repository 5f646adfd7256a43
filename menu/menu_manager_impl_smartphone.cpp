/*
 * Labels the shell's two soft keys from the form's records, runs them when pressed, and handles
 * the Back key. Invalidation and activation only set rebuild_, and update_menu does the work,
 * creating the bar once the window is visible. The bar holds nothing but the labels: press_key
 * asks the form for the record again, so a press acts on the items as they are then. Back is split
 * over two hotkey events, with go_back_ carrying the decision from press to release.
 */
#include "menu/menu_manager_impl_smartphone.h"

#include <cwctype>

#include "menu/menu_manager.h"
#include "menu/popup_builder.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "runtime/device_queries.h"
#include "runtime/log.h"
#include "ui/form.h"
#include "ui/form_impl.h"

namespace skinner {

namespace shell = platform::shell;

namespace {

constexpr uint8_t kStateIndeterminate = platform::shell::kButtonStateIndeterminate;
constexpr uint8_t kStateEnabled = platform::shell::kButtonStateEnabled;

// The class name is compared in lower case, so "Edit" and "EDIT" both count as text boxes.
bool is_text_box(platform::WindowId window) {
    if (window == 0)
        return false;
    std::wstring name = platform::get_class_name(window);
    for (auto& c : name)
        c = static_cast<wchar_t>(std::towlower(c));
    return name == L"edit" || name == L"capedit";
}

MenuItemInfo key_record(Form& form, bool left, const std::wstring& id) {
    MenuManager* manager = MenuManager::of(form);
    // A form without a manager gets an empty record: the key has no label, and pressing it does
    // nothing.
    if (manager == nullptr)
        return MenuItemInfo(id, L"");
    return left ? manager->left_soft_key(id) : manager->right_soft_key(id);
}

}  // namespace

MenuManagerImplSmartphone::MenuManagerImplSmartphone(FormImpl& window) : window_(window) {}

MenuManagerImplSmartphone::~MenuManagerImplSmartphone() {
    shell::destroy_menu_bar(creation_.bar);
}

void MenuManagerImplSmartphone::invalidate_menu(Form&) {
    rebuild_ = true;
}

void MenuManagerImplSmartphone::handle_activation(Form&, bool visible) {
    // Needed because a rebuild on a hidden window clears the flag without creating a bar.
    if (visible)
        rebuild_ = true;
    if (creation_.bar != 0)
        shell::show_menu_bar(creation_.bar, visible);
}

void MenuManagerImplSmartphone::update_menu(Form& form) {
    if (rebuild_)
        rebuild(form);
    shell::refresh_shell();
}

void MenuManagerImplSmartphone::create_bar() {
    if (creation_.bar != 0)
        return;
    const platform::WindowId window = window_.get_window();
    if (!platform::is_window_visible(window))
        return;
    creation_.parent = window;
    creation_.bar = shell::create_menu_bar(window, shell::BarKind::SoftKeys,
                                           shell::standard_soft_key_bar(), nullptr);
    if (creation_.bar == 0)
        return;
    for (uint32_t key : {shell::kSoftKeyLeftCommand, shell::kSoftKeyRightCommand}) {
        shell::set_button_info(creation_.bar, key, key, kStateIndeterminate, L"");
    }
    // Routes the Back key to this program, where handle_hotkey receives it.
    shell::override_back_key(creation_.bar, true);
}

void MenuManagerImplSmartphone::rebuild(Form& form) {
    // Cleared first, so an invalidation that arrives while the records are built leads to another
    // rebuild.
    rebuild_ = false;
    create_bar();
    if (creation_.bar == 0)
        return;
    const MenuItemInfo left = key_record(form, true, L"#FakeIdSoft1#");
    const MenuItemInfo right = key_record(form, false, L"#FakeIdSoft2#");
    shell::set_button_info(creation_.bar, shell::kSoftKeyLeftCommand, shell::kSoftKeyLeftCommand,
                           kStateEnabled, left.text);
    shell::set_button_info(creation_.bar, shell::kSoftKeyRightCommand, shell::kSoftKeyRightCommand,
                           kStateEnabled, right.text);
}

void MenuManagerImplSmartphone::handle_command(Form& form, uintptr_t wparam, intptr_t) {
    const uint32_t command = static_cast<uint32_t>(wparam & 0xFFFF);
    if (command == shell::kSoftKeyLeftCommand)
        press_key(form, true);
    if (command == shell::kSoftKeyRightCommand)
        press_key(form, false);
}

void MenuManagerImplSmartphone::press_key(Form& form, bool left) {
    const MenuItemInfo key = key_record(form, left, L"#FakeId#");
    // Without children the key is a single command, or has no items at all; in the second case the
    // listener is null and nothing runs.
    if (key.children.empty()) {
        if (key.listener != nullptr && key.enabled)
            key.listener->on_command(key.id);
        return;
    }
    const os::WorkArea work = os::work_area(true);
    // The popup starts just below the work area at the pressed key's side and opens upwards. For a
    // work area of 176 by 180 the client points are (0, 181) for left and (176, 181) for right.
    const platform::Point anchor =
        platform::client_to_screen(window_.get_window(), {left ? 0 : work.size.x, work.size.y + 1});
    MenuCommands commands;
    // Slot 0 is taken by an empty entry, so real entries start at 1 and a result of 0 is ignored
    // by dispatch_command.
    commands.ids.emplace_back();
    commands.listeners.push_back(nullptr);
    platform::shell::PopupMenu menu;
    build_popup(key, menu, commands);
    const uint32_t flags =
        (left ? shell::kPopupLeftAlign : shell::kPopupRightAlign) | shell::kPopupBottomAlign;
    window_.keys_lost();  // the popup takes the keys until it closes
    const uint32_t chosen = shell::track_popup_menu(menu, flags, anchor);
    dispatch_command(commands, chosen);
}

void MenuManagerImplSmartphone::handle_hotkey(Form& form, uintptr_t, intptr_t lparam) {
    const uintptr_t bits = static_cast<uintptr_t>(lparam);
    // The high half of lparam holds the virtual key, the low half the flags.
    if (((bits >> 16) & 0xFFFF) != platform::VK_ESCAPE)
        return;
    // In a text box Back belongs to the editing, so press and release are both passed on and the
    // form does not see them.
    if (is_text_box(platform::get_focus())) {
        shell::send_back_to_focus_window((bits & shell::kHotkeyKeyUp) != 0);
        return;
    }
    if ((bits & shell::kHotkeyKeyUp) != 0) {
        // The form knows no Back key, so each event is delivered as Escape and then Backspace.
        form.on_key_up(KEY_ESCAPE);
        form.on_key_up(KEY_BACKSPACE);
        if (go_back_) {
            // Reset before leaving, so one press navigates back once.
            go_back_ = false;
            os::get_log() << L"SHSendBackToFocusWindow" << liba::endl;
            shell::navigate_back();
        }
        return;
    }
    // Both results are stored before the test; joined in one condition, a used Escape would keep
    // Backspace from being sent.
    const bool escape_used = form.on_key_down(KEY_ESCAPE);
    const bool backspace_used = form.on_key_down(KEY_BACKSPACE);
    if (!escape_used && !backspace_used && form.get_owner() == nullptr) {
        os::get_log() << L"want_to_go_back = true" << liba::endl;
        go_back_ = true;
    }
}

}  // namespace skinner
