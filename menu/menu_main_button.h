#pragma once
// Menu item controls: a command (MenuMainButton) or a submenu filled when it opens
// (MenuMainSubMenu) in the form's soft-key menus. They read no skin properties, are never
// drawn or focused, and are listed in the form's menu while they are visible.
//
// Main thread only. Created and owned by the form (or container) they belong to.
#include <cstdint>
#include <string>

#include "menu/menu_manager.h"
#include "ui/control.h"

namespace skinner {

class MenuMainButton : public Control, public MenuManager::Item {
public:
    // text: shown as the translation keyed by name when the skin's language has one. order:
    // the z-order, which also orders the form's menu. placement: where the item goes (see the
    // kPlacement texts); empty means the name.
    MenuMainButton(Container* container, const std::wstring& name, const std::wstring& text,
                   int32_t order, const std::wstring& placement);
    ~MenuMainButton() override;

    // Item
    void describe(MenuItemInfo& info) override;
    bool is_submenu() override { return false; }
    std::wstring get_placement() override;
    int32_t get_order() override { return get_zorder(); }

    // Control
    bool wants_focus() override { return false; }
    void on_visible_changed(bool visible) override;
    void on_enabled_changed(bool enabled) override;
    // Re-translates the shown text (language or skin changed).
    void reload() override;

    // Each change invalidates the form's menu. The text becomes the fallback of later
    // translations too.
    void set_text(const std::wstring& text);
    void set_checked(bool v);
    void set_separator_after(bool v);
    void set_image_index(int32_t index);

    const std::wstring& get_text() const { return text_; }
    bool is_checked() const { return checked_; }
    bool has_separator_after() const { return separator_after_; }
    int32_t get_image_index() const { return image_index_; }

private:
    void translate_text();
    void menu_changed();

    std::wstring given_text_;  // the fallback of the translation
    std::wstring text_;        // shown
    std::wstring placement_;
    bool separator_after_ = false;
    bool checked_ = false;
    int32_t image_index_ = -1;
};

// A submenu: its entries are filled by the listener's on_menu_init (usually the form's) each
// time it opens.
class MenuMainSubMenu : public MenuMainButton {
public:
    using MenuMainButton::MenuMainButton;
    bool is_submenu() override { return true; }
};

}  // namespace skinner
