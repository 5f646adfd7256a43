#pragma once
// skinner::ControlCheckBox: a button with a checked state, a second look set (prefix
// "Checked") and a second text ("CheckedText").
#include "ui/control_button_base.h"

namespace skinner {

class ControlCheckBox : public ControlButtonBase {
public:
    ControlCheckBox(Container* container, const std::wstring& name, ControlSource source);
    ~ControlCheckBox() override;

    void reload() override;
    // Both state texts become text.
    void set_text(const std::wstring& text) override;
    // Toggles, then the base click.
    void click(const ClickInfo& info) override;
    const StateLooks& get_looks() const override;

    virtual void set_checked(bool v);
    virtual void set_state_text(const std::wstring& text, bool for_checked);

    bool is_checked() const { return checked_; }
    const std::wstring& get_unchecked_text() const { return unchecked_text_; }
    const std::wstring& get_checked_text() const { return checked_text_; }

private:
    // From the container's menu layer; the plain one outside any form.
    std::unique_ptr<ControlButtonImpl> make_impl();
    void read_check_box_properties();

    bool checked_ = false;
    std::wstring unchecked_text_;
    std::wstring checked_text_;
    StateLooks checked_looks_{};
};

}  // namespace skinner
