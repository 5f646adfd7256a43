/*
 * Adds a checked state to the button base, with a second look set and a text for each state. A
 * click goes through set_checked, which tells the implementation, switches the text and repaints,
 * and then through the base click. The properties are read before the implementation is made.
 */
#include "ui/control_check_box.h"

#include "ui/container.h"
#include "ui/menu_layer.h"

namespace skinner {

ControlCheckBox::ControlCheckBox(Container* container, const std::wstring& name,
                                 ControlSource source)
    : ControlButtonBase(container, name, source) {
    read_check_box_properties();
    replace_impl(make_impl());
}

ControlCheckBox::~ControlCheckBox() = default;

std::unique_ptr<ControlButtonImpl> ControlCheckBox::make_impl() {
    if (MenuLayer* menus = get_container()->get_menu_layer())
        return menus->make_check_box_impl(*this);
    return MenuLayer().make_check_box_impl(*this);
}

void ControlCheckBox::read_check_box_properties() {
    // The current state is the default, so a reload keeps it unless the skin sets "Checked".
    checked_ = get_int(L"Checked", checked_ ? 1 : 0) != 0;
    // Missing checked looks fall back to "CheckedNormal", not to the unchecked set.
    read_looks(L"Checked", checked_looks_);
    // The base has just read "Text" into the shown text, so this must come before store_text
    // overwrites it.
    unchecked_text_ = get_text();
    checked_text_ = get_string(L"CheckedText", L"");
    if (checked_text_.empty())
        checked_text_ = get_text();
    // A box that starts checked shows the text of its state.
    if (checked_)
        store_text(checked_text_);
}

void ControlCheckBox::reload() {
    ControlButtonBase::reload();
    read_check_box_properties();
    replace_impl(make_impl());
}

void ControlCheckBox::set_text(const std::wstring& text) {
    unchecked_text_ = text;
    checked_text_ = text;
    ControlButtonBase::set_text(text);
}

void ControlCheckBox::click(const ClickInfo& info) {
    if (get_impl() == nullptr)
        return;
    // Toggling comes first, so on_click listeners already see the new state.
    set_checked(!checked_);
    ControlButtonBase::click(info);
}

const StateLooks& ControlCheckBox::get_looks() const {
    return checked_ ? checked_looks_ : ControlButtonBase::get_looks();
}

void ControlCheckBox::set_checked(bool v) {
    if (v == checked_)
        return;
    checked_ = v;
    if (ControlButtonImpl* impl = get_impl())
        impl->checked_changed(v);
    // With equal texts the shown one is already right.
    if (checked_text_ != unchecked_text_) {
        ControlButtonBase::set_text(v ? checked_text_ : unchecked_text_);
    }
    invalidate();
}

void ControlCheckBox::set_state_text(const std::wstring& text, bool for_checked) {
    (for_checked ? checked_text_ : unchecked_text_) = text;
    // The base version is named because this class's own set_text would overwrite both state
    // texts.
    ControlButtonBase::set_text(checked_ ? checked_text_ : unchecked_text_);
}

}  // namespace skinner
