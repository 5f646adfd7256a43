#pragma once
// The menu layer's record that each form holds (its menu item list and whatever else the menu
// layer keeps per form). The toolkit creates it with the form, refreshes it after the form's
// properties were loaded and after a main-menu registration, and frees it with the form.
//
// Main thread only. The form's MenuLayer makes it; the menu layer finds its own record again
// with Form::get_menu_state() (dynamic_cast to its own class).

namespace skinner {

class Form;

class FormMenuState {
public:
    virtual ~FormMenuState() = default;
    // The default invalidates the form's menu: when the form has a main-menu control, its
    // window's menu manager gets invalidate_menu and the main-menu control is invalidated.
    virtual void refresh(Form& form);
};

}  // namespace skinner
