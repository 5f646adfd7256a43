/*
 * Keeps one main-menu entry as a control of the form and lists it there while it is visible.
 * Setters store the new value and invalidate the form's menu; describe then hands over the stored
 * state when the menu is built. The text is held twice, as given and as shown, so that a reload
 * can translate it again.
 */
#include "menu/menu_main_button.h"

#include "ui/container.h"
#include "ui/form.h"

namespace skinner {

MenuMainButton::MenuMainButton(Container* container, const std::wstring& name,
                               const std::wstring& text, int32_t order,
                               const std::wstring& placement)
    : Control(container, name, NoSkin), given_text_(text), text_(text), placement_(placement) {
    // Order and translated text are set before the item is added, so the form never lists a
    // half-prepared entry.
    set_zorder(order);
    translate_text();
    if (is_visible()) {
        if (Form* form = get_form())
            MenuManager::add_item(*form, this);
    }
}

// The item leaves the form's list by itself (MenuManager::Item).
MenuMainButton::~MenuMainButton() = default;

void MenuMainButton::describe(MenuItemInfo& info) {
    info.id = get_id();
    info.text = text_;
    info.enabled = is_enabled();
    info.separator_after = separator_after_;
    info.checked = checked_;
    info.image_index = image_index_;
    info.listener = this;
}

std::wstring MenuMainButton::get_placement() {
    // An entry made without a placement uses its own id as the placement.
    return placement_.empty() ? get_id() : placement_;
}

void MenuMainButton::on_visible_changed(bool visible) {
    MenuManager::show_item(get_form(), this, visible);
}

void MenuMainButton::on_enabled_changed(bool) {
    menu_changed();
}

void MenuMainButton::reload() {
    Control::reload();
    translate_text();
    menu_changed();
}

void MenuMainButton::set_text(const std::wstring& text) {
    given_text_ = text;
    // Shown as given, without a lookup, until the next reload translates it by the control's id.
    text_ = text;
    menu_changed();
}

void MenuMainButton::set_checked(bool v) {
    checked_ = v;
    menu_changed();
}

void MenuMainButton::set_separator_after(bool v) {
    separator_after_ = v;
    menu_changed();
}

void MenuMainButton::set_image_index(int32_t index) {
    image_index_ = index;
    menu_changed();
}

// From the given text, never from an earlier translation: a language without the entry shows
// the given text, as it does when the program starts in it.
void MenuMainButton::translate_text() {
    // With an empty given text there is no lookup, and the entry keeps its empty text even if the
    // language has one for its id.
    if (!given_text_.empty())
        text_ = translate(get_id(), given_text_);
}

void MenuMainButton::menu_changed() {
    if (Form* form = get_form())
        MenuManager::invalidate_menu(*form);
}

}  // namespace skinner
