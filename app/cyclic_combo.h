#pragma once
// CyclicCombo: a choice list shown one entry at a time between a left and a right button, in a
// panel whose skin template ("FormTemplate") holds "btnLeft", "btnRight", "frmText" and
// "frmFocus". Used for the tempo names, the tempos and the measures.
//
// The owner appends to entries and calls refresh. index is -1 only while there are no entries.
// Raises on_selection_changed (sender: the combo) whenever index changes; a click of either
// button is passed on to the combo's container with the combo as sender. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/stepper_panel.h"
#include "ui/control_frame.h"

class CyclicCombo : public StepperPanel {
public:
    CyclicCombo(skinner::Container* container, const std::wstring& id,
                skinner::ControlSource source);
    ~CyclicCombo() override;

    // With wrapping the index is taken modulo the count (never negative); without, clamped,
    // and the end buttons are disabled.
    void set_index(int32_t a);
    void set_wraps(bool w);
    void refresh();

    void on_click(skinner::Control* sender, const skinner::ClickInfo& info) override;
    void reload() override;

    const std::wstring& shown_text() const { return frm_text_->get_text(); }

    int32_t index = -1;
    bool wraps = true;
    std::vector<std::wstring> entries;

private:
    std::unique_ptr<skinner::ControlFrame> frm_text_;
};
