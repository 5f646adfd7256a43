#pragma once
// The Pocket PC's menu manager. On the newer platform (soft-key mode) the bar shows the form's
// left and right soft-key records as two keys that act directly or drop down; on older devices
// (toolbar mode) it shows one button per menu item, with images from the toolbar strip, and
// submenus as drop-downs. Command numbers below 100 are never handed out.
//
// Bars are created from the program's menu-bar resources, taken from a process-wide pool per
// mode (at most five bars of one mode at a time; a sixth is fatal) and given back when the
// manager goes.
//
// Main thread only. Owned by the form window (FormImpl), whose object outlives it.
#include <cstdint>
#include <vector>

#include "menu/menu_item_info.h"
#include "menu/popup_builder.h"
#include "platform/shell/shell.h"
#include "ui/menu_manager_impl.h"

namespace skinner {

class FormImpl;

class MenuManagerImplPocket : public MenuManagerImpl {
public:
    // The first command number a bar hands out.
    static constexpr size_t kFirstCommand = 100;

    MenuManagerImplPocket(FormImpl& window, bool soft_keys);
    ~MenuManagerImplPocket() override;

    void handle_command(Form& form, uintptr_t wparam, intptr_t lparam) override;
    // menu: the platform::shell::PopupMenu* of the drop-down that opens; lparam's low half is
    // the command number of its button.
    void handle_popup(Form& form, uintptr_t menu, intptr_t lparam) override;
    void invalidate_menu(Form& form) override;
    void update_menu(Form& form) override;
    void handle_activation(Form& form, bool visible) override;

    bool is_soft_key_mode() const { return soft_keys_; }
    platform::shell::MenuBarId get_bar() const { return creation_.bar; }
    // The menu-bar resource held, 0 before the bar was created.
    uint32_t get_resource_id() const { return creation_.resource; }
    const MenuCommands& get_commands() const { return commands_; }
    size_t get_toolbar_count() const { return toolbar_count_; }
    int32_t get_first_image() const { return first_image_; }
    int32_t get_image_count() const { return image_count_; }
    // Pixels per side of the strip's images; 0 when none was added.
    int32_t get_image_size() const { return image_size_; }

    // The identifiers left in a mode's pool, the next one last (tests).
    static const std::vector<uint32_t>& pool(bool soft_keys);

private:
    struct Creation {
        uint32_t size = 36;
        platform::WindowId parent = 0;
        uint32_t resource = 0;
        platform::shell::MenuBarId bar = 0;
    };

    void create_bar();
    void load_images();
    void reset_buttons();
    void rebuild(Form& form);
    void insert_button(const MenuItemInfo& record, bool drop_down, bool not_last);

    FormImpl& window_;
    const bool soft_keys_;
    Creation creation_;
    bool rebuild_ = false;
    MenuCommands commands_;
    size_t toolbar_count_ = 0;
    size_t inserted_ = 0;
    int32_t first_image_ = -1;
    int32_t image_count_ = 0;
    int32_t image_size_ = 0;
};

}  // namespace skinner
