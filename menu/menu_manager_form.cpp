// The parts of MenuManager that reach the form and its window.
#include "menu/menu_manager.h"
#include "skin/properties.h"
#include "ui/form.h"
#include "ui/form_impl.h"

namespace skinner {

namespace {

// The skin is looked up once, when the function is made. Without a form or a skin the fallback
// text comes back unchanged.
TranslateFn skin_translation(const Form* form) {
    Properties* skin = form != nullptr ? form->get_skin() : nullptr;
    return [skin](const std::wstring& key, const std::wstring& def) {
        return skin != nullptr ? skin->translate(key, def) : def;
    };
}

}  // namespace

MenuManager* MenuManager::of(const Form& form) {
    // Gives null both for a form without menu state and for a state of another type.
    return dynamic_cast<MenuManager*>(form.get_menu_state());
}

void MenuManager::invalidate_menu(Form& form) {
    Control* main_menu = form.get_main_menu();
    if (main_menu == nullptr)
        return;
    // The platform manager is reached through the window, and either may be absent. The control is
    // invalidated in any case.
    if (FormImpl* impl = form.get_impl()) {
        if (MenuManagerImpl* manager = impl->get_menu_manager())
            manager->invalidate_menu(form);
    }
    main_menu->invalidate();
}

void MenuManager::add_item(Form& form, Item* item) {
    if (MenuManager* manager = of(form))
        manager->add(item);
}

void MenuManager::remove_item(Item* item) {
    if (MenuManager* manager = item->get_menu_manager())
        manager->remove(item);
}

void MenuManager::show_item(Form* form, Item* item, bool visible) {
    if (form == nullptr)
        return;
    // Showing needs the form to find the list. Hiding uses the manager stored in the item, so it
    // leaves the list it is really in.
    if (visible)
        add_item(*form, item);
    else
        remove_item(item);
}

MenuItemInfo MenuManager::left_soft_key(const std::wstring& id) const {
    return left_soft_key(id, skin_translation(form_));
}

MenuItemInfo MenuManager::right_soft_key(const std::wstring& id) const {
    return right_soft_key(id, skin_translation(form_));
}

}  // namespace skinner
