#pragma once
// skinner::MenuManager: the menu items a form owns and how they are grouped onto the two soft
// keys. It is the menu layer's per-form record (the form's menu state, made with the form once
// the menu layer is installed); it keeps the form's items sorted by get_order, equal keys in the
// order the items were constructed (member order), so an item hidden and shown again keeps its
// place.
//
// Main thread only. Item pointers are not owned: an item adds itself while it is shown and
// leaves the list when it is hidden or destroyed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "menu/menu_item_info.h"
#include "ui/form_menu_state.h"

namespace skinner {

class Form;

// Placement texts that choose the soft key of an item.
inline constexpr wchar_t kPlacementOk[] = L"#smartphone_ok#";
inline constexpr wchar_t kPlacementMenu[] = L"#smartphone_menu#";
inline constexpr wchar_t kPlacementTab[] = L"#smartphone_tab#";

// The skin's translation: (key, fallback) -> text.
using TranslateFn = std::function<std::wstring(const std::wstring& key, const std::wstring& def)>;

class MenuManager : public FormMenuState {
public:
    // Anything shown in a form's menus. An item still listed when it is destroyed leaves the
    // list by itself; when the manager goes first (the form is being destroyed) the item just
    // forgets it, so an item never reaches a form that is going.
    class Item {
    public:
        Item();
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;
        virtual ~Item();
        // Fills a fresh record for this item.
        virtual void describe(MenuItemInfo& info) = 0;
        // True when the entries are supplied by on_menu_init as the submenu opens.
        virtual bool is_submenu() = 0;
        virtual std::wstring get_placement() = 0;
        virtual int32_t get_order() = 0;

        // The manager listing this item; null when none.
        MenuManager* get_menu_manager() const { return manager_; }

    private:
        friend class MenuManager;
        MenuManager* manager_ = nullptr;
        uint64_t sequence_;  // construction order: breaks ties between equal keys
    };

    // The manager of form (null: a manager of no form, for tests).
    explicit MenuManager(Form* form) : form_(form) {}
    MenuManager(const MenuManager&) = delete;
    MenuManager& operator=(const MenuManager&) = delete;
    ~MenuManager() override;

    // Both re-sort and invalidate the form's menu; adding twice or removing an absent item
    // changes nothing in the list.
    void add(Item* item);
    void remove(Item* item);
    const std::vector<Item*>& items() const { return items_; }

    // The left and right soft-key records. A key with one entry is that entry itself (it acts
    // directly); several give a record with children titled by the translated
    // "menuSoftButtonOk" / "menuSoftButtonMenu"; none give a record without children or listener.
    MenuItemInfo left_soft_key(const std::wstring& id, const TranslateFn& translate) const;
    MenuItemInfo right_soft_key(const std::wstring& id, const TranslateFn& translate) const;
    // The same with the translation of the form's skin.
    MenuItemInfo left_soft_key(const std::wstring& id) const;
    MenuItemInfo right_soft_key(const std::wstring& id) const;

    Form* form() const { return form_; }

    // The manager of form; null when the form was made before the menu layer was installed
    // (such a form has no menus).
    static MenuManager* of(const Form& form);
    // Tells the form's platform menu to rebuild at its next update, and invalidates the
    // main-menu control; nothing when the form has no main-menu control.
    static void invalidate_menu(Form& form);

    // For items: add to the form's list (nothing for a form without manager), and leave the
    // list the item is in (nothing when it is in none).
    static void add_item(Form& form, Item* item);
    static void remove_item(Item* item);
    // An item whose control was shown or hidden: in form's list or out of it; nothing without a
    // form.
    static void show_item(Form* form, Item* item, bool visible);

private:
    void changed();

    Form* form_;
    std::vector<Item*> items_;
};

// Adds item to target as the soft-key grouping does: a plain item becomes one child; a submenu
// is filled by its listener's on_menu_init and then either stays one child (keep) or has its
// children merged into target (which takes the submenu's text when it has none). Afterwards
// target and every record below it without a listener get the item's listener.
void add_item_to(MenuItemInfo& target, MenuManager::Item& item, bool keep);

}  // namespace skinner
