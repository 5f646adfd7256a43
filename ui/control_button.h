#pragma once
// skinner::ControlButton: the plain skinned push button ("Auto.Button").
#include "ui/control_button_base.h"

namespace skinner {

class ControlButton : public ControlButtonBase {
public:
    // The base constructor, then the implementation, then set_want_focus(current flag).
    ControlButton(Container* container, const std::wstring& name, ControlSource source);
    ~ControlButton() override;

    // The implementation depends on the flag, so it is chosen anew.
    void set_want_focus(bool v) override;
    void reload() override;

private:
    // From the container's menu layer; the plain one outside any form.
    std::unique_ptr<ControlButtonImpl> make_impl();
};

}  // namespace skinner
