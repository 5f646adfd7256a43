/*
 * Ties a main-menu control to its form: the constructor registers it and the destructor
 * unregisters it, and both do nothing without a form.
 */
#include "menu/control_menu_main.h"

#include "ui/form.h"

namespace skinner {

ControlMenuMain::ControlMenuMain(Container* container, const std::wstring& name,
                                 ControlSource source)
    : Control(container, name, source) {
    if (Form* form = get_form())
        form->register_menu_main(this);
}

ControlMenuMain::~ControlMenuMain() {
    if (Form* form = get_form())
        form->unregister_menu_main(this);
}

}  // namespace skinner
