#pragma once
// skinner::MenuLayer: what the toolkit asks of the menu layer, handed to every form by the
// program that makes it. A form makes its menu record, its window's menu manager and the native
// implementations of its buttons and check boxes through its layer; the toolkit never includes
// the menu layer itself.
//
// This base gives the plain defaults: a menu record that only invalidates, a menu manager that
// does nothing, and on-screen, focusable buttons. Tests and tools hand it to their forms; the
// program hands the menu layer's own (menu/menu_layer.h).
//
// Main thread only. A layer must outlive every form it was handed to.
#include <memory>

namespace skinner {

class ControlButtonBase;
class ControlButtonImpl;
class Form;
class FormImpl;
class FormMenuState;
class MenuManagerImpl;

class MenuLayer {
public:
    MenuLayer() = default;
    MenuLayer(const MenuLayer&) = delete;
    MenuLayer& operator=(const MenuLayer&) = delete;
    virtual ~MenuLayer();

    // During Form's constructor, before the form's properties are read. Null means the plain
    // record.
    virtual std::unique_ptr<FormMenuState> make_form_menu_state(Form& form);
    // When a form window is made: its fields are set but the native window does not exist
    // yet. Null means the do-nothing manager.
    virtual std::unique_ptr<MenuManagerImpl> make_menu_manager(FormImpl& window);
    // The implementation of a button (ControlButton and its derived classes) or of a check
    // box, from the button's constructor (after its properties were read), its set_want_focus
    // and its reload; the button's action, source and want-focus flag are set. Null means "no
    // implementation": the button is then neither drawn, hit, focused nor clicked.
    virtual std::unique_ptr<ControlButtonImpl> make_button_impl(ControlButtonBase& button);
    virtual std::unique_ptr<ControlButtonImpl> make_check_box_impl(ControlButtonBase& button);
};

}  // namespace skinner
