#pragma once
// The menu layer's record that each form holds (its menu item list and whatever else the menu
// layer keeps per form). The toolkit creates it with the form, refreshes it after the form's
// properties were loaded and after a main-menu registration, and frees it with the form.
//
// Main thread only. The menu layer installs a factory and finds its own record again with
// Form::get_menu_state() (dynamic_cast to its own class).
#include <functional>
#include <memory>

namespace skinner {

class Form;

class FormMenuState {
public:
    virtual ~FormMenuState() = default;
    // The default invalidates the form's menu: when the form has a main-menu control, its
    // window's menu manager gets invalidate_menu and the main-menu control is invalidated.
    virtual void refresh(Form& form);
};

// Called during Form's constructor, before the form's properties are read. May return null
// (then the plain FormMenuState).
using FormMenuStateFactory = std::function<std::unique_ptr<FormMenuState>(Form& form)>;

void set_form_menu_state_factory(FormMenuStateFactory factory);
std::unique_ptr<FormMenuState> create_form_menu_state(Form& form);

}  // namespace skinner
